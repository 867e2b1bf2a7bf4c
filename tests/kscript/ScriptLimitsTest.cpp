// What scripts may do: the editor's sandbox (no commands, files of the project only, no
// bytecode), the instruction budget that ends an endless top level, and the memory cap past which
// a script gets Lua's "not enough memory" while the others go on.
#include "ScriptTestServices.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include "KEngine.h"
#include "KLog.h"
#include "KScript.h"
#include "KScriptLimits.h"
#include "KScriptSandbox.h"
#include "KTools.h"

namespace {

// A project directory as the system context's working directory, the process-wide script
// settings put back afterwards.
class ScriptLimitsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system.workingDirectory = project.path();
        KEngine::getInstance()->setSystemContext(&system);
        KLog::setCapture(&log);
        KLog::setPrintLevel(0);
    }
    void TearDown() override
    {
        KScriptSandbox::setEnabled(false);
        KScriptLimits::setInstructionBudget(0);
        KScriptLimits::setMemoryCap(KScriptLimits::PLAYER_MEMORY_CAP);
        KEngine::getInstance()->setSystemContext(nullptr);
        KLog::setCapture(nullptr);
        KLog::setPrintLevel(K_LOG_INFO);
    }

    // Runs text as the file scripts/<name> of the project; the global "result" as text, or
    // "error: <the runScript error>".
    std::string run(KScript* script, const std::string& text, const std::string& name = "test.lua")
    {
        std::string path = project.file("scripts/" + name);
        createDirectory(project.file("scripts").c_str());
        ktest::writeFile(path, text);
        script->runScript(path.c_str());
        if (!script->getError().empty())
            return "error: " + script->getError();
        lua_State* L = script->getLuaState();
        script->pushRawGlobal("result");
        const char* value = lua_tostring(L, -1);
        std::string result = value ? value : "(no result)";
        lua_pop(L, 1);
        return result;
    }

    std::string errors()
    {
        std::string text;
        for (const KLogLine& line : log)
            if (line.level == K_LOG_ERROR)
                text += line.text;
        log.clear();
        return text;
    }

    ktest::ScratchDir project;
    ktest::ScratchDir outside;
    TestSystemContext system;
    std::vector<KLogLine> log;
};

} // namespace

TEST_F(ScriptLimitsTest, TheSandboxRunsNoCommandsAndReadsOnlyTheProject)
{
    ktest::writeFile(outside.file("secret.lua"), "result = 'outside ran'\n");
    ktest::writeFile(project.file("inside.lua"), "result = 'inside ran'\n");
    ktest::writeFile(project.file("mod.lua"), "return {name = 'project module'}\n");
    ASSERT_EQ(symlink(outside.file("secret.lua").c_str(), project.file("link.lua").c_str()), 0);
    const std::string secret = outside.file("secret.lua");

    const struct
    {
        std::string script;
        std::string sandboxed;
    } cases[] = {
        {"result = type(os) .. type(io) .. type(debug) .. type(jit) .. type(ffi) .. type(package.loadlib)",
         "nilnilnilnilnilnil"},
        {"result = tostring(pcall(require, 'ffi')) .. tostring(pcall(require, 'jit.util'))", "falsefalse"},
        // No native module: the C loaders are gone whatever cpath a script sets.
        {"package.cpath = '/usr/lib/x86_64-linux-gnu/lua/5.1/?.so' result = tostring(pcall(require, 'lpeg'))",
         "false"},
        {"result = require('mod').name", "project module"},
        {"dofile('../inside.lua')", "inside ran"},
        {"dofile('" + secret + "') result = result or 'refused'", "refused"},
        {"dofile('../link.lua') result = result or 'refused'", "refused"},
        {"result = tostring(loadfile('/etc/passwd'))", "nil"},
        {"result = tostring(loadfile('inside.lua') ~= nil)", "true"},
        {"result = tostring(load(string.dump(function() return 1 end)))", "nil"},
        {"result = tostring(loadstring(string.dump(function() return 1 end)))", "nil"},
        {"result = tostring(loadstring('return 6 * 7')())", "42"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        KScriptSandbox::setEnabled(true);
        KScript sandboxed;
        EXPECT_EQ(run(&sandboxed, c.script), c.sandboxed);
    }

    // The player keeps every library.
    KScriptSandbox::setEnabled(false);
    KScript player;
    EXPECT_EQ(run(&player, "result = type(os.execute) .. type(io.open) .. type(jit)"), "functionfunctiontable");
    EXPECT_EQ(run(&player, "dofile('" + secret + "')"), "outside ran");
}

TEST_F(ScriptLimitsTest, TheSandboxRefusesABytecodeScript)
{
    KScriptSandbox::setEnabled(true);
    lua_State* L = luaL_newstate();
    luaL_loadstring(L, "result = 'bytecode ran'");
    std::string bytecode;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out) {
            ((std::string*)out)->append((const char*)p, size);
            return 0;
        },
        &bytecode);
    lua_close(L);
    KScript script;
    EXPECT_NE(run(&script, bytecode).find("attempt to load chunk with wrong mode"), std::string::npos);
}

