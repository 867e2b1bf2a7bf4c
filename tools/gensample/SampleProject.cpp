/*
 * Generates a complete project by driving the engine from code. After making the folders, generate
 * lends the engine a level and a system context from its own stack, registers loaders and
 * behaviours, then runs four steps that stop at the first failure: assets, walker import, level,
 * project file. Later steps depend on earlier ones through files on disk, the engine's current
 * scene and object names shared with the Lua scripts. Whether or not these steps succeed, the
 * level is cleared and the engine's pointers are reset.
 */
#include "SampleProject.h"

#include "SampleCollada.h"
#include "SampleFiles.h"
#include "SampleMeshes.h"
#include "SampleSystemContext.h"

#include "KAssimpMeshLoader.h"

#include "KAnimFile.h"
#include "KLevelFile.h"
#include "KMeshFile.h"
#include "ProjectInfo.h"

#include "KBinAnimLoader.h"
#include "KBinFontLoader.h"
#include "KBinMeshLoader.h"
#include "KFontLoader.h"
#include "KImageLoader.h"
#include "KSoundLoader.h"

#include "KBFollow.h"
#include "KBLookAt.h"
#include "KBLua.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KScene.h"
#include "KTools.h"
#include "KVector4.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace
{
// The file writers do not create folders, so a folder that receives a file has to be listed here.
const char* const FOLDERS[] = {"levels", "maps", "meshs", "sounds", "scripts", "shaders", "fonts"};
const char* const WALKER_FILE = "walker.dae";

// base is taken on the first update and the lift is added to it, not to the current position, so
// the height does not drift. With a lift of 2.5 the offset runs between 0 and 5, so the crate does
// not sink below its start; one swing takes about 126 updates (2 pi / 0.05).
const char* const SPIN_SCRIPT =
    "-- Behaviour script of the crate (a \"LuaScript\" behaviour): turns it about the vertical axis\n"
    "-- and lifts it up and down. The values of \"public\" are edited on the editor's Behaviors page.\n"
    "public = {\n"
    "\tspeed = 1.5,\n"
    "\tlift = 2.5\n"
    "}\n"
    "\n"
    "local frame = 0\n"
    "local base = nil\n"
    "\n"
    "function onSceneUpdate(object)\n"
    "\tif frame == 0 then\n"
    "\t\tbase = getPosition(object)\n"
    "\t\tprint(\"spin.lua: \" .. getName(object) .. \" starts turning\")\n"
    "\tend\n"
    "\tframe = frame + 1\n"
    "\trotate(object, vec3(0, 0, 1), public.speed)\n"
    "\tsetPosition(object, base + vec3(0, 0, public.lift * (1 - math.cos(frame * 0.05))))\n"
    "end\n";

// The names Chime and Ball must match those given in writeLevel. The angle grows by 0.02 an
// update, so one circle of radius 40 takes about 314 updates.
const char* const SCENE_SCRIPT =
    "-- Scene script of the sample level: the ball circles the walker and the chime plays once.\n"
    "local frame = 0\n"
    "\n"
    "function onSceneUpdate()\n"
    "\tif frame == 0 then\n"
    "\t\tprint(\"main.lua: the sample scene is running\")\n"
    "\t\tplaySound(getObject(\"Chime\"))\n"
    "\tend\n"
    "\tframe = frame + 1\n"
    "\tlocal angle = frame * 0.02\n"
    "\tsetPosition(getObject(\"Ball\"), vec3(40 * math.cos(angle), 40 * math.sin(angle), 15))\n"
    "end\n";

bool failed(const std::string& what)
{
    std::fprintf(stderr, "gensample: %s\n", what.c_str());
    return false;
}

// A grass checkerboard with a darker line around every cell.
std::vector<uint8_t> groundPixels(unsigned int size)
{
    std::vector<uint8_t> pixels;
    for (unsigned int y = 0; y < size; ++y)
        for (unsigned int x = 0; x < size; ++x)
        {
            // Cells are 16 pixels wide. At size 64 there are four each way, an even number, so the
            // checkerboard continues unbroken where the ground repeats the texture.
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            const bool edge = x % 16 == 0 || y % 16 == 0;
            // 0 to 8, worked out from the coordinates, so each run gives the same image. The
            // colours stay within a byte: the highest is 150 + 8 = 158, the lowest 56 - 16 = 40.
            const unsigned int noise = (x * 7 + y * 13) % 9;
            uint8_t r = (uint8_t)((light ? 96 : 72) + noise), g = (uint8_t)((light ? 150 : 122) + noise),
                    b = (uint8_t)((light ? 70 : 56) + noise / 2);
            if (edge)
                r = (uint8_t)(r - 24), g = (uint8_t)(g - 30), b = (uint8_t)(b - 16);
            pixels.insert(pixels.end(), {r, g, b});
        }
    return pixels;
}

// Wooden planks in a dark frame, with a diagonal brace.
std::vector<uint8_t> cratePixels(unsigned int size)
{
    std::vector<uint8_t> pixels;
    for (unsigned int y = 0; y < size; ++y)
        for (unsigned int x = 0; x < size; ++x)
        {
            const bool frame = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            // The coordinates are unsigned, so the smaller is taken from the larger; x - y alone
            // would wrap where x is less than y.
            const bool brace = (x > y ? x - y : y - x) < 3;
            const bool seam = y % 8 == 0;
            // y / 8 is the plank number; its factor shifts the grain from one plank to the next.
            const unsigned int grain = (x * 5 + (y / 8) * 11) % 12;
            uint8_t r = (uint8_t)(150 + grain), g = (uint8_t)(100 + grain), b = (uint8_t)(52 + grain / 2);
            if (frame || brace)
                r = 96, g = 60, b = 30;
            else if (seam)
                r = (uint8_t)(r - 40), g = (uint8_t)(g - 30), b = (uint8_t)(b - 20);
            pixels.insert(pixels.end(), {r, g, b});
        }
    return pixels;
}

// A short falling "ding": a triangle wave with a linear fade, 0.4 s at 11025 Hz.
std::vector<uint8_t> chimeSamples(unsigned int count)
{
    std::vector<uint8_t> samples;
    for (unsigned int i = 0; i < count; ++i)
    {
        // The period grows by one every 1470 samples, which lowers the pitch: 12, 13 and 14
        // samples for a count of 4410, or about 919, 848 and 788 Hz at a rate of 11025.
        const unsigned int period = 12 + i / 1470;
        const int phase = (int)(i % period);
        const int half = (int)period / 2;
        // Rises from -half to half, then falls back: with a period of 12, phases 0, 3, 6 and 9
        // give -6, 0, 6 and 0.
        const int triangle = phase < half ? 2 * phase - half : 3 * half - 2 * phase;
        // Dividing last keeps integer precision. The first of 4410 samples is 128 - 6 * 100 * 4410
        // / (6 * 4410) = 28; the swing around 128, the silent level of unsigned 8-bit sound,
        // shrinks as i nears count.
        const int value = 128 + triangle * 100 * (int)(count - i) / (half * (int)count);
        samples.push_back((uint8_t)value);
    }
    return samples;
}

// A scratch folder of its own under $TMPDIR (else /tmp), removed by its destructor.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/gensample-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy
        // of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~ScratchFolder()
    {
        if (!m_path.empty())
        {
            // The error_code overload reports a failed removal here instead of throwing it out of
            // the destructor.
            std::error_code error;
            std::filesystem::remove_all(m_path, error);
        }
    }
    // Empty when the folder could not be made.
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Each manager filled here is emptied in unregisterEngineServices, so a further one belongs in
// both. The behaviour names are the keys addBehavior looks up, and LookAt and LuaScript have to
// lead to the classes writeLevel casts to.
void registerEngineServices(KEngine* engine)
{
    engine->getImageLoader()->addLoader(K_loadImage);
    addSoundLoaders(engine->getSoundLoader());
    engine->getLevelLoader()->addLoader(xmlLevelLoadEntry);
    engine->getFontLoader()->addLoader(K_loadFont);
    engine->getFontLoader()->addLoader(K_loadBinFont);

    KBehaviorManager* behaviors = engine->getBehaviorManager();
    behaviors->addBehavior("LookAt", 0, KBLookAt::getNew);
    behaviors->addBehavior("Follow", 0, KBFollow::getNew);
    behaviors->addBehavior("LuaScript", 0, KBLua::getNew);

    engine->getMeshLoader()->addLoader(xmlMeshLoadEntry);
    engine->getMeshLoader()->addLoader(K_loadBinMesh);
    engine->getMeshLoader()->addLoader(assimpMeshLoad);
    engine->getArmatureAnimLoader()->addLoader(xmlArmatureAnimLoad);
    engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(xmlTexturesAnimLoad);
    engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(xmlMaterialsAnimLoad);
    engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);
}

