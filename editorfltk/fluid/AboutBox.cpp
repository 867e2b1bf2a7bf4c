#include "AboutBox.h"

#include "KVersion.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>

#include <cmath>

const char* AboutBox::VERSION = KORVANE_VERSION;

namespace
{
const int LOGO_SIZE = 110;

// The logo: a blue disc with a lighter ring, drawn once.
Fl_RGB_Image* logoImage()
{
    static unsigned char pixels[LOGO_SIZE * LOGO_SIZE * 4];
    static Fl_RGB_Image* image = nullptr;
    if (image)
        return image;
    const float centre = (LOGO_SIZE - 1) * 0.5f;
    for (int y = 0; y < LOGO_SIZE; ++y)
    {
        for (int x = 0; x < LOGO_SIZE; ++x)
        {
            float distance = std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) / centre;
            unsigned char* p = pixels + (y * LOGO_SIZE + x) * 4;
            bool ring = distance > 0.78f && distance <= 0.9f;
            bool disc = distance <= 1.0f;
            // A "K" of two strokes in the middle of the disc.
            float u = (x - centre) / centre, v = (y - centre) / centre;
            bool stem = u > -0.42f && u < -0.22f && std::fabs(v) < 0.55f;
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
                p[0] = 30, p[1] = static_cast<unsigned char>(70 + 60 * (1.0f - distance)), p[2] = 150;
            }
            p[3] = disc ? 255 : 0;
        }
    }
    image = new Fl_RGB_Image(pixels, LOGO_SIZE, LOGO_SIZE, 4);
    return image;
}

Fl_Box* textBox(int x, int y, int w, int h, const char* label)
{
    Fl_Box* box = new Fl_Box(x, y, w, h, label);
    box->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    return box;
}
}

Fl_Double_Window* AboutBox::build()
{
    // A top-level window: it must not fall into a group left open by other code.
    Fl_Group* previous = Fl_Group::current();
    Fl_Group::current(nullptr);
    Fl_Double_Window* window = new Fl_Double_Window(356, 310, "About");
    Fl_Box* logo = new Fl_Box(120, 15, 110, 110);
    logo->image(logoImage());
    textBox(10, 129, 335, 40, "Korvane FLTK Editor")->labelsize(18);
    textBox(10, 161, 335, 32, "The Korvane3D Scene Editor Experience");
    Fl_Box* version = textBox(10, 193, 335, 20, nullptr);
    version->labelsize(11);
    version->label(VERSION);
    window->end();
    Fl_Group::current(previous);
    return window;
}
