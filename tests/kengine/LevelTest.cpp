// Level: resources shared by file name and reloaded when their file changes, the preload flag,
// shaders and FX, scenes by index and name, deleting scenes and changing the current scene.
#include "EngineTestSupport.h"

#include "KFXRef.h"
#include "KFont.h"
#include "KFontRef.h"
#include "KGame.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KOSound.h"
#include "KScene.h"
#include "KShaderRef.h"
#include "KSoundRef.h"
#include "KTextureRef.h"

using namespace enginetest;

namespace {

// Base for the level tests. Each test writes small tagged text files into the fixture's directory,
// loads them through a level, and checks both the returned references and how many files were
// actually read.
class LevelTest : public EngineFixture
{
protected:
    // The returned path is also the key under which a level shares a resource, so a test must pass
    // this same string again to get the same reference back.
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = m_dir.file(name);
        writeWithTime(path, text);
        return path;
    }

    // Shared by the steps of a single test. Tests that loop over kinds or cases build their own
    // KLevel instead, so the counts of one round cannot leak into the next.
    KLevel m_level;
};

// One resource kind: how to load it through the level, read its data, and write its file.
struct Kind
{
    // Compared as a std::string in the reload test to single out sound, whose value is only 0 or
    // 1.
    const char* name;
    // Asks for the data at once where the load method has a preload flag, so a rejected file shows
    // up as a null reference here.
    std::function<KDataRef*(KLevel*, const char*)> load;
    // Reads back the number that text wrote into the file. For example "mesh 3" gives 3 submeshes
    // and "font 5" gives font size 5. Sound has no such number and reports 1 when loaded, 0 when
    // not.
    std::function<int(KDataRef*)> value;
    // Builds file contents the matching loader accepts, except for sound with 0, which gives
    // "junk" so that a reload changes the value from 1 to 0.
    std::function<std::string(int)> text;
    std::function<KDataManager*(KLevel*)> manager;
};

// The table lets one test body run over four resource kinds. The static_cast in each value
// function is valid only for references made by the load function of the same entry, so the
// functions of different entries must not be mixed.
std::vector<Kind> kinds()
{
    return {
        {"mesh", [](KLevel* l, const char* f) { return (KDataRef*)l->loadMesh(f, true); },
         [](KDataRef* r) { return (int)static_cast<KMeshRef*>(r)->getMesh()->getSubMeshsNumber(); },
         [](int n) { return "mesh " + std::to_string(n); }, [](KLevel* l) { return l->getMeshManager(); }},
        {"texture", [](KLevel* l, const char* f) { return (KDataRef*)l->loadTexture(f, true, true); },
         [](KDataRef* r) { return (int)static_cast<KTextureRef*>(r)->getWidth(); },
         [](int n) { return "image " + std::to_string(n); }, [](KLevel* l) { return l->getTextureManager(); }},
        {"sound", [](KLevel* l, const char* f) { return (KDataRef*)l->loadSound(f, true); },
         [](KDataRef* r) { return static_cast<KSoundRef*>(r)->isLoaded() ? 1 : 0; },
         [](int n) { return n ? "sound 100" : "junk"; }, [](KLevel* l) { return l->getSoundManager(); }},
        {"font", [](KLevel* l, const char* f) { return (KDataRef*)l->loadFont(f); },
         [](KDataRef* r) { return (int)static_cast<KFontRef*>(r)->getFont()->getFontSize(); },
         [](int n) { return "font " + std::to_string(n); }, [](KLevel* l) { return l->getFontManager(); }},
    };
}

