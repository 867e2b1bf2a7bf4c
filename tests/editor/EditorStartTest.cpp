// Start-up wiring, the helper meshes, the undo directory and shutdown, the timer step.
#include "EditorTestSupport.h"

#include "EditorWindowState.h"
#include "KInput.h"
#include "KWinContext.h"
#include "UndoDirectory.h"

#include "KAnimFile.h"
#include "KBinAnimLoader.h"
#include "KBinFontLoader.h"
#include "KBinMeshLoader.h"
#include "KFontLoader.h"
#include "KImageLoader.h"
#include "KLevelFile.h"
#include "KMeshFile.h"
#include "KOggLoader.h"
#include "KWavLoader.h"
#if __has_include("KAssimpMeshLoader.h")
#include "KAssimpMeshLoader.h"
// Set only where the header is found; the start-up test then expects a third mesh loader at the
// end of the chain.
#define HAVE_ASSIMP_LOADER 1
#endif

#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KRenderer.h"
#include "KScene.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ktest;

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

namespace
{
// Copies the chain by index, so comparing two lists checks the order of registration as well as
// the functions themselves.
std::vector<KDataLoader::LoaderFunction> loaders(KDataLoader* chain)
{
    std::vector<KDataLoader::LoaderFunction> list;
    for (unsigned int i = 0; i < chain->getLoadersNumber(); ++i)
        list.push_back(chain->getLoader(i));
    return list;
}

// Lists the names in the order of registration, which the start-up tests compare in full.
std::vector<std::string> rendererNames()
{
    std::vector<std::string> names;
    KRendererManager* manager = KEngine::getInstance()->getRendererManager();
    for (unsigned int i = 0; i < manager->getRenderersNumber(); ++i)
        names.push_back(manager->getRendererByIndex(i)->getName());
    return names;
}
}

TEST(EditorStart, WiresLoadersBehavioursRenderersAndSceneInOrder)
{
    EDTEST_REQUIRE_GL();
    // The editor is shared between tests, so an existing one is ended first; otherwise the checks
    // would look at an engine that earlier tests may have changed. The data directory is set
    // before the new editor is made.
    edtest::destroyEditor();
    EditorWindowState::getInstance()->setWorkingDirectory(edtest::dataDirectory());
    Editor* editor = edtest::editor();
    KEngine* engine = KEngine::getInstance();
    typedef std::vector<KDataLoader::LoaderFunction> List;

    EXPECT_EQ(loaders(engine->getImageLoader()), List({K_loadImage}));
    // The order counts here: the same two functions the other way round would fail.
    EXPECT_EQ(loaders(engine->getSoundLoader()), List({readOggVorbisSound, readWavSound}));
    EXPECT_EQ(loaders(engine->getLevelLoader()), List({xmlLevelLoadEntry}));
    EXPECT_EQ(loaders(engine->getFontLoader()), List({K_loadFont, K_loadBinFont}));
#ifdef HAVE_ASSIMP_LOADER
    EXPECT_EQ(loaders(engine->getMeshLoader()), List({xmlMeshLoadEntry, K_loadBinMesh, assimpMeshLoad}));
#else
    EXPECT_EQ(loaders(engine->getMeshLoader()), List({xmlMeshLoadEntry, K_loadBinMesh}));
#endif
    EXPECT_EQ(loaders(engine->getArmatureAnimLoader()), List({xmlArmatureAnimLoad, binArmatureAnimLoad}));
    EXPECT_EQ(loaders(engine->getTexturesAnimLoader()), List({xmlTexturesAnimLoad, binTexturesAnimLoad}));
    EXPECT_EQ(loaders(engine->getMaterialsAnimLoader()), List({xmlMaterialsAnimLoad, binMaterialsAnimLoad}));

    KBehaviorManager* behaviors = engine->getBehaviorManager();
    // Only the first three places are fixed, so further behaviours may follow them.
    ASSERT_GE(behaviors->getBehaviorsNumber(), 3u);
    EXPECT_STREQ(behaviors->getBehaviorByIndex(0)->getName(), "LookAt");
    EXPECT_STREQ(behaviors->getBehaviorByIndex(1)->getName(), "Follow");
    EXPECT_STREQ(behaviors->getBehaviorByIndex(2)->getName(), "LuaScript");

    // Mesa under Xvfb gives GL 4.5.
    ASSERT_GE(editor->getGLMajorVersion(), 2);
    // From GL 2 on both renderers are registered and the standard one is chosen. The child test
    // below covers the case of GL 1.
    EXPECT_EQ(rendererNames(), std::vector<std::string>({"StandardRenderer", "FixedRenderer"}));
    ASSERT_NE(editor->getRenderer(), nullptr);
    EXPECT_STREQ(editor->getRenderer()->getName(), "StandardRenderer");
    EXPECT_EQ(engine->getRenderer(), editor->getRenderer());

    EXPECT_EQ(engine->getLevel(), editor->getLevel());
    EXPECT_EQ(engine->getGame(), editor->getGame());
    // The casts turn the editor's derived contexts into the base pointers the engine holds, so
    // that the same object is compared.
    EXPECT_EQ(engine->getInputContext(), (KInputContext*)editor->getInputContext());
    EXPECT_EQ(engine->getSystemContext(), (KSystemContext*)editor->getSystemContext());
    ASSERT_EQ(editor->getLevel()->getScenesNumber(), 1u);
    EXPECT_STREQ(editor->getLevel()->getSceneByIndex(0)->getName(), "Scene-1");

    for (int i = 0; i < GUI_ENTITIES_NUMBER; ++i)
    {
        ASSERT_NE(editor->getGuiEntity((GuiEntity)i), nullptr);
        EXPECT_NE(editor->getGuiEntity((GuiEntity)i)->getMesh(), nullptr) << Editor::getGuiMeshPath((GuiEntity)i);
    }
    EXPECT_STREQ(editor->getTextIcon()->getText(), "T");
    EXPECT_EQ(editor->getTransformMode(), TRANSFORM_TRANSLATE);
    EXPECT_EQ(editor->getTitle(), "Korvane Editor");
}

