/*
 * Writes a small but complete project to a scratch folder, wires the engine singleton for
 * publishing, and offers helpers that read results back as maps from name to bytes. SetUp runs
 * wireEngine() before writeAssets(), because the assets are partly made by the engine's own
 * loaders and savers. The engine outlives each test, so TearDown must undo the wiring: it holds
 * plain pointers to the fixture's members, and its former loader chains wait in m_keptLoaders. The
 * fake player and the expected names are fixed data that the tests compare against.
 */
#include "PublishFixture.h"

#include "KPlayerPatch.h"
#include "KPublishPaths.h"
#include "KPublisher.h"

#include "KAnimFile.h"
#include "KArmature.h"
#include "KArmatureAnim.h"
#include "KBinAnimLoader.h"
#include "KBinMeshLoader.h"
#include "KDisplay.h"
#include "KEngine.h"
#include "KImageLoader.h"
#include "KKey.h"
#include "KLevelFile.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KNpkPackage.h"
#include "KNpkReader.h"
#include "KOBone.h"
#include "KObject3dAnim.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSoundLoader.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTools.h"
#include "ProjectInfo.h"

#include <sys/stat.h>
#include <unistd.h>

namespace publishtest
{
namespace
{
// Builds an uncompressed 24-bit TGA: an 18-byte header, then three bytes a pixel, so tga(2, 2) is
// 30 bytes. Only the low bytes of width and height are set, which limits each to 255.
std::string tga(int width, int height)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = (char)width;
    bytes[14] = (char)height;
    bytes[16] = 24;
    for (int i = 0; i < width * height; i++)
        bytes += std::string{(char)(i * 40), (char)0x80, (char)0xff};
    return bytes;
}

// Writes the low byte first whatever the host's own order, as RIFF requires: 22050, which is
// 0x5622, becomes 22 56 00 00.
void put32(std::string* bytes, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes->push_back((char)((value >> (8 * i)) & 0xff));
}

void put16(std::string* bytes, uint16_t value)
{
    bytes->push_back((char)(value & 0xff));
    bytes->push_back((char)(value >> 8));
}

// Builds a mono 16-bit PCM sound at 22050 Hz. For 100 samples the data chunk is 200 bytes and the
// RIFF size 236, which counts all that follows the first 8 bytes. Samples rise by 300, so up to
// 110 of them stay in the positive half of the range.
std::string wav(unsigned int samples)
{
    std::string bytes = "RIFF";
    put32(&bytes, 36 + samples * 2);
    bytes += "WAVEfmt ";
    put32(&bytes, 16);
    put16(&bytes, 1);
    put16(&bytes, 1);
    put32(&bytes, 22050);
    put32(&bytes, 44100);
    put16(&bytes, 2);
    put16(&bytes, 16);
    bytes += "data";
    put32(&bytes, samples * 2);
    for (unsigned int i = 0; i < samples; i++)
        put16(&bytes, (uint16_t)(i * 300));
    return bytes;
}

// The zero byte is appended as a counted string because a plain literal holding only a zero would
// add nothing. KPlayerPatch takes a placeholder for a field only with this byte behind it.
std::string field(KPlayerPatch::Field f)
{
    return KPlayerPatch::getPlaceholder(f) + std::string(1, '\0');
}

// The animation and the texture are loaded by path, so hero.kaa and skin.tga must be on disk
// first. The caller clears the level afterwards.
void writeMesh(KLevel* level, const std::string& dir)
{
    KMesh* mesh = KMesh::getNew();
    mesh->setArmatureAnimRef(level->loadArmatureAnim((dir + "hero.kaa").c_str()));
    mesh->allocTextures(1);
    KTexture* texture = mesh->addNewTexture(level->loadTexture((dir + "skin.tga").c_str()));
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    material->allocTexturesPass(1);
    material->addTexturePass(texture, K_TEX_COMBINE_MODULATE, 0);
    KArmature* armature = mesh->createArmature();
    armature->allocBones(2);
    // Bones are numbered in the order they are added: root is 0 and arm is 1, the index that
    // writeAnimation() gives keys to.
    KOBone* root = armature->addNewBone();
    root->setName("root");
    KOBone* arm = armature->addNewBone();
    arm->setName("arm");
    arm->linkTo(root);
    arm->setPosition(KVector3(0.0f, 0.0f, 1.0f));
    // Derived from the bones' rest positions, so it has to follow linkTo() and setPosition().
    armature->constructBonesInversePoseMatrix();
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    // Corner 0 is left as allocated, here and in the two arrays below; the bounding box takes it
    // to be the origin.
    KVector3* v = subMesh->allocVertices(3);
    v[1] = KVector3(1.0f, 0.0f, 0.0f);
    v[2] = KVector3(0.0f, 1.0f, 0.0f);
    KVector2* t = subMesh->allocTexCoords(3);
    t[1] = KVector2(1.0f, 0.0f);
    t[2] = KVector2(0.0f, 1.0f);
    subMesh->setMapChannelOffset(0, 0);
    unsigned short* indices = (unsigned short*)subMesh->allocIndices(3, K_USHORT);
    indices[1] = 1;
    indices[2] = 2;
    subMesh->allocDisplays(1);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 3)->setMaterial(material);
    *subMesh->getBoundingBox() = KBox3d(KVector3(0.0f, 0.0f, 0.0f), KVector3(1.0f, 1.0f, 0.0f));
    *mesh->getBoundingBox() = *subMesh->getBoundingBox();
    // EXPECT lets the function go on to destroy() after a failed save, where ASSERT would return
    // at once.
    EXPECT_TRUE(xmlMeshSave((dir + "hero.mesh").c_str(), mesh));
    mesh->destroy();
}