TEST_F(LevelTest, ResourcesAreSharedByFileNameAndNullOnFailure)
{
    for (const Kind& kind : kinds())
    {
        SCOPED_TRACE(kind.name);
        // A fresh level per kind keeps the reference count at the end down to this kind's files.
        KLevel level;
        std::string a = write(std::string(kind.name) + "-a", kind.text(1));
        // Has the same contents as the first file, so getting a different reference shows that
        // sharing goes by name, not by data.
        std::string b = write(std::string(kind.name) + "-b", kind.text(1));
        std::string bad = write(std::string(kind.name) + "-bad", "unknown 3");

        KDataRef* first = kind.load(&level, a.c_str());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(kind.load(&level, a.c_str()), first);
        KDataRef* other = kind.load(&level, b.c_str());
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
        EXPECT_STREQ(first->getFilename(), a.c_str());

        // A file no loader accepts, a missing file and no name give null and keep nothing.
        EXPECT_EQ(kind.load(&level, bad.c_str()), nullptr);
        EXPECT_EQ(kind.load(&level, m_dir.file("missing").c_str()), nullptr);
        EXPECT_EQ(kind.load(&level, nullptr), nullptr);
        EXPECT_EQ(kind.load(&level, ""), nullptr);
        // Two references remain, for the -a and -b files. The repeated load added none, and
        // neither did the four failing ones.
        EXPECT_EQ(kind.manager(&level)->getRefsNumber(), 2u);
    }
}

TEST_F(LevelTest, ChangedFilesAreReloadedOnce)
{
    for (const Kind& kind : kinds())
    {
        SCOPED_TRACE(kind.name);
        KLevel level;
        // Sound starts from 1, a valid file, and the other kinds from 3, so that the second write
        // below gives a different value for each kind.
        std::string path = write(std::string(kind.name) + ".res", kind.text(kind.name == std::string("sound") ? 1 : 3));
        KDataRef* ref = kind.load(&level, path.c_str());
        ASSERT_NE(ref, nullptr);
        int before = kind.value(ref);

        // The load must have recorded the file's time; otherwise this first poll would count the
        // file as changed and return 1.
        EXPECT_EQ(level.updateModifiedData(), 0u) << "an unchanged file is not read again";

        int next = kind.name == std::string("sound") ? 0 : 5;
        // The time argument 10 sets this write apart from the first one, so the change shows in
        // the modification time and not only in the contents.
        writeWithTime(path, kind.text(next), 10);
        // One file changed, so the result is 1. This holds for sound too, although its new
        // contents are junk: the reload is counted and the sound ends up not loaded.
        EXPECT_EQ(level.updateModifiedData(), 1u);
        EXPECT_NE(kind.value(ref), before);
        // The old reference is read again, not a newly loaded one, since a reload has to reach
        // holders of the existing pointer.
        EXPECT_EQ(kind.value(ref), next);
        int64_t time = 0;
        ASSERT_TRUE(getFileModificationTime(path.c_str(), &time));
        // The new time must be stored even when the contents were rejected, as with the junk
        // sound. Otherwise the next poll would read the same file again.
        EXPECT_EQ(ref->getTime(), time);
        EXPECT_EQ(level.updateModifiedData(), 0u);
    }
}

TEST_F(LevelTest, FileManagersCoverEveryFileBackedKind)
{
    // The order matters: position i must be the manager that getFileManager(i) returns, so a new
    // file-backed kind needs an entry here at its own index.
    std::vector<KDataManager*> expected = {
        m_level.getTextureManager(), m_level.getShaderManager(), m_level.getSoundManager(),
        m_level.getMeshManager(), m_level.getFontManager(), m_level.getArmatureAnimManager(),
        m_level.getTexturesAnimManager(), m_level.getMaterialsAnimManager()};
    // Stops the test before the loop, which indexes the vector up to FILE_MANAGERS_NUMBER and
    // would run past its end if the table were shorter.
    ASSERT_EQ(expected.size(), (size_t)KLevel::FILE_MANAGERS_NUMBER);
    for (unsigned int i = 0; i < KLevel::FILE_MANAGERS_NUMBER; i++)
        EXPECT_EQ(m_level.getFileManager(i), expected[i]) << i;
    EXPECT_EQ(m_level.getFileManager(KLevel::FILE_MANAGERS_NUMBER), nullptr);
}

