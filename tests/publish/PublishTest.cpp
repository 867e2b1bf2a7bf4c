/*
 * Publishes the fixture's project for real and examines what came out: the files in the published
 * folder, the decoded entities of the package, and the engine reading assets back through the
 * mounted package. Most failure tests take a snapshot of an earlier game, break one thing and
 * publish again, since a failed publish must leave that game byte for byte as it was. The tests of
 * event buckets, player patch and system library list work on their classes alone, without a
 * project. Tests that give the engine another system context have to switch it back before that
 * object dies.
 */
#include "PublishFixture.h"

#include "KBaseSystemLibraries.h"
#include "KPublishProgressUi.h"
#include "KPlayerPatch.h"
#include "KPublishPaths.h"
#include "KPublisher.h"

#include "EditorUi.h"

#include "KArmatureAnim.h"
#include "KAssimpMeshLoader.h"
#include "KBinMeshLoader.h"
#include "KEngine.h"
#include "KImage.h"
#include "KLevelFile.h"
#include "KMesh.h"
#include "KOEntity.h"
#include "KPackageFileOpenHook.h"
#include "KScene.h"
#include "KSound.h"
#include "KTexture.h"
#include "KTextureRef.h"
#include "KTools.h"

#include <sys/stat.h>
#include <unistd.h>

using publishtest::PublishFixture;
using publishtest::readPackage;
using publishtest::snapshot;

namespace
{
std::vector<std::string> names(const std::map<std::string, std::string>& entities)
{
    std::vector<std::string> list;
    for (const auto& entity : entities)
        list.push_back(entity.first);
    return list;
}

// The fake player with each field's start replaced by the value and its zero byte.
std::string patchedPlayer(const std::string& game, const std::string& level, const std::string& renderer)
{
    std::string bytes = publishtest::fakePlayer();
    const std::string values[3] = {game, level, renderer};
    for (int f = 0; f < KPlayerPatch::FIELDS_NUMBER; f++)
    {
        std::string placeholder = KPlayerPatch::getPlaceholder((KPlayerPatch::Field)f) + std::string(1, '\0');
        size_t at = bytes.find(placeholder);
        EXPECT_NE(at, std::string::npos);
        // Replaces only the value and one zero byte, so the tail of the placeholder stays behind
        // the new text and the total length does not change. "game.kproj" takes 11 bytes of its
        // field, and the rest keep their old content.
        bytes.replace(at, values[f].size() + 1, values[f] + std::string(1, '\0'));
    }
    return bytes;
}

bool startsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// What an unfinished publish could leave in the project: scratch folders, package temporaries and
// converted meshes.
std::vector<std::string> leftovers(const std::string& project)
{
    std::vector<std::string> found, names;
    // Hidden entries of the top folder only, where the scratch folders are made; the recursive
    // read further down looks for files at any depth.
    readDirectory(project.c_str(), &names, true, false);
    for (const std::string& name : names)
        if (startsWith(name, ".published-"))
            found.push_back(name);
    readDirectory(project.c_str(), &names, true, true);
    for (const std::string& name : names)
        if (name.find(".npk_") != std::string::npos || name.find("._bin") != std::string::npos)
            found.push_back(name);
    return found;
}
}