// Moves only the arm, from (0, 0, 1) to (0, 1, 1) at time 20. The first key repeats the bone's
// rest position in writeMesh(), and root has no keys.
void writeAnimation(const std::string& path)
{
    KArmatureAnim* anim = KArmatureAnim::getNew();
    KObject3dAnim* bones = anim->allocBonesAnim(2);
    KKey* position = bones[1].allocPositionKeys(2);
    *position[0].createVector3Data() = KVector3(0.0f, 0.0f, 1.0f);
    position[1].setT(20);
    *position[1].createVector3Data() = KVector3(0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(xmlArmatureAnimSave(path.c_str(), anim));
    anim->destroy();
}
}

std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    readDirectory(folder.c_str(), &names, true, true);
    for (const std::string& name : names)
        files[name] = ktest::readFile(folder + "/" + name);
    return files;
}

// The map sorts by name whatever order the package holds, which lets tests compare it with
// expectedEntities(). An entity that fails to decode fails the test but does not end the loop.
std::map<std::string, std::string> readPackage(const std::string& path)
{
    std::map<std::string, std::string> entities;
    std::unique_ptr<KNpkPackage> package(KNpkPackage::openFile(path.c_str(), &KPackageSettings::get()));
    if (!package)
        return entities;
    for (size_t i = 0; i < package->getEntityCount(); i++)
    {
        std::vector<unsigned char> data;
        EXPECT_EQ(KNpkReader::readEntity(package->getEntity(i), &data), 1) << package->getEntity(i)->name;
        entities[package->getEntity(i)->name] = std::string(data.begin(), data.end());
    }
    return entities;
}

std::string editorProgram()
{
#ifdef KORVANE_EDITOR_PATH
    if (access(KORVANE_EDITOR_PATH, X_OK) == 0)
        return KORVANE_EDITOR_PATH;
#endif
    return std::string();
}

std::string fakePlayer()
{
    // The length is given because the text holds zero bytes: 32 counts the two written ones and
    // the literal's own closing one. The first byte stands in a literal of its own, since the E
    // after it would be read as another hex digit.
    return std::string("\x7f" "ELF fake player\0[not a field]\0", 32) + field(KPlayerPatch::GAME_NAME) + "data" +
           field(KPlayerPatch::LEVEL_NAME) + field(KPlayerPatch::RENDERER) + "tail[EMBEDDED KPROJECT RENDERER]";
}

// Sorted in byte order, as the maps it is compared with are. plugins/extra.so and Game.so are
// absent because they are copied beside the package as loose files.
std::vector<std::string> PublishFixture::expectedEntities()
{
    return {"fonts/title.ttf",      "levels/start.level", "levels/sub/other.level", "maps/rock.tga",
            "meshs/hero/hero.kaa",  "meshs/hero/hero.mesh", "meshs/hero/skin.tga",  "scripts/main.lua",
            "shaders/glow.frag",    "sounds/beep.wav"};
}

void PublishFixture::SetUp()
{
    m_projectDir = m_scratch.path() + "/game/";
    m_editorDir = m_scratch.path() + "/editor/";
    ASSERT_TRUE(createDirectory(m_projectDir.c_str()));
    ASSERT_TRUE(createDirectory(m_editorDir.c_str()));
    wireEngine();
    writeAssets();
    m_publisher.reset(new KPublisher());
    m_publisher->addDefaultEvents();
}

