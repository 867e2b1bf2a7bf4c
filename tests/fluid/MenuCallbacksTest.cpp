// The menu items and tool buttons of the main window, driven through their callbacks: editor
// state, paths, log lines and boxes after each.
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "FltkEditorUi.h"
#include "MainWindow.h"
#include "MenuCallbacks.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "RecentProjectsWindow.h"

#include "Editor.h"
#include "EditorWindowState.h"

#include "KBehavior.h"
#include "KBehaviorCreator.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KFontRef.h"
#include "KLevel.h"
#include "KOSound.h"
#include "KOText.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KSoundRef.h"
#include "KTextureRef.h"
#include "KTools.h"
#include "KVersion.h"

#include "TestSupport.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tree.H>
#include <FL/Fl_Value_Input.H>
#include <FL/filename.H>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace
{
// Shorthand for the main window singleton. The two keyboard tests at the end declare a local
// pointer of the same name, which hides this function there, so they write w->nameInput where the
// other tests write w()->nameInput.
EditorWindow* w()
{
    return EditorWindow::getInstance();
}

// Walks from the editor to the current scene again at every call. Tests open and create levels
// between two checks, so a scene pointer kept from before such a step could belong to a level that
// is gone.
KScene* scene()
{
    return Editor::getExisting()->getLevel()->getCurrentScene();
}

// The user data that turns save_level_callback into "save as". Both save items share that one
// callback: null user data reuses the known path, this value makes it ask for a file. The menu
// table test checks that the "Save level as..." item carries exactly this value.
void* saveAs()
{
    return reinterpret_cast<void*>(1);
}
}

// One expected menu row. The divider is the line FLTK draws below the item.
struct MenuEntry
{
    const char* path;
    int shortcut;
    bool divider;
    // Null for submenu rows such as File/Open, where the test skips the callback comparison.
    Fl_Callback* callback;
};

// Finds each item by its full path, so a renamed or moved item fails here just as a changed
// shortcut does. Whoever changes the menu has to change this table with it.
TEST_F(MainWindowTest, MenuTableHasThePathsShortcutsAndDividers)
{
    const MenuEntry entries[] = {
        {"File/New/Project", FL_CTRL | FL_SHIFT | 'n', false, new_project_callback},
        {"File/New/Level", FL_CTRL | 'n', false, new_level_callback},
        {"File/Open", 0, false, nullptr},
        {"File/Open/Project", FL_CTRL | FL_SHIFT | 'o', false, open_project_callback},
        {"File/Open/Level", FL_CTRL | 'o', false, open_level_callback},
        {"File/Open Recent", 0, true, nullptr},
        {"File/Import Mesh", 0, false, import_mesh_callback},
        {"File/Save level", FL_CTRL | 's', false, save_level_callback},
        {"File/Save level as...", FL_CTRL | FL_SHIFT | 's', true, save_level_callback},
        {"File/Quit", FL_CTRL | 'q', false, quit_callback},
        {"Edit/Undo", FL_CTRL | 'z', false, undo_callback},
        {"Edit/Redo", FL_CTRL | FL_SHIFT | 'z', true, redo_callback},
        {"Edit/Copy", FL_CTRL | 'c', false, copy_callback},
        {"Edit/Paste", FL_CTRL | 'v', false, paste_callback},
        {"Edit/Select all", FL_CTRL | 'a', true, select_all_callback},
        {"Edit/Duplicate object", FL_CTRL | 'd', false, duplicate_object_callback},
        {"Edit/Delete object", FL_Delete, true, delete_object_callback},
        {"Edit/Scene setup", 0, false, scene_setup_callback},
        {"Edit/Delete current scene", 0, false, delete_scene_callback},
        {"Project/Run Game", FL_F + 5, false, play_game_callback},
        {"Project/Stop Game", FL_SHIFT | (FL_F + 5), true, stop_game_callback},
        {"Project/Update player", 0, false, update_player_callback},
        {"Project/Publish", FL_CTRL | 'p', false, publish_callback},
        {"Project/Verify published game", 0, false, verify_published_callback},
        {"Add/Add Object/Add Mesh", FL_CTRL | 'm', false, add_mesh_callback},
        {"Add/Add Object/Add Light", FL_CTRL | 'l', false, add_light_callback},
        {"Add/Add Object/Add Text", FL_CTRL | 't', false, add_text_callback},
        {"Add/Add Object/Add Camera", FL_CTRL | FL_SHIFT | 'c', false, add_camera_callback},
        {"Add/Add Object/Add Sound", 0, false, add_sound_callback},
        {"Add/Add Scene", 0, false, add_scene_callback},
        {"Help/About", 0, false, about_callback},
    };
    for (const MenuEntry& entry : entries)
    {
        // Names the row in every failure message of this pass, since the checks below are the same
        // for each row.
        SCOPED_TRACE(entry.path);
        const Fl_Menu_Item* item = w()->menuBar->find_item(entry.path);
        // Has to stop the test rather than only record the failure, because the next lines
        // dereference the item.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), entry.shortcut);
        // Masks the divider bit, as the flags of an item also carry other bits, the submenu one
        // among them.
        EXPECT_EQ((item->flags & FL_MENU_DIVIDER) != 0, entry.divider);
        if (entry.callback)
        {
            EXPECT_EQ(item->callback(), entry.callback);
        }
    }
    // The two save items differ only in their user data: null here, the saveAs() value for the
    // other one.
    EXPECT_EQ(w()->menuBar->find_item("File/Save level")->user_data(), nullptr);
    EXPECT_EQ(w()->menuBar->find_item("File/Save level as...")->user_data(), saveAs());
    const Fl_Menu_Item* behaviors = w()->menuBar->find_item("Add/Add Behavior");
    ASSERT_NE(behaviors, nullptr);
    EXPECT_TRUE(behaviors->submenu());
}

