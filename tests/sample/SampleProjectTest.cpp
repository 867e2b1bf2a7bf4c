// The committed sample project (samples/demo): the generator reproduces it byte for byte, and its
// level and project file load with every object the newcomer is meant to see.
#include "ChildProcess.h"
#include "TestSupport.h"

#include "KAnimFile.h"
#include "KLevelFile.h"
#include "KMeshFile.h"
#include "ProjectInfo.h"

#include "KFontLoader.h"
#include "KImageLoader.h"
#include "KSoundLoader.h"

#include "KBFollow.h"
#include "KBLookAt.h"
#include "KBLua.h"

#include "KArmatureAnimRef.h"
#include "KEngine.h"
#include "KFontRef.h"
#include "KImage.h"
#include "KLevel.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KScene.h"
#include "KSound.h"
#include "KSoundRef.h"
#include "KSubMesh.h"
#include "KSystemContext.h"
#include "KTexture.h"
#include "KTextureRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#ifndef GENSAMPLE_PATH
// Without the generator (a tree without the importer) its two tests skip.
#define GENSAMPLE_PATH ""
#endif

namespace
{
// Root of the paths below, written without a trailing slash, so each use adds its own. It has
// static lifetime, which keeps the pointer that getWorkingDirectory() returns valid for the whole
// run.
const std::string SAMPLE = std::string(KORVANE_SOURCE_DIR) + "/samples/demo";

// Regular files under root, as sorted paths relative to it.
std::vector<std::string> listFiles(const std::string& root)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    // Directory iteration has no defined order; sorting lets the lists of two trees be compared
    // with ==. Folders are left out, so an empty one leaves no trace in the result.
    std::sort(files.begin(), files.end());
    return files;
}

// Runs the generator with the arguments in the test's own environment (killed after five minutes).
ktest::ChildRun runGenerator(const std::vector<std::string>& arguments)
{
    // The empty directory argument keeps the child in the test's current directory, so a relative
    // path in the arguments is resolved from there. A run killed at the limit gets no exit code.
    return ktest::runChild(GENSAMPLE_PATH, arguments, std::string(), 300, {});
}

// A system context without a window: screen size and clock stay at zero and the cursor calls do
// nothing. What matters is the working directory, the sample's root, from which a project-relative
// name such as scripts/spin.lua starts.
class ProjectDirectory : public KSystemContext
{
public:
    void getScreenSize(unsigned int* width, unsigned int* height) const override { *width = *height = 0; }
    void setCursorPosition(int, int) override {}
    void hideCursor() override {}
    void showCursor() override {}
    const char* getWorkingDirectory() const override { return SAMPLE.c_str(); }
    unsigned int getSystemTick() const override { return 0; }
};

// The engine wired with the loaders and behaviours a level needs, as the editor wires it.
class SampleLevelTest : public ::testing::Test
{
protected:
    // The engine is one shared instance, so everything registered here stays until TearDown()
    // takes it out. A test body may load the level only after this has run, since the level's
    // resources and behaviours go through these loaders and names.
    void SetUp() override
    {
        KEngine* engine = KEngine::getInstance();
        engine->setSystemContext(&m_system);
        engine->getImageLoader()->addLoader(K_loadImage);
        addSoundLoaders(engine->getSoundLoader());
        engine->getLevelLoader()->addLoader(xmlLevelLoadEntry);
        engine->getFontLoader()->addLoader(K_loadFont);
        engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
        engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
        KBehaviorManager* behaviors = engine->getBehaviorManager();
        behaviors->addBehavior("LookAt", 0, KBLookAt::getNew);
        behaviors->addBehavior("Follow", 0, KBFollow::getNew);
        behaviors->addBehavior("LuaScript", 0, KBLua::getNew);
        engine->setLevel(&m_level);
    }
    // The level is emptied first, while the engine still has its context and loaders. The engine's
    // pointers to m_level and m_system are then dropped, because both die with the fixture, and
    // the lists are cleared so that the next SetUp() does not register the same loaders twice.
    void TearDown() override
    {
        m_level.clear();
        KEngine* engine = KEngine::getInstance();
        engine->setLevel(nullptr);
        engine->setSystemContext(nullptr);
        engine->getImageLoader()->clear();
        engine->getSoundLoader()->clear();
        engine->getLevelLoader()->clear();
        engine->getFontLoader()->clear();
        engine->getMeshLoader()->clear();
        engine->getArmatureAnimLoader()->clear();
        engine->getBehaviorManager()->clear();
    }

    ProjectDirectory m_system;
    KLevel m_level;
};

// Linear search in which the first match wins. An unknown name gives a default KVariable instead
// of an error, so callers check the type before they use the pointer.
KVariable findVariable(KBehavior* behavior, const std::string& name)
{
    for (unsigned int i = 0; i < behavior->getVariablesNumber(); ++i)
        if (name == behavior->getVariable(i).getName())
            return behavior->getVariable(i);
    return KVariable();
}
}

