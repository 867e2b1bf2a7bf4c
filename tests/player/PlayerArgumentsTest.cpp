// KPlayerArguments, KPlayerProject and KPlayerEmbedded: the command line, where a game is found,
// and the publisher's fields in the built executable.
#include "KPlayerArguments.h"
#include "KPlayerEmbedded.h"
#include "KPlayerProject.h"
#include "PlayerProcess.h"
#include "TestSupport.h"

#include "ProjectInfo.h"

#include "KTools.h"

#include <gtest/gtest.h>

namespace
{
// Runs the parser on a list written in the test. The list is taken by value because the helper
// adds an entry to it, so a test's own list, such as one row of the table of bad arguments, stays
// as it was.
bool parse(std::vector<const char*> args, KPlayerArguments* arguments, std::string* error)
{
    // Slot 0 holds the program's name, as in main's argv, so {"demo"} reaches the parser as two
    // entries and the tests list only what a user would type.
    args.insert(args.begin(), "KorvanePlayer");
    return arguments->parse((int)args.size(), args.data(), error);
}
}

TEST(PlayerArguments, TheEditorsFiveArgumentsAndTheOptions)
{
    KPlayerArguments arguments;
    std::string error;
    // The five plain arguments are read by position: game, width, height, fullscreen, vsync. With
    // no --frames given, the frame count stays 0.
    ASSERT_TRUE(parse({"demo", "1024", "768", "0", "1"}, &arguments, &error)) << error;
    EXPECT_EQ(arguments.game, "demo");
    EXPECT_EQ(arguments.width, 1024u);
    EXPECT_EQ(arguments.height, 768u);
    EXPECT_FALSE(arguments.fullscreen);
    EXPECT_TRUE(arguments.vsync);
    EXPECT_EQ(arguments.frames, 0u);

    KPlayerArguments options;
    // Options and their values do not count as positions: "my.game" is third in the list but still
    // becomes the game. In the key script a comma parts the events and a colon the fields, so a
    // key name may hold a space.
    ASSERT_TRUE(parse({"--frames", "60", "my.game", "640", "480", "1", "0", "--screenshot", "a.png", "--key-script",
                       "3:down:Left Shift,4:up:A", "--level", "levels/cave.level"},
                      &options, &error))
        << error;
    EXPECT_EQ(options.game, "my.game");
    EXPECT_EQ(options.width, 640u);
    EXPECT_TRUE(options.fullscreen);
    EXPECT_FALSE(options.vsync);
    EXPECT_EQ(options.frames, 60u);
    EXPECT_EQ(options.screenshot, "a.png");
    EXPECT_EQ(options.level, "levels/cave.level");
    ASSERT_EQ(options.keyEvents.size(), 2u);
    EXPECT_EQ(options.keyEvents[0].frame, 3u);
    EXPECT_TRUE(options.keyEvents[0].down);
    EXPECT_EQ(options.keyEvents[0].key, "Left Shift");
    // An event has no separate "up" state: "4:up:A" is stored with down set to false.
    EXPECT_FALSE(options.keyEvents[1].down);

    // Only the game: the other numbers keep their defaults.
    KPlayerArguments game;
    ASSERT_TRUE(parse({"demo"}, &game, &error));
    EXPECT_EQ(game.width, 1024u);
    EXPECT_TRUE(game.vsync);

    // --help and --version win over anything else on the line.
    KPlayerArguments help, version;
    ASSERT_TRUE(parse({"demo", "-h", "--bogus"}, &help, &error));
    EXPECT_TRUE(help.help);
    ASSERT_TRUE(parse({"--version"}, &version, &error));
    EXPECT_TRUE(version.version);
    EXPECT_FALSE(version.help);
}

TEST(PlayerArguments, BadArgumentsAreRefusedWithTheirReason)
{
    // Each row pairs a command line with its whole message. The numbers probe the edges of the
    // ranges: 0 is just below the smallest width, 2 just above the largest flag, and "1x" shows
    // that a leading digit is not enough. --frames 0 is refused even though 0 is the value when
    // the option is absent.
    const std::pair<std::vector<const char*>, const char*> cases[] = {
        {{"demo", "0", "768"}, "the width must be a whole number from 1 to 16384, not \"0\""},
        {{"demo", "1024", "-5"}, "the height must be a whole number from 1 to 16384, not \"-5\""},
        {{"demo", "1024", "768", "2"}, "the fullscreen must be a whole number from 0 to 1, not \"2\""},
        {{"demo", "1024", "768", "0", "1x"}, "the vsync must be a whole number from 0 to 1, not \"1x\""},
        {{"demo", "1", "2", "0", "1", "extra"}, "too many arguments"},
        {{"demo", "--frames", "0"}, "--frames needs a whole number of frames from 1, not \"0\""},
        {{"demo", "--screenshot"}, "missing value after --screenshot"},
        {{"demo", "--key-script", "3:press:A"}, "--key-script: cannot read \"3:press:A\""},
        {{"demo", "--key-script", "0:down:A"}, "--key-script: cannot read \"0:down:A\""},
        {{"demo", "--key-script", "3:down:"}, "--key-script: cannot read \"3:down:\""},
        {{"demo", "--level", ""}, "--level needs a level file"},
        {{"demo", "--window"}, "unknown option --window"},
        {{"-f", "demo"}, "unknown option -f"},
    };
    for (const auto& c : cases)
    {
        // Fresh objects for each row keep a message or value left by an earlier row from
        // satisfying this one.
        KPlayerArguments arguments;
        std::string error;
        EXPECT_FALSE(parse(c.first, &arguments, &error)) << c.second;
        // The text is compared in full, so rewording a message in the parser means changing its
        // row here too.
        EXPECT_EQ(error, c.second);
    }
}