void PublishFixture::wireEngine()
{
    KEngine* engine = KEngine::getInstance();
    // TearDown lists the chains in the same order; the index alone ties a chain to its copy in
    // m_keptLoaders.
    KDataLoader* chains[8] = {engine->getImageLoader(),        engine->getSoundLoader(),
                              engine->getLevelLoader(),        engine->getMeshLoader(),
                              engine->getArmatureAnimLoader(), engine->getTexturesAnimLoader(),
                              engine->getMaterialsAnimLoader(), engine->getFontLoader()};
    for (int i = 0; i < 8; i++)
    {
        // Copied before clear(), so that loaders registered before the test can come back and the
        // test sees only those added below.
        m_keptLoaders[i] = *chains[i];
        chains[i]->clear();
    }
    engine->getImageLoader()->addLoader(K_loadImage);
    addSoundLoaders(engine->getSoundLoader());
    engine->getLevelLoader()->addLoader(xmlLevelLoadEntry);
    engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
    engine->getMeshLoader()->addLoader(K_loadBinMesh);
    engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
    engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(xmlTexturesAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(xmlMaterialsAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);

    m_system.reset(new KPublishSystemContext(m_projectDir));
    engine->setSystemContext(m_system.get());
    engine->setPackageManager(&m_packageManager);
    engine->setLevel(&m_level);
    KPublishPaths::setSystemDirectory(m_editorDir);
}

void PublishFixture::TearDown()
{
    KEngine* engine = KEngine::getInstance();
    // Cleared while the engine still points at the system context and package manager, ahead of
    // the lines that unset them.
    m_level.clear();
    m_packageManager.cleanup();
    engine->setSystemContext(nullptr);
    engine->setPackageManager(nullptr);
    engine->setLevel(nullptr);
    KDataLoader* chains[8] = {engine->getImageLoader(),        engine->getSoundLoader(),
                              engine->getLevelLoader(),        engine->getMeshLoader(),
                              engine->getArmatureAnimLoader(), engine->getTexturesAnimLoader(),
                              engine->getMaterialsAnimLoader(), engine->getFontLoader()};
    for (int i = 0; i < 8; i++)
        *chains[i] = m_keptLoaders[i];
    KPublishPaths::setSystemDirectory("");
}

void PublishFixture::writeAssets()
{
    for (const char* folder : {"levels/sub", "maps", "meshs/hero", "sounds", "scripts", "shaders", "fonts", "plugins"})
        ASSERT_TRUE(createDirectory(project(folder).c_str(), true));
    ASSERT_TRUE(ktest::writeFile(project("maps/rock.tga"), tga(2, 2)));
    ASSERT_TRUE(ktest::writeFile(project("meshs/hero/skin.tga"), tga(4, 1)));
    ASSERT_TRUE(ktest::writeFile(project("sounds/beep.wav"), wav(100)));
    ASSERT_TRUE(ktest::writeFile(project("scripts/main.lua"), "print(\"hello\")\n"));
    ASSERT_TRUE(ktest::writeFile(project("shaders/glow.frag"), "void main() { gl_FragColor = vec4(1.0); }\n"));
    ASSERT_TRUE(ktest::writeFile(project("fonts/title.ttf"), std::string("\0\1\0\0font bytes", 14)));
    ASSERT_TRUE(ktest::writeFile(project("plugins/extra.so"), "plugin"));
    ASSERT_TRUE(ktest::writeFile(project("Game.so"), "game plugin"));
    // The animation comes before the mesh, as writeMesh() loads it from this path. The clear()
    // after them empties the level, so the two levels saved below hold just the new scene.
    writeAnimation(project("meshs/hero/hero.kaa"));
    writeMesh(&m_level, project("meshs/hero/"));
    m_level.clear();

    KScene* scene = m_level.addNewScene();
    scene->setName("Scene-1");
    KOEntity* entity = scene->addNewEntity(m_level.loadMesh(project("meshs/hero/hero.mesh").c_str()));
    ASSERT_NE(entity->getMesh(), nullptr);
    entity->setName("Hero");
    ASSERT_TRUE(xmlLevelSave(&m_level, project("levels/start.level").c_str()));
    ASSERT_TRUE(xmlLevelSave(&m_level, project("levels/sub/other.level").c_str()));
    m_level.clear();
    writeProject("StandardRenderer");

    std::string player = editor(KPublishPaths::PLAYER_NAME);
    ASSERT_TRUE(ktest::writeFile(player, fakePlayer()));
    ASSERT_EQ(chmod(player.c_str(), 0755), 0);
    ASSERT_TRUE(ktest::writeFile(editor("libfake.so.1"), "library"));
}

void PublishFixture::writeProject(const std::string& renderer)
{
    ProjectInfo info;
    info.renderer = renderer;
    info.startLevel = project("levels/start.level");
    ASSERT_TRUE(info.write(projectFile().c_str()));
}

bool PublishFixture::publish()
{
    return m_publisher->publish(projectFile().c_str());
}
}