// Run by the test below in a child process whose GL is overridden to 1.5.
TEST(EditorChild, OldGlRegistersOnlyTheFixedRenderer)
{
    // Without this variable the GL version is not overridden, and the expectations below would
    // fail in a normal run.
    if (!std::getenv("KORVANE_EDITOR_CHILD_GL15"))
        GTEST_SKIP() << "runs as a child of EditorStart.OldGlKeepsTheFixedRenderer";
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    EXPECT_EQ(editor->getGLMajorVersion(), 1);
    EXPECT_EQ(rendererNames(), std::vector<std::string>({"FixedRenderer"}));
    EXPECT_STREQ(editor->getRenderer()->getName(), "FixedRenderer");
    // Asking for a renderer that is not registered must leave the current one in place.
    editor->setRendererByName("StandardRenderer");
    EXPECT_STREQ(editor->getRenderer()->getName(), "FixedRenderer");
}

TEST(EditorStart, OldGlKeepsTheFixedRenderer)
{
    EDTEST_REQUIRE_GL();
    // The override needs a process of its own, because it has to be in the environment before GL
    // starts, and this process already has its editor and its GL context.
    ChildRun child = edtest::runSelf("EditorChild.OldGlRegistersOnlyTheFixedRenderer",
                                     {"KORVANE_EDITOR_CHILD_GL15=1", "MESA_GL_VERSION_OVERRIDE=1.5"});
    EXPECT_EQ(child.status, 0) << child.output;
}

// Run twice at once by the test below: claims an undo directory, records it, waits for the other.
TEST(EditorChild, ClaimsAnUndoDirectory)
{
    // The variable holds the directory in which the two children leave their claims; without it
    // the test skips itself.
    const char* report = std::getenv("KORVANE_EDITOR_CHILD_CLAIM");
    if (!report)
        GTEST_SKIP() << "runs as a child of EditorStart.TwoEditorsGetTwoUndoDirectories";
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ASSERT_FALSE(editor->getUndoDirectory().empty());
    {
        // The process id in the name gives each child its own file. The inner block closes the
        // stream, so the claim is written out before the wait starts.
        std::ofstream out(std::string(report) + "/claimed-" + std::to_string(getpid()));
        out << editor->getUndoDirectory();
    }
    // Waits at most 400 * 50 ms = 20 s for the second claim, keeping its own directory meanwhile.
    // If one child ended early, the other could take the number it had freed, and both would
    // report the same directory.
    for (int i = 0; i < 400; ++i)
    {
        std::vector<std::string> names;
        readDirectory(report, &names);
        if (names.size() >= 2)
            break;
        usleep(50000);
    }
    // Ends the editor explicitly, since the parent checks that the directory is gone once the
    // child has exited.
    edtest::destroyEditor();
}