void unregisterEngineServices(KEngine* engine)
{
    engine->getImageLoader()->clear();
    engine->getSoundLoader()->clear();
    engine->getLevelLoader()->clear();
    engine->getFontLoader()->clear();
    engine->getMeshLoader()->clear();
    engine->getArmatureAnimLoader()->clear();
    engine->getTexturesAnimLoader()->clear();
    engine->getMaterialsAnimLoader()->clear();
    engine->getBehaviorManager()->clear();
}

KBehavior* addBehavior(KObject3d* object, const char* type)
{
    KBehaviorCreator* creator = KEngine::getInstance()->getBehaviorManager()->getBehaviorByName(type);
    KBehavior* behavior = creator ? creator->getNewBehavior(object) : nullptr;
    object->addBehavior(behavior);
    return behavior;
}
}

SampleProject::SampleProject(std::string directory)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(directory, error);
    // Works on the text of the path alone: from /work, out/../demo/ becomes /work/demo/. The loop
    // then drops the final slash because path() adds its own; a lone / is kept.
    m_directory = error ? directory : absolute.lexically_normal().string();
    while (m_directory.size() > 1 && m_directory.back() == '/')
        m_directory.pop_back();
}

bool SampleProject::generate()
{
    // Done before the engine is touched, so this early return has nothing to undo.
    if (!makeFolders())
        return false;

    KEngine* engine = KEngine::getInstance();
    SampleSystemContext system(m_directory);
    KLevel level;
    engine->setSystemContext(&system);
    engine->setLevel(&level);
    registerEngineServices(engine);

    // importWalker and writeLevel work on the current scene, so it has to exist and be selected
    // first.
    level.addNewScene()->setName("Main");
    level.setCurrentSceneId(0);
    // The order matters: writeLevel loads the files writeAssets made and aims the camera at the
    // entity importWalker named, and the project file comes last, once the level it starts with
    // exists. A failed step skips the rest but not the clean-up below.
    const bool ok = writeAssets() && importWalker() && writeLevel() && writeProject();

    // The level is emptied while the loaders and the system context are still in place, and the
    // engine lets go of both pointers before the locals they point to are destroyed.
    level.clear();
    unregisterEngineServices(engine);
    engine->setLevel(nullptr);
    engine->setSystemContext(nullptr);
    return ok;
}

