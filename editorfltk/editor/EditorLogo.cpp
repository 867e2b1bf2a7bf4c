/*
 * Computes the logo pixel by pixel from distance and stroke formulas, so it needs no image file
 * and has no antialiasing.
 */
#include "EditorLogo.h"

#include <cmath>

std::vector<unsigned char> EditorLogo::paint(unsigned int size)
{
    std::vector<unsigned char> pixels((size_t)size * size * 4);
    // The centre lies between pixels for even sizes: 64 gives 31.5, so columns 0 and 63 are
    // equally far from it.
    const float centre = (size - 1) * 0.5f;
    for (unsigned int y = 0; y < size; ++y)
    {
        for (unsigned int x = 0; x < size; ++x)
        {
            const float dx = x - centre, dy = y - centre;
            float distance = std::sqrt(dx * dx + dy * dy) / centre;
            unsigned char* p = pixels.data() + ((size_t)y * size + x) * 4;
            bool ring = distance > 0.78f && distance <= 0.9f;
            bool disc = distance <= 1.0f;
            // A "K" of two strokes in the middle of the disc.
            float u = dx / centre, v = dy / centre;
            bool stem = u > -0.42f && u < -0.22f && std::fabs(v) < 0.55f;
            // Mirroring on |v| makes both diagonal strokes from one line starting beside the stem.
            bool arm = std::fabs(std::fabs(v) - (u + 0.25f) * 0.95f) < 0.1f && u > -0.25f && u < 0.38f;
            if (stem || arm)
            {
                p[0] = 250, p[1] = 250, p[2] = 255;
            }
            else if (ring)
            {
                p[0] = 120, p[1] = 180, p[2] = 240;
            }
            else
            {
                // Corners reach a distance of about 1.41, where green is still about 45, so the
                // cast never sees a negative.
                p[0] = 30, p[1] = static_cast<unsigned char>(70 + 60 * (1.0f - distance)), p[2] = 150;
            }
            p[3] = disc ? 255 : 0;
        }
    }
    return pixels;
}
