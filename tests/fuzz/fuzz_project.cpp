// Project file reader on arbitrary bytes, then the writer on what it read.
#include "FuzzTempFile.h"

#include "ProjectInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTempFile input("in.kproj", data, size);
    ProjectInfo project;
    if (project.read(input.path()))
    {
        FuzzTempFile output("out.kproj", nullptr, 0);
        project.write(output.path());
    }
    return 0;
}
