#include "EditorSession.h"

#include "EditorWindow.h"
#include "MainWindow.h"
#include "PanelCallbacks.h"
#include "SceneTree.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tree.H>
#include <FL/Fl_Value_Input.H>

#include <png.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
AnswerUi* s_ui = nullptr;
Fl_Double_Window* s_window = nullptr;
bool s_windowFailed = false;
FirstDrawState s_firstDraw;
}

bool AnswerUi::ask(const std::string&)
{
    if (answers.empty())
        return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string AnswerUi::chooseFile(const std::string& title, const std::string&, const std::string&, bool)
{
    choosers.push_back(title);
    if (chosenPaths.empty())
        return std::string();
    std::string path = chosenPaths.front();
    chosenPaths.pop_front();
    return path;
}

void AnswerUi::redrawViewport()
{
    if (Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport)
        viewport->redraw();
}

bool AnswerUi::makeViewportCurrent()
{
    Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport;
    if (!viewport || !viewport->shown() || !viewport->context())
        return false;
    viewport->make_current();
    return true;
}

void AnswerUi::rebuildSceneTree()
{
    refresh_lists();
}

AnswerUi* EditorSession::ui()
{
    return s_ui;
}

const FirstDrawState& EditorSession::firstDraw()
{
    return s_firstDraw;
}

std::string EditorSession::sampleProject()
{
    return KORVANE_SOURCE_DIR "/samples/demo/demo.kproj";
}

std::string EditorSession::editorDirectory()
{
    return KORVANE_BINARY_DIR "/bin";
}

void EditorSession::SetUp()
{
    if (!s_window && !s_windowFailed)
    {
        // The program's own start-up: the project from the command line, then the editor's
        // directory (its helper meshes and the player are read from there).
        EditorWindowState::getInstance()->setCommandLineProject(sampleProject());
        if (!EditorWindowState::setCurrentDirectory(editorDirectory()))
            s_windowFailed = true;
        s_ui = new AnswerUi();
        KLog::setCapture(&s_firstDraw.lines);
        s_window = MainWindow::build(s_ui);
        if (s_windowFailed || !Fl::visual(FL_RGB))
            s_windowFailed = true;
        else
        {
            s_window->show();
            for (int i = 0; i < 1500 && !EditorWindowState::getInstance()->viewportInitialised; ++i)
                Fl::wait(0.02);
            s_windowFailed = !EditorWindowState::getInstance()->viewportInitialised;
        }
        KLog::setCapture(nullptr);
        s_firstDraw.alerts = s_ui->alerts;
        if (Editor* built = Editor::getExisting())
        {
            s_firstDraw.projectFile = built->getProjectFile();
            s_firstDraw.levelFile = built->getLevelFile();
            if (KScene* scene = built->getLevel()->getCurrentScene())
                for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
                    s_firstDraw.objectNames.push_back(scene->getObjectByIndex(i)->getName());
        }
    }
    if (s_windowFailed)
        GTEST_SKIP() << "no display with OpenGL";

    editor = Editor::getExisting();
    ASSERT_NE(editor, nullptr);
    editor->setUi(s_ui);
    EditorWindow::getInstance()->viewport->make_current();
    KLog::setCapture(&lines);
}

void EditorSession::TearDown()
{
    KLog::setCapture(nullptr);
}

void EditorSession::clickInTree(KObject3d* object)
{
    Fl_Tree* tree = EditorWindow::getInstance()->sceneTree;
    ASSERT_NE(tree, nullptr);
    tree->deselect_all(nullptr, 0);
    Fl_Tree_Item* item = tree->find_item(SceneTree::objectPath(object).c_str());
    ASSERT_NE(item, nullptr) << "no tree item for " << object->getName();
    tree->select(item, 0);
    tree->do_callback();
}

void EditorSession::typeNumber(Fl_Widget* field, double value)
{
    ASSERT_NE(field, nullptr);
    static_cast<Fl_Value_Input*>(field)->value(value);
    field->do_callback();
}

Fl_Widget* EditorSession::findWidget(Fl_Group* group, const std::string& label)
{
    if (!group)
        return nullptr;
    for (int i = 0; i < group->children(); ++i)
    {
        Fl_Widget* child = group->child(i);
        if (child->label() && label == child->label())
            return child;
        if (Fl_Group* inner = child->as_group())
            if (Fl_Widget* found = findWidget(inner, label))
                return found;
    }
    return nullptr;
}

void EditorSession::settle()
{
    for (int i = 0; i < 5; ++i)
        Fl::wait(0.01);
}

ChildRun runChild(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
                  int timeoutSeconds, const std::function<bool(const std::string&)>& stopWhen, int graceSeconds)
{
    ChildRun run;

    std::vector<std::string> environment;
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && strncmp(*e, "ALSOFT_DRIVERS=", 15) != 0)
            environment.push_back(*e);
    environment.push_back("SDL_VIDEODRIVER=x11");
    environment.push_back("ALSOFT_DRIVERS=null");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvStrings)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawned != 0)
    {
        close(ends[0]);
        run.output = std::string("spawn failed: ") + strerror(spawned);
        return run;
    }

    time_t deadline = time(nullptr) + timeoutSeconds;
    char buffer[4096];
    bool killed = false;
    bool stopping = false;
    for (;;)
    {
        struct pollfd fd = {ends[0], POLLIN, 0};
        int ready = poll(&fd, 1, 200);
        if (ready > 0)
        {
            ssize_t n = read(ends[0], buffer, sizeof(buffer));
            if (n > 0)
            {
                run.output.append(buffer, (size_t)n);
                if (!stopping && stopWhen && stopWhen(run.output))
                {
                    stopping = true;
                    deadline = time(nullptr) + graceSeconds;
                }
            }
            else if (n == 0 || errno != EINTR)
                break;
        }
        if (time(nullptr) >= deadline)
        {
            run.stoppedByTest = stopping;
            killed = true;
            kill(pid, SIGKILL);
            break;
        }
    }
    close(ends[0]);

    int waitStatus = 0;
    while (waitpid(pid, &waitStatus, 0) < 0 && errno == EINTR)
    {
    }
    if (!killed && WIFEXITED(waitStatus))
        run.status = WEXITSTATUS(waitStatus);
    return run;
}

RgbImage RgbImage::read(const std::string& path)
{
    RgbImage image;
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr))
    {
        png_image_free(&png);
        return image;
    }
    image.width = (int)png.width;
    image.height = (int)png.height;
    image.pixels = std::move(pixels);
    return image;
}