TEST_F(PublishFixture, PublishedFolderHoldsPatchedPlayerLibrariesAndOnePackageOfEveryAsset)
{
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    EXPECT_EQ(m_publisher->getLastResult().message, "Successfully published project!");
    // Whatever level the steps work on, the engine has to be left with the one the fixture set.
    EXPECT_EQ(KEngine::getInstance()->getLevel(), &m_level);

    // The player: published/game without extension, fields replaced, everything else kept.
    EXPECT_EQ(ktest::readFile(published("game")),
              patchedPlayer("game.kproj", "levels/start.level", "StandardRenderer"));
    struct stat status;
    ASSERT_EQ(stat(published("game").c_str(), &status), 0);
    // The mode that writeAssets() gave the fake player has to survive the copy, or the game could
    // not be started.
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    EXPECT_EQ(ktest::readFile(published("libfake.so.1")), "library");
    EXPECT_EQ(ktest::readFile(published("Game.so")), "game plugin");
    EXPECT_EQ(ktest::readFile(published("plugins/extra.so")), "plugin");

    std::vector<std::string> top;
    ASSERT_TRUE(readDirectory(published().c_str(), &top));
    // The whole listing is compared, so an extra file in the folder fails the test as well.
    EXPECT_EQ(top, (std::vector<std::string>{"Game.so", "game", "game.npk", "libfake.so.1", "plugins"}));

    std::map<std::string, std::string> entities = readPackage(published("game.npk"));
    ASSERT_EQ(names(entities), expectedEntities());
    // These are packed unchanged, while hero.mesh and hero.kaa keep their names but hold the
    // binary form, told by their first 8 bytes below. Those are given with a length because they
    // hold zeros.
    for (const char* loose : {"fonts/title.ttf", "levels/start.level", "levels/sub/other.level", "maps/rock.tga",
                              "meshs/hero/skin.tga", "scripts/main.lua", "shaders/glow.frag", "sounds/beep.wav"})
        EXPECT_EQ(entities[loose], ktest::readFile(project(loose))) << loose;
    EXPECT_TRUE(startsWith(entities["meshs/hero/hero.mesh"], std::string("KMESH\0\0\0", 8)));
    EXPECT_TRUE(startsWith(entities["meshs/hero/hero.kaa"], std::string("KAA\0\0\0\0\0", 8)));

    std::vector<std::string> meshFiles;
    ASSERT_TRUE(readDirectory(project("meshs").c_str(), &meshFiles, true, true));
    EXPECT_EQ(meshFiles, (std::vector<std::string>{"hero/hero.kaa", "hero/hero.mesh", "hero/skin.tga"}));
}

TEST_F(PublishFixture, EngineReadsLevelMeshTextureAndSoundOutOfTheMountedPackage)
{
    // A mesh at another depth than the converted copies': its texture name stays its own.
    ASSERT_TRUE(copyFile(project("meshs/hero/hero.mesh").c_str(), project("meshs/flat.mesh").c_str()));
    // flat.mesh names its texture relative to its own folder, one level above hero, so it needs a
    // skin.tga there.
    ASSERT_TRUE(copyFile(project("meshs/hero/skin.tga").c_str(), project("meshs/skin.tga").c_str()));
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;

    // The published game runs in the publish directory, where only the package holds the assets.
    KPublishSystemContext playerSystem(published());
    // playerSystem lives on the stack and the engine keeps its address, so the last line of the
    // test puts the fixture's context back.
    KEngine::getInstance()->setSystemContext(&playerSystem);
    ASSERT_NE(m_packageManager.loadPackage(published("game.npk").c_str()), nullptr);
    m_packageManager.init();
    // With no loose file under this name, the mesh loaded below can only have come from the
    // package.
    ASSERT_FALSE(isFileExist(published("meshs/hero/hero.mesh").c_str()));

    KMesh* mesh = KMesh::getNew();
    ASSERT_TRUE(K_loadBinMesh(published("meshs/hero/hero.mesh").c_str(), mesh));
    EXPECT_EQ(mesh->getSubMeshsNumber(), 1u);
    ASSERT_EQ(mesh->getTexturesNumber(), 1u);
    KTextureRef* texture = mesh->getTexture(0)->getTextureRef();
    ASSERT_NE(texture, nullptr);
    // The name stored in the mesh is resolved against the mesh's folder, giving a full path in the
    // publish directory. The width of 4 comes from tga(4, 1) and shows that the image itself was
    // read as well.
    EXPECT_STREQ(texture->getFilename(), published("meshs/hero/skin.tga").c_str());
    EXPECT_EQ(texture->getWidth(), 4u);
    ASSERT_NE(mesh->getArmatureAnim(), nullptr);
    EXPECT_EQ(mesh->getArmatureAnim()->getBonesAnimNumber(), 2u);
    mesh->destroy();
    m_level.clear();
    KMesh* flat = KMesh::getNew();
    ASSERT_TRUE(K_loadBinMesh(published("meshs/flat.mesh").c_str(), flat));
    ASSERT_EQ(flat->getTexturesNumber(), 1u);
    EXPECT_STREQ(flat->getTexture(0)->getTextureRef()->getFilename(), published("meshs/skin.tga").c_str());
    flat->destroy();
    m_level.clear();

    // Here the mesh is reached through the level's own reference, which still has the source name
    // hero.mesh although the content behind it is now binary.
    ASSERT_TRUE(xmlLevelLoad(published("levels/start.level").c_str(), &m_level, true));
    ASSERT_EQ(m_level.getScenesNumber(), 1u);
    KScene* scene = m_level.getSceneByIndex(0);
    ASSERT_EQ(scene->getEntitiesNumber(), 1u);
    KMesh* levelMesh = scene->getEntityByIndex(0)->getMesh();
    ASSERT_NE(levelMesh, nullptr);
    EXPECT_EQ(levelMesh->getSubMeshsNumber(), 1u);

    KImage image;
    ASSERT_TRUE(KEngine::getInstance()->getImageLoader()->loadData(published("maps/rock.tga").c_str(), &image));
    EXPECT_EQ(image.getWidth(), 2u);
    KSound sound;
    ASSERT_TRUE(KEngine::getInstance()->getSoundLoader()->loadData(published("sounds/beep.wav").c_str(), &sound));
    // 100 samples of 2 bytes, from wav(100).
    EXPECT_EQ(sound.getSize(), 200u);
    EXPECT_EQ(sound.getSampleRate(), 22050u);

    KEngine::getInstance()->setSystemContext(m_system.get());
}