TEST_F(LevelTest, WithoutPreloadDataWaitsForFirstUse)
{
    std::string meshFile = write("box.mesh", "mesh 2");
    std::string soundFile = write("hit.wav", "sound 10");

    // With preload off the caller gets a usable reference while the read counters stay at 0.
    KMeshRef* mesh = m_level.loadMesh(meshFile.c_str(), false);
    KSoundRef* sound = m_level.loadSound(soundFile.c_str(), false);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(loadCounts().meshes, 0);
    EXPECT_EQ(loadCounts().sounds, 0);
    EXPECT_TRUE(m_level.isWaitingForData(mesh));
    EXPECT_EQ(m_level.updateModifiedData(), 0u) << "polling does not read waiting data";

    // A missing file still gives a reference, so its name survives until the file appears.
    KMeshRef* later = m_level.loadMesh(m_dir.file("later.mesh").c_str(), false);
    EXPECT_NE(later, nullptr);

    // The first scene is current by default, so it is left empty and the data goes into the second
    // one. Adding entities there must not trigger a read.
    m_level.addNewScene();
    KScene* second = m_level.addNewScene();
    second->addNewEntity(mesh);
    second->addNewSound(sound);
    // A second entity on the same mesh; the count after the switch must still be 1, not 2.
    second->addNewEntity(mesh);
    EXPECT_EQ(loadCounts().meshes, 0);

    // Making a scene current is what reads the waiting data its entities and sounds use.
    m_level.setCurrentSceneId(1);
    EXPECT_EQ(loadCounts().meshes, 1);
    EXPECT_EQ(loadCounts().sounds, 1);
    EXPECT_EQ(mesh->getMesh()->getSubMeshsNumber(), 2u);
    EXPECT_TRUE(sound->isLoaded());
    EXPECT_FALSE(m_level.isWaitingForData(mesh));

    m_level.setCurrentSceneId(0);
    m_level.setCurrentSceneId(1);
    EXPECT_EQ(loadCounts().meshes, 1) << "read once";

    // Asking again with preload reads a waiting reference at once.
    std::string other = write("other.mesh", "mesh 4");
    KMeshRef* waiting = m_level.loadMesh(other.c_str(), false);
    // Returns the reference made without preload instead of a second one for the same name, and
    // fills it before returning.
    EXPECT_EQ(m_level.loadMesh(other.c_str(), true), waiting);
    EXPECT_EQ(waiting->getMesh()->getSubMeshsNumber(), 4u);
}

TEST_F(LevelTest, CreateMeshMakesAnEmptyReferenceWithoutReading)
{
    // Nothing is written at this path, so a reference can only come from createMesh itself.
    std::string path = m_dir.file("import/root.mesh");
    KMeshRef* ref = m_level.createMesh(path.c_str());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(loadCounts().meshes, 0);
    EXPECT_EQ(ref->getMesh()->getSubMeshsNumber(), 0u);
    EXPECT_EQ(m_level.createMesh(path.c_str()), ref);
    // Loading a missing mesh with preload normally gives null. Here the name is already
    // registered, so the existing empty reference comes back.
    EXPECT_EQ(m_level.loadMesh(path.c_str(), true), ref);
    EXPECT_EQ(m_level.createMesh(""), nullptr);
}

