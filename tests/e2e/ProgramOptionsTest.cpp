// Both programs as a user meets them on a terminal: --help and --version answer and exit 0, a
// wrong command line is refused with the usage and exit status 2 (never taken for a project or a
// game), all without a display.
#include "ChildProcess.h"
#include "EditorArguments.h"

#include "KVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktest::ChildRun;
using ktest::runChild;

namespace
{
const std::string PLAYER = KORVANE_BINARY_DIR "/bin/KorvanePlayer";

bool parse(std::vector<const char*> args, EditorArguments* arguments, std::string* error)
{
    // Stands in for the program name that main gets as argv[0], so "game.kproj" arrives as the
    // first real argument. The list is passed by value, so the insertion leaves the caller's table
    // unchanged.
    args.insert(args.begin(), "korvane-editor");
    return arguments->parse((int)args.size(), args.data(), error);
}
}

TEST(ProgramOptions, HelpVersionAndWrongOptions)
{
    struct Case
    {
        std::string program;
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // The refused cases join the message, a line break and "usage:" in one string, so the usage
    // has to follow directly on the line after the error. "--pubish" is misspelled on purpose.
    const Case cases[] = {
        {KORVANE_EDITOR_PATH, {"--help"}, 0, "--publish <project.kproj> [--verify]"},
        {KORVANE_EDITOR_PATH, {"--help"}, 0, "KORVANE_PACKAGE_KEY"},
        {KORVANE_EDITOR_PATH, {"--version"}, 0, std::string("korvane-editor ") + KORVANE_VERSION + "\n"},
        {KORVANE_EDITOR_PATH, {"--pubish", "game.kproj"}, 2, "korvane-editor: unknown option --pubish\nusage:"},
        {KORVANE_EDITOR_PATH, {"--publish"}, 2, "--publish needs a project file"},
        {PLAYER, {"--help"}, 0, "ALSOFT_DRIVERS"},
        {PLAYER, {"--version"}, 0, std::string("KorvanePlayer ") + KORVANE_VERSION + "\n"},
        {PLAYER, {"-frames", "3"}, 2, "KorvanePlayer: unknown option -frames\nusage:"},
    };
    // No display: none of these may need a window.
    const std::vector<std::string> environment = {"DISPLAY="};
    for (const Case& c : cases)
    {
        // Reads args[0] without a check, so a case added to the table needs at least one argument.
        SCOPED_TRACE(c.program + " " + c.args[0]);
        ChildRun run = runChild(c.program, c.args, std::string(), 60, environment);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_TRUE(run.contains(c.says)) << run.output;
    }
}

TEST(ProgramOptions, EditorCommandLine)
{
    // One object per command line, so a value left by an earlier parse can't satisfy a later
    // expectation.
    EditorArguments open, publish, check;
    std::string error;
    ASSERT_TRUE(parse({"game.kproj"}, &open, &error)) << error;
    EXPECT_EQ(open.action, EditorArguments::Action::OPEN_EDITOR);
    EXPECT_EQ(open.project, "game.kproj");
    // The option's file need not come last: --verify is accepted after the project.
    ASSERT_TRUE(parse({"--publish", "game.kproj", "--verify"}, &publish, &error)) << error;
    EXPECT_EQ(publish.action, EditorArguments::Action::PUBLISH);
    EXPECT_TRUE(publish.verify);
    ASSERT_TRUE(parse({"--check", "a/game.kproj"}, &check, &error)) << error;
    EXPECT_EQ(check.action, EditorArguments::Action::CHECK);
    EXPECT_EQ(check.project, "a/game.kproj");

    // Here the error is compared whole, without the "korvane-editor: " prefix and the usage that
    // the running program prints around it. An option after --check isn't taken for its file:
    // "--check --verify" still lacks a project.
    const std::pair<std::vector<const char*>, const char*> refused[] = {
        {{"-x"}, "unknown option -x"},
        {{"a.kproj", "b.kproj"}, "only one project can be given"},
        {{"--check", "a.kproj", "--publish", "b.kproj"}, "only one project can be given"},
        {{"--check", "--verify"}, "--check needs a project file"},
        {{"a.kproj", "--verify"}, "--verify goes with --publish"},
    };
    for (const auto& c : refused)
    {
        EditorArguments arguments;
        EXPECT_FALSE(parse(c.first, &arguments, &error)) << c.second;
        EXPECT_EQ(error, c.second);
    }
}
