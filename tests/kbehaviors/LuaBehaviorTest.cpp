// KBLua: public-variable discovery and the reuse of edited values, copies, and the script step in
// a running game.
#include "BehaviorWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "KBLua.h"
#include "KScriptLimits.h"

#include <lua.hpp>
#include <memory>
#include <vector>
#include "KOCamera.h"
#include "KString.h"

namespace {

// Name -> "kind:value" of the behaviour's variables after a count request.
std::map<std::string, std::string> variables(KBLua* lua)
{
    // The count is asked for once, before the loop, because a count request may run the script
    // again and rebuild the list. The map sorts by name, so the order in which Lua walks the
    // public table does not affect the comparisons.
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

// The descriptor points at the behaviour's own storage, so writing through its pointer edits the
// value. An unknown name gives the empty descriptor, whose pointer is null, so callers that write
// through the result must ask for a name that exists. The lookup makes a count request of its own
// and can therefore trigger a discovery.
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
    // Without a script the list holds just the script file's name, which is how a script gets
    // chosen.
    EXPECT_EQ(lua.getVariablesNumber(), 1u);
    EXPECT_STREQ(lua.getVariable(0).getName(), "scriptFile");
    EXPECT_EQ(lua.getVariable(0).getType(), K_VARIABLE_STRING);
    // Taking the errors empties the whole log, so the check after the next discovery sees only
    // what that discovery wrote.
    world.take(K_LOG_ERROR);

    // The boolean and the table make no variables, and the text '4' becomes the number 4 because
    // it converts to one.
    ktest::writeFile(world.dir.file("hero.lua"), "public = {speed = 3, name = 'hero', flag = true, list = {1}, n = '4'}\n");
    ((KString*)lua.getVariable(0).getPointer())->set("hero.lua");
    std::map<std::string, std::string> expected = {
        {"scriptFile", "text:hero.lua"}, {"speed", "float:3.000000"}, {"name", "text:hero"}, {"n", "float:4.000000"}};
    EXPECT_EQ(variables(&lua), expected);
    EXPECT_EQ(world.take(K_LOG_ERROR), "");

    // An edited value survives the next discovery.
    *(float*)findVariable(&lua, "speed").getPointer() = 5.0f;
    ((KString*)findVariable(&lua, "name").getPointer())->set("villain");
    // The script still says 3 and 'hero'. The edited values win because name and kind both still
    // match.
    expected["speed"] = "float:5.000000";
    expected["name"] = "text:villain";
    EXPECT_EQ(variables(&lua), expected);

    // The copy keeps the edited values too.
    KBLua* copy = (KBLua*)lua.getCopy(owner);
    EXPECT_EQ(variables(copy), expected);
    copy->destroy();

    // A renamed variable drops the old one and takes the script's value; a changed kind too.
    ktest::writeFile(world.dir.file("hero.lua"), "public = {velocity = 7, name = 2}\n");
    // "name" was a text and is now a number, so the edited "villain" cannot be kept and the
    // script's 2 is used.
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
        // Each case gives the script text, the variables expected besides scriptFile, and the
        // exact text expected in the log at info level. The pair of 256 and 255 characters marks
        // the limit: the longer name is skipped, the shorter one is kept.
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
        // This makes a single count request, so a message appears once per case. A second request
        // here would log it again and break the exact comparison below.
        EXPECT_EQ(variables(&lua), expected);
        // Reading the log also clears it, so messages do not reach the next case.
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
    // The three are scriptFile, speed and label. This request also runs the discovery.
    ASSERT_EQ(lua->getVariablesNumber(), 3u);
    *(float*)findVariable(lua, "speed").getPointer() = 4.0f;

    // Not running: nothing happens and the behaviour does not start.
    lua->update();
    EXPECT_FALSE(lua->isStarted());
    EXPECT_EQ(owner->getPosition(), KVector3(0.0f));

    world.game.begin();
    lua->update();
    EXPECT_TRUE(lua->isStarted());
    // X is the edited speed of 4, not the script's 1, and Y is the script's frame counter after
    // its first call.
    EXPECT_EQ(owner->getPosition(), KVector3(4.0f, 1.0f, 0.0f));
    lua->update();
    EXPECT_EQ(owner->getPosition(), KVector3(4.0f, 2.0f, 0.0f));

    // Once started the list is kept: a count request no longer re-runs the script.
    ktest::writeFile(world.dir.file("mover.lua"), "public = {other = 1}\n");
    // The rewritten file would give two variables, scriptFile and other. The count stays at 3, and
    // the next update still runs the function loaded earlier, with its frame counter going on to
    // 3.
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
    // The first and last occurrence coincide only if the message was logged once, so the three
    // updates after the failure did not call the function again.
    EXPECT_EQ(errors.find("bad frame"), errors.rfind("bad frame")) << errors;
    EXPECT_FALSE(lua->getScript()->isRunning());

    // A missing script file is logged by the context and the behaviour does nothing more.
    KBLua* missing = new KBLua(owner);
    owner->addBehavior(missing);
    missing->setScriptFile("missing.lua");
    // The game is still running, so the first update tries to load the file. The second must not
    // try again, as exactly one error line is expected.
    missing->update();
    missing->update();
    EXPECT_EQ(world.take(K_LOG_ERROR), "Script: Unable to read file " + world.dir.file("missing.lua") + "\n");
}

TEST(LuaBehavior, BehavioursShareOneStateYetKeepTheirOwnGlobals)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    owner->setName("Owner");
    // The script run by dofile raises a global of its own. If it wrote to globals shared by both
    // behaviours, their counts would add up.
    ktest::writeFile(world.dir.file("part.lua"), "fromDofile = (fromDofile or 0) + 1\n");
    ktest::writeFile(world.dir.file("counter.lua"),
                     "public = {step = 1}\n"
                     "count = 0\n"
                     "function onSceneUpdate(object)\n"
                     "  count = count + public.step\n"
                     "  _G.viaG = count\n"
                     "  loadstring('viaLoadstring = count')()\n"
                     "  dofile('part.lua')\n"
                     "  -- The library tables are the ones all scripts share.\n"
                     "  string.log = (string.log or '') .. string.format('%d %d %d %d %s\\n', count, viaG,\n"
                     "      viaLoadstring, fromDofile, tostring(rawget(_G, 'print') == nil))\n"
                     "end\n");
    KBLua* a = new KBLua(owner);
    KBLua* b = new KBLua(owner);
    owner->addBehavior(a);
    owner->addBehavior(b);
    for (KBLua* lua : {a, b})
    {
        lua->setScriptFile("counter.lua");
        ASSERT_EQ(lua->getVariablesNumber(), 2u);
    }
    *(float*)findVariable(b, "step").getPointer() = 10.0f;
    // Both use the same Lua state, so the separation checked below has to come from the globals
    // each script sees, not from separate states.
    EXPECT_EQ(a->getScript()->getLuaState(), b->getScript()->getLuaState());

