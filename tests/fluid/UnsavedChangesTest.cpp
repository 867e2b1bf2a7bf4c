// Unsaved changes are never dropped without asking: Quit, the close box, New Project, Open
// Project, New Level and Open Level ask "Save changes to ...?" first, Save / Don't Save / Cancel
// do what they say, Escape never closes the editor, and FLTK's box has Save as its Enter button.
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "FltkEditorUi.h"
#include "MenuCallbacks.h"

#include "Editor.h"
#include "UndoDirectory.h"

#include "KLevel.h"
#include "KLevelFile.h"
#include "KScene.h"
#include "KTools.h"

#include "TestSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <functional>

namespace
{
using SaveChoice = EditorUi::SaveChoice;

EditorWindow* w()
{
    return EditorWindow::getInstance();
}

KScene* scene()
{
    return Editor::getExisting()->getLevel()->getCurrentScene();
}

void pressEscape(Fl_Window* target)
{
    Fl::e_keysym = FL_Escape;
    Fl::e_text = const_cast<char*>("\033");
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, target);
}

// What the window manager's close button sends.
void pressCloseBox()
{
    Fl::handle(FL_CLOSE, EditorWindow::getInstance()->mainWindow);
}

// An action that closes or replaces the level, and the sign that it went on: the chooser it
// opens (cancelled by the empty queue), or for New Level the emptied scene.
struct DropAction
{
    const char* name;
    std::function<void()> run;
    const char* chooserTitle;
};

const DropAction ACTIONS[] = {
    {"New Project", [] { new_project_callback(nullptr, nullptr); }, "Select project file"},
    {"Open Project", [] { open_project_callback(nullptr, nullptr); }, "Open project"},
    {"New Level", [] { new_level_callback(nullptr, nullptr); }, nullptr},
    {"Open Level", [] { open_level_callback(nullptr, nullptr); }, "Open level"},
};
}

class UnsavedChangesTest : public MainWindowTest
{
protected:
    // A project with its level saved to levels/main.level, then a light added (unsaved).
    void makeChangedLevel()
    {
        makeProject(base, "game");
        ui()->chosenPaths = {levelFile()};
        ASSERT_TRUE(save_level(false));
        ASSERT_FALSE(editor->hasUnsavedChanges());
        editor->addLight();
        ASSERT_TRUE(editor->hasUnsavedChanges());
        ui()->clear();
    }
    std::string levelFile() const { return base + "/levels/main.level"; }
    bool savedWithLight() const { return ktest::readFile(levelFile()).find("Light0") != std::string::npos; }
    std::string question() const { return "Save changes to \"" + levelFile() + "\"?"; }

    ktest::ScratchDir dir;
    // Where the project is made: dir, or the parent's dir in a death test's child.
    std::string base = dir.path();
};

TEST_F(UnsavedChangesTest, CancelChangesNothingWhateverAsked)
{
    std::vector<DropAction> actions(std::begin(ACTIONS), std::end(ACTIONS));
    actions.push_back({"Quit", [] { quit_callback(nullptr, nullptr); }, nullptr});
    actions.push_back({"close box", pressCloseBox, nullptr});
    makeChangedLevel();
    for (const DropAction& action : actions)
    {
        SCOPED_TRACE(action.name);
        ui()->clear();
        ui()->saveChoices = {SaveChoice::Cancel};
        action.run();
        EXPECT_EQ(ui()->questions, std::vector<std::string>{question()});
        EXPECT_TRUE(ui()->choosers.empty());
        EXPECT_EQ(scene()->getObjectsNumber(), 1u);
        EXPECT_EQ(editor->getLevelFile(), levelFile());
        EXPECT_EQ(w()->projectFile, dir.file("game.kproj"));
        EXPECT_TRUE(editor->hasUnsavedChanges());
        EXPECT_TRUE(window()->shown());
    }
    EXPECT_FALSE(savedWithLight());
}

