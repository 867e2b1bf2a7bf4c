// A GL window for benchmarks that draw: shown, drawn once by FLTK and made current, so GL calls
// (through a KGLContext) work as soon as open() returns. The caller owns the window.
#pragma once

#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>

#include <memory>

namespace kbench {

class GLWindow : public Fl_Gl_Window
{
public:
    GLWindow(int width, int height, const char* title) : Fl_Gl_Window(width, height, title)
    {
        mode(FL_RGB | FL_DOUBLE | FL_DEPTH);
    }
    void draw() override { m_drawn = true; }

    // Null when there is no display or the window is never drawn within about 4 seconds.
    static std::unique_ptr<GLWindow> open(int width, int height, const char* title)
    {
        if (!Fl::visual(FL_RGB))
            return nullptr;
        std::unique_ptr<GLWindow> window = std::make_unique<GLWindow>(width, height, title);
        window->show();
        for (int i = 0; i < 200 && !window->m_drawn; ++i)
            Fl::wait(0.02);
        if (!window->m_drawn)
            return nullptr;
        window->make_current();
        return window;
    }

private:
    bool m_drawn = false;
};

} // namespace kbench