TEST_F(PublishFixture, PublishingTwiceGivesTheSameEntities)
{
    ASSERT_TRUE(publish());
    // A file that no publish made has to vanish, which shows that the folder is replaced as a
    // whole and not written over.
    ASSERT_TRUE(ktest::writeFile(published("stale.txt"), "left over"));
    std::map<std::string, std::string> first = readPackage(published("game.npk"));
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    EXPECT_EQ(readPackage(published("game.npk")), first);
    EXPECT_FALSE(isFileExist(published("stale.txt").c_str()));
}

TEST_F(PublishFixture, StepsRunByPriorityAndReportWhatTheyDid)
{
    std::vector<std::string> order;
    // The expected order is read from the shared publisher instance, while the run below uses the
    // fixture's own publisher; both have to hold the same default steps.
    for (KPublishEvent* event : KPublisher::getInstance()->getEvents())
        order.push_back(event->getName());
    EXPECT_EQ(order, (std::vector<std::string>{"ClearDirectory", "CopySys", "mapsPackage", "scriptsPackage",
                                               "soundsPackage", "shadersPackage", "fontsPackage", "levelsPackage",
                                               "plugins", "MeshsPackage", "CopyGame"}));

    // Each step's end is heard once, then the publisher's own closing steps.
    std::vector<std::string> reported;
    // Progress may be reported many times within a step; only a report marked finished is kept, so
    // a step ending twice would show up as a duplicate.
    ASSERT_TRUE(m_publisher->publish(projectFile().c_str(), [&](const KPublishProgress& progress) {
        if (progress.finished)
            reported.push_back(progress.step);
    }));
    order.push_back("WritePackage");
    order.push_back("Install");
    EXPECT_EQ(reported, order);
    const std::vector<KPublishStepReport>& steps = m_publisher->getLastResult().steps;
    // 11 events and the two closing steps. The indexes below follow that order: 7 is
    // levelsPackage, 9 is MeshsPackage and 11 is WritePackage.
    ASSERT_EQ(steps.size(), 13u);
    // The package is written once, after every packing step, with all of its entities.
    EXPECT_EQ(steps[11].filesDone, expectedEntities().size());
    EXPECT_EQ(steps[7].filesDone, 2u);
    EXPECT_EQ(steps[9].items, (std::vector<std::string>{"meshs/hero/hero.kaa (binary)", "meshs/hero/hero.mesh (binary)",
                                                        "meshs/hero/skin.tga"}));
    EXPECT_EQ(steps[7].items, (std::vector<std::string>{"levels/start.level", "levels/sub/other.level"}));
}