// Walks one level through four saves: the first asks, the second reuses the path, a "save as" with
// an empty queue counts as cancelled, and a "save as" with a path moves the level there. The
// chooser count after each step (1, 1, 2, 3) tells whether the user was asked.
TEST_F(MainWindowTest, SaveLevelAsksOnceSaveAsAlwaysAndCancelKeepsThePath)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    std::string first = dir.file("levels/first.level");
    std::string second = dir.file("levels/second.level");

    // Never saved: asks, in the project's levels folder.
    ui()->chosenPaths = {first};
    save_level_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->choosers.size(), 1u);
    EXPECT_EQ(ui()->choosers[0].title, "Select a file to save");
    EXPECT_EQ(ui()->choosers[0].filter, "*.level");
    EXPECT_EQ(ui()->choosers[0].directory, dir.path() + "/levels");
    EXPECT_TRUE(ui()->choosers[0].save);
    EXPECT_TRUE(isFileExist(first.c_str()));
    EXPECT_EQ(w()->levelFile, first);
    EXPECT_EQ(editor->getLevelFile(), first);
    EXPECT_TRUE(logged(K_LOG_INFO, "Saving level"));

    // Saved once: no question, same file rewritten.
    unlink(first.c_str());
    // The file was removed just before, so it can exist afterwards only if this call wrote it
    // again.
    save_level_callback(nullptr, nullptr);
    EXPECT_EQ(ui()->choosers.size(), 1u);
    EXPECT_TRUE(isFileExist(first.c_str()));

    // Save as: always asks; cancelling keeps the path.
    save_level_callback(nullptr, saveAs());
    EXPECT_EQ(ui()->choosers.size(), 2u);
    EXPECT_EQ(w()->levelFile, first);
    EXPECT_EQ(editor->getLevelFile(), first);

    ui()->chosenPaths = {second};
    save_level_callback(nullptr, saveAs());
    EXPECT_EQ(ui()->choosers.size(), 3u);
    // The new path has to reach both the disk and the window, because the next plain save goes to
    // the path the window remembers.
    EXPECT_TRUE(isFileExist(second.c_str()));
    EXPECT_EQ(w()->levelFile, second);
    EXPECT_TRUE(ui()->alerts.empty());
}

// ".level" is appended only to a name without an extension. A leading dot does not start one, so
// ".hidden" becomes ".hidden.level", while "old.lvl" already has one and is written as typed.
TEST_F(MainWindowTest, LevelSavedUnderANameWithoutExtensionGetsDotLevel)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    struct Case
    {
        std::string typed;
        std::string written;
    } cases[] = {
        {dir.file("levels/main"), dir.file("levels/main.level")},
        {dir.file("levels/.hidden"), dir.file("levels/.hidden.level")},
        {dir.file("levels/old.lvl"), dir.file("levels/old.lvl")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        ui()->chosenPaths = {c.typed};
        // Passing true forces the chooser. From the second case on the level has a path, so with
        // false the queued name would not be asked for and the file of the case before would be
        // written again.
        ASSERT_TRUE(save_level(true));
        EXPECT_TRUE(isFileExist(c.written.c_str()));
        EXPECT_EQ(w()->levelFile, c.written);
        EXPECT_EQ(editor->getLevelFile(), c.written);
    }
    // The typed name itself must not appear on disk next to "main.level".
    EXPECT_FALSE(isFileExist(dir.file("levels/main").c_str()));
}

// Saves once to a good path so that there is a path to lose, then aims at a folder that does not
// exist. Window and editor must both still name the good file, or the next plain save would go to
// the wrong place.
TEST_F(MainWindowTest, SaveThatCannotWriteAlertsWithTheFileAndKeepsThePath)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    std::string good = dir.file("levels/good.level");
    ui()->chosenPaths = {good};
    // The project has no level file yet, so even a plain save takes the queued path.
    ASSERT_TRUE(save_level(false));

    std::string bad = dir.file("missing/folder/bad.level");
    ui()->chosenPaths = {bad};
    EXPECT_FALSE(save_level(true));
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find(bad), std::string::npos);
    EXPECT_EQ(w()->levelFile, good);
    EXPECT_EQ(editor->getLevelFile(), good);
}

// No answer is queued, and the queued dialogs take that as a no. The empty chooser list shows that
// the question comes before the file chooser, so a refusal ends the action at once.
TEST_F(MainWindowTest, OpenProjectWhileOneIsOpenAndAnsweringNoChangesNothing)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    std::string project = w()->projectFile;
    open_project_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->questions.size(), 1u);
    EXPECT_EQ(ui()->questions[0], "You need to close the current project. Do you want to proceed?");
    EXPECT_TRUE(ui()->choosers.empty());
    EXPECT_EQ(w()->projectFile, project);
    EXPECT_EQ(editor->getProjectFile(), project);
}

// Saves a level with one light into a project, forgets everything in memory, then opens the
// project through the menu. The level path and the light can then come only from the files on
// disk.
TEST_F(MainWindowTest, OpenProjectSetsThePathsAndLoadsItsLevel)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "game");
    editor->addLight();
    ui()->chosenPaths = {dir.file("levels/start.level")};
    ASSERT_TRUE(save_level(false));
    std::string project = w()->projectFile;

    // Without this the window would still count a project as open, and the callback would first
    // ask whether to close it. The new level drops the light, so the object count at the end
    // proves a real load.
    EditorWindow::getInstance()->clearPaths();
    editor->newLevel();
    // Drops the chooser recorded by the save above, so that the "Open project" chooser is entry 0.
    ui()->clear();
    ui()->chosenPaths = {project};
    open_project_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->questions.empty());
    ASSERT_EQ(ui()->choosers.size(), 1u);
    EXPECT_EQ(ui()->choosers[0].title, "Open project");
    EXPECT_EQ(ui()->choosers[0].filter, "*.kproj");
    // With no project open the chooser starts in the home directory, or gets an empty directory
    // when HOME is not set.
    const char* home = getenv("HOME");
    EXPECT_EQ(ui()->choosers[0].directory, home ? home : "");
    EXPECT_EQ(w()->projectFile, project);
    EXPECT_EQ(w()->projectDirectory, dir.path() + "/");
    EXPECT_EQ(w()->levelFile, dir.file("levels/start.level"));
    EXPECT_TRUE(logged(K_LOG_INFO, "Loaded level " + dir.file("levels/start.level")));
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
}

