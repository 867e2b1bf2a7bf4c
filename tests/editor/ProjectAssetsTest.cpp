// ProjectAssets: what lies inside a project, files brought in under their own or a numbered
// name, identical files reused, bytes stored, and the failures.
#include "ProjectAssets.h"

#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace ktest;

// Checks ProjectAssets on real files in scratch folders: which paths count as inside, how clashing
// names are resolved, and what failures report. contains() and relative() answer for a path, while
// bringIn() and store() put a file into a project subfolder and return its path, or an empty
// string with the reason in the optional error. Within a test the later steps build on files left
// by earlier ones, so their order matters.
TEST(ProjectAssets, InsideMeansInsideOnceLinksAreFollowed)
{
    ScratchDir project;
    ScratchDir outside;
    ASSERT_TRUE(createDirectory(project.file("fonts").c_str()));
    ASSERT_TRUE(writeFile(project.file("fonts/a.ttf"), "a"));
    ASSERT_TRUE(writeFile(outside.file("b.ttf"), "b"));
    // The two links cross the border in opposite directions, so the spelling of a path alone
    // cannot give the right answer.
    ASSERT_EQ(symlink(outside.file("b.ttf").c_str(), project.file("fonts/link.ttf").c_str()), 0);
    ASSERT_EQ(symlink(project.path().c_str(), outside.file("project").c_str()), 0);
    ProjectAssets assets(project.path());
    struct Case
    {
        std::string path;
        bool inside;
    };
    // A file that does not exist yet still counts as inside, whereas the project folder itself and
    // an empty path do not.
    const Case cases[] = {
        {project.file("fonts/a.ttf"), true},
        {"fonts/a.ttf", true},
        {"fonts/not-yet.ttf", true},
        {outside.file("project/fonts/a.ttf"), true},
        {project.file("fonts/link.ttf"), false},
        {project.file("fonts/../../x.ttf"), false},
        {"../x.ttf", false},
        {outside.file("b.ttf"), false},
        {project.path(), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assets.contains(c.path), c.inside) << c.path;
    EXPECT_EQ(assets.relative(outside.file("project/fonts/a.ttf")), "fonts/a.ttf");
    EXPECT_EQ(assets.relative(outside.file("b.ttf")), outside.file("b.ttf"));
}

TEST(ProjectAssets, OutsideFilesAreCopiedOnceAndClashingNamesNumbered)
{
    ScratchDir project;
    ScratchDir one;
    ScratchDir two;
    ASSERT_TRUE(createDirectory(project.file("maps").c_str()));
    ASSERT_TRUE(writeFile(project.file("maps/inside.png"), "in"));
    ASSERT_TRUE(writeFile(one.file("rock.png"), "first rock"));
    ASSERT_TRUE(writeFile(two.file("rock.png"), "second rock"));
    ASSERT_TRUE(writeFile(two.file("rock"), "no extension"));
    // With the trailing slash given, the returned paths must still equal those of project.file().
    ProjectAssets assets(project.path() + "/");

    // Already inside, so the same path comes back without a copy.
    EXPECT_EQ(assets.bringIn(project.file("maps/inside.png"), "maps"), project.file("maps/inside.png"));
    EXPECT_EQ(assets.bringIn(one.file("rock.png"), "maps"), project.file("maps/rock.png"));
    EXPECT_EQ(assets.bringIn(two.file("rock.png"), "maps"), project.file("maps/rock_1.png"));
    EXPECT_EQ(assets.bringIn(one.file("rock.png"), "maps"), project.file("maps/rock.png"));
    // rock.png holds other bytes and rock_1.png the same ones, so the numbered names must be
    // compared too before a new one is taken.
    EXPECT_EQ(assets.bringIn(two.file("rock.png"), "maps"), project.file("maps/rock_1.png"));
    // Without its extension the name does not clash with rock.png, so no number is added.
    EXPECT_EQ(assets.bringIn(two.file("rock"), "maps"), project.file("maps/rock"));
    EXPECT_EQ(readFile(project.file("maps/rock.png")), "first rock");
    EXPECT_EQ(readFile(project.file("maps/rock_1.png")), "second rock");
    EXPECT_FALSE(isFileExist(project.file("maps/rock_2.png").c_str()));

    const unsigned char bytes[] = {'e', 'm', 'b'};
    // Both earlier names hold other bytes, so the first call takes number 2; the second call finds
    // its own bytes there and reuses the file.
    EXPECT_EQ(assets.store(bytes, 3, "rock.png", "maps"), project.file("maps/rock_2.png"));
    EXPECT_EQ(assets.store(bytes, 3, "rock.png", "maps"), project.file("maps/rock_2.png"));
    EXPECT_EQ(readFile(project.file("maps/rock_2.png")), "emb");
}

TEST(ProjectAssets, FailuresSayWhyAndWriteNothing)
{
    ScratchDir project;
    ScratchDir outside;
    ProjectAssets assets(project.path());
    std::string error;
    EXPECT_EQ(assets.bringIn(outside.file("missing.ttf"), "fonts", &error), "");
    EXPECT_NE(error.find(outside.file("missing.ttf")), std::string::npos) << error;
    // A folder is refused as a source.
    EXPECT_EQ(assets.bringIn(outside.path(), "fonts", &error), "");
    // The folder is made on first use.
    ASSERT_TRUE(writeFile(outside.file("a.ttf"), "font"));
    EXPECT_EQ(assets.bringIn(outside.file("a.ttf"), "fonts/sub"), project.file("fonts/sub/a.ttf"));
    const unsigned char bytes[] = {1};
    // Cleared so that a message from an earlier call cannot satisfy the check below.
    error.clear();
    // From maps/ this name would land in the project folder itself, where the last check of the
    // test looks for it.
    EXPECT_EQ(assets.store(bytes, 1, "../escape.png", "maps", &error), "");
    EXPECT_FALSE(error.empty());
    // A folder name taken by a file cannot be made.
    ASSERT_TRUE(writeFile(project.file("sounds"), "not a folder"));
    ASSERT_TRUE(writeFile(outside.file("a.wav"), "wav"));
    error.clear();
    EXPECT_EQ(assets.bringIn(outside.file("a.wav"), "sounds", &error), "");
    // The message names the folder that could not be made, not the source file.
    EXPECT_NE(error.find(project.file("sounds")), std::string::npos) << error;
    EXPECT_FALSE(isFileExist(project.file("escape.png").c_str()));
}