TEST_F(ScriptLimitsTest, TheBudgetEndsAnEndlessTopLevelAndTheNextScriptRuns)
{
    KScriptLimits::setInstructionBudget(200000);
    const std::string budget = "script stopped: it ran more than 200000 instructions";
    for (const char* loop : {"while true do end",
                             // Swallowing the error does not help.
                             "while true do pcall(function() while true do end end) end",
                             "local co = coroutine.wrap(function() while true do end end) co()"})
    {
        SCOPED_TRACE(loop);
        for (bool shared : {false, true})
        {
            KScript script(shared);
            std::string result = run(&script, std::string("public = {x = 1}\n") + loop);
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
            EXPECT_NE(result.find("test.lua:"), std::string::npos) << result;
            EXPECT_NE(result.find(budget), std::string::npos) << result;
            EXPECT_FALSE(script.isRunning());
            EXPECT_NE(errors().find(budget), std::string::npos);

            // The budget counts each call afresh.
            EXPECT_EQ(run(&script, "local n = 0 for i = 1, 10000 do n = n + i end result = tostring(n)"),
                      "50005000");
            EXPECT_TRUE(script.isRunning());
        }
    }

    // A called function has the same budget.
    KScript script;
    run(&script, "function onSceneUpdate() while true do end end");
    EXPECT_FALSE(script.callFunction("onSceneUpdate"));
    EXPECT_NE(errors().find(budget), std::string::npos);
}

TEST_F(ScriptLimitsTest, PastTheMemoryCapAScriptFailsAndTheOthersGoOn)
{
    KScriptLimits::setMemoryCap(size_t(48) << 20);
    const char* hog = "hoard = {}\n"
                      "function onSceneUpdate()\n"
                      "  for i = 1, 1e9 do hoard[#hoard + 1] = string.rep('x', 4096) .. i end\n"
                      "end\n";
    KScript greedy(true), modest(true), own;
    run(&greedy, hog, "hog.lua");
    EXPECT_EQ(run(&modest, "count = 0 function onSceneUpdate() count = count + 1 end result = 'ok'", "modest.lua"),
              "ok");
    EXPECT_EQ(run(&own, "t = {} result = 'own state'", "own.lua"), "own state");

    EXPECT_FALSE(greedy.callFunction("onSceneUpdate"));
    EXPECT_NE(errors().find("not enough memory"), std::string::npos);
    // What the failed script held was let go: the others still find memory, in the shared state
    // and in a state of their own.
    EXPECT_EQ(greedy.getLuaState(), nullptr);
    lua_gc(modest.getLuaState(), LUA_GCCOLLECT, 0);
    EXPECT_LT(KScriptLimits::getMemoryUsed(), size_t(8) << 20);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(modest.callFunction("onSceneUpdate"));
    EXPECT_EQ(run(&own, "t = {} for i = 1, 1000 do t[i] = string.rep('y', 1000) .. i end result = #t", "own.lua"),
              "1000");
    EXPECT_EQ(errors(), "");

    // A top level that allocates for ever fails the same way.
    KScript top;
    EXPECT_EQ(run(&top, "local t = {} while true do t[#t + 1] = {} end", "top.lua"),
              "error: not enough memory");

    // With all the memory held (here by native code, which is never refused), setting up a new
    // state or environment outside any script still works, where Lua could not recover from a
    // refusal: only the new script's own top level fails.
    KScript keeper;
    EXPECT_EQ(run(&keeper, "result = 'kept'", "keeper.lua"), "kept");
    lua_State* K = keeper.getLuaState();
    while (KScriptLimits::getMemoryUsed() < KScriptLimits::getMemoryCap())
    {
        lua_newuserdata(K, size_t(1) << 20);
        luaL_ref(K, LUA_REGISTRYINDEX);
    }
    for (bool shared : {true, false})
    {
        SCOPED_TRACE(shared ? "shared" : "own state");
        KScript late(shared);
        EXPECT_EQ(run(&late, "local t = {} for i = 1, 1000 do t[i] = {} end result = 'fit'", "late.lua"),
                  "error: not enough memory");
    }
}

TEST(ScriptLimits, TheMemoryCapSettingIsANumberOfMebibytes)
{
    const struct
    {
        const char* value;
        size_t expected;
    } cases[] = {{nullptr, 7}, {"", 7}, {"64", size_t(64) << 20}, {"0", 7}, {"-3", 7}, {"12x", 7}};
    for (const auto& c : cases)
    {
        if (c.value)
            setenv("KORVANE_SCRIPT_MEMORY_MB", c.value, 1);
        else
            unsetenv("KORVANE_SCRIPT_MEMORY_MB");
        EXPECT_EQ(KScriptLimits::getMemoryCapSetting(7), c.expected) << (c.value ? c.value : "unset");
    }
    unsetenv("KORVANE_SCRIPT_MEMORY_MB");
}