TEST_F(LevelTest, ShadersByFileAndTypeAndFXByPair)
{
    std::string vs = write("a.vert", "void main() {}");
    std::string fs = write("a.frag", "void main() {}");

    KShaderRef* vertex = m_level.loadShader(vs.c_str(), K_SHADER_VERTEX);
    KShaderRef* fragment = m_level.loadShader(fs.c_str(), K_SHADER_FRAGMENT);
    ASSERT_NE(vertex, nullptr);
    ASSERT_NE(fragment, nullptr);
    EXPECT_EQ(m_level.loadShader(vs.c_str(), K_SHADER_VERTEX), vertex);
    // The same file under another type is a separate reference, because the type is part of the
    // key.
    KShaderRef* asFragment = m_level.loadShader(vs.c_str(), K_SHADER_FRAGMENT);
    ASSERT_NE(asFragment, nullptr);
    EXPECT_NE(asFragment, vertex);
    EXPECT_EQ(asFragment->getType(), K_SHADER_FRAGMENT);
    EXPECT_EQ(m_level.loadShader(m_dir.file("none.vert").c_str(), K_SHADER_VERTEX), nullptr);

    KFXRef* fx = m_level.createFX(vertex, fragment);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(m_level.createFX(vertex, fragment), fx);
    EXPECT_NE(m_level.createFX(vertex, asFragment), fx);
    EXPECT_EQ(m_level.createFX(nullptr, fragment), nullptr);
    // Two distinct pairs were made, (vertex, fragment) and (vertex, asFragment). The repeated pair
    // and the null shader added nothing.
    EXPECT_EQ(m_level.getFXManager()->getRefsNumber(), 2u);

    m_level.clear();
    EXPECT_EQ(m_level.getShaderManager()->getRefsNumber(), 0u);
    EXPECT_EQ(m_level.getFXManager()->getRefsNumber(), 0u);
}

TEST_F(LevelTest, ScenesByIndexAndName)
{
    EXPECT_EQ(m_level.getCurrentScene(), nullptr);
    KScene* a = m_level.addNewScene();
    KScene* b = m_level.addNewScene();
    KScene* twin = m_level.addNewScene();
    a->setName("Menu");
    b->setName("World");
    twin->setName("World");

    EXPECT_EQ(m_level.getScenesNumber(), 3u);
    EXPECT_EQ(m_level.getSceneByIndex(1), b);
    EXPECT_EQ(m_level.getSceneByIndex(3), nullptr);
    EXPECT_EQ(m_level.getSceneByName("World"), b) << "the first of two scenes with one name";
    EXPECT_EQ(m_level.getSceneByName("world"), nullptr);
    // 99 is no valid index here, so it shows whether a lookup wrote its output: success overwrites
    // it with 1, and failure must leave it alone.
    unsigned int index = 99;
    EXPECT_TRUE(m_level.getSceneIndexByName("World", &index));
    EXPECT_EQ(index, 1u);
    index = 99;
    EXPECT_FALSE(m_level.getSceneIndexByName("Nowhere", &index));
    EXPECT_EQ(index, 99u);
    EXPECT_FALSE(m_level.getSceneIndexByName(nullptr, &index));

    EXPECT_EQ(m_level.getCurrentScene(), a) << "the first scene is current until set";
    m_level.setCurrentSceneId(2);
    EXPECT_EQ(m_level.getCurrentScene(), twin);
    m_level.setCurrentSceneId(7);
    EXPECT_EQ(m_level.getCurrentSceneId(), 2u) << "an index out of range is ignored";

    // The current id was 2 before this and must fall back to 0, or it would point past the end
    // once scenes are added again.
    m_level.clearScenes();
    EXPECT_EQ(m_level.getScenesNumber(), 0u);
    EXPECT_EQ(m_level.getCurrentSceneId(), 0u);
    EXPECT_EQ(m_level.getCurrentScene(), nullptr);
}

