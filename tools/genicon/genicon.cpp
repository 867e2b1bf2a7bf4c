// genicon: writes Korvane's desktop icons, the editor's logo (EditorLogo) as PNG files
// "korvane-<size>.png" of 48, 128 and 256 pixels, into the directory given on the command line
// (data/icons of the source tree). The install puts them into the icon theme's hicolor folders.
//
// Usage: genicon <output directory>
#include "EditorLogo.h"
#include "KImage.h"
#include "KPngWriter.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: genicon <output directory>\n");
        return 2;
    }
    for (unsigned int size : {48u, 128u, 256u})
    {
        KImage image;
        if (!image.create(K_UBYTE, size, size, 4))
            return 1;
        const std::vector<unsigned char> pixels = EditorLogo::paint(size);
        memcpy(image.getData(), pixels.data(), pixels.size());
        const std::string path = std::string(argv[1]) + "/korvane-" + std::to_string(size) + ".png";
        if (!KPngWriter::save(path.c_str(), image))
        {
            fprintf(stderr, "genicon: could not write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