namespace
{
// Writes its name into a log owned by the test, so the order of the calls can be read afterwards;
// the log has to be alive during each publish.
class RecordingEvent : public KPublishEvent
{
public:
    RecordingEvent(int priority, const std::string& name, std::vector<std::string>* log, bool succeeds = true)
        : m_priority(priority), m_name(name), m_log(log), m_succeeds(succeeds)
    {
    }
    bool execute(const char*) override
    {
        beginReport();
        m_log->push_back(m_name);
        // fail() runs only when the event is set to fail; it records file and reason for the
        // result, and its value makes execute() return false.
        return m_succeeds || fail("some/file", "broke");
    }
    int getPriority() override { return m_priority; }
    const char* getName() const override { return m_name.c_str(); }

private:
    int m_priority;
    std::string m_name;
    std::vector<std::string>* m_log;
    bool m_succeeds;
};
}

TEST(PublisherBuckets, RunBucketZeroFirstInRegistrationOrderAndStopAtTheFirstFailure)
{
    std::vector<std::string> log;
    KPublisher publisher;
    // A null event must be ignored: the seven calls here lead to six names in the log.
    publisher.addEvent(nullptr);
    publisher.addEvent(new RecordingEvent(7, "seven", &log));
    publisher.addEvent(new RecordingEvent(12, "twelve", &log));
    publisher.addEvent(new RecordingEvent(0, "zero", &log));
    publisher.addEvent(new RecordingEvent(-3, "negative", &log));
    publisher.addEvent(new RecordingEvent(9, "nine", &log));
    publisher.addEvent(new RecordingEvent(5, "five", &log));
    // No file any.kproj is made here; a project file that cannot be read does not stop the publish
    // before the events run.
    EXPECT_TRUE(publisher.publish("any.kproj"));
    // Events are not simply sorted by number: -3 runs after 0 and 12 before 9, in each pair the
    // one added first, as events sharing a bucket do.
    EXPECT_EQ(log, (std::vector<std::string>{"zero", "negative", "five", "seven", "twelve", "nine"}));

    log.clear();
    // Priority 6 falls between five and seven, so five still runs and seven, twelve and nine do
    // not.
    publisher.addEvent(new RecordingEvent(6, "failing", &log, false));
    EXPECT_FALSE(publisher.publish("any.kproj"));
    EXPECT_EQ(log, (std::vector<std::string>{"zero", "negative", "five", "failing"}));
    const KPublishResult& result = publisher.getLastResult();
    EXPECT_EQ(result.failedStep, "failing");
    EXPECT_EQ(result.failedFile, "some/file");
    EXPECT_EQ(result.message, "Publishing failed at step failing (file some/file): broke");
}

// One way to break a publish, with the step and file the report must name. The what text is more
// than a label: the test compares it to choose what to break, so a new case needs a branch of its
// own there.
struct FailureCase
{
    const char* what;
    const char* step;
    // Relative to the scratch directory.
    const char* file;
};

class PublishFailureTest : public PublishFixture, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(PublishFailureTest, FailingStepIsReportedWithItsFileAndThePreviousGameStays)
{
    const FailureCase& failure = GetParam();
    std::string what = failure.what;
    std::map<std::string, std::string> previous;
    // The link needs the name published for itself, so this case runs without an earlier publish
    // and previous stays empty.
    if (what != "published folder is a link")
    {
        ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
        previous = snapshot(published());
        ASSERT_FALSE(previous.empty());
    }
    if (what == "published folder is a link")
    {
        ASSERT_TRUE(createDirectory((m_scratch.path() + "/elsewhere").c_str()));
        // published() ends in a slash, which has to go because symlink() needs the name of the
        // entry itself.
        ASSERT_EQ(symlink((m_scratch.path() + "/elsewhere").c_str(), published().substr(0, published().size() - 1).c_str()), 0);
    }
    else if (what == "missing player")
    {
        ASSERT_EQ(unlink(editor(KPublishPaths::PLAYER_NAME).c_str()), 0);
    }
    else if (what == "player without level field")
    {
        std::string player = publishtest::fakePlayer();
        std::string level = KPlayerPatch::getPlaceholder(KPlayerPatch::LEVEL_NAME);
        // Changing one character keeps the file's length but leaves no level placeholder to be
        // found.
        player.replace(player.find(level), 1, "(");
        ASSERT_TRUE(ktest::writeFile(editor(KPublishPaths::PLAYER_NAME), player));
    }
    else if (what == "unreadable map")
    {
        // The link's target does not exist, so the folder lists a name that cannot be opened.
        ASSERT_EQ(symlink("nowhere.png", project("maps/broken.png").c_str()), 0);
    }
    else if (what == "unreadable project")
    {
        // Well-formed XML, but not a project: the failure is expected from CopySys and not from
        // the check.
        ASSERT_TRUE(ktest::writeFile(projectFile(), "<Project/>"));
    }

