// korvane-editor [project.kproj]: the editor program. It records the start directory, changes to
// the executable's directory (the editor's own data, gui/meshs, is read from there), refuses to
// start when a helper mesh is missing, shows the main window with the viewport and runs the
// event loop with the editor timer.
#include <epoxy/gl.h>

#include "Editor.h"
#include "EditorUi.h"
#include "EditorWindowState.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KTools.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/fl_ask.H>

#include <clocale>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Clears the frame and draws the current scene through the editor camera (the editor view's
// overlays come with the full viewport).
void drawScene(Editor* editor)
{
    KEngine* engine = KEngine::getInstance();
    KRenderingContext* render = engine->getRenderingContext();
    EditorWindowState* state = EditorWindowState::getInstance();
    engine->updateRequests();
    render->setViewport(0, 0, state->viewportWidth, state->viewportHeight);
    render->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
    KScene* scene = engine->getLevel() ? engine->getLevel()->getCurrentScene() : nullptr;
    if (!scene)
        return;
    render->enableDepthTest();
    editor->getCamera()->enable();
    scene->draw(editor->getCamera());
}

// The viewport until the full widget is wired in: it runs the first-draw steps and draws frames.
class Viewport : public Fl_Gl_Window
{
public:
    Viewport(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
    {
        mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
    }

    void draw() override
    {
        Editor* editor = Editor::getInstance();
        if (!editor->getUi())
            editor->setUi(ui);
        editor->firstDraw();
        EditorWindowState* state = EditorWindowState::getInstance();
        state->viewportWidth = w();
        state->viewportHeight = h();
        drawScene(editor);
    }

    int handle(int event) override
    {
        if (event == FL_FOCUS || event == FL_UNFOCUS)
        {
            if (Editor* editor = Editor::getExisting())
                editor->setViewportFocus(event == FL_FOCUS);
            return 1;
        }
        return Fl_Gl_Window::handle(event);
    }

    EditorUi* ui = nullptr;
};

// Start-up alerts before the main window exists (the editor core has logged them already).
class StartUi : public EditorUi
{
public:
    void alert(const std::string& text) override { fl_alert("%s", text.c_str()); }
};

class MainUi : public EditorUi
{
public:
    MainUi(Fl_Window* window, Viewport* viewport) : m_window(window), m_viewport(viewport) {}

    void alert(const std::string& text) override
    {
        EditorUi::alert(text);
        fl_alert("%s", text.c_str());
    }
    void message(const std::string& text) override { fl_message("%s", text.c_str()); }
    bool ask(const std::string& question) override { return fl_choice("%s", "No", "Yes", nullptr, question.c_str()) == 1; }
    void setTitle(const std::string& title) override
    {
        m_title = title;
        m_window->label(m_title.c_str());
    }
    void redrawViewport() override { m_viewport->redraw(); }
    bool makeViewportCurrent() override
    {
        if (!m_viewport->shown())
            return false;
        m_viewport->make_current();
        return true;
    }

private:
    Fl_Window* m_window;
    Viewport* m_viewport;
    std::string m_title;
};

// Closing the main window ends the editor while the viewport's GL context still exists.
void closeCallback(Fl_Widget* widget, void*)
{
    Editor::destroyInstance();
    widget->hide();
}

std::string absolutePath(const char* path)
{
    if (path[0] == '/')
        return path;
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof(buffer)))
        return path;
    return getGlobalFilename(std::string(buffer) + "/", path);
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_NUMERIC, "C");

    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    std::string executableDirectory;
    if (length > 0)
    {
        executable[length] = 0;
        executableDirectory = getRepertory(std::string(executable));
    }
    else
        executableDirectory = getRepertory(absolutePath(argv[0]));

    Fl::scheme("gleam");

    EditorWindowState* state = EditorWindowState::getInstance();
    // A relative project path names a file of the start directory: resolve it before leaving.
    if (argc > 1)
        state->setCommandLineProject(argv[1]);
    EditorWindowState::setCurrentDirectory(executableDirectory);

    StartUi startUi;
    if (!Editor::checkGuiMeshes(&startUi))
        return 1;

    Fl_Double_Window window(888, 640, "Korvane Editor");
    Viewport viewport(201, 56, 486, 569, "OpenGL box");
    window.resizable(&viewport);
    window.end();
    window.callback(closeCallback);

    MainUi ui(&window, &viewport);
    viewport.ui = &ui;

    window.show(1, argv);
    Fl::add_timeout(0.2, editorTick);
    int result = Fl::run();
    Editor::destroyInstance();
    (void)result;
    return 0;
}