    world.game.begin();
    for (int frame = 0; frame < 2; frame++)
    {
        // The two take turns within a frame, so a global leaking from one to the other would show
        // in the next line of the log.
        a->update();
        b->update();
    }
    // Each counts on its own: its globals, its public values, what loadstring and dofile set.
    lua_State* L = a->getScript()->getLuaState();
    // The string table is shared between the scripts, so the text both of them appended can be
    // read from the state's own globals.
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "log");
    // With step 1 the first behaviour counts 1, 2; with step 10 the second counts 10, 20. The
    // fourth number is 1 for both in the first frame and 2 in the second, so dofile also wrote to
    // separate globals. The final true means that the script's _G holds no print entry of its own.
    EXPECT_STREQ(lua_tostring(L, -1), "1 1 1 1 true\n10 10 10 1 true\n2 2 2 2 true\n20 20 20 2 true\n");
    // Two values were pushed, the table and its field; both are removed to leave the shared stack
    // as it was.
    lua_pop(L, 2);
    EXPECT_EQ(world.take(K_LOG_ERROR), "");
}

TEST(LuaBehavior, ABehaviourCostsFarLessThanAStateOfItsOwn)
{
    BehaviorWorld world;
    KOCamera* owner = world.scene->addNewCamera();
    ktest::writeFile(world.dir.file("small.lua"),
                     "public = {speed = 0.25}\n"
                     "function onSceneUpdate(object) translate(object, {public.speed, 0, 0}) end\n");
    // The game has to run before the behaviours are made, since an update outside a running game
    // does not start the script.
    world.game.begin();
    // The behaviours are not added to the owner, so the caller owns them and can free them at a
    // chosen moment. The count request and the update bring each one to the state it has in a
    // running game.
    auto make = [&]() {
        KBLua* lua = new KBLua(owner);
        lua->setScriptFile("small.lua");
        lua->getVariablesNumber();
        lua->update();
        return lua;
    };
    // The first one sets the shared state up.
    std::unique_ptr<KBLua> first(make());
    ASSERT_TRUE(first->getScript()->isRunning());
    // A full collection before each measurement keeps garbage waiting to be freed out of the
    // numbers.
    lua_gc(first->getScript()->getLuaState(), LUA_GCCOLLECT, 0);
    size_t before = KScriptLimits::getMemoryUsed();
    std::vector<std::unique_ptr<KBLua>> many;
    for (int i = 0; i < 1000; i++)
        many.emplace_back(make());
    lua_gc(first->getScript()->getLuaState(), LUA_GCCOLLECT, 0);
    // The first behaviour is already part of the starting value, so the cost of the shared state
    // is not spread over the thousand.
    size_t each = (KScriptLimits::getMemoryUsed() - before) / many.size();
    // A state of its own with every library and the script API is about 57 KB.
    EXPECT_LT(each, 2000u);
    // Gone behaviours give their memory back (but for the registry's slots, kept for reuse).
    many.clear();
    // Destroying a behaviour leaves its Lua objects to the collector, so the memory drops only
    // after this call.
    lua_gc(first->getScript()->getLuaState(), LUA_GCCOLLECT, 0);
    // The allowance is 16 bytes for each of the 1000 behaviours, 16000 bytes in total.
    EXPECT_LT(KScriptLimits::getMemoryUsed(), before + 16u * 1000u);
}