    EXPECT_FALSE(publish());
    const KPublishResult& result = m_publisher->getLastResult();
    EXPECT_FALSE(result.succeeded);
    EXPECT_EQ(result.failedStep, failure.step);
    std::string file = m_scratch.path() + "/" + failure.file;
    EXPECT_EQ(result.failedFile, file);
    EXPECT_NE(result.message.find(failure.step), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(file), std::string::npos) << result.message;
    EXPECT_NE(result.message, KPublisher::SUCCESS_MESSAGE);
    ASSERT_FALSE(result.steps.empty());
    EXPECT_FALSE(result.steps.back().succeeded);
    // previous is empty only for the link case, which had no earlier game to compare with.
    if (!previous.empty())
        EXPECT_EQ(snapshot(published()), previous);
    EXPECT_EQ(leftovers(project()), std::vector<std::string>());
}

// The player's name is spelled out here while the test body uses KPublishPaths::PLAYER_NAME, so a
// change of that constant needs both player cases changed too.
INSTANTIATE_TEST_SUITE_P(
    Failures, PublishFailureTest,
    ::testing::Values(FailureCase{"published folder is a link", "ClearDirectory", "game/published"},
                      FailureCase{"missing player", "CopySys", "editor/KorvanePlayer"},
                      FailureCase{"player without level field", "CopySys", "editor/KorvanePlayer"},
                      FailureCase{"unreadable map", "mapsPackage", "game/maps/broken.png"},
                      FailureCase{"unreadable project", "CopySys", "game/game.kproj"}));

TEST_F(PublishFixture, PlaceholderValueOfSixtyFourCharactersIsRefusedBeforeAnythingChanges)
{
    // No game was published here; a lone file stands for the earlier content and must survive, and
    // no package may appear.
    ASSERT_TRUE(createDirectory(published().c_str()));
    ASSERT_TRUE(ktest::writeFile(published("previous.txt"), "kept"));

    // A field has 64 bytes and its closing zero takes one, so 64 characters are one too many and
    // the 63 tried below are the longest value that fits.
    std::string tooLong(64, 'R');
    writeProject(tooLong);
    EXPECT_FALSE(publish());
    const KPublishResult& result = m_publisher->getLastResult();
    EXPECT_EQ(result.failedStep, "CopySys");
    EXPECT_NE(result.message.find("renderer"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("\"" + tooLong + "\""), std::string::npos) << result.message;
    EXPECT_EQ(ktest::readFile(published("previous.txt")), "kept");
    EXPECT_FALSE(isFileExist(published("game.npk").c_str()));

    std::string fits(63, 'R');
    writeProject(fits);
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    EXPECT_EQ(ktest::readFile(published("game")), patchedPlayer("game.kproj", "levels/start.level", fits));
}

TEST(PlayerPatch, OnlyWholeFieldsWithTheirZeroByteArePatched)
{
    const std::string renderer = KPlayerPatch::getPlaceholder(KPlayerPatch::RENDERER);
    const std::string values[3] = {"g", "l", "r"};
    struct Case
    {
        std::string bytes;
        unsigned int patched;
    } cases[] = {
        {renderer + std::string(1, '\0'), 1},
        // The field's last byte is the file's last byte: exactly 64 bytes remain.
        {"xx" + renderer + std::string(1, '\0'), 1},
        // No zero byte after the text: not a field.
        {renderer + "X", 0},
        // Cut short at the end of the file: fewer than 64 bytes remain.
        {"xx" + renderer, 0},
        {"[", 0},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());
        // patch() has to fill all three counters, as nothing sets them beforehand.
        unsigned int found[3];
        KPlayerPatch::patch(&bytes, values, found);
        EXPECT_EQ(found[KPlayerPatch::RENDERER], c.patched) << c.bytes;
        EXPECT_EQ(found[KPlayerPatch::GAME_NAME] + found[KPlayerPatch::LEVEL_NAME], 0u);
        if (c.patched)
        {
            // The field is the last 64 bytes in both matching cases, at offset 0 or, behind "xx",
            // at offset 2. It must now start with the value and its zero byte.
            EXPECT_EQ(std::string((const char*)bytes.data() + bytes.size() - 64, 2), std::string("r\0", 2));
        }
        else
        {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
        }
    }

    std::string error;
    EXPECT_TRUE(KPlayerPatch::checkValue(KPlayerPatch::LEVEL_NAME, std::string(63, 'a'), &error));
    EXPECT_FALSE(KPlayerPatch::checkValue(KPlayerPatch::LEVEL_NAME, std::string(64, 'a'), &error));
    EXPECT_EQ(error, "the level name \"" + std::string(64, 'a') +
                         "\" is 64 characters long; the player's field holds at most 63");
}

