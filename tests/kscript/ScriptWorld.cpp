/*
 * Plugs the world's services into the shared engine, fills two scenes with named objects and
 * leaves a Lua state where those objects are globals. The constructor goes from services to
 * objects, physics and the set-up script, as each stage uses what the earlier ones made. A test
 * then calls run, which executes a chunk in that same state, so globals last from one call to the
 * next, and turns the results into text with describeLuaValue. Log lines gather in log until
 * takeLog hands them over. Engine and log hooks are process-wide, so two worlds must not be alive
 * together.
 */
#include "ScriptWorld.h"

#include <lua.hpp>

#include <cstdio>

#include "KEngine.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KSoundLoader.h"

namespace {

// half holds half extents around the entity's own origin: (5, 5, 0.5) makes a box 10 by 10 by 1.
// Without physics the entity gets no physics properties at all, and mass is ignored.
KOEntity* addBox(KScene* scene, const char* name, const KVector3& position, const KVector3& half, float mass,
                 bool physics)
{
    KOEntity* entity = scene->addNewEntity(nullptr);
    entity->setName(name);
    entity->setPosition(position);
    *entity->getBoundingBox() = KBox3d(-half, half);
    if (physics)
        entity->createPhysicsProperties()->setMass(mass);
    return entity;
}

} // namespace

// idx must be an absolute stack index, because the table branch pushes values and a negative index
// would then point elsewhere. The stack is left as it was found. Nested tables recurse, so a table
// must not contain itself.
std::string describeLuaValue(lua_State* L, int idx)
{
    char buffer[64];
    switch (lua_type(L, idx))
    {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, idx) ? "true" : "false";
    case LUA_TNUMBER:
        snprintf(buffer, sizeof(buffer), "%g", lua_tonumber(L, idx));
        return buffer;
    case LUA_TSTRING:
        return std::string("'") + lua_tostring(L, idx) + "'";
    case LUA_TTABLE:
    {
        std::string text;
        // lua_getmetatable pushes nothing when there is no metatable, so the pop of two belongs
        // inside this branch: it removes the table's metatable and the registered one it was
        // compared with.
        if (lua_getmetatable(L, idx))
        {
            luaL_getmetatable(L, "LUA_VEC3");
            if (lua_rawequal(L, -1, -2))
                text = "v";
            lua_pop(L, 2);
        }
        text += "{";
        // The length covers the array part, so named fields do not show: {1, 2, x = 3} is
        // described as {1,2}.
        int count = (int)lua_objlen(L, idx);
        for (int i = 1; i <= count; i++)
        {
            lua_rawgeti(L, idx, i);
            if (i > 1)
                text += ",";
            // lua_gettop gives the absolute index of the element just pushed, which the recursive
            // call needs.
            text += describeLuaValue(L, lua_gettop(L));
            lua_pop(L, 1);
        }
        return text + "}";
    }
    default:
        return lua_typename(L, lua_type(L, idx));
    }
}

