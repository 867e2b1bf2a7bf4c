/*
 * Builds the window from boxes at fixed positions: build() makes the window the current FLTK group
 * so that the boxes join it, then closes it and puts the former group back.
 */
#include "AboutBox.h"

#include "EditorLogo.h"
#include "KVersion.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_RGB_Image.H>

#include <vector>

const char* AboutBox::VERSION = KORVANE_VERSION;

namespace
{
const int LOGO_SIZE = 110;

// The logo, painted once.
Fl_RGB_Image* logoImage()
{
    // Fl_RGB_Image keeps a pointer to the pixels without copying them, so the vector has to live
    // as long as the image. The 4 is the bytes per pixel.
    static std::vector<unsigned char> pixels = EditorLogo::paint(LOGO_SIZE);
    static Fl_RGB_Image* image = new Fl_RGB_Image(pixels.data(), LOGO_SIZE, LOGO_SIZE, 4);
    return image;
}

Fl_Box* textBox(int x, int y, int w, int h, const char* label)
{
    // The box keeps the label pointer, not a copy: pass text that outlives the box, such as a
    // literal.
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