TEST(PlayerProject, AProjectFileOrAGameNameBesideThePlayer)
{
    // Two separate directories, passed to resolve in this order: bin plays the player's own
    // directory, start the one it was started from.
    ktest::ScratchDir dir;
    std::string bin = dir.file("bin");
    std::string start = dir.file("start");
    ASSERT_TRUE(createDirectory(bin.c_str()));
    ASSERT_TRUE(createDirectory(start.c_str()));
    ProjectInfo info;
    info.renderer = "FixedRenderer";
    info.startLevel = bin + "/levels/main.level";
    ASSERT_TRUE(info.write((bin + "/my.game.kproj").c_str()));
    // The same bytes under another name in another directory, so any difference between the two
    // results comes from where the project file lies.
    ASSERT_TRUE(ktest::writeFile(start + "/other.kproj", ktest::readFile(bin + "/my.game.kproj")));
    // A published game's executable is named like its game: it is never taken as a project.
    ASSERT_TRUE(ktest::writeFile(start + "/my.game", "not a project"));

    std::string error;
    KPlayerProject byName;
    // The name has a dot but is still looked up as a game name: ".kproj" is added to it in bin,
    // and the file of that exact name in start is passed over.
    ASSERT_TRUE(byName.resolve("my.game", bin, start, &error)) << error;
    EXPECT_EQ(byName.projectFile, bin + "/my.game.kproj");
    EXPECT_EQ(byName.directory, bin);
    EXPECT_EQ(byName.gameName, "my.game");
    EXPECT_EQ(byName.packageFile, bin + "/my.game.npk");
    EXPECT_EQ(byName.startLevel, bin + "/levels/main.level");
    EXPECT_EQ(byName.renderer, "FixedRenderer");
    EXPECT_FALSE(byName.published);

    KPlayerProject byFile;
    // This file exists only in start, so finding it shows that a relative project file is taken
    // against the starting directory.
    ASSERT_TRUE(byFile.resolve("other.kproj", bin, start, &error)) << error;
    EXPECT_EQ(byFile.directory, start);
    EXPECT_EQ(byFile.packageFile, start + "/other.npk");
    // The level is read from the project file, relative to its own directory.
    EXPECT_EQ(byFile.startLevel, start + "/levels/main.level");

    KPlayerProject missing;
    EXPECT_FALSE(missing.resolve("absent", bin, start, &error));
    EXPECT_NE(error.find("cannot find the project \"absent\""), std::string::npos) << error;
}

TEST(PlayerProject, PublishedFieldsNameThePackageLevelAndRenderer)
{
    KPlayerProject project;
    // The test creates none of these paths; the fields are worked out from the strings alone. The
    // closing slash of the directory is dropped, and "demo.kproj" loses its extension before
    // ".npk" is added.
    project.resolvePublished("demo.kproj", "levels/sub/a.level", "StandardRenderer", "/games/demo/");
    EXPECT_TRUE(project.published);
    EXPECT_EQ(project.directory, "/games/demo");
    EXPECT_EQ(project.gameName, "demo");
    EXPECT_EQ(project.packageFile, "/games/demo/demo.npk");
    EXPECT_EQ(project.startLevel, "/games/demo/levels/sub/a.level");
    EXPECT_EQ(project.renderer, "StandardRenderer");

    // A field the publisher left alone keeps its placeholder: no level, the default renderer.
    KPlayerProject partial;
    partial.resolvePublished("demo.kproj", "[EMBEDDED KPROJECT LEVEL NAME HERE]", "[EMBEDDED KPROJECT RENDERER]", "/g");
    EXPECT_EQ(partial.startLevel, "");
    EXPECT_EQ(partial.renderer, "");
}

TEST(PlayerEmbedded, TheBuiltPlayerHoldsEachPlaceholderFieldExactlyOnce)
{
    // The getters read the fields linked into this test program, while the search below reads the
    // player's file on disk.
    EXPECT_FALSE(KPlayerEmbedded::isPatched());
    std::string bytes = ktest::readFile(playerPath());
    ASSERT_FALSE(bytes.empty()) << playerPath();
    for (const char* text : {"[EMBEDDED KPROJECT GAME NAME HERE]", "[EMBEDDED KPROJECT LEVEL NAME HERE]",
                             "[EMBEDDED KPROJECT RENDERER]"})
    {
        // Rebuilds the field as it lies in the file: the text, spaces up to 63 characters, then a
        // zero byte. The 28 characters of the renderer text are followed by 35 spaces.
        std::string field = text;
        field.resize(63, ' ');
        field.push_back('\0');
        ASSERT_EQ(field.size(), 64u);
        size_t first = bytes.find(field);
        ASSERT_NE(first, std::string::npos) << text;
        // The search resumes one byte after the first match. A second copy would leave it unclear
        // which one to overwrite, and patchPlayer in PlayerGameTest.cpp gives up in that case.
        EXPECT_EQ(bytes.find(field, first + 1), std::string::npos) << text << " appears twice";
    }
    // An unpatched name comes back with its padding: all 63 characters before the zero byte, not
    // just the visible text.
    EXPECT_EQ(KPlayerEmbedded::getGameName().size(), 63u);
    EXPECT_TRUE(KPlayerEmbedded::isPlaceholder(KPlayerEmbedded::getLevelName()));
    EXPECT_TRUE(KPlayerEmbedded::isPlaceholder(KPlayerEmbedded::getRendererName()));
}
