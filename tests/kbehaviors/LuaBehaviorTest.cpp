// KBLua: public-variable discovery and the reuse of edited values, copies, and the script step in
// a running game.
#include "BehaviorWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "KBLua.h"
#include "KOCamera.h"
#include "KString.h"

namespace {

// Name -> "kind:value" of the behaviour's variables after a count request.
std::map<std::string, std::string> variables(KBLua* lua)
{
    std::map<std::string, std::string> result;
    unsigned int count = lua->getVariablesNumber();
    for (unsigned int i = 0; i < count; i++)
    {
        KVariable v = lua->getVariable(i);
        std::string value;
        if (v.getType() == K_VARIABLE_FLOAT)
            value = "float:" + std::to_string(*(float*)v.getPointer());
        else if (v.getType() == K_VARIABLE_STRING)
            value = std::string("text:") + ((KString*)v.getPointer())->getSafeString();
        else
            value = "kind" + std::to_string((int)v.getType());
        result[v.getName()] = value;
    }
    return result;
}

KVariable findVariable(KBLua* lua, const char* name)
{
    unsigned int count = lua->getVariablesNumber();
    for (unsigned int i = 0; i < count; i++)
        if (strcmp(lua->getVariable(i).getName(), name) == 0)
            return lua->getVariable(i);
    return KVariable();
}

} // namespace

TEST(LuaBehavior, DiscoversNumbersAndTextsAndKeepsEditedValues)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    KBLua lua(owner);
    EXPECT_EQ(lua.getVariablesNumber(), 1u);
    EXPECT_STREQ(lua.getVariable(0).getName(), "scriptFile");
    EXPECT_EQ(lua.getVariable(0).getType(), K_VARIABLE_STRING);
    world.take(K_LOG_ERROR);

    ktest::writeFile(world.dir.file("hero.lua"), "public = {speed = 3, name = 'hero', flag = true, list = {1}, n = '4'}\n");
    ((KString*)lua.getVariable(0).getPointer())->set("hero.lua");
    std::map<std::string, std::string> expected = {
        {"scriptFile", "text:hero.lua"}, {"speed", "float:3.000000"}, {"name", "text:hero"}, {"n", "float:4.000000"}};
    EXPECT_EQ(variables(&lua), expected);
    EXPECT_EQ(world.take(K_LOG_ERROR), "");

    // An edited value survives the next discovery.
    *(float*)findVariable(&lua, "speed").getPointer() = 5.0f;
    ((KString*)findVariable(&lua, "name").getPointer())->set("villain");
    expected["speed"] = "float:5.000000";
    expected["name"] = "text:villain";
    EXPECT_EQ(variables(&lua), expected);

    // The copy keeps the edited values too.
    KBLua* copy = (KBLua*)lua.getCopy(owner);
    EXPECT_EQ(variables(copy), expected);
    copy->destroy();

    // A renamed variable drops the old one and takes the script's value; a changed kind too.
    ktest::writeFile(world.dir.file("hero.lua"), "public = {velocity = 7, name = 2}\n");
    expected = {{"scriptFile", "text:hero.lua"}, {"velocity", "float:7.000000"}, {"name", "float:2.000000"}};
    EXPECT_EQ(variables(&lua), expected);
}

TEST(LuaBehavior, PublicTableEdgeCases)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    KBLua lua(owner);
    lua.setScriptFile("odd.lua");
    const struct
    {
        std::string script;
        std::map<std::string, std::string> variables;
        const char* info;
    } cases[] = {
        {"x = 1", {}, "No global variables in script!\n"},
        {"public = 5", {}, "No global variables in script!\n"},
        {"public = 'text'", {}, "No global variables in script!\n"},
        // Number keys make variables named by their text; other keys make none.
        {"public = {[1] = 4, [2.5] = 'x', [true] = 1, [{}] = 2}", {{"1", "float:4.000000"}, {"2.5", "text:x"}}, ""},
        {"public = {['" + std::string(256, 'a') + "'] = 1, ok = 2}", {{"ok", "float:2.000000"}}, "Variable name too long, skipped!\n"},
        {"public = {['" + std::string(255, 'b') + "'] = 1}", {{std::string(255, 'b'), "float:1.000000"}}, ""},
        // A failing script still leaves its state, without a public table.
        {"error('broken')", {}, "No global variables in script!\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        ktest::writeFile(world.dir.file("odd.lua"), c.script);
        std::map<std::string, std::string> expected = c.variables;
        expected["scriptFile"] = "text:odd.lua";
        EXPECT_EQ(variables(&lua), expected);
        EXPECT_EQ(world.take(K_LOG_INFO), c.info);
    }
}

TEST(LuaBehavior, RunsOnSceneUpdateWithTheOwnerAndEditedValuesWhileTheGameRuns)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    owner->setName("Owner");
    KBLua* lua = new KBLua(owner);
    owner->addBehavior(lua);
    ktest::writeFile(world.dir.file("mover.lua"),
                     "public = {speed = 1, label = 'a'}\n"
                     "frames = 0\n"
                     "function onSceneUpdate(object)\n"
                     "  frames = frames + 1\n"
                     "  setPosition(object, vec3(public.speed, frames, 0))\n"
                     "  setText(object, public.label)\n"
                     "end\n");
    lua->setScriptFile("mover.lua");
    ASSERT_EQ(lua->getVariablesNumber(), 3u);
    *(float*)findVariable(lua, "speed").getPointer() = 4.0f;

    // Not running: nothing happens and the behaviour does not start.
    lua->update();
    EXPECT_FALSE(lua->isStarted());
    EXPECT_EQ(owner->getPosition(), KVector3(0.0f));

    world.game.begin();
    lua->update();
    EXPECT_TRUE(lua->isStarted());
    EXPECT_EQ(owner->getPosition(), KVector3(4.0f, 1.0f, 0.0f));
    lua->update();
    EXPECT_EQ(owner->getPosition(), KVector3(4.0f, 2.0f, 0.0f));

    // Once started the list is kept: a count request no longer re-runs the script.
    ktest::writeFile(world.dir.file("mover.lua"), "public = {other = 1}\n");
    EXPECT_EQ(lua->getVariablesNumber(), 3u);
    lua->update();
    EXPECT_EQ(owner->getPosition(), KVector3(4.0f, 3.0f, 0.0f));
    EXPECT_EQ(world.take(K_LOG_ERROR), "");
}

TEST(LuaBehavior, AnErrorInOnSceneUpdateStopsTheBehaviour)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    KBLua* lua = new KBLua(owner);
    owner->addBehavior(lua);
    ktest::writeFile(world.dir.file("bad.lua"),
                     "calls = 0\n"
                     "function onSceneUpdate(object) calls = calls + 1; error('bad frame') end\n");
    lua->setScriptFile("bad.lua");
    world.game.begin();
    for (int i = 0; i < 4; i++)
        lua->update();
    std::string errors = world.take(K_LOG_ERROR);
    EXPECT_NE(errors.find("bad frame"), std::string::npos);
    EXPECT_EQ(errors.find("bad frame"), errors.rfind("bad frame")) << errors;
    EXPECT_FALSE(lua->getScript()->isRunning());

    // A missing script file is logged by the context and the behaviour does nothing more.
    KBLua* missing = new KBLua(owner);
    owner->addBehavior(missing);
    missing->setScriptFile("missing.lua");
    missing->update();
    missing->update();
    EXPECT_EQ(world.take(K_LOG_ERROR), "Script: Unable to read file " + world.dir.file("missing.lua") + "\n");
}