TEST(SampleGenerator, ReproducesTheCommittedSampleByteForByte)
{
    if (!GENSAMPLE_PATH[0])
        GTEST_SKIP() << "gensample is not built in this tree";
    // Checked before listFiles(), whose directory iterator throws on a missing folder; this way
    // the failure names the path.
    ASSERT_TRUE(std::filesystem::is_directory(SAMPLE)) << SAMPLE;
    ktest::ScratchDir scratch;
    const std::string generated = scratch.file("demo");
    ktest::ChildRun run = runGenerator({generated});
    ASSERT_EQ(0, run.status) << GENSAMPLE_PATH << " " << generated << "\n" << run.output;

    const std::vector<std::string> expected = listFiles(SAMPLE);
    // Names are compared before contents, so a missing or extra file fails here and the loop below
    // reads only files present in both trees.
    ASSERT_EQ(expected, listFiles(generated));
    for (const std::string& file : expected)
    {
        const std::string committed = ktest::readFile(SAMPLE + "/" + file);
        // Two empty strings would compare equal and prove nothing, so an empty committed file is a
        // failure in itself.
        ASSERT_FALSE(committed.empty()) << file;
        // Comparing inside EXPECT_TRUE keeps the bytes of images and sounds out of the failure
        // message, and the loop goes on to name further files that differ.
        EXPECT_TRUE(committed == ktest::readFile(generated + "/" + file))
            << file << " differs from what the generator writes: run gensample samples/demo and commit";
    }
    // The file lists cannot show an empty folder, so the generated project's folders are checked
    // separately.
    for (const char* folder : {"levels", "maps", "meshs", "sounds", "scripts", "shaders", "fonts"})
        EXPECT_TRUE(std::filesystem::is_directory(generated + "/" + folder)) << folder;
}

TEST(SampleGenerator, RefusesAMissingArgument)
{
    if (!GENSAMPLE_PATH[0])
        GTEST_SKIP() << "gensample is not built in this tree";
    // The child gets nothing but its own name in argv and has to end by itself with exit code 2; a
    // crash or a timeout would not produce that status.
    ktest::ChildRun run = runGenerator({});
    EXPECT_EQ(2, run.status) << run.output;
}

// Needs no engine, hence no fixture. The start level must come back as the full path, the same one
// that the level test passes to xmlLevelLoad().
TEST(SampleProjectFile, NamesTheStandardRendererAndTheMainLevel)
{
    ProjectInfo info;
    ASSERT_TRUE(info.read((SAMPLE + "/demo.kproj").c_str()));
    EXPECT_EQ("StandardRenderer", info.renderer);
    EXPECT_EQ(SAMPLE + "/levels/main.level", info.startLevel);
}

