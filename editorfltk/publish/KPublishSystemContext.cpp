/*
 * Answers size and clock queries without a window, accepting null size pointers.
 */
#include "KPublishSystemContext.h"

#include <chrono>

void KPublishSystemContext::getScreenSize(unsigned int* width, unsigned int* height) const
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}

unsigned int KPublishSystemContext::getSystemTick() const
{
    using namespace std::chrono;
    // Wraps after 2^32 milliseconds where unsigned int has 32 bits.
    return (unsigned int)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
