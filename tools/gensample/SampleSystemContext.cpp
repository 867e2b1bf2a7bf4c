/*
 * Fills in only the dimensions asked for; either pointer may be null.
 */
#include "SampleSystemContext.h"

void SampleSystemContext::getScreenSize(unsigned int* width, unsigned int* height) const
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
}
