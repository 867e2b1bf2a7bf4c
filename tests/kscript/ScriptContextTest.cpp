// KScript as a context: running real script files and their errors, calling into scripts,
// native functions added with addFunction, the argument interface, dofile, the per-context clock,
// the vec3 operators and a failing "onSceneUpdate" in a running game.
#include "ScriptWorld.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include "KEngine.h"
#include "KGame.h"
#include "KScene.h"

namespace {

// Joins the error lines as "function: text" with nothing between them and skips the other levels.
// Comparing the result with an exact string therefore also shows that no further error was logged.
std::string errorText(const std::vector<KLogLine>& lines)
{
    std::string text;
    for (const KLogLine& line : lines)
        if (line.level == K_LOG_ERROR)
            text += line.function + ": " + line.text;
    return text;
}

// Runs code in the script's own state; the description of its results.
std::string evaluate(KScript* script, const std::string& code)
{
    // The script needs a live state here: after a file that could not be read, getLuaState() is
    // null, so evaluate() may only follow a successful runScript.
    lua_State* L = script->getLuaState();
    int top = lua_gettop(L);
    std::string result;
    // A chunk that does not compile skips the lua_pcall, so both kinds of failure leave one error
    // message on top of the stack.
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
    {
        // The text is copied into the std::string before lua_settop pops it, because Lua owns the
        // memory behind lua_tostring.
        result = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    // LUA_MULTRET keeps however many values the chunk returned, and they lie just above the old
    // top. Three results over an empty stack are slots 1 to 3, joined as "7, 0.5, 'text'". No
    // results at all give "none", which differs from one nil result, shown as "nil".
    for (int i = top + 1; i <= lua_gettop(L); i++)
        result += (i > top + 1 ? ", " : "") + describeLuaValue(L, i);
    lua_settop(L, top);
    return result.empty() ? "none" : result;
}

// A native function of the engine's script context: returns the sum of its integer arguments
// and the text of its last argument.
int sumAndText()
{
    // Arguments come from the engine's context, not from the KScript the function was added to;
    // the test with a second context depends on this.
    KScriptContext* context = KEngine::getInstance()->getScriptContext();
    int count = context->getArgsNumber();
    int sum = 0;
    // Argument indices start at 0 and the last one is left for the text. For (1, 2, 3, 'end')
    // count is 4, so indices 0 to 2 add up to 6.
    for (int i = 0; i + 1 < count; i++)
        sum += context->getInteger((unsigned int)i);
    const char* text = count > 0 ? context->getString((unsigned int)count - 1) : nullptr;
    // The push order is the order in which Lua sees the results, and the returned 2 must match the
    // number of pushes.
    context->pushInteger(sum);
    context->pushString(text ? text : "(null)");
    return 2;
}

int answer()
{
    KEngine::getInstance()->getScriptContext()->pushInteger(42);
    return 1;
}

} // namespace

TEST(ScriptContext, RealScriptFilesRunOrReportTheirErrors)
{
    KTEST_REQUIRE_TESTDATA();
    ScriptWorld world;
    const struct
    {
        const char* file;
        // Text the one logged error contains; null when the script runs.
        const char* error;
    } cases[] = {
        {"scripts/hello.lua", nullptr},
        {"scripts/bisect.lua", nullptr},
        {"scripts/cf.lua", nullptr},
        {"scripts/factorial.lua", nullptr},
        {"scripts/life.lua", nullptr},
        {"scripts/sort.lua", nullptr},
        {"scripts/strict.lua", nullptr},
        {"scripts/lib/json.lua", nullptr},
        {"scripts/dofile_main.lua", nullptr},
        {"scripts/readonly.lua", "readonly.lua:12: cannot redefine global variable `y'"},
        {"scripts/syntax_error.lua", "syntax_error.lua:4: 'end' expected (to close 'function' at line 2) near '<eof>'"},
        {"scripts/runtime_error.lua", "attempt to index local 't' (a nil value)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // A fresh script for each case keeps globals, such as the guard strict.lua installs, from
        // reaching the next file.
        KScript script;
        script.runScript(ktest::testdata(c.file).c_str());
        std::string error = errorText(world.takeLog());
        if (!c.error)
        {
            EXPECT_TRUE(script.isRunning());
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_FALSE(script.isRunning());
            // rfind with position 0 can only match at the start, so this is a "starts with" check.
            // The Lua message follows the header and is searched for as a part, since it may carry
            // the path of the test data.
            EXPECT_EQ(error.rfind("KScript::runScript: Lua Script: \n", 0), 0u) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_EQ(error.back(), '\n');
        }
    }
}

TEST(ScriptContext, GuardedGlobalsAndHelpersLoadedByDofile)
{
    KTEST_REQUIRE_TESTDATA();
    ScriptWorld world;
    KScript script;
    // strict.lua makes reading an undeclared global an error; asking for a function that does not
    // exist must still just answer false.
    script.runScript(ktest::testdata("scripts/strict.lua").c_str());
    ASSERT_TRUE(script.isRunning());
    EXPECT_FALSE(script.callFunction("onSceneUpdate"));
    EXPECT_TRUE(script.isRunning());

    script.runScript(ktest::testdata("scripts/dofile_main.lua").c_str());
    ASSERT_TRUE(script.isRunning());
    EXPECT_EQ(evaluate(&script, "return helper_greeting('x')"), "'hello, x'");
    // The directory of the running script is restored after dofile.
    EXPECT_EQ(script.getScriptDirectory(), ktest::testdata("scripts/"));
    // dofile on a missing file returns no values instead of raising: "none" stands for zero
    // results, where a raised error would read "error: ...".
    EXPECT_EQ(evaluate(&script, "return dofile('no/such/file.lua')"), "none");
}

TEST(ScriptContext, UnreadableFileAndEmptyNames)
{
    ScriptWorld world;
    KScript script;
    std::string missing = world.dir.file("missing.lua");
    script.runScript(missing.c_str());
    EXPECT_EQ(errorText(world.takeLog()), "KScript::runScript: Script: Unable to read file " + missing);
    EXPECT_FALSE(script.isRunning());
    EXPECT_EQ(script.getLuaState(), nullptr);

    ktest::writeFile(world.dir.file("ok.lua"), "x = 1");
    script.runScript(world.dir.file("ok.lua").c_str());
    EXPECT_TRUE(script.isRunning());
    // An empty name still ends the script that was running and drops its state, and callFunction
    // then has to answer false without a state to look in.
    script.runScript("");
    EXPECT_FALSE(script.isRunning());
    EXPECT_EQ(script.getLuaState(), nullptr);
    EXPECT_FALSE(script.callFunction("anything"));
}

TEST(ScriptContext, CallingIntoAScriptWithArguments)
{
    ScriptWorld world;
    KScript script;
    // endCallFunction only reports success, so f keeps what it received in a global for evaluate()
    // to read afterwards.
    ktest::writeFile(world.dir.file("calls.lua"),
                     "function f(i, x, s, b, t, h) result = {i, x, s, b, t[2], h} end\n"
                     "function fails() error('boom') end\n"
                     "notAFunction = 3\n");
    script.runScript(world.dir.file("calls.lua").c_str());
    // Arguments may be pushed only after startCallFunction has answered true, in the order of the
    // function's parameters. The count given to endCallFunction is 6 because the float array
    // arrives as one table, although it holds two values.
    ASSERT_TRUE(script.startCallFunction("f"));
    script.pushInteger(7);
    script.pushFloat(0.5f);
    script.pushString("text");
    script.pushBoolean(true);
    const float values[] = {1.0f, 2.5f};
    script.pushFloatArray(values, 2);
    script.pushPointer(world.box);
    EXPECT_TRUE(script.endCallFunction(6));
    EXPECT_EQ(evaluate(&script, "local r = result; return r[1], r[2], r[3], r[4], r[5]"), "7, 0.5, 'text', true, 2.5");
    // The pushed pointer must arrive as the same value that scripts get for the box, so the two
    // contexts' descriptions are compared.
    EXPECT_EQ(world.run("return box"), evaluate(&script, "return result[6]"));

    // A refused start, for a global that is no function or for a missing one, must leave nothing
    // on the stack, as no endCallFunction follows to clear it.
    EXPECT_FALSE(script.startCallFunction("notAFunction"));
    EXPECT_FALSE(script.startCallFunction("missing"));
    EXPECT_EQ(lua_gettop(script.getLuaState()), 0);

    // An error in a called function is logged once and stops the script.
    EXPECT_FALSE(script.callFunction("fails"));
    std::string error = errorText(world.takeLog());
    EXPECT_EQ(error.rfind("KScript::endCallFunction: Lua Script: \n", 0), 0u) << error;
    EXPECT_NE(error.find("boom"), std::string::npos);
    EXPECT_FALSE(script.isRunning());
    // f worked before the error; once the script has stopped, the call is turned down without
    // another log line.
    EXPECT_FALSE(script.callFunction("f"));
    EXPECT_EQ(errorText(world.takeLog()), "");
}

TEST(ScriptContext, AddedFunctionsAreClosuresReachableEveryWay)
{
    ScriptWorld world;
    world.script.addFunction("sumAndText", &sumAndText);
    world.script.addFunction("answer", &answer);
    EXPECT_EQ(world.run("return sumAndText"), "nil") << "added functions wait for the next runScript";

    // The file's content does not matter; running it is what makes the added functions visible.
    ktest::writeFile(world.dir.file("closures.lua"), "x = 0");
    world.script.runScript(world.dir.file("closures.lua").c_str());
    EXPECT_EQ(world.run("return sumAndText(1, 2, 3, 'end')"), "6, 'end'");
    EXPECT_EQ(world.run("local alias = sumAndText; return alias(4, 5, 'a')"), "9, 'a'");
    EXPECT_EQ(world.run("local function inner() return answer() end; return inner()"), "42");
    EXPECT_EQ(world.run("return pcall(sumAndText, 1, 'p')"), "true, 1, 'p'");
    // A coroutine has its own Lua stack, so the arguments must be read from the calling thread.
    // coroutine.resume puts true first, then 10 + 10 and the text.
    EXPECT_EQ(world.run("local co = coroutine.create(function(a) return sumAndText(a, a, 'co') end); "
                        "return coroutine.resume(co, 10)"),
              "true, 20, 'co'");
    // A single nil still counts as an argument: the loop adds nothing and getString gives null,
    // hence the placeholder.
    EXPECT_EQ(world.run("return sumAndText(nil)"), "0, '(null)'");

    // A function added to another context reaches its own state even though it reads through the
    // engine's context.
    KScript other;
    other.addFunction("sumAndText", &sumAndText);
    ktest::writeFile(world.dir.file("other.lua"), "y = 0");
    other.runScript(world.dir.file("other.lua").c_str());
    EXPECT_EQ(evaluate(&other, "return sumAndText(2, 2, 'other')"), "4, 'other'");
    // After the call from the other state, the engine's context must be back on its own state.
    EXPECT_EQ(world.run("return answer()"), "42");
}

TEST(ScriptContext, ArgumentInterface)
{
    ScriptWorld world;
    const struct
    {
        const char* call;
        const char* expected;
    } cases[] = {
        // ints at 1..3 whatever other keys the table holds; a short table leaves values untouched
        {"probe({x = 5, 10, 20, 30})", "10 20 30"},
        {"probe({1, 2})", "-1 -1 -1"},
        {"probe(7)", "-1 -1 -1"},
        {"probe({1.5, 2.5, 3.5, 4.5})", "1 2 3"},
    };
    world.script.addFunction("probe", []() -> int {
        KScriptContext* context = KEngine::getInstance()->getScriptContext();
        // The -1 values show which elements were left alone. {1, 2} changes none of them, not even
        // the first two, while {1.5, 2.5, 3.5, 4.5} is cut to 1 2 3 and its fourth element
        // ignored.
        int values[3] = {-1, -1, -1};
        context->getIntArray(0, values, 3);
        std::string text = std::to_string(values[0]) + " " + std::to_string(values[1]) + " " +
                           std::to_string(values[2]);
        context->pushString(text.c_str());
        return 1;
    });
    world.script.addFunction("kinds", []() -> int {
        KScriptContext* context = KEngine::getInstance()->getScriptContext();
        float floats[2] = {-1.0f, -1.0f};
        context->getFloatArray(1, floats, 2);
        const char* text = context->getString(0);
        std::string result = std::string(text ? text : "(null)") + " " + std::to_string(floats[0]) + " " +
                             std::to_string(context->getFloat(2)) + " " + std::to_string(context->getInteger(2)) +
                             " " + (context->getPointer(3) ? "object" : "none");
        context->pushString(result.c_str());
        return 1;
    });
    ktest::writeFile(world.dir.file("args.lua"), "box = getObject('Box')");
    world.script.runScript(world.dir.file("args.lua").c_str());
    for (const auto& c : cases)
        EXPECT_EQ(world.run(std::string("return ") + c.call), std::string("'") + c.expected + "'") << c.call;
    // The number 2.75 is read twice, as a float and as an integer cut to 2.
    EXPECT_EQ(world.run("return kinds(nil, {0.5, 1}, 2.75, box)"), "'(null) 0.500000 2.750000 2 object'");
    // A table is no string and 3 is no array, so those read as null and untouched, but the string
    // '4' converts to a number.
    EXPECT_EQ(world.run("return kinds({}, 3, '4', 0)"), "'(null) -1.000000 4.000000 4 none'");
    EXPECT_EQ(world.run("return kinds(12, {}, nil, 999999)"), "'12 -1.000000 0.000000 0 none'");
    // Arguments past the last one read as missing, however far.
    EXPECT_EQ(world.run("return kinds('a')"), "'a -1.000000 0.000000 0 none'");
    world.script.addFunction("far", []() -> int {
        KScriptContext* context = KEngine::getInstance()->getScriptContext();
        context->pushBoolean(!context->getString(100000) && context->getInteger(100000) == 0 &&
                             !context->getPointer(100000));
        return 1;
    });
    // "far" was added after the last run, so the script has to run again before it can be called.
    world.script.runScript(world.dir.file("args.lua").c_str());
    EXPECT_EQ(world.run("return far(1)"), "true");
}

TEST(ScriptContext, EachContextKeepsItsOwnStartTick)
{
    ScriptWorld world;
    ktest::writeFile(world.dir.file("tick.lua"), "x = 0");
    world.system.tick = 1000;
    KScript first;
    first.runScript(world.dir.file("tick.lua").c_str());
    world.system.tick = 5000;
    KScript second;
    second.runScript(world.dir.file("tick.lua").c_str());
    world.system.tick = 5300;
    // Each context counts from the tick at its own runScript: 5300 - 1000 is 4300 here, and 5300 -
    // 5000 is 300 for the second. With a shared start, both would read 300.
    EXPECT_EQ(evaluate(&first, "return getSystemTick()"), "4300");
    EXPECT_EQ(evaluate(&second, "return getSystemTick()"), "300");
}

TEST(ScriptContext, Vec3Operators)
{
    ScriptWorld world;
    // A number applies to each component, a vec3 or plain table component by component. A number
    // on the left gives nil, and an operand that is neither number nor table leaves the vector as
    // it was.
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"vec3(1, 2, 3) + 1", "v{2,3,4}"},
        {"vec3(1, 2, 3) * vec3(2, 2, 2)", "v{2,4,6}"},
        {"vec3(1, 2, 3) - {1, 1, 1}", "v{0,1,2}"},
        {"vec3(2, 4, 6) / 2", "v{1,2,3}"},
        {"vec3(2, 4, 6) / vec3(2, 4, 6)", "v{1,1,1}"},
        {"-vec3(1, 2, 3)", "v{-1,-2,-3}"},
        {"2 * vec3(1, 2, 3)", "nil"},
        {"vec3(1, 2, 3) + 'x'", "v{1,2,3}"},
        {"getPosition(box) + vec3(1, 1, 1)", "v{1,1,1.45}"},
        {"(vec3(1, 2, 3) + 1) * 2", "v{4,6,8}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.run(std::string("return ") + c.expression), c.expected) << c.expression;
    EXPECT_EQ(world.run("return getmetatable(vec3(1, 2, 3)) == getmetatable(getPosition(box))"), "true");
    EXPECT_EQ(world.run("return getmetatable(getWindowScale())"), "nil");
}

TEST(ScriptContext, AnErrorInOnSceneUpdateIsLoggedOnceAndStopsTheScript)
{
    ScriptWorld world;
    ktest::writeFile(world.dir.file("scene.lua"),
                     "frames = 0\n"
                     "function onSceneUpdate()\n"
                     "  frames = frames + 1\n"
                     "  if frames == 2 then error('frame two') end\n"
                     "end\n");
    // The file name has to be set before game.begin(), which starts the scene's script.
    world.main->setScriptFilename("scene.lua");
    KGame game;
    KEngine::getInstance()->setGame(&game);
    game.begin();
    ASSERT_TRUE(world.script.isRunning());
    for (int i = 0; i < 5; i++)
        game.update();
    std::vector<KLogLine> lines = world.takeLog();
    std::string errors = errorText(lines);
    EXPECT_NE(errors.find("frame two"), std::string::npos) << errors;
    // The first and the last occurrence are the same, so the message was logged once although five
    // updates ran.
    EXPECT_EQ(errors.find("frame two"), errors.rfind("frame two"));
    EXPECT_FALSE(world.script.isRunning());
    // frames is raised before the error, so 2 proves that the later updates never called the
    // function. The globals stay readable after the script has stopped.
    EXPECT_EQ(world.run("return frames"), "2");
    game.end();
    // The engine holds a pointer to the local game, so it is cleared before the game goes out of
    // scope.
    KEngine::getInstance()->setGame(nullptr);
}