// Tries a project file that is not XML and a level file that is well-formed XML but holds no
// level. Both opens must raise an alert naming the file and leave the earlier paths in place.
TEST_F(MainWindowTest, OpenActionsThatFailKeepThePathsAndTellTheUser)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    ui()->chosenPaths = {dir.file("levels/kept.level")};
    ASSERT_TRUE(save_level(false));
    std::string project = w()->projectFile;
    std::string level = w()->levelFile;

    ASSERT_TRUE(ktest::writeFile(dir.file("broken.kproj"), "not a project"));
    ASSERT_TRUE(ktest::writeFile(dir.file("broken.level"), "<Korvane><Nothing/></Korvane>"));
    // Accepts the question about closing the current project. Without a yes the project chooser
    // would not come up, and the queued broken file would stay unused.
    ui()->answers = {true};
    ui()->chosenPaths = {dir.file("broken.kproj")};
    open_project_callback(nullptr, nullptr);
    ui()->chosenPaths = {dir.file("broken.level")};
    open_level_callback(nullptr, nullptr);

    // One alert per failed open, in the order of the two calls. The assertion guards the two index
    // accesses below.
    ASSERT_EQ(ui()->alerts.size(), 2u);
    EXPECT_NE(ui()->alerts[0].find(dir.file("broken.kproj")), std::string::npos);
    EXPECT_NE(ui()->alerts[1].find(dir.file("broken.level")), std::string::npos);
    EXPECT_EQ(w()->projectFile, project);
    EXPECT_EQ(w()->levelFile, level);
    EXPECT_EQ(editor->getLevelFile(), level);
}

// The typed name has no extension, so "fresh" becomes "fresh.kproj", while the log line still
// shows the name as typed. The asset choosers afterwards must start in the folders of the new
// project.
TEST_F(MainWindowTest, NewProjectSetsThePathsAndTheAssetChoosersFollow)
{
    ktest::ScratchDir dir;
    ui()->chosenPaths = {dir.file("fresh")};
    new_project_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->choosers.size(), 1u);
    EXPECT_EQ(ui()->choosers[0].title, "Select project file");
    EXPECT_EQ(ui()->choosers[0].filter, "*.kproj");
    EXPECT_EQ(ui()->choosers[0].directory, "");
    EXPECT_TRUE(ui()->choosers[0].save);
    EXPECT_TRUE(logged(K_LOG_INFO, "Creating new project in " + dir.file("fresh")));
    EXPECT_EQ(w()->projectFile, dir.file("fresh.kproj"));
    EXPECT_EQ(w()->projectDirectory, dir.path() + "/");
    // A new project has no level file, which is why the save further down has to ask and adds the
    // fifth chooser.
    EXPECT_TRUE(w()->levelFile.empty());
    EXPECT_TRUE(isDirectory(dir.file("meshs").c_str()));

    add_mesh_callback(nullptr, nullptr);
    add_text_callback(nullptr, nullptr);
    add_sound_callback(nullptr, nullptr);
    save_level_callback(nullptr, nullptr);
    // Entry 0 is the project chooser. Entries 1 to 4 follow the calls above: mesh, font, sound,
    // level. Nothing is queued for these four, so each one counts as cancelled.
    ASSERT_EQ(ui()->choosers.size(), 5u);
    EXPECT_EQ(ui()->choosers[1].directory, dir.path() + "/meshs");
    EXPECT_EQ(ui()->choosers[1].title, "Choose mesh");
    EXPECT_EQ(ui()->choosers[2].directory, dir.path() + "/fonts");
    EXPECT_EQ(ui()->choosers[2].title, "Choose font");
    EXPECT_EQ(ui()->choosers[3].directory, dir.path() + "/sounds");
    EXPECT_EQ(ui()->choosers[4].directory, dir.path() + "/levels");
    // Cancelled choosers add nothing and record no snapshot.
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);
    EXPECT_EQ(editor->getUndoCount(), 0);
}

// The parent folders do not exist, so the project file cannot be created. No project was open
// before, and the failed attempt must not leave the window believing that one is.
TEST_F(MainWindowTest, NewProjectThatCannotBeWrittenAlertsAndKeepsThePaths)
{
    ui()->chosenPaths = {"/nonexistent-korvane-dir/sub/game.kproj"};
    new_project_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find("/nonexistent-korvane-dir/sub/game.kproj"), std::string::npos);
    EXPECT_FALSE(w()->isProjectOpen());
}

TEST_F(MainWindowTest, PublishWithoutAProjectIsRefused)
{
    publish_callback(nullptr, nullptr);
    EXPECT_TRUE(logged(K_LOG_ERROR, "No project open!"));
    ASSERT_EQ(ui()->messages.size(), 1u);
    EXPECT_EQ(ui()->messages[0], "Can't publish: You need to create/open a project first!");
}

// Follows the object count through the menu items: a light makes 1, a camera 2, duplicating both
// makes 4, and deleting everything leaves 0. Undo returns to 4 and redo to 0.
TEST_F(MainWindowTest, EditAndAddItemsChangeTheLevel)
{
    add_light_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
    // The menu item records one snapshot; the core may record its own too.
    EXPECT_GE(editor->getUndoCount(), 1);
    add_camera_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 2u);

    select_all_callback(nullptr, nullptr);
    EXPECT_EQ(editor->getSelection().size(), 2u);
    duplicate_object_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 4u);
    select_all_callback(nullptr, nullptr);
    delete_object_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);

    // A single undo has to bring back all four objects, so deleting a selection of several objects
    // must form one step for the user.
    undo_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 4u);
    redo_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);

    new_level_callback(nullptr, nullptr);
    EXPECT_TRUE(w()->levelFile.empty());
    EXPECT_TRUE(ui()->alerts.empty());
}

// The file starts like a COLLADA document but breaks off inside a tag. The alert must name the
// file, and the scene must stay empty.
TEST_F(MainWindowTest, ImportOfAFileAssimpCannotReadAlertsWithTheFile)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    std::string file = dir.file("garbage.dae");
    ASSERT_TRUE(ktest::writeFile(file, "<?xml version=\"1.0\"?><COLLADA><broken"));
    ui()->chosenPaths = {file};
    import_mesh_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->choosers.size(), 1u);
    // The import chooser starts in the project directory itself, with its trailing slash, and not
    // in the meshs folder, since models usually come from elsewhere.
    EXPECT_EQ(ui()->choosers[0].directory, dir.path() + "/");
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find(file), std::string::npos);
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);
}

