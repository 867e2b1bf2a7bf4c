// A small FLTK GL window for tests that need a real, current OpenGL context (Mesa under Xvfb).
// open() shows it, waits for the first draw and makes its context current.
#pragma once

#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

class GlTestWindow : public Fl_Gl_Window
{
public:
    explicit GlTestWindow(int size = 64) : Fl_Gl_Window(size, size, "gl test")
    {
        mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
    }
    void draw() override { m_drawn = true; }

    // False when there is no display or the window never drew.
    bool open()
    {
        if (!Fl::visual(FL_RGB))
            return false;
        show();
        for (int i = 0; i < 200 && !m_drawn; ++i)
            Fl::wait(0.02);
        if (!m_drawn)
            return false;
        make_current();
        return true;
    }

private:
    bool m_drawn = false;
};
