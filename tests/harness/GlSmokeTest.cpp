// Proves the headless harness gives a real OpenGL context: an FLTK GL window under Xvfb,
// entry points through libepoxy, a clear colour read back from the framebuffer.
#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <gtest/gtest.h>

#include <string>

namespace {

class ClearWindow : public Fl_Gl_Window {
public:
    ClearWindow() : Fl_Gl_Window(64, 64, "smoke") { mode(FL_RGB | FL_DOUBLE | FL_DEPTH); }
    void draw() override
    {
        version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        glViewport(0, 0, 64, 64);
        glClearColor(0.2f, 0.4f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        glReadBuffer(GL_BACK);
        glReadPixels(32, 32, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
        drawn = true;
    }
    std::string version;
    unsigned char pixel[3] = {0, 0, 0};
    bool drawn = false;
};

} // namespace

TEST(Harness, GlWindowClearsAndReadsBack)
{
    ASSERT_NE(Fl::visual(FL_RGB), 0) << "no X display: run under xvfb-run";
    ClearWindow win;
    win.show();
    for (int i = 0; i < 200 && !win.drawn; ++i)
        Fl::wait(0.02);
    ASSERT_TRUE(win.drawn);
    EXPECT_FALSE(win.version.empty());
    EXPECT_NEAR(win.pixel[0], 51, 1);
    EXPECT_NEAR(win.pixel[1], 102, 1);
    EXPECT_NEAR(win.pixel[2], 204, 1);
    win.hide();
    Fl::wait(0.01);
}