TEST_F(UnsavedChangesTest, SaveWritesTheLevelFirstAndDontSaveGoesOnWithoutWriting)
{
    for (SaveChoice choice : {SaveChoice::DontSave, SaveChoice::Save})
        for (const DropAction& action : ACTIONS)
        {
            SCOPED_TRACE(std::string(action.name) + (choice == SaveChoice::Save ? ", Save" : ", Don't Save"));
            makeChangedLevel();
            ui()->saveChoices = {choice};
            action.run();
            EXPECT_EQ(ui()->questions, std::vector<std::string>{question()});
            EXPECT_EQ(savedWithLight(), choice == SaveChoice::Save);
            // It went on: its chooser was shown (and cancelled), or the level was replaced.
            if (action.chooserTitle)
            {
                ASSERT_EQ(ui()->choosers.size(), 1u);
                EXPECT_EQ(ui()->choosers[0].title, action.chooserTitle);
            }
            else
            {
                EXPECT_TRUE(ui()->choosers.empty());
                EXPECT_EQ(scene()->getObjectsNumber(), 0u);
                EXPECT_FALSE(editor->hasUnsavedChanges());
            }
            EXPECT_TRUE(ui()->alerts.empty());
        }
}

TEST_F(UnsavedChangesTest, ASaveThatDoesNotHappenStopsTheAction)
{
    makeProject(dir.path(), "game");
    editor->addLight();
    ASSERT_TRUE(editor->hasUnsavedChanges());
    // Never saved: Save asks for a file, and cancelling that chooser keeps everything.
    ui()->saveChoices = {SaveChoice::Save, SaveChoice::Save};
    new_level_callback(nullptr, nullptr);
    quit_callback(nullptr, nullptr);
    EXPECT_EQ(ui()->questions, std::vector<std::string>(2, "Save changes to the new level?"));
    ASSERT_EQ(ui()->choosers.size(), 2u);
    EXPECT_EQ(ui()->choosers[0].title, "Select a file to save");
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);

    // A save that fails (alerted with its reason) keeps them too.
    ui()->clear();
    std::string unwritable = dir.file("levels/folder.level");
    ASSERT_TRUE(createDirectory(unwritable.c_str()));
    w()->levelFile = unwritable;
    editor->setLevelFile(unwritable);
    ui()->saveChoices = {SaveChoice::Save};
    open_level_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find("Is a directory"), std::string::npos) << ui()->alerts[0];
    EXPECT_TRUE(ui()->choosers.empty());
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
    EXPECT_TRUE(editor->hasUnsavedChanges());
}