// Import Mesh shows its progress; Cancel before the files are written leaves the project as it was.
TEST_F(MainWindowTest, ImportShowsProgressAndCancelWritesNothing)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    const std::string file = dir.file("outside/tri.obj");
    std::filesystem::create_directories(dir.file("outside"));
    ASSERT_TRUE(ktest::writeFile(file, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));

    ui()->chosenPaths = {file};
    ui()->cancelProgressAfter = 0;
    import_mesh_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], "the import of " + file + " was cancelled");
    EXPECT_TRUE(ui()->progressHidden);
    EXPECT_FALSE(std::filesystem::exists(dir.file("meshs/tri.obj")));
    EXPECT_EQ(scene()->getObjectsNumber(), 0u);

    // Clearing also ends the cancelling set above, so the same import runs to its end this time.
    ui()->clear();
    ui()->chosenPaths = {file};
    import_mesh_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());
    // Guards the back() calls below, which need at least one record.
    ASSERT_FALSE(ui()->progress.empty());
    EXPECT_EQ(ui()->progress.back().title, "Import Mesh");
    EXPECT_EQ(ui()->progress.back().file, file);
    EXPECT_TRUE(ui()->progress.back().cancellable);
    EXPECT_TRUE(ui()->progressHidden);
    // An import gets a folder named after the model file, extension included: tri.obj becomes
    // meshs/tri.obj/ with root.mesh inside. The check after the cancelled run therefore looks for
    // that folder, not for a copied file.
    EXPECT_TRUE(std::filesystem::exists(dir.file("meshs/tri.obj/root.mesh")));
    EXPECT_EQ(scene()->getObjectsNumber(), 1u);
}

// A level of thousands of objects shows its progress while it opens; a small one shows none.
TEST_F(MainWindowTest, OpeningALargeLevelShowsItsProgress)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    std::string text = "<Korvane><Level><Scene name=\"Scene-1\">";
    for (int i = 0; i < 2500; ++i)
        text += "<Light name=\"Light" + std::to_string(i) + "\"/>";
    text += "</Scene></Level></Korvane>";
    const std::string large = dir.file("levels/large.level");
    ASSERT_TRUE(ktest::writeFile(large, text));

    ui()->clear();
    ui()->chosenPaths = {large};
    open_level_callback(nullptr, nullptr);
    EXPECT_EQ(scene()->getObjectsNumber(), 2500u);
    // 2500 objects give exactly two reports: the opening one and the one at 2000 objects, where
    // 2000 / 2500 is the fraction 0.8 checked below. A different object count or report interval
    // changes these numbers.
    ASSERT_EQ(ui()->progress.size(), 2u);
    EXPECT_EQ(ui()->progress[0].title, "Opening level");
    EXPECT_EQ(ui()->progress[1].step, "Reading objects: 2000 of 2500");
    EXPECT_EQ(ui()->progress[1].file, large);
    EXPECT_DOUBLE_EQ(ui()->progress[1].fraction, 0.8);
    EXPECT_FALSE(ui()->progress[1].cancellable);
    EXPECT_TRUE(ui()->progressHidden);

    // The rest is the counterpart with one light. The level is written by the editor itself, then
    // opened again, and must cause no report at all.
    ui()->clear();
    editor->newLevel();
    editor->addLight();
    ui()->chosenPaths = {dir.file("levels/small.level")};
    ASSERT_TRUE(save_level(true));
    // Forgets what the save recorded, so that the checks below see only the opening.
    ui()->clear();
    ui()->chosenPaths = {dir.file("levels/small.level")};
    open_level_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->progress.empty());
    // Stays false because no progress was shown, so there was nothing to hide.
    EXPECT_FALSE(ui()->progressHidden);
}

// The chooser opens on one filter taking every tested format, then offers one filter per format
// ("name<tab>pattern" lines, as the native chooser reads them).
TEST_F(MainWindowTest, ImportChooserOffersEveryFormatFirstThenOnePerFormat)
{
    // No path is queued, so the import ends as cancelled. Only the recorded filter text matters
    // here.
    import_mesh_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->choosers.size(), 1u);
    std::vector<std::string> patterns;
    // The added newline ends the last line like the others, so the loop below needs no special
    // case for it.
    std::string filter = ui()->choosers[0].filter + "\n";
    // Cuts the text at each newline and keeps what follows the tab as the pattern. A line without
    // a tab stops the test and prints that line.
    for (size_t start = 0, end; (end = filter.find('\n', start)) != std::string::npos; start = end + 1)
    {
        std::string line = filter.substr(start, end - start);
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        patterns.push_back(line.substr(tab + 1));
    }
    // The combined filter comes first and eight single ones follow. Nine extensions are tried
    // against those eight, so at least two extensions have to share a filter.
    ASSERT_EQ(patterns.size(), 9u);
    // The upper-case extension checks that a file is offered whatever the case of its ending.
    const char* const files[] = {"a.obj", "b.dae", "c.3DS", "d.b3d", "e.gltf", "f.glb", "g.fbx", "h.stl", "i.ply"};
    for (const char* name : files)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fl_filename_match(name, patterns[0].c_str()));
        int matches = 0;
        for (size_t i = 1; i < patterns.size(); i++)
            matches += fl_filename_match(name, patterns[i].c_str()) ? 1 : 0;
        // Exactly one of the single filters may take each file: 0 would mean the format cannot be
        // chosen on its own, 2 that the filters overlap.
        EXPECT_EQ(matches, 1);
    }
    EXPECT_FALSE(fl_filename_match("notes.txt", patterns[0].c_str()));
}

// Rebuilds twice on purpose: if the old items were not removed first, the second pass would list
// each behavior again and the final count would be too high.
TEST_F(MainWindowTest, BehaviorSubmenuIsRebuiltWithoutDuplicatesFromOwnCopies)
{
    KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
    // With no behaviors registered the loop below would compare nothing and still pass.
    ASSERT_GT(manager->getBehaviorsNumber(), 0u);
    w()->rebuildBehaviorMenu();
    w()->rebuildBehaviorMenu();
    const Fl_Menu_Item* submenu = w()->menuBar->find_item("Add/Add Behavior");
    ASSERT_NE(submenu, nullptr);
    unsigned int count = 0;
    // In an FLTK menu array the children follow the submenu item directly and end with an item
    // without a label. The items are expected in the manager's order, so the running count serves
    // as the index.
    for (const Fl_Menu_Item* item = submenu + 1; item->label(); item = item->next())
    {
        KBehaviorCreator* creator = manager->getBehaviorByIndex(count);
        ASSERT_NE(creator, nullptr);
        EXPECT_STREQ(item->label(), creator->getName());
        EXPECT_STREQ(static_cast<const char*>(item->user_data()), creator->getName());
        // Same text but a different address: the item must hold its own copy of the name and not
        // point into the creator.
        EXPECT_NE(item->user_data(), static_cast<const void*>(creator->getName()));
        EXPECT_EQ(item->callback(), add_behavior_menu_callback);
        ++count;
    }
    EXPECT_EQ(count, manager->getBehaviorsNumber());
}

