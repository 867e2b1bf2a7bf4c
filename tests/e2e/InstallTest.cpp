// The install as a packager runs it: `cmake --install <build> --prefix /usr/local` into a DESTDIR
// puts the programs, their data, the desktop entry, the file type, the icons and the man pages
// where a desktop expects them; the installed editor, started from another folder, checks and
// publishes a copy of the sample, and the published game plays; with a display it opens that
// project and draws its first frame (its helper meshes found in share/korvane).
#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using ktest::ChildRun;
using ktest::runChild;
namespace fs = std::filesystem;

namespace
{
void copySample(const fs::path& to)
{
    const fs::path sample = KORVANE_SOURCE_DIR "/samples/demo";
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(sample))
        if (entry.path().filename() != "published")
            fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
}
}

TEST(Install, PutsEverythingInPlaceAndTheInstalledEditorWorksFromAnyFolder)
{
    ktest::ScratchDir dir;
    const std::string root = dir.file("root");
    std::vector<std::string> environment = ktest::gameEnvironment();
    environment.push_back("DESTDIR=" + root);
    ChildRun install = runChild("cmake", {"--install", KORVANE_BINARY_DIR, "--prefix", "/usr/local"}, std::string(),
                                300, environment);
    ASSERT_EQ(install.status, 0) << install.output;

    const std::string prefix = root + "/usr/local";
    for (const char* file :
         {"bin/korvane-editor", "bin/KorvanePlayer", "share/korvane/gui/meshs/box.mesh",
          "share/korvane/gui/meshs/zcircle.mesh", "share/korvane/samples/demo/demo.kproj",
          "share/applications/korvane.desktop", "share/mime/packages/korvane.xml",
          "share/icons/hicolor/48x48/apps/korvane.png", "share/icons/hicolor/256x256/apps/korvane.png",
          "share/man/man1/korvane-editor.1", "share/man/man1/KorvanePlayer.1"})
        EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;

    const std::string desktop = ktest::readFile(prefix + "/share/applications/korvane.desktop");
    EXPECT_NE(desktop.find("MimeType=application/x-korvane-project;"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("Exec=korvane-editor %f"), std::string::npos) << desktop;
    EXPECT_NE(ktest::readFile(prefix + "/share/mime/packages/korvane.xml").find("<glob pattern=\"*.kproj\"/>"),
              std::string::npos);
    ChildRun validate = runChild("desktop-file-validate", {prefix + "/share/applications/korvane.desktop"});
    EXPECT_EQ(validate.status, 0) << validate.output;

    // From a folder that is neither the build tree nor the install.
    const fs::path game = dir.file("work/game");
    copySample(game);
    const std::string editor = prefix + "/bin/korvane-editor";
    ChildRun check = runChild(editor, {"--check", (game / "demo.kproj").string()}, dir.file("work"), 300);
    EXPECT_EQ(check.status, 0) << check.output;
    ChildRun publish = runChild(editor, {"--publish", (game / "demo.kproj").string()}, dir.file("work"), 300);
    ASSERT_EQ(publish.status, 0) << publish.output;
    const std::string published = (game / "published").string();
    ChildRun play = runChild(published + "/demo", {"--frames", "10"}, published, 300);
    EXPECT_EQ(play.status, 0) << play.output;

    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display: the installed editor's window is not tried";
    environment = ktest::gameEnvironment();
    environment.push_back("KORVANE_REPORT_FIRST_FRAME=1");
    ChildRun open = runChild(
        editor, {(game / "demo.kproj").string()}, dir.file("work"), 300, environment,
        [](const std::string& output) { return output.find("first frame drawn") != std::string::npos; }, 0);
    EXPECT_TRUE(open.contains("first frame drawn")) << open.output;
    EXPECT_FALSE(open.contains("helper mesh")) << open.output;
}

// The committed icons are what tools/genicon draws from the editor's logo.
TEST(Install, CommittedIconsAreTheGeneratorsOutput)
{
    ktest::ScratchDir dir;
    ChildRun run = runChild(KORVANE_BINARY_DIR "/tools/genicon", {dir.path()});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* size : {"48", "128", "256"})
    {
        const std::string name = std::string("korvane-") + size + ".png";
        EXPECT_EQ(ktest::readFile(dir.file(name)), ktest::readFile(KORVANE_SOURCE_DIR "/data/icons/" + name))
            << name << " differs from what genicon writes: run genicon data/icons and commit";
    }
}