// Walks the loaded level from scene to objects to their resources. ASSERT is used where later
// lines depend on the result, such as a count before an index or a pointer before its use; EXPECT
// lets the remaining checks run.
TEST_F(SampleLevelTest, LoadsEveryObjectWithItsResources)
{
    ASSERT_TRUE(xmlLevelLoad((SAMPLE + "/levels/main.level").c_str(), &m_level, true));
    ASSERT_EQ(1u, m_level.getScenesNumber());
    KScene* scene = m_level.getSceneByIndex(0);
    EXPECT_STREQ("Main", scene->getName());
    EXPECT_EQ(SAMPLE + "/scripts/main.lua", std::string(scene->getScriptFilename()));
    EXPECT_TRUE(std::filesystem::is_regular_file(scene->getScriptFilename()));

    // Lights: one of them a shadow-casting spot.
    ASSERT_EQ(2u, scene->getLightsNumber());
    // getObjectByName() returns the base type and static_cast checks nothing at run time, so this
    // holds only while the object named Spot is a light.
    KOLight* spot = static_cast<KOLight*>(scene->getObjectByName("Spot"));
    ASSERT_NE(nullptr, spot);
    EXPECT_TRUE(spot->isSpot());
    EXPECT_TRUE(spot->isCastingShadow());
    EXPECT_FALSE(static_cast<KOLight*>(scene->getObjectByName("Sun"))->isCastingShadow());

    // The camera looks at the walker.
    ASSERT_EQ(1u, scene->getCamerasNumber());
    KOCamera* camera = scene->getCameraByIndex(0);
    ASSERT_EQ(1u, camera->getBehaviorsNumber());
    // The name is what identifies the behaviour's type here, so it is asserted before the cast to
    // KBLookAt; with another behaviour in first place, getTarget() would be called on the wrong
    // class.
    ASSERT_STREQ("LookAt", camera->getBehavior(0)->getName());
    EXPECT_STREQ("Walker", static_cast<KBLookAt*>(camera->getBehavior(0))->getTarget());

    // Entities with their meshes; the ground textured, the walker skinned and animated.
    ASSERT_EQ(4u, scene->getEntitiesNumber());
    for (const char* name : {"Ground", "Crate", "Ball", "Walker"})
    {
        KOEntity* entity = static_cast<KOEntity*>(scene->getObjectByName(name));
        // These two assertions also cover the code after the loop, which fetches Ground and Walker
        // again and uses them and their meshes without another null check.
        ASSERT_NE(nullptr, entity) << name;
        ASSERT_NE(nullptr, entity->getMesh()) << name;
        EXPECT_GT(entity->getMesh()->getSubMeshsNumber(), 0u) << name;
    }
    KMesh* ground = static_cast<KOEntity*>(scene->getObjectByName("Ground"))->getMesh();
    ASSERT_EQ(1u, ground->getTexturesNumber());
    ASSERT_NE(nullptr, ground->getTexture(0)->getTextureRef());
    EXPECT_EQ(SAMPLE + "/maps/ground.png", std::string(ground->getTexture(0)->getTextureRef()->getFilename()));

    KOEntity* walker = static_cast<KOEntity*>(scene->getObjectByName("Walker"));
    // In this path walker.dae is a folder, and the mesh is the file root.mesh inside it.
    EXPECT_EQ(SAMPLE + "/meshs/walker.dae/root.mesh", std::string(walker->getMeshRef()->getFilename()));
    KMesh* walkerMesh = walker->getMesh();
    EXPECT_NE(nullptr, walkerMesh->getSubMesh(0)->getSkinData());
    EXPECT_NE(nullptr, walkerMesh->getArmature());
    // The reference and the animation behind it are checked in two steps: the reference can exist
    // while its data failed to load.
    ASSERT_NE(nullptr, walkerMesh->getArmatureAnimRef());
    EXPECT_NE(nullptr, walkerMesh->getArmatureAnimRef()->getArmatureAnim());
    EXPECT_EQ(1u, walkerMesh->getAnimsRangesNumber());
    EXPECT_EQ(0, walker->getAnimationId());

    // The crate's script behaviour found its public variables.
    KObject3d* crate = scene->getObjectByName("Crate");
    ASSERT_EQ(1u, crate->getBehaviorsNumber());
    KBehavior* spin = crate->getBehavior(0);
    ASSERT_STREQ("LuaScript", spin->getName());
    // Unlike the mesh, texture and sound names, which are expected with the sample's full path,
    // the script's name stays relative to the project.
    EXPECT_STREQ("scripts/spin.lua", static_cast<KBLua*>(spin)->getScriptFile());
    KVariable speed = findVariable(spin, "speed");
    // If the script exposes no speed, findVariable() returns a default variable; the type must
    // therefore be settled before the pointer is read as a float.
    ASSERT_EQ(K_VARIABLE_FLOAT, speed.getType());
    EXPECT_FLOAT_EQ(1.5f, *(float*)speed.getPointer());
    EXPECT_EQ(K_VARIABLE_FLOAT, findVariable(spin, "lift").getType());

    // The sound and the text with its font.
    ASSERT_EQ(1u, scene->getSoundsNumber());
    EXPECT_EQ(SAMPLE + "/sounds/chime.wav", std::string(scene->getSoundByIndex(0)->getSoundRef()->getFilename()));
    ASSERT_EQ(1u, scene->getTextsNumber());
    KOText* title = scene->getTextByIndex(0);
    EXPECT_STREQ("Korvane sample", title->getText());
    ASSERT_NE(nullptr, title->getFontRef());
    EXPECT_NE(nullptr, title->getFont());
}

// Images are decoded by calling K_loadImage directly, while the sound goes through the engine's
// loader list, which SetUp() has filled.
TEST_F(SampleLevelTest, GeneratedImagesAndSoundDecode)
{
    KImage image;
    ASSERT_TRUE(K_loadImage((SAMPLE + "/maps/ground.png").c_str(), &image));
    EXPECT_EQ(64u, image.getWidth());
    EXPECT_EQ(64u, image.getHeight());
    EXPECT_EQ(3u, image.getComponents());
    // The same KImage is loaded again; the width going from 64 to 32 shows that the second picture
    // replaced the first.
    ASSERT_TRUE(K_loadImage((SAMPLE + "/maps/crate.png").c_str(), &image));
    EXPECT_EQ(32u, image.getWidth());

    KSound sound;
    ASSERT_TRUE(KEngine::getInstance()->getSoundLoader()->loadData((SAMPLE + "/sounds/chime.wav").c_str(), &sound));
    EXPECT_EQ(11025u, sound.getSampleRate());
    EXPECT_EQ(K_SOUND_FORMAT_MONO8, sound.getFormat());
    // Mono with 8 bits takes one byte per sample, so 4410 bytes at 11025 samples per second make a
    // chime of 0.4 seconds.
    EXPECT_EQ(4410u, sound.getSize());
}