// setonly() switches the button on and the others of its radio group off, as a click would, but
// runs no callback, so the test calls that itself.
TEST_F(MainWindowTest, TransformButtonsAndTheirShortcutsSetTheMode)
{
    w()->rotateButton->setonly();
    w()->rotateButton->do_callback();
    EXPECT_EQ(editor->getTransformMode(), TRANSFORM_ROTATE);
    w()->scaleButton->setonly();
    w()->scaleButton->do_callback();
    EXPECT_EQ(editor->getTransformMode(), TRANSFORM_SCALE);

    // The key 1 selects "Translate" again, as a radio button.
    window()->take_focus();
    Fl::e_keysym = '1';
    Fl::e_text = const_cast<char*>("1");
    Fl::e_length = 1;
    Fl::e_state = 0;
    // Fl::handle reads the key from the global event fields, so they all have to be set before
    // this call. The key reaches the button as a shortcut of the window.
    Fl::handle(FL_KEYBOARD, window());
    EXPECT_EQ(w()->translateButton->value(), 1);
    EXPECT_EQ(w()->scaleButton->value(), 0);
    EXPECT_EQ(editor->getTransformMode(), TRANSFORM_TRANSLATE);
}

// The fields show ten times the stored speed when applied: 5 becomes 0.5 and 10 becomes 1.0.
// Setting a value from code runs no callback, which stands for typing without Enter, and
// do_callback() stands for the Enter key.
TEST_F(MainWindowTest, SpeedFieldsApplyTheirValueOverTenOnlyOnEnter)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    // The state is a singleton that outlives each test, so the starting speeds are set here and
    // not taken for granted.
    state->rotationSpeed = state->translationSpeed = 1.0f;
    EXPECT_EQ(w()->translationSpeedInput->when(), FL_WHEN_ENTER_KEY);
    EXPECT_EQ(w()->rotationSpeedInput->value(), 1.0);
    // Typed without Enter: no callback, no change.
    w()->translationSpeedInput->value(5);
    EXPECT_FLOAT_EQ(state->translationSpeed, 1.0f);
    w()->translationSpeedInput->do_callback();
    EXPECT_FLOAT_EQ(state->translationSpeed, 0.5f);
    w()->rotationSpeedInput->value(10);
    w()->rotationSpeedInput->do_callback();
    EXPECT_FLOAT_EQ(state->rotationSpeed, 1.0f);
    state->translationSpeed = 1.0f;
    w()->translationSpeedInput->value(1);
}

// Closing the window and choosing Quit must each ask once. Escape must not ask, although FLTK by
// default treats it like the close box.
TEST_F(MainWindowTest, CloseBoxAndQuitAskTheQuitQuestionEscapeNothing)
{
    // Three refusals for two expected questions: if Escape did ask, it would be refused too, and
    // the test would fail on the list of questions and not by ending the program.
    ui()->answers = {false, false, false};
    Fl::handle(FL_CLOSE, window());
    quit_callback(nullptr, nullptr);
    Fl::e_keysym = FL_Escape;
    Fl::e_text = const_cast<char*>("\033");
    Fl::e_length = 1;
    Fl::e_state = 0;
    Fl::handle(FL_KEYBOARD, window());
    EXPECT_EQ(ui()->questions, std::vector<std::string>(2, "Do you really want to exit?"));
    EXPECT_TRUE(window()->shown());
}

TEST_F(MainWindowTest, QuitAnsweredYesEndsWithStatusZero)
{
    // This style runs the test program again for the child process, which then builds its own
    // window and display connection and does not share the parent's after a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the quit callback returns, the child leaves with status 3, so only a real exit by the
    // callback can give the expected 0.
    EXPECT_EXIT(
        {
            ui()->answers = {true};
            quit_callback(nullptr, nullptr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A level must keep at least one scene. The assertion first makes sure that there is just one,
// otherwise the deletion would be allowed and the test would prove nothing.
TEST_F(MainWindowTest, DeletingTheOnlySceneIsRefused)
{
    ASSERT_EQ(editor->getLevel()->getScenesNumber(), 1u);
    delete_scene_callback(nullptr, nullptr);
    const char* text = "Can not delete scene! The level needs at least one scene!";
    EXPECT_TRUE(logged(K_LOG_INFO, text));
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], text);
    EXPECT_EQ(editor->getLevel()->getScenesNumber(), 1u);
}

// A name that matches no object must change nothing: the light stays without a parent, and the
// field falls back to "none" so that it does not show a parent that was not set.
TEST_F(MainWindowTest, AParentNameThatMatchesNothingIsRefused)
{
    editor->addLight();
    KObject3d* light = scene()->getObjectByIndex(0);
    ASSERT_NE(light, nullptr);
    // Brings the light into the panels, so that the edit of the parent field has an object to act
    // on.
    show_object(light, true);
    w()->parentInput->value("nobody");
    edit_name_callback(w()->parentInput, nullptr);
    EXPECT_TRUE(logged(K_LOG_ERROR, "Can't set parent: Parent object not found!"));
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], "Can't set parent: Parent object not found!");
    EXPECT_STREQ(w()->parentInput->value(), "none");
    EXPECT_EQ(light->getParent(), nullptr);
}

