// The documentation as a new user reads it: the README's picture is made by scripts/screenshot.sh
// from the editor's window alone (not the whole screen) with an object selected through the
// window, and the README and the user's guide name every option (the guide also every
// environment variable) the programs' --help prints and show only pictures that exist.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using ktest::ChildRun;
using ktest::runChild;
namespace fs = std::filesystem;

namespace
{
const std::string SOURCE = KORVANE_SOURCE_DIR;
const std::string EDITOR = KORVANE_EDITOR_PATH;
const std::string PLAYER = KORVANE_BINARY_DIR "/bin/KorvanePlayer";

// Width and height from a PNG file's header (0, 0 when it is not a PNG).
std::pair<unsigned, unsigned> pngSize(const std::string& path)
{
    const std::string bytes = ktest::readFile(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        return {0, 0};
    auto number = [&](size_t at) {
        unsigned value = 0;
        for (size_t i = 0; i < 4; i++)
            value = value << 8 | (unsigned char)bytes[at + i];
        return value;
    };
    return {number(16), number(20)};
}

std::set<std::string> matches(const std::string& text, const std::regex& pattern)
{
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}
}

TEST(Documentation, ScreenshotScriptCapturesOnlyTheEditorWindowWithAnObjectSelected)
{
    ktest::ScratchDir out;
    std::vector<std::string> environment = ktest::gameEnvironment();
    environment.push_back("KORVANE_BUILD=" KORVANE_BINARY_DIR);
    environment.push_back("KORVANE_SCREENSHOT_DIR=" + out.path());
    // The script starts its own virtual screen.
    environment.push_back("DISPLAY=");
    ChildRun run = runChild("bash", {SOURCE + "/scripts/screenshot.sh", "screenshot", "behaviors"}, std::string(),
                            180, environment);
    // It fails when the click did not select the object (its tree row not highlighted).
    ASSERT_EQ(run.status, 0) << run.output;
    // The main window's size (MainWindow::build), not the 1280 x 1024 screen around it.
    EXPECT_EQ(pngSize(out.file("screenshot.png")), std::make_pair(918u, 624u)) << run.output;
    EXPECT_EQ(pngSize(out.file("guide-behaviors.png")), std::make_pair(231u, 240u)) << run.output;
    // Nothing else written there (the editor worked on a scratch copy of the sample).
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

TEST(Documentation, ReadmeAndGuideNameEveryOptionAndShowOnlyPicturesThatExist)
{
    const std::string readme = ktest::readFile(SOURCE + "/README.md");
    const std::string guide = ktest::readFile(SOURCE + "/docs/guide.md");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(guide.empty());
    EXPECT_NE(readme.find("](docs/guide.md)"), std::string::npos) << "the README links the guide";
    // Each document with whether it must also name every environment variable --help lists.
    const std::vector<std::tuple<std::string, std::string, bool>> documents = {{"README.md", readme, false},
                                                                                {"docs/guide.md", guide, true}};

    const std::regex option(R"((?:^|[\s\[|])(--[a-z][a-z-]*))");
    const std::regex setting(R"(\n  ([A-Z][A-Z0-9_]+)  )");
    for (const std::string& program : {EDITOR, PLAYER})
    {
        ChildRun help = runChild(program, {"--help"}, std::string(), 60, {"DISPLAY="});
        ASSERT_EQ(help.status, 0) << help.output;
        const std::set<std::string> options = matches(help.output, option);
        const std::set<std::string> settings = matches(help.output, setting);
        EXPECT_GE(options.size(), 4u) << help.output;
        EXPECT_GE(settings.size(), 3u) << help.output;
        for (const auto& [name, text, withSettings] : documents)
        {
            for (const std::string& word : options)
                EXPECT_NE(text.find(word), std::string::npos) << program << " " << word << " is not in " << name;
            for (const std::string& word : settings)
                EXPECT_TRUE(!withSettings || text.find(word) != std::string::npos)
                    << program << " " << word << " is not in " << name;
        }
    }

    const std::regex picture(R"(!\[[^\]]*\]\(([^)\s]+)\))");
    for (const auto& [name, text, withSettings] : documents)
    {
        const std::set<std::string> pictures = matches(text, picture);
        EXPECT_FALSE(pictures.empty()) << name;
        const fs::path folder = fs::path(SOURCE + "/" + name).parent_path();
        for (const std::string& file : pictures)
            EXPECT_TRUE(fs::is_regular_file(folder / file)) << name << " shows " << file << ", which does not exist";
    }
}