TEST(EditorStart, TwoEditorsGetTwoUndoDirectoriesRemovedAtExit)
{
    EDTEST_REQUIRE_GL();
    ScratchDir temp;
    // Kept apart from temp, so that the children count only claim files and never the undo
    // directories.
    ScratchDir report;
    // Both run at once: each waits for the other's claim before it ends.
    const std::vector<std::string> environment{"KORVANE_EDITOR_TEST_TMP=" + temp.path(),
                                               "KORVANE_EDITOR_CHILD_CLAIM=" + report.path()};
    // Each thread writes only its own element and the array is read after the join, so no lock is
    // needed.
    ChildRun children[2];
    std::thread second([&] { children[1] = edtest::runSelf("EditorChild.ClaimsAnUndoDirectory", environment); });
    children[0] = edtest::runSelf("EditorChild.ClaimsAnUndoDirectory", environment);
    second.join();
    for (const ChildRun& child : children)
        EXPECT_EQ(child.status, 0) << child.output;

    std::vector<std::string> names;
    readDirectory(report.path().c_str(), &names);
    // A set, because either child may be the one that gets ktemp1.
    std::set<std::string> claimed;
    for (const std::string& name : names)
        claimed.insert(readFile(report.file(name)));
    std::string canonical = EditorWindowState::getTemporaryDirectory();
    (void)canonical;
    // The editor reports its directory with symbolic links resolved, so the expected paths must be
    // built from the resolved form of the scratch path.
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(temp.path().c_str(), resolved), nullptr);
    EXPECT_EQ(claimed, std::set<std::string>({std::string(resolved) + "/ktemp1", std::string(resolved) + "/ktemp2"}));
    // Both editors removed their directories when they ended.
    EXPECT_FALSE(isDirectory(temp.file("ktemp1").c_str()));
    EXPECT_FALSE(isDirectory(temp.file("ktemp2").c_str()));
}

TEST(EditorStart, ClaimTakesTheFirstFreeNumberWithPrivateModeAndALock)
{
    ScratchDir temp;
    // Both objects live in the same process, so the second claim must pass over ktemp1 even though
    // the holder has the same process id.
    UndoDirectory first;
    UndoDirectory second;
    ASSERT_TRUE(first.claim(temp.path()));
    ASSERT_TRUE(second.claim(temp.path()));
    EXPECT_EQ(first.getPath(), temp.file("ktemp1"));
    EXPECT_EQ(second.getPath(), temp.file("ktemp2"));
    struct stat info;
    ASSERT_EQ(stat(first.getPath().c_str(), &info), 0);
    // The mask removes the file type bits from st_mode, leaving the permissions: full access for
    // the owner and none for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The lock file holds the process id of its owner, followed by a newline.
    EXPECT_EQ(readFile(temp.file("ktemp1/lock")), std::to_string(getpid()) + "\n");
    // Both are held: no one takes them over.
    EXPECT_TRUE(UndoDirectory::takeAbandoned(temp.path()).empty());
    UndoDirectory missing;
    // A claim does not create a missing parent directory: it fails and leaves the path empty. The
    // listing below confirms that nothing named "missing" was made.
    EXPECT_FALSE(missing.claim(temp.file("missing/dir")));
    EXPECT_EQ(missing.getPath(), "");
    std::vector<std::string> names;
    ASSERT_TRUE(readDirectory(temp.path().c_str(), &names, true));
    EXPECT_EQ(names, (std::vector<std::string>{"ktemp1", "ktemp2"}));
}

TEST(EditorStart, UndoDirectoryIsRemovedWhenTheEditorEnds)
{
    EDTEST_REQUIRE_GL();
    // A copy of the path, because it is still needed after the editor that supplied it is gone.
    std::string directory = edtest::editor()->getUndoDirectory();
    ASSERT_TRUE(isDirectory(directory.c_str()));
    // Records a change first, so that the removal is checked on an editor whose undo has been
    // used.
    ASSERT_TRUE(edtest::editor()->recordChange());
    edtest::destroyEditor();
    EXPECT_FALSE(isDirectory(directory.c_str()));
    // The engine outlives the editor, so it must let go of the level that ended with it.
    EXPECT_EQ(KEngine::getInstance()->getLevel(), nullptr);
    // A new editor wires the engine again.
    ASSERT_NE(edtest::editor(), nullptr);
    EXPECT_EQ(KEngine::getInstance()->getLevel(), edtest::editor()->getLevel());
}