ScriptWorld::ScriptWorld()
{
    KLog::setCapture(&log);
    KLog::setPrintLevel(0);
    KEngine* engine = KEngine::getInstance();
    // The engine outlives each world, so the loaders are added once per process and not again for
    // every test.
    static bool loadersAdded = false;
    if (!loadersAdded)
    {
        addSoundLoaders(engine->getSoundLoader());
        loadersAdded = true;
    }
    engine->setSoundContext(&sound);
    engine->setPhysicsContext(&physics);
    engine->setSystemContext(&system);
    engine->setInputContext(&input);
    engine->setScriptContext(&script);
    engine->setLevel(&level);
    engine->setActive(true);
    system.workingDirectory = dir.path();

    // The order of creation fixes the scene ids: Main is 0 and Other is 1, which setCurrentSceneId
    // and the set-up script's getObject(1, 'Box') depend on.
    main = level.addNewScene();
    main->setName("Main");
    other = level.addNewScene();
    other->setName("Other");

    camera = main->addNewCamera();
    camera->setName("Camera");
    camera->setPosition(KVector3(0.0f, 0.0f, 10.0f));
    camera2 = main->addNewCamera();
    camera2->setName("Camera2");
    light = main->addNewLight();
    light->setName("Light");
    // With a half height of 0.5 the box reaches down to z = -0.05, while Ground's top is at -0.5 +
    // 0.5 = 0, so the two overlap slightly from the start.
    box = addBox(main, "Box", KVector3(0.0f, 0.0f, 0.45f), KVector3(0.5f), 1.0f, true);
    ground = addBox(main, "Ground", KVector3(0.0f, 0.0f, -0.5f), KVector3(5.0f, 5.0f, 0.5f), 0.0f, true);
    hinge = addBox(main, "Hinge", KVector3(3.0f, 0.0f, 3.0f), KVector3(0.5f), 1.0f, true);
    hinge->getPhysicsProperties()->createConstraint()->setParentName("Box");
    plain = addBox(main, "Plain", KVector3(0.0f, 20.0f, 0.0f), KVector3(0.5f), 0.0f, false);
    soundObject = main->addNewSound(level.loadSound(ktest::testdata("sounds/wav/mono_s16_44100_1s.wav").c_str()));
    soundObject->setName("Sound");
    text = main->addNewText(nullptr);
    text->setName("Text");
    text->setText("hello");

    // Shares its name with the box in Main, so a lookup has to pick the right scene to tell them
    // apart.
    otherBox = addBox(other, "Box", KVector3(9.0f, 9.0f, 9.0f), KVector3(0.5f), 0.0f, false);
    KOCamera* otherCamera = other->addNewCamera();
    otherCamera->setName("OtherCam");

    level.setCurrentSceneId(0);
    main->updateObjectsMatrices();
    other->updateObjectsMatrices();
    main->preparePhysics();

    std::string setup = dir.file("setup.lua");
    // The script looks objects up by name, so it runs after all of them exist. Its helper r rounds
    // by flooring after adding a half: 1.23456 becomes floor(1235.06) / 1000 = 1.235.
    ktest::writeFile(setup,
                     "camera = getObject('Camera')\n"
                     "camera2 = getObject('Camera2')\n"
                     "light = getObject('Light')\n"
                     "box = getObject('Box')\n"
                     "ground = getObject('Ground')\n"
                     "hinge = getObject('Hinge')\n"
                     "plain = getObject('Plain')\n"
                     "sound = getObject('Sound')\n"
                     "text = getObject('Text')\n"
                     "otherBox = getObject(1, 'Box')\n"
                     "-- numbers and vectors rounded to 3 decimals, vectors as plain tables\n"
                     "function r(v)\n"
                     "  if type(v) == 'number' then return math.floor(v * 1000 + 0.5) / 1000 end\n"
                     "  local t = {}\n"
                     "  for i = 1, #v do t[i] = math.floor(v[i] * 1000 + 0.5) / 1000 end\n"
                     "  return t\n"
                     "end\n");
    script.runScript(setup.c_str());
    // Throws away what the set-up logged, so a test's first takeLog starts with its own lines.
    takeLog();
}

// The script goes first, while the objects its handles refer to still exist. Physics and level are
// then cleared before their contexts are unplugged. The log capture has to end here because it
// points at a member that is about to be destroyed.
ScriptWorld::~ScriptWorld()
{
    KEngine* engine = KEngine::getInstance();
    script.runScript(nullptr);
    engine->setScriptContext(nullptr);
    main->clearPhysics();
    level.clear();
    engine->setLevel(nullptr);
    engine->setRenderingContext(nullptr);
    engine->setInputContext(nullptr);
    engine->setSystemContext(nullptr);
    engine->setPhysicsContext(nullptr);
    engine->setSoundContext(nullptr);
    engine->setActive(true);
    KLog::setCapture(nullptr);
    KLog::setPrintLevel(K_LOG_INFO);
}

std::string ScriptWorld::run(const std::string& code)
{
    lua_State* L = script.getLuaState();
    if (!L)
        return "error: no state";
    int top = lua_gettop(L);
    std::string result;
    // A chunk that fails to compile is not called. Both kinds of failure leave one error value on
    // top of the stack.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
    {
        const char* message = lua_tostring(L, -1);
        // An error value that is neither a string nor a number has no text, so error({}) gives
        // "error: ?".
        result = std::string("error: ") + (message ? message : "?");
    }
    else if (lua_gettop(L) == top)
    {
        result = "none";
    }
    else
    {
        // Results lie above the old top, in order: with top at 0, "return 1, 'a'" fills slots 1
        // and 2 and gives "1, 'a'".
        for (int i = top + 1; i <= lua_gettop(L); i++)
        {
            if (i > top + 1)
                result += ", ";
            result += describeLuaValue(L, i);
        }
    }
    // Drops results or error value, so repeated runs do not fill the stack.
    lua_settop(L, top);
    return result;
}

std::vector<KLogLine> ScriptWorld::takeLog()
{
    std::vector<KLogLine> lines;
    // Swapping empties log in place, so the capture goes on writing to the same vector.
    lines.swap(log);
    return lines;
}
