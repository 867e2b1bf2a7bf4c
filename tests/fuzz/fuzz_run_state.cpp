// Run state reader (the undo directory's "state" file) on arbitrary bytes, then the writer on
// what it read.
#include "FuzzTempFile.h"

#include "RunState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("state", data, size);
    RunState state;
    if (state.read(input.path()))
    {
        FuzzTempFile output("state.out", nullptr, 0);
        state.write(output.path());
    }
    return 0;
}