bool SampleProject::makeFolders()
{
    // Folders that are already there are kept, so the generator can be run again over an earlier
    // project.
    if (!isDirectory(m_directory.c_str()) && !createDirectory(m_directory.c_str()))
        return failed("cannot create the project directory " + m_directory);
    for (const char* folder : FOLDERS)
    {
        const std::string p = path(folder);
        if (!isDirectory(p.c_str()) && !createDirectory(p.c_str()))
            return failed("cannot create " + p);
    }
    return true;
}

bool SampleProject::writeAssets()
{
    if (!writePng(path("maps/ground.png"), 64, 64, groundPixels(64)) ||
        !writePng(path("maps/crate.png"), 32, 32, cratePixels(32)))
        return failed("cannot write the textures in " + path("maps"));
    if (!writeWav(path("sounds/chime.wav"), 11025, chimeSamples(4410)))
        return failed("cannot write " + path("sounds/chime.wav"));
    if (!writeTextFile(path("scripts/spin.lua"), SPIN_SCRIPT) || !writeTextFile(path("scripts/main.lua"), SCENE_SCRIPT))
        return failed("cannot write the scripts in " + path("scripts"));
    if (!copyBinaryFile(SYSTEM_FONT, path("fonts/DejaVuSans.ttf")))
        return failed(std::string("cannot copy the font ") + SYSTEM_FONT +
                      " (the fonts-dejavu-core package, installed by scripts/setup.sh)");

    // The ground and crate writers take texture references, so the PNG files must be on disk and
    // loaded before those meshes are made.
    KLevel* level = KEngine::getInstance()->getLevel();
    KTextureRef* ground = level->loadTexture(path("maps/ground.png").c_str(), true, true);
    KTextureRef* crate = level->loadTexture(path("maps/crate.png").c_str(), true, true);
    if (!ground || !crate)
        return failed("the written textures do not load");
    // No message here: save has already printed one that names the file.
    if (!writeGroundMesh(path("meshs/ground.mesh"), ground) || !writeCrateMesh(path("meshs/crate.mesh"), crate) ||
        !writeBallMesh(path("meshs/ball.mesh")))
        return false;
    return true;
}

bool SampleProject::importWalker()
{
    // Lives until the function returns, so the folder outlasts the import and is removed on each
    // way out.
    ScratchFolder scratch;
    if (scratch.path().empty())
        return failed("cannot create a scratch folder for the COLLADA file");
    const std::string source = scratch.path() + "/" + WALKER_FILE;
    if (!writeTextFile(source, walkerColladaText()))
        return failed("cannot write " + source);

    KScene* scene = KEngine::getInstance()->getLevel()->getCurrentScene();
    // The count before the import is the index the new entity gets: with none before and one
    // after, the walker is entity 0.
    const unsigned int before = scene->getEntitiesNumber();
    std::string message;
    if (!K_importAssimpMeshes(source.c_str(), &message))
        return failed("the import of the walker failed: " + message);
    if (scene->getEntitiesNumber() != before + 1)
        return failed("the import of the walker made no entity");
    KOEntity* walker = scene->getEntityByIndex(before);
    walker->setName("Walker");
    walker->changeAnimation(0);
    return true;
}

