// EditorLogo: Korvane's logo, a blue disc with a lighter ring and a white "K", painted at any size
// into an RGBA buffer. The About box shows it; tools/genicon writes the desktop icons from it.
#pragma once

#include <vector>

class EditorLogo
{
public:
    // size x size pixels, 4 bytes each (RGBA, rows from the top); transparent outside the disc.
    static std::vector<unsigned char> paint(unsigned int size);
};
