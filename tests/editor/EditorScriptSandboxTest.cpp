// Opening a project runs nobody's commands: the top level of each behaviour script runs while the
// level loads (to find its public variables), sandboxed and within the instruction budget, so a
// hostile script neither runs a command nor keeps the project from opening, and its error stays
// with its behaviour.
#include "EditorTestSupport.h"

#include "KBLua.h"
#include "KLevel.h"
#include "KLog.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KScriptLimits.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace ktest;

TEST(EditorScriptSandbox, OpeningAProjectRunsNoCommandAndStopsAnEndlessTopLevel)
{
    EDTEST_REQUIRE_GL();
    Editor* editor = edtest::editor();
    ScratchDir dir;
    ASSERT_TRUE(editor->newProject(dir.file("game").c_str()));
    const std::string touched = dir.file("pwned");
    const struct
    {
        const char* file;
        std::string text;
        std::string error;
    } scripts[] = {
        {"scripts/command.lua", "public = {speed = 1}\nos.execute('touch " + touched + "')\n",
         "command.lua:2: attempt to index global 'os' (a nil value)"},
        {"scripts/write.lua", "public = {speed = 1}\nio.open('" + touched + "', 'w')\n",
         "write.lua:2: attempt to index global 'io' (a nil value)"},
        {"scripts/loop.lua", "public = {speed = 1}\nwhile true do end\n",
         "loop.lua:2: " + KScriptLimits::getBudgetMessage()},
    };
    editor->addLight();
    KObject3d* light = editor->getLevel()->getCurrentScene()->getObjectByIndex(0);
    for (const auto& script : scripts)
    {
        ASSERT_TRUE(writeFile(dir.file(script.file), script.text));
        KBLua* lua = new KBLua(light);
        lua->setScriptFile(script.file);
        light->addBehavior(lua);
    }
    editor->setLevelFile(dir.file("levels/start.level"));
    ASSERT_TRUE(editor->saveLevel());

    std::vector<KLogLine> lines;
    KLog::setCapture(&lines);
    ASSERT_TRUE(editor->openProject(dir.file("game.kproj").c_str()));
    KLog::setCapture(nullptr);

    EXPECT_FALSE(isFileExist(touched.c_str()));
    light = editor->getLevel()->getCurrentScene()->getObjectByIndex(0);
    ASSERT_EQ(light->getBehaviorsNumber(), 3u);
    for (unsigned int i = 0; i < 3; i++)
    {
        SCOPED_TRACE(scripts[i].file);
        KBLua* lua = (KBLua*)light->getBehavior(i);
        const std::string& error = lua->getError();
        // Named by its place in the project, as Lua reports it.
        EXPECT_EQ(error, std::string("scripts/") + scripts[i].error);
        // The same line reached the log.
        bool logged = false;
        for (const KLogLine& line : lines)
            logged |= line.level == K_LOG_ERROR && line.text.find("\n" + error + "\n") != std::string::npos;
        EXPECT_TRUE(logged);
    }
}