TEST_F(MainWindowTest, AboutBoxIsCentredOnTheMainWindow)
{
    about_callback(nullptr, nullptr);
    Fl_Window* about = nullptr;
    // The callback returns no window, so the box is looked up by its title among the open windows.
    for (Fl_Window* candidate = Fl::first_window(); candidate; candidate = Fl::next_window(candidate))
        if (candidate->label() && std::string(candidate->label()) == "About")
            about = candidate;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->w(), 356);
    EXPECT_EQ(about->h(), 310);
    // Centred across, with its top a third of the way down. For a main window at 100,50 of size
    // 1000 by 800 this gives x = 100 + 500 - 178 = 422 and y = 50 + 264 = 314.
    EXPECT_EQ(about->x(), static_cast<int>(window()->x() + window()->w() * 0.5 - 356 * 0.5));
    EXPECT_EQ(about->y(), static_cast<int>(window()->y() + window()->h() * 0.33));
    std::vector<std::string> labels;
    for (int i = 0; i < about->children(); ++i)
        labels.push_back(about->child(i)->label() ? about->child(i)->label() : "");
    // The same version text as `korvane-editor --version`.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Korvane FLTK Editor", "The Korvane3D Scene Editor Experience",
                                                KORVANE_VERSION}));
    EXPECT_NE(about->child(0)->image(), nullptr);
    EXPECT_EQ(about->child(1)->labelsize(), 18);
    EXPECT_EQ(about->child(3)->labelsize(), 11);
    // Closes the box the way its close button would, then lets FLTK handle what is pending,
    // because the main window is shared with the tests that follow.
    about->do_callback();
    Fl::check();
}

namespace
{
// The paths handed to recordPublish. It is a plain function without state of its own, so the
// record lives here and a test has to clear it before use.
std::vector<std::string> s_published;
bool recordPublish(const std::string& projectFile, std::string*)
{
    s_published.push_back(projectFile);
    return true;
}
// Fails with a message that the publish callback is expected to show unchanged.
bool failPublish(const std::string&, std::string* message)
{
    *message = "Publish step \"meshs\" failed on /games/meshs/a.mesh";
    return false;
}
}

// Covers the three outcomes in turn: no publisher set gives an alert, success gives a message,
// failure gives an alert with the publisher's own text. The boxes are not cleared in between, so
// the counts add up: one message and two alerts at the end.
TEST_F(MainWindowTest, PublishRunsThePublisherAndReportsItsOutcome)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "demo");
    s_published.clear();
    set_publisher(nullptr);
    publish_callback(nullptr, nullptr);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_TRUE(ui()->messages.empty());

    set_publisher(recordPublish);
    publish_callback(nullptr, nullptr);
    EXPECT_EQ(s_published, (std::vector<std::string>{dir.file("demo.kproj")}));
    EXPECT_EQ(ui()->messages, (std::vector<std::string>{"Successfully published project!"}));

    // A failed run is not reported as a success.
    set_publisher(failPublish);
    publish_callback(nullptr, nullptr);
    // The publisher stays set beyond this test, so it is taken out again before the checks, and no
    // later test runs it.
    set_publisher(nullptr);
    EXPECT_EQ(ui()->messages.size(), 1u);
    ASSERT_EQ(ui()->alerts.size(), 2u);
    EXPECT_EQ(ui()->alerts[1], "Publish step \"meshs\" failed on /games/meshs/a.mesh");
}

// FLTK's label() keeps only the pointer it is given. The string is changed after setTitle() to
// prove that the window shows a copy and not the caller's text.
TEST_F(MainWindowTest, FltkEditorUiTitlesTheWindowAndReachesTheViewport)
{
    FltkEditorUi real;
    std::string title = "Korvane - /games/demo.kproj - start.level";
    real.setTitle(title);
    title = "changed";
    EXPECT_STREQ(window()->label(), "Korvane - /games/demo.kproj - start.level");
    EXPECT_TRUE(real.makeViewportCurrent());
    // Puts back a plain title, as the window lives on for the other tests.
    window()->label("Korvane Editor");
}

// The danger is in the order: running the item's callback rebuilds the submenu, which replaces the
// very item being handled. The behavior must still be added under the right name.
TEST_F(MainWindowTest, PickingABehaviorItemRebuildsTheSubmenuUnderIt)
{
    editor->addLight();
    KObject3d* light = scene()->getObjectByIndex(0);
    show_object(light, true);
    // Takes the first behavior whose object type is 0, which the test expects a light to accept.
    // The name is copied into a string because it is needed again after the rebuild.
    KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
    std::string name;
    for (unsigned int i = 0; i < manager->getBehaviorsNumber() && name.empty(); ++i)
        if (manager->getBehaviorByIndex(i)->getObjectType() == 0)
            name = manager->getBehaviorByIndex(i)->getName();
    ASSERT_FALSE(name.empty());
    const Fl_Menu_Item* item = w()->menuBar->find_item(("Add/Add Behavior/" + name).c_str());
    ASSERT_NE(item, nullptr);
    // The callback refreshes the lists, which replaces the item and the name it points at.
    w()->menuBar->picked(item);
    // From here on the old item pointer must not be used, so the last check looks the item up
    // again by its path.
    ASSERT_EQ(light->getBehaviorsNumber(), 1u);
    EXPECT_STREQ(light->getBehavior(0)->getName(), name.c_str());
    EXPECT_NE(w()->menuBar->find_item(("Add/Add Behavior/" + name).c_str()), nullptr);
}

// The editor opens the project first, and the window then takes over the paths or reports the
// failure. Both halves call them in that order.
TEST_F(MainWindowTest, TheCommandLineProjectGivesThePathsOrAnAlert)
{
    ktest::ScratchDir dir;
    makeProject(dir.path(), "cli");
    ui()->chosenPaths = {dir.file("levels/start.level")};
    ASSERT_TRUE(save_level(false));
    std::string project = dir.file("cli.kproj");
    // Empties the window's paths, so that the ones checked below can only come from
    // adoptCommandLineProject().
    w()->clearPaths();

    EditorWindowState* state = EditorWindowState::getInstance();
    std::string kept = state->commandLineProject;
    state->commandLineProject = project;
    ASSERT_TRUE(editor->openProject(project.c_str()));
    w()->adoptCommandLineProject();
    EXPECT_EQ(w()->projectFile, project);
    EXPECT_EQ(w()->projectDirectory, dir.path() + "/");
    EXPECT_EQ(w()->levelFile, dir.file("levels/start.level"));
    EXPECT_TRUE(ui()->alerts.empty());

    w()->clearPaths();
    state->commandLineProject = dir.file("missing.kproj");
    EXPECT_FALSE(editor->openProject(state->commandLineProject.c_str()));
    w()->adoptCommandLineProject();
    // The original value goes back before the checks, because a failing ASSERT leaves the test
    // early and would skip a later restore.
    state->commandLineProject = kept;
    EXPECT_FALSE(w()->isProjectOpen());
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find(dir.file("missing.kproj")), std::string::npos);
}

