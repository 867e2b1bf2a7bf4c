/*
 * Runs the real editor window inside a test program and reads PNG frames back for pixel checks.
 * The window, its dialog answers and the first draw's record are file statics, so the first test's
 * set-up builds them and later tests reuse them with whatever state was left. Each set-up then
 * points the log capture at that test's own lines, and tear-down detaches it. The helpers change
 * widgets directly and run their callbacks, so no input events are needed.
 */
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

#include <cstring>

namespace
{
AnswerUi* s_ui = nullptr;
Fl_Double_Window* s_window = nullptr;
bool s_windowFailed = false;
FirstDrawState s_firstDraw;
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
    // Both flags are tested so that a failed start is not tried again: every later test goes
    // straight to the skip.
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
            // The first draw happens inside Fl::wait, so events must be pumped until it sets the
            // flag; 1500 waits of at most 0.02 s give up after about 30 s.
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
    // Tests call the editor outside a draw, where OpenGL calls need the viewport's context to be
    // current.
    EditorWindow::getInstance()->viewport->make_current();
    KLog::setCapture(&lines);
}

void EditorSession::TearDown()
{
    // The capture points into this fixture, which is destroyed after each test.
    KLog::setCapture(nullptr);
}

void EditorSession::clickInTree(KObject3d* object)
{
    Fl_Tree* tree = EditorWindow::getInstance()->sceneTree;
    ASSERT_NE(tree, nullptr);
    // The 0 here and in select() holds the callback back, so it runs once, with the new selection
    // complete.
    tree->deselect_all(nullptr, 0);
    Fl_Tree_Item* item = tree->find_item(SceneTree::objectPath(object).c_str());
    ASSERT_NE(item, nullptr) << "no tree item for " << object->getName();
    tree->select(item, 0);
    tree->do_callback();
}

void EditorSession::typeNumber(Fl_Widget* field, double value)
{
    ASSERT_NE(field, nullptr);
    // Setting the value runs no callback by itself. The cast is unchecked, so field must be a
    // Fl_Value_Input.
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

// Size and pixels are filled in only after a complete decode, so a failure at either step returns
// width 0.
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
    // Row stride 0 means tightly packed rows, as at() expects: 1024 pixels take 3072 bytes.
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
