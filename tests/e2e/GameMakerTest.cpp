// A game made from start to finish the way a game maker makes it: through the menu callbacks, the
// scene tree, the property pages and the behaviour page of the real main window, with the file
// choosers answered by the test. New project, mesh import, light, camera, text, a "LuaScript"
// behaviour with an edited public variable, save, undo, redo, publish; then the published player
// runs headless and its output and last frame show the game as it was made.
#include "EditorSession.h"

#include "EditorWindow.h"
#include "MenuCallbacks.h"
#include "PanelCallbacks.h"

#include "Editor.h"

#include "KBLua.h"
#include "KBehavior.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOText.h"
#include "KPublishVerifier.h"
#include "KPublisher.h"
#include "KScene.h"
#include "KTools.h"

#include "TestSupport.h"

#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace
{
const char* const FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The behaviour script: one public number, printed at the first update; the update count is
// printed at the 120th, so the output shows the edited value reached the running game and that
// the player ran every frame asked for.
const char* const SCRIPT =
    "-- Prints its public value once, and the object's name at the 120th update.\n"
    "public = {\n"
    "\tspeed = 1\n"
    "}\n"
    "local frames = 0\n"
    "function onSceneUpdate(object)\n"
    "\tframes = frames + 1\n"
    "\tif frames == 1 then\n"
    "\t\tprint(\"e2e: speed is \" .. public.speed)\n"
    "\tend\n"
    "\tif frames == 120 then\n"
    "\t\tprint(\"e2e: update 120 of \" .. getName(object))\n"
    "\tend\n"
    "end\n";

// A unit cube with face normals and a red material, for machines without the shared models.
const char* const CUBE_OBJ =
    "mtllib cube.mtl\n"
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n"
    "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n"
    "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 1 0 0\nvn 0 1 0\nvn -1 0 0\n"
    "usemtl red\n"
    "f 1//1 3//1 2//1\nf 1//1 4//1 3//1\nf 5//2 6//2 7//2\nf 5//2 7//2 8//2\n"
    "f 1//3 2//3 6//3\nf 1//3 6//3 5//3\nf 2//4 3//4 7//4\nf 2//4 7//4 6//4\n"
    "f 3//5 4//5 8//5\nf 3//5 8//5 7//5\nf 4//6 1//6 5//6\nf 4//6 5//6 8//6\n";
const char* const CUBE_MTL = "newmtl red\nKd 0.8 0 0\nKa 0 0 0\n";

// Clear colour of the game's camera, 0 to 1 and as bytes.
const double CLEAR[3] = {0.1, 0.3, 0.6};

KScene* scene()
{
    return Editor::getExisting()->getLevel()->getCurrentScene();
}

EditorWindow* w()
{
    return EditorWindow::getInstance();
}

bool publishWithEditorPublisher(const std::string& projectFile, std::string* message)
{
    KPublisher* publisher = KPublisher::getInstance();
    bool published = publisher->publish(projectFile.c_str());
    *message = publisher->getLastResult().message;
    return published;
}

bool nearColour(const unsigned char* pixel, const double colour[3], int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs((int)pixel[c] - (int)std::lround(colour[c] * 255.0)) > tolerance)
            return false;
    return true;
}
}

class GameMakerTest : public EditorSession
{
protected:
    // Puts the shown object at position with rotation through the "Object" page's fields.
    void place(const KVector3& position, const KVector3& rotation)
    {
        typeNumber(w()->positionX, position.x);
        typeNumber(w()->positionY, position.y);
        typeNumber(w()->positionZ, position.z);
        typeNumber(w()->rotationX, rotation.x);
        typeNumber(w()->rotationY, rotation.y);
        typeNumber(w()->rotationZ, rotation.z);
    }

    // The frame of the shown object's first behaviour on the "Behaviors" page.
    Fl_Group* behaviorFrame()
    {
        Fl_Scroll* page = w()->behaviorsScroll;
        for (int i = 0; page && i < page->children(); ++i)
            if (page->child(i)->as_group() && page->child(i)->label())
                return page->child(i)->as_group();
        return nullptr;
    }