TEST(EditorStart, MissingHelperMeshRefusesWithItsNameAndDirectory)
{
    ScratchDir empty;
    // The current directory belongs to the whole process. It is restored before the first check of
    // the results, so a failing assertion cannot leave later tests in the scratch directory.
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(empty.path().c_str()), 0);
    std::vector<KLogLine> lines;
    // The capture points to a local vector, so it must be switched off before the vector goes out
    // of scope.
    KLog::setCapture(&lines);
    RecordingUi ui;
    bool ok = Editor::checkGuiMeshes(&ui);
    KLog::setCapture(nullptr);
    chdir(previous);

    EXPECT_FALSE(ok);
    // Every mesh is missing here, yet the user gets a single alert and not one for each file.
    ASSERT_EQ(ui.alerts.size(), 1u);
    char resolved[PATH_MAX];
    // The message gives the resolved directory, so the scratch path is resolved before it is
    // searched for.
    ASSERT_NE(realpath(empty.path().c_str(), resolved), nullptr);
    EXPECT_NE(ui.alerts[0].find("sphere.mesh"), std::string::npos) << ui.alerts[0];
    EXPECT_NE(ui.alerts[0].find(std::string(resolved) + "/gui/meshs"), std::string::npos) << ui.alerts[0];
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, K_LOG_ERROR);
    EXPECT_EQ(lines.back().function, "Editor::checkGuiMeshes");
    EXPECT_EQ(lines.back().text, ui.alerts[0]);

    // Runs back in the former directory, where the check succeeds. With nothing to report, no user
    // interface is needed.
    EXPECT_TRUE(Editor::checkGuiMeshes(nullptr)) << "the data folder holds all 13 meshes";
}

