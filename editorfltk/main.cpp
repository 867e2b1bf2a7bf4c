// korvane-editor [project.kproj]: the editor program (EditorArguments.h has the whole command
// line: --publish, --check, --help, --version). It records the start directory, changes to the
// editor's data directory (gui/meshs: beside the executable in a build tree, share/korvane when
// installed), refuses to start when a helper mesh is missing, shows the main window (MainWindow)
// with the real dialog interface and the publisher behind "Publish", and runs the event loop with
// the editor timer.
#include <epoxy/gl.h>

#include "Editor.h"
#include "EditorArguments.h"
#include "EditorUi.h"
#include "EditorWindow.h"
#include "EditorWindowState.h"
#include "KALContext.h"
#include "FltkEditorUi.h"
#include "MainWindow.h"
#include "MenuCallbacks.h"
#include "RecentProjects.h"
#include "RecentProjectsWindow.h"

#if __has_include("KPublisher.h")
#include "KPublishProgressUi.h"
#include "KPublishVerifier.h"
#include "KPublisher.h"
#define KORVANE_HAVE_PUBLISHER 1
#endif

// Publishing from the command line (korvane-editor --publish game.kproj), without any window.
#if __has_include("KPublishCommandLine.h")
#include "KPublishCommandLine.h"
#define KORVANE_HAVE_COMMAND_LINE_PUBLISH 1
#endif

// The project's self-check (korvane-editor --check game.kproj), without any window.
#if __has_include("KProjectCheck.h")
#include "KProjectCheck.h"
#define KORVANE_HAVE_PROJECT_CHECK 1
#endif

#include "KTools.h"
#include "KVersion.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_ask.H>

#include <clocale>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Start-up alerts before the main window exists (the editor core has logged them already).
class StartUi : public EditorUi
{
public:
    void alert(const std::string& text) override { fl_alert("%s", text.c_str()); }
};

#ifdef KORVANE_HAVE_PUBLISHER
// "Publish": the editor's publisher with its standard steps.
bool publishProject(const std::string& projectFile, std::string* message)
{
    return KPublishProgressUi::publish(KPublisher::getInstance(), projectFile, EditorWindow::getInstance()->ui, message);
}
#endif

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
    EditorArguments arguments;
    std::string error;
    if (!arguments.parse(argc, argv, &error))
    {
        fprintf(stderr, "korvane-editor: %s\n%s", error.c_str(), EditorArguments::getUsage());
        return 2;
    }
    switch (arguments.action)
    {
    case EditorArguments::Action::HELP:
        fputs(EditorArguments::getUsage(), stdout);
        return 0;
    case EditorArguments::Action::VERSION:
        printf("korvane-editor %s\n", KORVANE_VERSION);
        return 0;
    case EditorArguments::Action::PUBLISH:
#ifdef KORVANE_HAVE_COMMAND_LINE_PUBLISH
        // Build scripts publish without a display: handled before anything of the window is built.
        // The player and libraries come from the executable's directory.
        return publishFromCommandLine(arguments.project.c_str(), nullptr, arguments.verify);
#else
        fprintf(stderr, "korvane-editor: this editor was built without the publisher\n");
        return 2;
#endif
    case EditorArguments::Action::CHECK:
#ifdef KORVANE_HAVE_PROJECT_CHECK
        return KProjectCheck::commandLine(arguments.project.c_str());
#else
        fprintf(stderr, "korvane-editor: this editor was built without the project check\n");
        return 2;
#endif
    case EditorArguments::Action::OPEN_EDITOR:
        break;
    }

    // Before any thread exists (FLTK's GL and OpenAL start theirs later).
    KALContext::fallBackToNullDeviceWithoutDefault();

    std::setlocale(LC_NUMERIC, "C");

    std::string executableDirectory = EditorWindowState::getExecutableDirectory();
    if (executableDirectory.empty())
        executableDirectory = getRepertory(absolutePath(argv[0]));

    Fl::scheme("gleam");

    EditorWindowState* state = EditorWindowState::getInstance();
    // A relative project path names a file of the start directory: resolve it before leaving.
    if (!arguments.project.empty())
        state->setCommandLineProject(arguments.project);
    EditorWindowState::setCurrentDirectory(EditorWindowState::getDataDirectory(executableDirectory));

    StartUi startUi;
    if (!Editor::checkGuiMeshes(&startUi))
        return 1;

    // The main window lives for the whole run: "Quit" and the close box end the process from
    // inside the event loop, and the editor's exit handler still needs the viewport then.
#ifdef KORVANE_HAVE_PUBLISHER
    set_publisher(publishProject);
    set_verifier(KPublishVerifier::verifyForEditor);
#endif
    static FltkEditorUi ui;
    Fl_Double_Window* window = MainWindow::build(&ui);
    window->show(1, argv);
    // Started without a project: offer the recent ones (the editor opens a new, empty one).
    if (arguments.project.empty())
        RecentProjectsWindow::offer(RecentProjects::existing());
    Fl::add_timeout(0.2, editorTick);
    // The work of editors that crashed or were killed is offered back once the editor is up.
    Fl::add_timeout(0.3, offer_recovery_timeout);
    Fl::run();
    Editor::destroyInstance();
    return 0;
}