namespace
{
// Looks a loaded texture up by its full file name. The null check at the call site tells whether
// the copy in maps/ is what the level really loaded.
KTextureRef* textureOf(const std::string& file)
{
    return static_cast<KTextureRef*>(Editor::getExisting()->getLevel()->getTextureManager()->getRefByFilename(file.c_str()));
}

std::string bytesOf(const std::string& path)
{
    return ktest::readFile(path);
}
}

// Models from outside the project: their texture files are copied into maps/ (two different
// files of one name side by side, an identical one reused), a .glb's embedded PNG is written
// there named after the model, and every written mesh refers to the copies relative to itself.
TEST_F(MainWindowTest, ImportBringsTheModelsTexturesIntoTheProject)
{
    KTEST_REQUIRE_TESTDATA();
    ktest::ScratchDir dir;
    makeProject(dir.path(), "game");
    const std::string dae = ktest::testdata("meshes/collada/BoxTextured.dae");
    const std::string gltf = ktest::testdata("meshes/gltf2/BoxTextured-separate/BoxTextured.gltf");
    const std::string glb = ktest::testdata("meshes/gltf2/BoxTextured.glb");
    // The .dae is imported twice on purpose: the four imports make four entities but only three
    // texture files, because the second run finds an identical file and reuses it.
    ui()->chosenPaths = {dae, gltf, glb, dae};
    for (int i = 0; i < 4; i++)
        import_mesh_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());
    EXPECT_EQ(scene()->getEntitiesNumber(), 4u);

    struct Case
    {
        std::string mesh;
        std::string map;
        std::string source;
    };
    // The first texture keeps its name, the second has the same name but other content and gets
    // "_1", and the embedded one is named after its model with "_0". An empty source marks the
    // embedded case.
    const Case cases[] = {
        {"BoxTextured.dae", "CesiumLogoFlat.png", ktest::testdata("meshes/collada/CesiumLogoFlat.png")},
        {"BoxTextured.gltf", "CesiumLogoFlat_1.png",
         ktest::testdata("meshes/gltf2/BoxTextured-separate/CesiumLogoFlat.png")},
        {"BoxTextured.glb", "BoxTextured_0.png", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mesh);
        const std::string map = dir.file("maps/" + c.map);
        ASSERT_TRUE(isFileExist(map.c_str()));
        // A texture with a source file must match it byte for byte. The embedded one has no file
        // to compare with, so its first eight bytes are checked against the PNG signature.
        if (!c.source.empty())
            EXPECT_EQ(bytesOf(map), bytesOf(c.source));
        else
            EXPECT_EQ(bytesOf(map).compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
        std::string written = bytesOf(dir.file("meshs/" + c.mesh + "/root.mesh"));
        // root.mesh lies two folders deep, in meshs/ and then the model's folder, hence the two
        // steps up before maps/.
        EXPECT_NE(written.find("filename=\"../../maps/" + c.map + "\""), std::string::npos);
        KTextureRef* ref = textureOf(map);
        ASSERT_NE(ref, nullptr);
        // A width above zero shows that the image was decoded and not just registered under its
        // name.
        EXPECT_GT(ref->getWidth(), 0u);
    }
    std::vector<std::string> maps;
    readDirectory(dir.file("maps").c_str(), &maps);
    EXPECT_EQ(maps.size(), 3u);
}

// A font and a sound chosen from outside the project are copied into fonts/ and sounds/; the
// objects and the saved level use the copies; files inside the project stay where they are.
TEST_F(MainWindowTest, AddTextAndAddSoundBringTheirFilesIntoTheProject)
{
    KTEST_REQUIRE_TESTDATA();
    ktest::ScratchDir dir;
    makeProject(dir.path(), "game");
    const std::string font = ktest::testdata("fonts/DejaVuSans.ttf");
    const std::string sound = ktest::testdata("sounds/wav/mono_s16_44100_1s.wav");
    ui()->chosenPaths = {font};
    add_text_callback(nullptr, nullptr);
    ui()->chosenPaths = {sound};
    add_sound_callback(nullptr, nullptr);
    // Picks the copy already inside the project. It has to be used where it is, so the fonts
    // folder still holds one file afterwards, although two texts were added.
    ui()->chosenPaths = {dir.file("fonts/DejaVuSans.ttf")};
    add_text_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->alerts.empty());

    ASSERT_EQ(scene()->getTextsNumber(), 2u);
    ASSERT_EQ(scene()->getSoundsNumber(), 1u);
    for (unsigned int i = 0; i < 2; i++)
        EXPECT_EQ(std::string(scene()->getTextByIndex(i)->getFontRef()->getFilename()), dir.file("fonts/DejaVuSans.ttf"));
    EXPECT_EQ(std::string(scene()->getSoundByIndex(0)->getSoundRef()->getFilename()),
              dir.file("sounds/mono_s16_44100_1s.wav"));
    EXPECT_EQ(bytesOf(dir.file("fonts/DejaVuSans.ttf")), bytesOf(font));
    EXPECT_EQ(bytesOf(dir.file("sounds/mono_s16_44100_1s.wav")), bytesOf(sound));
    std::vector<std::string> fonts;
    readDirectory(dir.file("fonts").c_str(), &fonts);
    EXPECT_EQ(fonts.size(), 1u);

    ui()->chosenPaths = {dir.file("levels/main.level")};
    ASSERT_TRUE(save_level(false));
    std::string level = bytesOf(dir.file("levels/main.level"));
    // The level file lies in levels/, so the saved paths go one step up. With relative paths the
    // project can be moved as a whole.
    EXPECT_NE(level.find("file=\"../fonts/DejaVuSans.ttf\""), std::string::npos);
    EXPECT_NE(level.find("file=\"../sounds/mono_s16_44100_1s.wav\""), std::string::npos);
}