TEST(EditorTick, KeysMoveTheCameraOncePerAxisAndTheTitleIsCopied)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    KInput* input = editor->getInputContext();
    // The Translation field set by the user: one unit a tick.
    EditorWindowState::getInstance()->translationSpeed = 1.0f;
    EditorWindowState::getInstance()->translationSpeedSetByUser = true;
    struct Case
    {
        std::vector<const char*> keys;
        // The expected move in the camera's own axes, where -Z is forward. Each axis moves a full
        // unit by itself, so W with A gives (-1, 0, -1), about 1.41 long and not shortened to 1. W
        // with S gives -1 on Z: the first key wins and the two do not cancel out.
        KVector3 localMove;
    } cases[] = {
        {{"W", "A"}, KVector3(-1.0f, 0.0f, -1.0f)},
        {{"W", "S"}, KVector3(0.0f, 0.0f, -1.0f)},
        {{"D", "E"}, KVector3(1.0f, 1.0f, 0.0f)},
        {{"C"}, KVector3(0.0f, -1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // Starts each case from the same pose, so one case's move does not carry over into the
        // next.
        editor->resetView();
        KVector3 before = editor->getCamera()->getPosition();
        for (const char* key : c.keys)
            input->downKey(key);
        editor->tick();
        // Releases the keys and then flushes the release itself, so the next case sees only its
        // own keys.
        input->releaseAllKeys();
        input->flush();
        KVector3 moved = editor->getCamera()->getPosition() - before;
        // Rotates without translating, since the move is an offset and not a point. Reading the
        // matrix after the tick is fine because these keys leave the orientation unchanged.
        KVector3 expected = editor->getCamera()->getMatrix()->getRotatedVector3(c.localMove);
        EXPECT_NEAR(moved.x, expected.x, 1e-4f);
        EXPECT_NEAR(moved.y, expected.y, 1e-4f);
        EXPECT_NEAR(moved.z, expected.z, 1e-4f);
    }

    editor->updateTitle(" *");
    // Emptied first, so that the one entry found below must come from this tick, which also resets
    // the changed flag.
    edtest::ui()->titles.clear();
    editor->tick();
    ASSERT_EQ(edtest::ui()->titles.size(), 1u);
    EXPECT_EQ(edtest::ui()->titles[0], editor->getTitle());
    EXPECT_FALSE(editor->isTitleChanged());
    editor->resetView();
    // The window state is shared, so the flag is cleared again for the tests that follow.
    EditorWindowState::getInstance()->translationSpeedSetByUser = false;
}

TEST(EditorTick, UnsetSpeedFollowsThePivotDistanceAndATapMovesOneStep)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    KInput* input = editor->getInputContext();
    // With the flag off, the step comes from the distance to the pivot and not from the speed
    // field.
    EditorWindowState::getInstance()->translationSpeedSetByUser = false;
    KScene* scene = editor->getLevel()->getCurrentScene();
    // Selected below so that navigation has an object to turn around. The expected distances hold
    // with the light at the origin, because scaling the camera's position by 0.01 then scales its
    // distance to the light by the same factor.
    KOLight* pivot = scene->addNewLight();
    pivot->updateMatrix();
    // Steps scale with the view: 1% of the distance to the pivot, at the home pose and 100x closer.
    for (float scale : {1.0f, 0.01f})
    {
        editor->resetView();
        editor->setSelection({pivot});
        KOCamera* camera = editor->getCamera();
        camera->setPosition(camera->getPosition() * scale);
        camera->updateMatrix();
        // Called after the selection and the camera are in place, so that the pivot read next
        // belongs to this pose.
        editor->beginNavigationDrag();
        float distance = (camera->getPosition() - editor->getNavigationPivot()).getLength();
        EXPECT_NEAR(distance, 282.8427f * scale, 1e-2f);
        // One hundredth of the distance: 282.8427 gives a step of about 2.83, and the closer pose,
        // at 2.828427, a step of about 0.028. The tolerance is relative so that it suits both
        // scales.
        EXPECT_NEAR(editor->getKeyStep(), distance * 0.01f, distance * 1e-4f);

        // A tap: down and up again before the tick.
        KVector3 before = camera->getPosition();
        // Read before the tick, because the move changes the distance from which the step is
        // worked out.
        float step = editor->getKeyStep();
        input->downKey("W");
        // By the time of the tick the key is up again, so the held state alone would show no
        // press. The noted press is what lets the tap still move the camera.
        editor->noteKeyPress('W');
        input->upKey("W");
        editor->tick();
        KVector3 moved = camera->getPosition() - before;
        EXPECT_NEAR(moved.getLength(), step, step * 1e-3f) << scale;
        // The first tick uses up the noted press, so a second tick must leave the camera exactly
        // where it is.
        before = camera->getPosition();
        editor->tick();
        EXPECT_EQ(camera->getPosition(), before) << "the tap moved once";
        input->releaseAllKeys();
        input->flush();
    }
    editor->resetView();
    // The light was added to the shared editor's scene, so it is taken out again for later tests.
    scene->deleteObject(pivot);
}

TEST(EditorTick, LosingFocusReleasesHeldKeys)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    KInput* input = editor->getInputContext();
    input->downKey("W");
    // The flush takes W past the moment of its press, so it counts as a held key when the focus
    // goes.
    input->flush();
    editor->setViewportFocus(false);
    EXPECT_FALSE(EditorWindowState::getInstance()->viewportHasFocus);
    EXPECT_FALSE(input->isKeyPressed("W"));
    // Losing the focus acts like a real key release: the up event stays visible until the next
    // flush.
    EXPECT_TRUE(input->onKeyUp("W"));
    KVector3 before = editor->getCamera()->getPosition();
    editor->tick();
    // W would move the camera along its own Z axis, so an unchanged z shows that the tick no
    // longer sees the key.
    EXPECT_EQ(editor->getCamera()->getPosition().z, before.z);
    // Gives the focus back and flushes the release, so the next test starts with idle keys.
    editor->setViewportFocus(true);
    input->flush();
}

TEST(EditorWindowStateTest, CommandLineProjectIsMadeAbsoluteAgainstTheStartDirectory)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // A relative path is joined to the directory that is current at the time of the call, so a
    // later change of directory cannot alter which project is meant. An absolute path is kept as
    // it is.
    state->setCommandLineProject("projects/demo.kproj");
    EXPECT_EQ(state->commandLineProject, std::string(cwd) + "/projects/demo.kproj");
    state->setCommandLineProject("/abs/demo.kproj");
    EXPECT_EQ(state->commandLineProject, "/abs/demo.kproj");
    // The state is a shared instance, so the path is cleared to keep it from reaching other tests.
    state->commandLineProject.clear();
}
