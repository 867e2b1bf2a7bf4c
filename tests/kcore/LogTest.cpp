/*
 * Checks that a log call takes its text from the shared KLog::m_string, prints it to stderr if the
 * level allows, and hands it to a capture list. That string, the capture pointer and the print
 * level are static, so the fixture sets and restores them around each test. Messages must be
 * placed in the string before log() is called, since the call empties it.
 */
#include "KLog.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class KLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KLog::setCapture(&lines);
        oldPrintLevel = KLog::getPrintLevel();
    }
    void TearDown() override
    {
        // The capture points at a member of this fixture, so it has to be removed before the
        // fixture is destroyed.
        KLog::setCapture(nullptr);
        KLog::setPrintLevel(oldPrintLevel);
        KLog::m_string.clear();
    }
    std::vector<KLogLine> lines;
    int oldPrintLevel = 0;
};

} // namespace

TEST_F(KLogTest, LogsTheMessageLeftInTheStringAndEmptiesIt)
{
    KLog::m_string = "Render version : ";
    KLog::m_string += "4.5";
    testing::internal::CaptureStderr();
    KLog::log(K_LOG_INFO, "GLBox::draw", "editorfltk/fluid/glbox", 124);
    std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ("INFO editorfltk/fluid/glbox:124 GLBox::draw: Render version : 4.5\n", printed);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(K_LOG_INFO, lines[0].level);
    EXPECT_EQ("GLBox::draw", lines[0].function);
    EXPECT_EQ("editorfltk/fluid/glbox", lines[0].file);
    EXPECT_EQ(124, lines[0].line);
    EXPECT_EQ("Render version : 4.5", lines[0].text);
    EXPECT_TRUE(KLog::m_string.empty());
}

TEST_F(KLogTest, PrintLevelFiltersPrintingButNotCapture)
{
    KLog::setPrintLevel(K_LOG_WARNING);
    testing::internal::CaptureStderr();
    KLog::m_string = "entering Textures node";
    KLog::log(K_LOG_DETAIL, "xmlMeshLoad", "common/kfilemanager/kmeshload", 10);
    // This message brings its own newline and the expected output still has a single one. The null
    // file prints as nothing, leaving " :20", and is captured as an empty string.
    KLog::m_string = "Could not start player!\n";
    KLog::log(K_LOG_ERROR, "play_game_callback", nullptr, 20);
    std::string printed = testing::internal::GetCapturedStderr();

    EXPECT_EQ("ERROR :20 play_game_callback: Could not start player!\n", printed);
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(K_LOG_DETAIL, lines[0].level);
    EXPECT_EQ("", lines[1].file);
}

TEST_F(KLogTest, MacroFormatsAndGivesItsOwnLine)
{
    KLog::setPrintLevel(0);
    // The KLOG call below spans two source lines, and expectedLine counts back two from the line
    // after it. Inserting a line between them breaks the line check.
    KLog::m_string = "Script: ";
    // An argument taken from the log's own text must survive the formatting.
    KLOG(K_LOG_ERROR, "isFunctionOk", "common/kscript/kscript", "%s\"%s\" needs at least %d parameter(s)!",
         KLog::m_string.c_str(), "setPosition", 2);
    int expectedLine = __LINE__ - 2;
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("Script: \"setPosition\" needs at least 2 parameter(s)!", lines[0].text);
    EXPECT_EQ(expectedLine, lines[0].line);
    EXPECT_EQ(K_LOG_ERROR, lines[0].level);

    // After this the list must stay at the one line it already holds.
    KLog::setCapture(nullptr);
    KLog::m_string = "not captured";
    KLog::log(K_LOG_ERROR, "f", "f", 1);
    EXPECT_EQ(1u, lines.size());
}