TEST_F(PublishFixture, ImportedSkinnedMeshIsPackedInBinaryWithItsAnimationBesideIt)
{
    KTEST_REQUIRE_TESTDATA();
    ASSERT_TRUE(copyFile(ktest::testdata("meshes/collada/riggedSimple.dae").c_str(), project("meshs/rig.dae").c_str()));
    // Added for this test alone: TearDown puts back the chain that was kept before the fixture's
    // wiring.
    KEngine::getInstance()->getMeshLoader()->addLoader(assimpMeshLoad);

    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    std::map<std::string, std::string> entities = readPackage(published("game.npk"));
    // The entity keeps the .dae name although it now holds a binary mesh, so references to it stay
    // valid. The animation found inside the file becomes an entity of its own, named after the
    // mesh with .kaa added.
    EXPECT_TRUE(startsWith(entities["meshs/rig.dae"], std::string("KMESH\0\0\0", 8)));
    EXPECT_TRUE(startsWith(entities["meshs/rig.dae.kaa"], std::string("KAA\0\0\0\0\0", 8)));
    // The textures of the fixture are tried as meshes too, and stay as they are.
    EXPECT_EQ(entities["meshs/hero/skin.tga"], ktest::readFile(project("meshs/hero/skin.tga")));
    EXPECT_FALSE(isFileExist(project("meshs/rig.dae._bin").c_str()));
    EXPECT_FALSE(isFileExist(project("meshs/rig.dae.kaa._bin").c_str()));

    // The binary mesh reads back with its armature, through the mounted package.
    KPublishSystemContext playerSystem(published());
    KEngine::getInstance()->setSystemContext(&playerSystem);
    ASSERT_NE(m_packageManager.loadPackage(published("game.npk").c_str()), nullptr);
    m_packageManager.init();
    KMesh* mesh = KMesh::getNew();
    EXPECT_TRUE(K_loadBinMesh(published("meshs/rig.dae").c_str(), mesh));
    EXPECT_NE(mesh->getArmature(), nullptr);
    mesh->destroy();
    KEngine::getInstance()->setSystemContext(m_system.get());
}

TEST_F(PublishFixture, ScratchFoldersOfDeadRunsGoAndConvertedMeshesNeverTouchTheProject)
{
    // A publish killed earlier left its scratch folder (its process, id 1's child, is long gone).
    ASSERT_TRUE(createDirectory(project(".published-new-999999999").c_str()));
    ASSERT_TRUE(ktest::writeFile(project(".published-new-999999999/game.npk_"), "half"));
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    EXPECT_EQ(leftovers(project()), std::vector<std::string>());
    EXPECT_EQ(readPackage(published("game.npk")).size(), expectedEntities().size());

    // One killed between moving the previous game away and moving the new one in (where the file
    // system has no atomic exchange): even a publish that then fails puts the previous game back.
    std::map<std::string, std::string> previous = snapshot(published());
    std::string publishedFolder = published().substr(0, published().size() - 1);
    // Recreates the state between the two moves, when the earlier game exists only under its
    // .published-old- name. With the player removed as well, the next publish is sure to fail, and
    // the game must be back all the same.
    ASSERT_EQ(rename(publishedFolder.c_str(), project(".published-old-999999999").c_str()), 0);
    ASSERT_EQ(unlink(editor(KPublishPaths::PLAYER_NAME).c_str()), 0);
    EXPECT_FALSE(publish());
    EXPECT_EQ(snapshot(published()), previous);
    EXPECT_EQ(leftovers(project()), std::vector<std::string>());
}