TEST_F(LevelTest, DeleteSceneKeepsTheCurrentSceneWherePossible)
{
    // The expected result is a scene name, not an index, because deleting an earlier scene shifts
    // the indices. With A B C D, current 2 and scene 0 deleted, C stays current but now sits at
    // index 1.
    struct Case
    {
        unsigned int current;
        unsigned int deleted;
        const char* expected; // name of the current scene afterwards
    };
    const Case cases[] = {
        {2, 0, "C"}, // a scene before the current one
        {1, 1, "C"}, // the current one: the next takes its place
        {3, 3, "C"}, // the current last one: the new last
        {1, 3, "B"}, // a scene after the current one
        {1, 9, "B"}, // out of range: nothing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "current " << c.current << " deleted " << c.deleted);
        KLevel level;
        for (const char* name : {"A", "B", "C", "D"})
            level.addNewScene()->setName(name);
        level.setCurrentSceneId(c.current);
        level.deleteScene(c.deleted);
        // Only an index below 4 removes a scene, so the case with 9 keeps all four.
        EXPECT_EQ(level.getScenesNumber(), c.deleted < 4 ? 3u : 4u);
        ASSERT_NE(level.getCurrentScene(), nullptr);
        EXPECT_STREQ(level.getCurrentScene()->getName(), c.expected);
    }

    // With a single scene there is no neighbour to take over, so the current scene becomes null
    // and the id stays 0.
    KLevel single;
    single.addNewScene();
    single.deleteScene(0);
    EXPECT_EQ(single.getCurrentScene(), nullptr);
    EXPECT_EQ(single.getCurrentSceneId(), 0u);
}

TEST_F(LevelTest, ChangeCurrentSceneOutsideAGameOnlySwitches)
{
    KScene* a = m_level.addNewScene();
    KScene* b = m_level.addNewScene();
    // No game has begun, so the switch changes the current scene without starting or ending either
    // one.
    m_level.changeCurrentScene(1);
    EXPECT_EQ(m_level.getCurrentScene(), b);
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(b->isRunning());
    m_level.changeCurrentScene(5);
    EXPECT_EQ(m_level.getCurrentScene(), b);
}

TEST_F(LevelTest, ChangeCurrentSceneAtGameTimeEndsAndBeginsAndFreesDynamicData)
{
    std::string shared = write("shared.mesh", "mesh 1");
    std::string own = write("own.mesh", "mesh 3");
    KGame game;
    // The level and the game are both registered with the engine before game.begin(), which starts
    // the level's current scene.
    KEngine::getInstance()->setLevel(&m_level);
    KEngine::getInstance()->setGame(&game);

    KScene* first = m_level.addNewScene();
    KScene* dynamic = m_level.addNewScene();
    dynamic->setDataMode(K_DATA_DYNAMIC);
    KMeshRef* sharedRef = m_level.loadMesh(shared.c_str(), true);
    first->addNewEntity(sharedRef);
    // Not preloaded, so the first read happens on entering the dynamic scene. The shared mesh is
    // read up front and used by both scenes.
    KMeshRef* ownRef = m_level.loadMesh(own.c_str(), false);
    dynamic->addNewEntity(ownRef);
    dynamic->addNewEntity(sharedRef);

    game.begin();
    EXPECT_TRUE(first->isRunning());
    m_level.changeCurrentScene(1);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(dynamic->isRunning());
    EXPECT_EQ(ownRef->getMesh()->getSubMeshsNumber(), 3u);
    // Taken after the first entry, so the later check counts only what returning to the scene
    // reads.
    int reads = loadCounts().meshes;

    // Leaving the dynamic scene frees what only it used; the static scene's mesh stays.
    m_level.changeCurrentScene(0);
    EXPECT_TRUE(first->isRunning());
    EXPECT_FALSE(dynamic->isRunning());
    EXPECT_EQ(ownRef->getMesh()->getSubMeshsNumber(), 0u);
    // The reference outlives its data and goes back to waiting, so the entity's pointer stays
    // valid and the mesh can be read again.
    EXPECT_TRUE(m_level.isWaitingForData(ownRef));
    EXPECT_EQ(sharedRef->getMesh()->getSubMeshsNumber(), 1u);

    m_level.changeCurrentScene(1);
    // Exactly one more read: the shared mesh was kept and must not be read a second time.
    EXPECT_EQ(loadCounts().meshes, reads + 1) << "read again on the way back";
    EXPECT_EQ(ownRef->getMesh()->getSubMeshsNumber(), 3u);

    game.end();
    EXPECT_FALSE(dynamic->isRunning());
}

} // namespace