    std::vector<std::string> objectNames()
    {
        std::vector<std::string> names;
        for (unsigned int i = 0; i < scene()->getObjectsNumber(); ++i)
            names.push_back(scene()->getObjectByIndex(i)->getName());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(GameMakerTest, MakesSavesUndoesPublishesAndPlaysAGame)
{
    if (!isFileExist(FONT))
        GTEST_SKIP() << "font " << FONT << " not installed (fonts-dejavu-core)";
    ktest::ScratchDir dir;

    // ---- File / New / Project ----
    ui()->chosenPaths = {dir.file("e2egame")};
    new_project_callback(nullptr, nullptr);
    ASSERT_EQ(editor->getProjectFile(), dir.file("e2egame.kproj"));
    ASSERT_EQ(w()->projectDirectory, dir.path() + "/");
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(scene()->getObjectsNumber(), 0u);

    // The game's own files: its script and its font, in the project's folders.
    ASSERT_TRUE(ktest::writeFile(dir.file("scripts/e2e.lua"), SCRIPT));
    std::filesystem::copy_file(FONT, dir.file("fonts/DejaVuSans.ttf"));

    // ---- File / Import Mesh: a real model when the shared set is there, else a written cube ----
    std::string model = ktest::testdata("meshes/collada/Box.dae");
    if (!isFileExist(model.c_str()))
    {
        std::filesystem::create_directories(dir.file("import"));
        ASSERT_TRUE(ktest::writeFile(dir.file("import/cube.obj"), CUBE_OBJ));
        ASSERT_TRUE(ktest::writeFile(dir.file("import/cube.mtl"), CUBE_MTL));
        model = dir.file("import/cube.obj");
    }
    ui()->chosenPaths = {model};
    import_mesh_callback(nullptr, nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(scene()->getEntitiesNumber(), 1u);
    KOEntity* mesh = scene()->getEntityByIndex(0);
    const std::string meshName = mesh->getName();
    const KBox3d box = *mesh->getBoundingBox();
    const KVector3 extent = box.max - box.min;
    const float size = std::max(extent.x, std::max(extent.y, extent.z));
    ASSERT_GT(size, 0.0f);
    clickInTree(mesh);
    ASSERT_STREQ(w()->nameInput->value(), meshName.c_str());
    // Centred on the origin.
    KVector3 centre = box.getCenter();
    place(KVector3(-centre.x, -centre.y, -centre.z), KVector3(0, 0, 0));

    // The game's camera looks along +Y at the mesh from 3 sizes away; the light stands beside it.
    const float distance = 3.0f * size;

    // ---- Add / Add Light ----
    add_light_callback(nullptr, nullptr);
    ASSERT_EQ(scene()->getLightsNumber(), 1u);
    KOLight* light = scene()->getLightByIndex(0);
    clickInTree(light);
    place(KVector3(0, -distance, distance * 0.5f), KVector3(0, 0, 0));

    // ---- Add / Add Camera, with its clear colour on the "Special" page ----
    add_camera_callback(nullptr, nullptr);
    ASSERT_EQ(scene()->getCamerasNumber(), 1u);
    KOCamera* camera = scene()->getCameraByIndex(0);
    clickInTree(camera);
    place(KVector3(0, -distance, 0), KVector3(90, 0, 0));
    ASSERT_NE(w()->cameraPanel, nullptr);
    typeNumber(w()->cameraClearRed, CLEAR[0]);
    typeNumber(w()->cameraClearGreen, CLEAR[1]);
    typeNumber(w()->cameraClearBlue, CLEAR[2]);
    EXPECT_FLOAT_EQ(camera->getClearColor().z, (float)CLEAR[2]);

    // ---- Add / Add Text, in the project's font, small and above the mesh ----
    ui()->chosenPaths = {dir.file("fonts/DejaVuSans.ttf")};
    add_text_callback(nullptr, nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(scene()->getTextsNumber(), 1u);
    KOText* text = scene()->getTextByIndex(0);
    clickInTree(text);
    // Facing the camera, upright: its lines run along +X and downwards along -Z.
    place(KVector3(-size, 0, size * 0.9f), KVector3(-90, 0, 0));
    ASSERT_NE(w()->textPanel, nullptr);
    w()->textBuffer->text("Korvane");
    typeNumber(w()->textSize, size * 0.2);
    EXPECT_STREQ(text->getText(), "Korvane");
    EXPECT_FLOAT_EQ(text->getSize(), size * 0.2f);

    // ---- Add / Add Behavior / LuaScript on the mesh; its script file and public variable ----
    clickInTree(mesh);
    const Fl_Menu_Item* item = nullptr;
    ASSERT_NE(item = w()->menuBar->find_item("Add/Add Behavior/LuaScript"), nullptr);
    item->do_callback((Fl_Widget*)w()->menuBar, item->user_data());
    settle();
    ASSERT_EQ(mesh->getBehaviorsNumber(), 1u);
    Fl_Input* scriptFile = static_cast<Fl_Input*>(findWidget(behaviorFrame(), "scriptFile"));
    ASSERT_NE(scriptFile, nullptr);
    scriptFile->value("scripts/e2e.lua");
    scriptFile->do_callback();
    settle();
    Fl_Widget* speed = findWidget(behaviorFrame(), "speed");
    ASSERT_NE(speed, nullptr) << "the script's public variable is not on the Behaviors page";
    typeNumber(speed, 7.25);
    settle();
    EXPECT_DOUBLE_EQ(static_cast<Fl_Value_Input*>(findWidget(behaviorFrame(), "speed"))->value(), 7.25);

    const std::vector<std::string> made = objectNames();
    ASSERT_EQ(made.size(), 4u);

    // ---- File / Save level ----
    ui()->chosenPaths = {dir.file("levels/main.level")};
    save_level_callback(nullptr, nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(w()->levelFile, dir.file("levels/main.level"));
    const std::string saved = ktest::readFile(dir.file("levels/main.level"));
    EXPECT_NE(saved.find("LuaScript"), std::string::npos);
    EXPECT_NE(saved.find("scripts/e2e.lua"), std::string::npos);
    EXPECT_NE(saved.find("7.25"), std::string::npos);
    EXPECT_NE(ktest::readFile(dir.file("e2egame.kproj")).find("levels/main.level"), std::string::npos);

    // ---- Edit / Undo: one step per change, newest first ----
    // The speed typed, then the script file, then the behaviour itself.
    undo_callback(nullptr, nullptr);
    settle();
    ASSERT_EQ(scene()->getEntityByIndex(0)->getBehaviorsNumber(), 1u);
    EXPECT_EQ(std::string(((KBLua*)scene()->getEntityByIndex(0)->getBehavior(0))->getScriptFile()), "scripts/e2e.lua");
    undo_callback(nullptr, nullptr);
    settle();
    EXPECT_EQ(std::string(((KBLua*)scene()->getEntityByIndex(0)->getBehavior(0))->getScriptFile()), "");
    undo_callback(nullptr, nullptr);
    settle();
    EXPECT_EQ(scene()->getEntityByIndex(0)->getBehaviorsNumber(), 0u);
    EXPECT_EQ(scene()->getTextsNumber(), 1u);
    // Further back: the text's page edits, then the text itself.
    for (int i = 0; i < 20 && scene()->getTextsNumber() == 1u; i++)
        undo_callback(nullptr, nullptr);
    settle();
    EXPECT_EQ(scene()->getTextsNumber(), 0u);
    ASSERT_EQ(scene()->getEntitiesNumber(), 1u);
    ASSERT_EQ(scene()->getCamerasNumber(), 1u);
    EXPECT_FLOAT_EQ(scene()->getCameraByIndex(0)->getPosition().y, -distance);
    EXPECT_EQ(scene()->getLightsNumber(), 1u);
    // The mesh, selected last, stays selected and shown.
    ASSERT_EQ(editor->getSelection().size(), 1u);
    EXPECT_STREQ(editor->getSelection()[0]->getName(), meshName.c_str());
    EXPECT_STREQ(w()->nameInput->value(), meshName.c_str());

    // ---- Edit / Redo: the level as it was saved ----
    while (editor->getRedoCount() > 0)
        redo_callback(nullptr, nullptr);
    settle();
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(objectNames(), made);
    ASSERT_EQ(scene()->getTextsNumber(), 1u);
    EXPECT_STREQ(scene()->getTextByIndex(0)->getText(), "Korvane");
    KOEntity* redone = scene()->getEntityByName(meshName.c_str());
    ASSERT_NE(redone, nullptr);
    ASSERT_EQ(redone->getBehaviorsNumber(), 1u);
    clickInTree(redone);
    settle();
    Fl_Widget* redoneSpeed = findWidget(behaviorFrame(), "speed");
    ASSERT_NE(redoneSpeed, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<Fl_Value_Input*>(redoneSpeed)->value(), 7.25);

    // Saving again (no chooser: the level has its file) writes the same level.
    ui()->choosers.clear();
    save_level_callback(nullptr, nullptr);
    EXPECT_TRUE(ui()->choosers.empty());
    EXPECT_EQ(ktest::readFile(dir.file("levels/main.level")), saved);

    // ---- Project / Publish ----
    set_publisher(publishWithEditorPublisher);
    publish_callback(nullptr, nullptr);
    set_publisher(nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(ui()->messages.size(), 1u);
    EXPECT_EQ(ui()->messages[0], "Successfully published project!");
    const std::string published = dir.file("published");
    ASSERT_TRUE(isFileExist((published + "/e2egame").c_str()));
    ASSERT_TRUE(isFileExist((published + "/e2egame.npk").c_str()));

    // ---- Project / Verify published game: a copy played over every level ----
    set_verifier(KPublishVerifier::verifyForEditor);
    verify_published_callback(nullptr, nullptr);
    set_verifier(nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(ui()->messages.size(), 2u);
    EXPECT_EQ(ui()->messages[1], "The published game loads every file of every level.");

    // ---- The published player, headless, 120 frames ----
    ChildRun run = runChild(published + "/e2egame", {"--frames", "120", "--screenshot", "last.png"}, published, 600);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.contains("e2e: speed is 7.25\n")) << run.output;
    EXPECT_TRUE(run.contains("e2e: update 120 of " + meshName + "\n")) << run.output;
    EXPECT_FALSE(run.contains("e2e: speed is 1\n")) << run.output;

    // The last frame: the red mesh in the middle, the camera's clear colour in a corner.
    RgbImage frame = RgbImage::read(published + "/last.png");
    ASSERT_EQ(frame.width, 1024);
    ASSERT_EQ(frame.height, 768);
    const unsigned char* corner = frame.at(2, frame.height - 3);
    EXPECT_TRUE(nearColour(corner, CLEAR, 3))
        << "corner " << (int)corner[0] << " " << (int)corner[1] << " " << (int)corner[2];
    int meshPixels = 0;
    for (int y = frame.height / 2 - 20; y < frame.height / 2 + 20; ++y)
        for (int x = frame.width / 2 - 20; x < frame.width / 2 + 20; ++x)
        {
            const unsigned char* p = frame.at(x, y);
            if (!nearColour(p, CLEAR, 24) && p[0] > p[1] + 30 && p[0] > p[2] + 30)
                meshPixels++;
        }
    const unsigned char* middle = frame.at(frame.width / 2, frame.height / 2);
    EXPECT_EQ(meshPixels, 40 * 40) << "middle " << (int)middle[0] << " " << (int)middle[1] << " "
                                   << (int)middle[2];
}

// A model with embedded textures and one with texture files, both from outside the project, and a
// text in the system font: everything is brought into the project, so the check passes, the game
// publishes and its copy plays from another folder with the project gone. A texture removed from
// the project stops the next publish with its line, as `korvane-editor --check` lists it.
TEST_F(GameMakerTest, AssetsFromAnywherePublishAndAMissingOneStopsThePublish)
{
    KTEST_REQUIRE_TESTDATA();
    if (!isFileExist(FONT))
        GTEST_SKIP() << "font " << FONT << " not installed (fonts-dejavu-core)";
    ktest::ScratchDir dir;
    ktest::ScratchDir elsewhere;
    const std::string project = dir.file("game");
    ASSERT_TRUE(createDirectory(project.c_str()));
    ui()->chosenPaths = {project + "/anywhere", ktest::testdata("meshes/gltf2/BoxTextured.glb"),
                         ktest::testdata("meshes/collada/BoxTextured.dae"), FONT, project + "/levels/main.level"};
    new_project_callback(nullptr, nullptr);
    // Nothing below may reach the sample project the session opened.
    ASSERT_EQ(editor->getProjectFile(), project + "/anywhere.kproj");
    import_mesh_callback(nullptr, nullptr);
    import_mesh_callback(nullptr, nullptr);
    add_text_callback(nullptr, nullptr);
    save_level_callback(nullptr, nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    ASSERT_EQ(scene()->getObjectsNumber(), 3u);

    set_publisher(publishWithEditorPublisher);
    publish_callback(nullptr, nullptr);
    ASSERT_TRUE(ui()->alerts.empty()) << ui()->alerts[0];
    std::filesystem::copy(project + "/published", elsewhere.file("game"), std::filesystem::copy_options::recursive);

    ASSERT_EQ(unlink((project + "/maps/BoxTextured_0.png").c_str()), 0);
    publish_callback(nullptr, nullptr);
    set_publisher(nullptr);
    const std::string line = "levels/main.level: BoxTextured.glb.root: meshs/BoxTextured.glb/root.mesh: texture "
                             "../../maps/BoxTextured_0.png is missing";
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find(line + "\n"), std::string::npos) << ui()->alerts[0];
    ChildRun check = runChild(KORVANE_EDITOR_PATH, {"--check", project + "/anywhere.kproj"}, std::string(), 120, {});
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_EQ(check.output, line + "\n");

    std::filesystem::remove_all(project);
    ChildRun run = runChild(elsewhere.file("game/anywhere"), {"--frames", "10"}, elsewhere.file("game"), 600);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.contains("Could not load")) << run.output;
    EXPECT_FALSE(run.contains("doesn't exist")) << run.output;
}