bool SampleProject::writeLevel()
{
    KLevel* level = KEngine::getInstance()->getLevel();
    KScene* scene = level->getCurrentScene();
    scene->setScriptFilename(path("scripts/main.lua").c_str());

    KOLight* sun = scene->addNewLight();
    sun->setName("Sun");
    sun->setPosition(KVector3(-80.0f, -60.0f, 140.0f));
    sun->setRadius(3000.0f);
    sun->setColor(KVector3(1.0f, 0.95f, 0.85f));
    sun->setIntensity(0.8f);

    KOLight* spot = scene->addNewLight();
    spot->setName("Spot");
    spot->setPosition(KVector3(50.0f, -50.0f, 90.0f));
    spot->setEulerRotation(KVector3(40.0f, 0.0f, 45.0f));
    spot->setRadius(1500.0f);
    spot->setIntensity(1.2f);
    spot->setSpotAngle(40.0f);
    spot->setSpotExponent(0.1f);
    spot->castShadow(true);
    spot->setShadowBias(1.0f);
    spot->setShadowBlur(1.0f);
    spot->setShadowQuality(1024);

    KOCamera* camera = scene->addNewCamera();
    camera->setName("Camera");
    camera->setPosition(KVector3(0.0f, -140.0f, 60.0f));
    camera->setEulerRotation(KVector3(71.0f, 0.0f, 0.0f));
    camera->setClippingNear(1.0f);
    camera->setClippingFar(2000.0f);
    camera->setClearColor(KVector3(0.45f, 0.6f, 0.8f));
    if (KBLookAt* look = static_cast<KBLookAt*>(addBehavior(camera, "LookAt")))
        look->setTarget("Walker");
    else
        return failed("the LookAt behaviour is not registered");

    KSoundRef* chime = level->loadSound(path("sounds/chime.wav").c_str(), true);
    if (!chime)
        return failed("the written sound does not load");
    KOSound* sound = scene->addNewSound(chime);
    sound->setName("Chime");
    sound->setPosition(KVector3(0.0f, 0.0f, 10.0f));
    sound->setGain(0.8f);
    sound->setRadius(200.0f);

    struct Placed
    {
        const char* name;
        const char* mesh;
        KVector3 position;
    };
    // The ball starts where the circle in main.lua has angle 0: (40 * cos 0, 40 * sin 0, 15) =
    // (40, 0, 15). The scene script finds Ball by its name, and the lookup below finds Crate.
    const Placed entities[] = {
        {"Ground", "meshs/ground.mesh", KVector3(0.0f, 0.0f, 0.0f)},
        {"Crate", "meshs/crate.mesh", KVector3(30.0f, 20.0f, 0.0f)},
        {"Ball", "meshs/ball.mesh", KVector3(40.0f, 0.0f, 15.0f)},
    };
    for (const Placed& placed : entities)
    {
        KMeshRef* mesh = level->loadMesh(path(placed.mesh).c_str(), true);
        if (!mesh)
            return failed(std::string("the written mesh does not load: ") + placed.mesh);
        KOEntity* entity = scene->addNewEntity(mesh);
        entity->setName(placed.name);
        entity->setPosition(placed.position);
    }
    KObject3d* crate = scene->getObjectByName("Crate");
    KBLua* spin = static_cast<KBLua*>(addBehavior(crate, "LuaScript"));
    if (!spin)
        return failed("the LuaScript behaviour is not registered");
    // Must come before the count below, which depends on the script.
    spin->setScriptFile("scripts/spin.lua");
    // Runs the script once to find its public variables, as the editor does.
    if (spin->getVariablesNumber() != 3)
        return failed("scripts/spin.lua does not expose its two public variables");

    KFontRef* font = level->loadFont(path("fonts/DejaVuSans.ttf").c_str());
    if (!font)
        return failed("the copied font does not load");
    KOText* title = scene->addNewText(font);
    title->setName("Title");
    title->setPosition(KVector3(0.0f, 60.0f, 45.0f));
    // Glyphs run along +X with their tops towards -Y: stand them up facing the camera.
    title->setEulerRotation(KVector3(-90.0f, 0.0f, 0.0f));
    title->setSize(12.0f);
    title->setAlign(2);
    title->setColor(KVector4(1.0f, 0.85f, 0.2f, 1.0f));
    title->setText("Korvane sample");

    // Comes after the last object is added, so that the saved level includes them all.
    if (!xmlLevelSave(level, path("levels/main.level").c_str()))
        return failed("cannot write " + path("levels/main.level"));
    return true;
}

bool SampleProject::writeProject()
{
    ProjectInfo info;
    info.renderer = "StandardRenderer";
    // Has to name the file that writeLevel saved.
    info.startLevel = path("levels/main.level");
    if (!info.write(path("demo.kproj").c_str()))
        return failed("cannot write " + path("demo.kproj"));
    return true;
}