TEST_F(UnsavedChangesTest, QuitAndTheCloseBoxEndOnlyAfterSaveOrDontSave)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from its start: it makes the project where the parent looks.
    if (const char* parentDirectory = getenv("KORVANE_UNSAVED_TEST_DIR"))
        base = parentDirectory;
    else
        setenv("KORVANE_UNSAVED_TEST_DIR", base.c_str(), 1);
    struct Case
    {
        SaveChoice choice;
        bool closeBox;
    } cases[] = {{SaveChoice::Save, false}, {SaveChoice::DontSave, true}, {SaveChoice::Save, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.closeBox ? "close box" : "Quit");
        unlink(levelFile().c_str());
        EXPECT_EXIT(
            {
                makeChangedLevel();
                ui()->saveChoices = {c.choice};
                if (c.closeBox)
                    pressCloseBox();
                else
                    quit_callback(nullptr, nullptr);
                std::exit(3);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(savedWithLight(), c.choice == SaveChoice::Save);
    }
    unsetenv("KORVANE_UNSAVED_TEST_DIR");
}

TEST_F(UnsavedChangesTest, EscapeInTheMainWindowNeverAsksNorCloses)
{
    for (bool changed : {false, true})
    {
        SCOPED_TRACE(changed);
        if (changed)
            makeChangedLevel();
        ui()->clear();
        ui()->answers = {true};
        ui()->saveChoices = {SaveChoice::DontSave};
        pressEscape(window());
        EXPECT_TRUE(ui()->questions.empty());
        EXPECT_TRUE(window()->shown());
    }
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
}

TEST_F(UnsavedChangesTest, WithoutUnsavedChangesNothingAsksAboutSaving)
{
    makeProject(dir.path(), "game");
    ASSERT_FALSE(editor->hasUnsavedChanges());
    ui()->answers = {false, false};
    new_level_callback(nullptr, nullptr);
    open_project_callback(nullptr, nullptr);
    quit_callback(nullptr, nullptr);
    EXPECT_EQ(ui()->questions, (std::vector<std::string>{"You need to close the current project. Do you want to proceed?",
                                                         "Do you really want to exit?"}));
    EXPECT_TRUE(window()->shown());
}

TEST_F(UnsavedChangesTest, FltkBoxesTakeTheSafeAnswerOnEnterAndChangeNothingOnEscape)
{
    using RecoverChoice = EditorUi::RecoverChoice;
    struct Case
    {
        int key;
        SaveChoice save;
        RecoverChoice recover;
    } cases[] = {{FL_Enter, SaveChoice::Save, RecoverChoice::Recover},
                 {FL_Escape, SaveChoice::Cancel, RecoverChoice::Later}};
    static int s_key;
    // Pressed once the box is up: the key goes to the modal box through FLTK's own dispatch.
    static Fl_Timeout_Handler s_press = [](void*) {
        Fl_Window* box = Fl::modal();
        if (!box)
            return;
        Fl::e_keysym = s_key;
        Fl::e_text = const_cast<char*>(s_key == FL_Enter ? "\r" : "\033");
        Fl::e_length = 1;
        Fl::e_state = 0;
        Fl::handle(FL_KEYBOARD, box);
    };
    // Should the key not reach the box, it is closed rather than left waiting.
    static Fl_Timeout_Handler s_closeLate = [](void*) {
        if (Fl_Window* box = Fl::modal())
            box->hide();
    };
    FltkEditorUi real;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        s_key = c.key;
        Fl::add_timeout(0.3, s_press);
        Fl::add_timeout(10.0, s_closeLate);
        EXPECT_EQ(real.askSaveChanges("Save changes to \"x.level\"?"), c.save);
        Fl::remove_timeout(s_closeLate);
        Fl::add_timeout(0.3, s_press);
        Fl::add_timeout(10.0, s_closeLate);
        EXPECT_EQ(real.askRecover("Recover the unsaved changes of \"x.level\" from 2026-12-25 04:00:00?"),
                  c.recover);
        Fl::remove_timeout(s_closeLate);
    }
}

TEST_F(UnsavedChangesTest, RecoveredWorkBecomesTheWindowsProjectAndLevel)
{
    makeChangedLevel();
    // A run of this project that crashed with the light unsaved: its state and newest snapshot.
    ktest::ScratchDir temp;
    {
        UndoDirectory crashed;
        ASSERT_TRUE(crashed.claim(temp.path()));
        ASSERT_TRUE(xmlLevelSave(editor->getLevel(), (crashed.getPath() + "/4.level").c_str(), false));
        RunState state;
        state.projectFile = dir.file("game.kproj");
        state.levelFile = levelFile();
        state.snapshot = "4.level";
        state.unsaved = true;
        ASSERT_TRUE(crashed.writeState(state));
    }
    ui()->saveChoices = {SaveChoice::DontSave};
    new_project_callback(nullptr, nullptr);
    w()->clearPaths();
    editor->newLevel();

    ui()->clear();
    ui()->recoverChoices = {EditorUi::RecoverChoice::Recover};
    ASSERT_TRUE(recover_abandoned_work(temp.path()));
    ASSERT_EQ(ui()->questions.size(), 1u);
    EXPECT_EQ(ui()->questions[0].rfind("Recover the unsaved changes of \"" + levelFile() + "\" from ", 0), 0u);
    EXPECT_EQ(w()->projectFile, dir.file("game.kproj"));
    EXPECT_EQ(w()->levelFile, levelFile());
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
    EXPECT_FALSE(savedWithLight());
    // Unsaved: closing asks first, and Save writes the recovered light.
    ui()->saveChoices = {SaveChoice::Save};
    new_level_callback(nullptr, nullptr);
    EXPECT_EQ(ui()->questions.back(), question());
    EXPECT_TRUE(savedWithLight());
}