// File > Open Recent and the start-up offer list the projects opened or created, newest first,
// and open them as Open Project does (unsaved changes settled first).
TEST_F(MainWindowTest, RecentProjectsAreListedAndOpened)
{
    ktest::ScratchDir dir;
    const char* previous = getenv("XDG_CONFIG_HOME");
    const std::string saved = previous ? previous : "";
    // Sends the list of recent projects to the scratch folder before the first project is made, so
    // the test neither reads nor changes the list of whoever runs it. The old value was copied
    // first, as setenv may invalidate the pointer from getenv.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    makeProject(dir.file("a"), "alpha");
    const std::string alpha = w()->projectFile;
    makeProject(dir.file("b"), "beta");
    const std::string beta = w()->projectFile;

    EXPECT_EQ(w()->recentProjects, (std::vector<std::string>{beta, alpha}));
    // The item's label is the full project path with its slashes. find_item still matches, because
    // it compares the joined labels and does not split the path it is given.
    const Fl_Menu_Item* first = w()->menuBar->find_item(("File/Open Recent/" + beta).c_str());
    ASSERT_NE(first, nullptr);

    // Unsaved work in beta: answering Don't Save lets the recent alpha open.
    editor->addLight();
    ui()->clear();
    ui()->saveChoices = {EditorUi::SaveChoice::DontSave};
    // The user data is the position in the list. With beta first, 1 means alpha, and opening it
    // moves alpha to the front.
    open_recent_callback(nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(1)));
    EXPECT_EQ(ui()->questions.size(), 1u);
    EXPECT_EQ(w()->projectFile, alpha);
    EXPECT_EQ(editor->getProjectFile(), alpha);
    EXPECT_EQ(w()->recentProjects, (std::vector<std::string>{alpha, beta}));

    // The offer at start: one button per project and Close; a click opens that project.
    Fl_Window* offer = RecentProjectsWindow::offer(w()->recentProjects);
    ASSERT_NE(offer, nullptr);
    // Two projects give four children. After the step above beta is the second project of the
    // list, and its button is child 2, with the full path as its tooltip.
    ASSERT_EQ(offer->children(), 4);
    EXPECT_EQ(std::string(offer->child(2)->tooltip()), beta);
    ui()->answers = {true}; // "You need to close the current project. Do you want to proceed?"
    offer->child(2)->do_callback();
    EXPECT_EQ(w()->projectFile, beta);
    // With no recent projects there is nothing to offer, so no window is built.
    EXPECT_EQ(RecentProjectsWindow::offer({}), nullptr);

    // A variable that was not set before is removed again, since an empty value is not the same as
    // none.
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(MainWindowTest, CtrlCAndCtrlVCopyAndPasteFromTheViewportAndTheTreeButNotInATextField)
{
    EditorWindow* w = EditorWindow::getInstance();
    ktest::ScratchDir dir;
    // Keeps the copied objects in the scratch folder, which also makes the existence of that file
    // a sign of whether a copy took place.
    editor->setClipboardFile(dir.file("clipboard.level"));
    editor->newLevel();
    editor->addLight();
    refresh_lists();
    KScene* scene = editor->getLevel()->getCurrentScene();
    auto press = [](int key, const char* text) {
        // Static because Fl::e_text only stores the pointer, so the text must outlive the call.
        // The array is also writable, which a string literal is not.
        static char buffer[4];
        std::snprintf(buffer, sizeof(buffer), "%s", text);
        Fl::e_keysym = key;
        Fl::e_state = FL_CTRL;
        Fl::e_text = buffer;
        Fl::e_length = (int)std::strlen(buffer);
        Fl::handle(FL_KEYBOARD, window());
        Fl::e_state = 0;
    };
    // In a text field the keys stay the field's: no clipboard file.
    Fl::focus(w->nameInput);
    // The text is the control character a keyboard sends along with Ctrl: 'c' is the third letter
    // and gives octal 003, 'v' is the 22nd and gives octal 026.
    press('c', "\003");
    EXPECT_FALSE(isFileExist(dir.file("clipboard.level").c_str()));

    for (Fl_Widget* focus : {(Fl_Widget*)w->viewport, (Fl_Widget*)w->sceneTree})
    {
        // Counted anew in each round, because the paste of the round before has already added an
        // object.
        unsigned int before = scene->getObjectsNumber();
        Fl::focus(focus);
        press('c', "\003");
        EXPECT_TRUE(isFileExist(dir.file("clipboard.level").c_str()));
        press('v', "\026");
        EXPECT_EQ(scene->getObjectsNumber(), before + 1) << (focus == w->sceneTree ? "tree" : "viewport");
    }
    // Focus and clipboard file belong to the shared window and editor, so both are reset for the
    // next test.
    Fl::focus(nullptr);
    editor->setClipboardFile("");
}

// The same keys must do two different things: edit the text while a field has the focus, and run
// the menu items when the viewport or the tree has it.
TEST_F(MainWindowTest, ShortcutsTypedInATextFieldActOnItsTextOnly)
{
    EditorWindow* w = EditorWindow::getInstance();
    editor->addLight();
    refresh_lists();
    // A key press as FLTK delivers it: to the focus first, then as a shortcut to the window.
    auto press = [](int key, int state, const char* text) {
        static char buffer[4];
        std::snprintf(buffer, sizeof(buffer), "%s", text);
        Fl::e_keysym = key;
        Fl::e_state = state;
        Fl::e_text = buffer;
        Fl::e_length = (int)std::strlen(buffer);
        Fl::handle(FL_KEYBOARD, window());
    };
    KScene* scene = editor->getLevel()->getCurrentScene();

    // Select all, Delete and "f" go to the name field. If Delete reached the menu instead, the
    // light would be gone, which the object count checks after the keys.
    Fl::focus(w->nameInput);
    press('c', FL_CTRL, "\003");
    press('a', FL_CTRL, "\001");
    press(FL_Delete, 0, "");
    press('f', 0, "f");
    EXPECT_EQ(scene->getObjectsNumber(), 1u);
    EXPECT_EQ(editor->getSelection().size(), 1u);
    // The keys went to the text: all selected, deleted, "f" typed.
    EXPECT_STREQ(w->nameInput->value(), "f");

    // From the viewport and the tree the menu shortcuts work.
    Fl::focus(w->viewport);
    // Ctrl+L adds a second light, with octal 014 as the character of the twelfth letter. Delete
    // from the tree then removes only one of the two, so the count goes from 2 back to 1.
    press('l', FL_CTRL, "\014");
    EXPECT_EQ(scene->getObjectsNumber(), 2u);
    Fl::focus(w->sceneTree);
    press(FL_Delete, 0, "");
    EXPECT_EQ(scene->getObjectsNumber(), 1u);
    Fl::focus(nullptr);
}