struct SourceCase
{
    const char* what;
    // Link name in the project -> target; a target starting with '/' is made absolute in the scratch dir.
    const char* link;
    const char* target;
    // The link the refusal names, or null when the publish succeeds.
    const char* refused;
};

class PublishSourcesTest : public PublishFixture, public ::testing::WithParamInterface<SourceCase>
{
};

TEST_P(PublishSourcesTest, LinksLeadingOutsideTheProjectRefuseThePublishNamingTheLink)
{
    const SourceCase& c = GetParam();
    ASSERT_TRUE(createDirectory((m_scratch.path() + "/outside").c_str()));
    ASSERT_TRUE(ktest::writeFile(m_scratch.path() + "/outside/secret.txt", "secret"));
    // A leading '@' is replaced by the scratch path, so "@outside" becomes the outside folder made
    // above. Other targets are used as written: "/etc/passwd" is absolute and
    // "../levels/start.level" counts from the link's own folder, maps.
    std::string target = c.target[0] == '@' ? m_scratch.path() + "/" + (c.target + 1) : std::string(c.target);
    ASSERT_EQ(symlink(target.c_str(), project(c.link).c_str()), 0) << c.what;

    bool succeeded = publish();
    const KPublishResult& result = m_publisher->getLastResult();
    if (!c.refused)
    {
        EXPECT_TRUE(succeeded) << c.what << ": " << result.message;
        return;
    }
    EXPECT_FALSE(succeeded) << c.what;
    EXPECT_EQ(result.failedFile, project(c.refused)) << c.what;
    EXPECT_NE(result.message.find("the link " + std::string(c.refused) + " leads outside the project"),
              std::string::npos) << result.message;
    // Refused before anything was written.
    EXPECT_FALSE(isFileExist(published().c_str()));
    EXPECT_EQ(leftovers(project()), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(
    Links, PublishSourcesTest,
    ::testing::Values(SourceCase{"script linked to a system file", "scripts/passwd.lua", "/etc/passwd",
                                 "scripts/passwd.lua"},
                      SourceCase{"folder link to elsewhere", "maps/outside", "@outside", "maps/outside"},
                      SourceCase{"link within the project", "maps/again.level", "../levels/start.level", nullptr}));

TEST_F(PublishFixture, SaveTemporariesAreNotPackedAndNamesDifferingInCaseRefuseNamingBoth)
{
    // The first two names have the shape of a save's temporary file: one by its .ksave- start, the
    // other by .tmp and six more characters at its end. The third name is hidden but matches
    // neither, so it has to be packed.
    ASSERT_TRUE(ktest::writeFile(project("levels/.ksave-a1B2c3"), "half a level"));
    ASSERT_TRUE(ktest::writeFile(project("maps/rock.tga.tmpQx81Zp"), "half a map"));
    ASSERT_TRUE(ktest::writeFile(project("maps/.hidden-notes"), "kept: not a temporary"));
    ASSERT_TRUE(publish()) << m_publisher->getLastResult().message;
    std::map<std::string, std::string> entities = readPackage(published("game.npk"));
    EXPECT_EQ(entities.count("levels/.ksave-a1B2c3"), 0u);
    EXPECT_EQ(entities.count("maps/rock.tga.tmpQx81Zp"), 0u);
    EXPECT_EQ(entities.count("maps/.hidden-notes"), 1u);

    std::map<std::string, std::string> previous = snapshot(published());
    // Needs a file system that tells case apart, where Rock.tga and rock.tga are two files. In a
    // package the two names would be one, so the publish has to refuse rather than drop either.
    ASSERT_TRUE(ktest::writeFile(project("maps/Rock.tga"), "another rock"));
    EXPECT_FALSE(publish());
    const KPublishResult& result = m_publisher->getLastResult();
    EXPECT_EQ(result.failedStep, "mapsPackage");
    EXPECT_NE(result.message.find("maps/Rock.tga and maps/rock.tga differ only in case"), std::string::npos)
        << result.message;
    EXPECT_NE(result.message.find("package names ignore case"), std::string::npos) << result.message;
    EXPECT_EQ(snapshot(published()), previous);
}

TEST(BaseSystemLibraries, RuntimeGraphicsWindowAndSoundClientsAreBaseTheEnginePartsAreNot)
{
    // libGL.so.1 is base and libGLEW.so.2.2 below is not, so comparing with the bare beginning
    // libGL would be wrong. Versions can also stand before the .so, as in libpulsecommon-16.1.so.
    for (const char* base : {"libc.so.6", "libm.so.6", "libstdc++.so.6", "ld-linux-x86-64.so.2", "libGL.so.1",
                             "libEGL.so.1", "libX11.so.6", "libxcb.so.1", "libwayland-client.so.0", "libasound.so.2",
                             "libpulsecommon-16.1.so", "libdbus-1.so.3", "libasan.so.8", "libubsan.so.1"})
        EXPECT_TRUE(KBaseSystemLibraries::contains(base)) << base;
    for (const char* carried : {"libcap.so.2", "libSDL2-2.0.so.0", "libdecor-0.so.0", "libluajit-5.1.so.2",
                                "libopenal.so.1", "libz.so.1", "libmd.so.0", "libGLEW.so.2.2"})
        EXPECT_FALSE(KBaseSystemLibraries::contains(carried)) << carried;
}

// Publishing from the editor shows each step in the progress window; Cancel stops it at the end
// of the step at hand and the previous game stays exactly as it was.
TEST_F(PublishFixture, ProgressIsShownAndCancelKeepsThePreviousGame)
{
    // Takes the place of the editor's window: keeps a copy of each progress shown and answers the
    // cancel question itself.
    struct ProgressRecorder : EditorUi
    {
        void showProgress(const Progress& progress) override { shown.push_back(progress); }
        // A cancelAfter of -1 never cancels. 0 cancels as soon as one progress was shown, since 1
        // > 0, so the run is stopped after it has begun and not before.
        bool isProgressCancelled() override { return cancelAfter >= 0 && (int)shown.size() > cancelAfter; }
        void hideProgress() override { hidden = true; }
        std::vector<Progress> shown;
        int cancelAfter = -1;
        bool hidden = false;
    };

    ProgressRecorder watched;
    std::string message;
    ASSERT_TRUE(KPublishProgressUi::publish(m_publisher.get(), projectFile(), &watched, &message)) << message;
    EXPECT_EQ(message, KPublisher::SUCCESS_MESSAGE);
    EXPECT_TRUE(watched.hidden);
    ASSERT_FALSE(watched.shown.empty());
    EXPECT_EQ(watched.shown.front().title, "Publishing game.kproj");
    EXPECT_TRUE(watched.shown.front().cancellable);
    EXPECT_DOUBLE_EQ(watched.shown.back().fraction, 1.0);
    bool namedAFile = false;
    for (const EditorUi::Progress& progress : watched.shown)
        namedAFile = namedAFile || progress.file == "levels/start.level" ||
                     progress.file.find("start.level") != std::string::npos;
    EXPECT_TRUE(namedAFile);

    const std::map<std::string, std::string> before = snapshot(published());
    ProgressRecorder cancelling;
    cancelling.cancelAfter = 0;
    // Uses the same publisher as the run that succeeded, so that run's success must not leak into
    // this result.
    EXPECT_FALSE(KPublishProgressUi::publish(m_publisher.get(), projectFile(), &cancelling, &message));
    EXPECT_NE(message.find("Publishing was cancelled"), std::string::npos) << message;
    EXPECT_TRUE(cancelling.hidden);
    EXPECT_EQ(snapshot(published()), before);
    EXPECT_EQ(leftovers(project()), std::vector<std::string>());
}
