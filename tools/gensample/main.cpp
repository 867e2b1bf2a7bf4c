// gensample: writes the sample game project (see SampleProject.h) into the directory given on the
// command line; samples/demo of the source tree holds its committed output.
//
// Usage: gensample <project directory>
#include "SampleProject.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 || !argv[1][0])
    {
        std::fprintf(stderr, "usage: gensample <project directory>\n");
        return 2;
    }
    // Numbers are written with a point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    SampleProject project(argv[1]);
    return project.generate() ? 0 : 1;
}
