/*
 * Checks that a renderer name and a start level path survive the trip through a small XML project
 * file. The tests write a ProjectInfo or plant hand-made text in a scratch directory, then read it
 * back and look at the result. Between them they fix the exact bytes on disk, the rule that absent
 * elements leave fields alone, and the inputs for which read() and write() return false.
 */
#include "ProjectInfo.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ProjectInfoTest, IsWrittenExactlyAndReadsBack)
{
    ktest::ScratchDir dir;
    ProjectInfo project;
    project.renderer = "StandardRenderer";
    project.startLevel = dir.file("levels/start.level");
    ASSERT_TRUE(project.write(dir.file("game.kproj").c_str()));
    // The start level is given as a full path but stored relative to the project file's directory;
    // read() joins the two again, so the copy gets the full path back.
    EXPECT_EQ(ktest::readFile(dir.file("game.kproj")),
              "<Korvane version=\"3.0\">\n\n"
              "<Project>\n\n"
              "\t<renderer name=\"StandardRenderer\" />\n"
              "\t<start file=\"levels/start.level\" />\n\n"
              "</Project>\n\n"
              "</Korvane>");
    ProjectInfo copy;
    ASSERT_TRUE(copy.read(dir.file("game.kproj").c_str()));
    EXPECT_EQ(copy.renderer, "StandardRenderer");
    EXPECT_EQ(copy.startLevel, project.startLevel);
}

TEST(ProjectInfoTest, MissingFieldsKeepTheirValues)
{
    ktest::ScratchDir dir;
    ProjectInfo project;
    project.startLevel = dir.file("a.level");
    ASSERT_TRUE(project.write(dir.file("p.kproj").c_str()));
    // An empty renderer writes no element at all, which is why the value already in the copy
    // outlives the read below.
    EXPECT_EQ(ktest::readFile(dir.file("p.kproj")).find("renderer"), std::string::npos);
    ProjectInfo copy;
    copy.renderer = "FixedRenderer";
    ASSERT_TRUE(copy.read(dir.file("p.kproj").c_str()));
    EXPECT_EQ(copy.renderer, "FixedRenderer");
    EXPECT_EQ(copy.startLevel, dir.file("a.level"));

    // A Project element without children is still a valid project: read() succeeds and the start
    // level from the previous read stays.
    ASSERT_TRUE(ktest::writeFile(dir.file("q.kproj"), "<Korvane><Project /></Korvane>"));
    ASSERT_TRUE(copy.read(dir.file("q.kproj").c_str()));
    EXPECT_EQ(copy.startLevel, dir.file("a.level"));
}

TEST(ProjectInfoTest, PathsNeedingEntitiesSurvive)
{
    ktest::ScratchDir dir;
    ProjectInfo project;
    project.renderer = "My<\"Renderer\">";
    project.startLevel = dir.file("levels/fish & \"chips\" <1>.level");
    ASSERT_TRUE(project.write(dir.file("p.kproj").c_str()));
    EXPECT_NE(ktest::readFile(dir.file("p.kproj")).find("fish &amp; &quot;chips&quot; &lt;1&gt;.level"),
              std::string::npos);
    ProjectInfo copy;
    ASSERT_TRUE(copy.read(dir.file("p.kproj").c_str()));
    EXPECT_EQ(copy.renderer, project.renderer);
    EXPECT_EQ(copy.startLevel, project.startLevel);
}

TEST(ProjectInfoTest, WrongFilesAreRejected)
{
    ktest::ScratchDir dir;
    ProjectInfo project;
    EXPECT_FALSE(project.read(nullptr));
    EXPECT_FALSE(project.read(dir.file("missing.kproj").c_str()));
    ASSERT_TRUE(ktest::writeFile(dir.file("p.kproj"), "<Project><start file=\"a\" /></Project>"));
    EXPECT_FALSE(project.read(dir.file("p.kproj").c_str()));
    // The right root is not enough; without a Project element inside it the file is refused.
    ASSERT_TRUE(ktest::writeFile(dir.file("p.kproj"), "<Korvane><Level /></Korvane>"));
    EXPECT_FALSE(project.read(dir.file("p.kproj").c_str()));
    EXPECT_FALSE(project.write(dir.file("no/dir/p.kproj").c_str()));

    // Writing over an existing file replaces it.
    ASSERT_TRUE(ktest::writeFile(dir.file("old.kproj"), "previous"));
    project.startLevel = dir.file("x.level");
    ASSERT_TRUE(project.write(dir.file("old.kproj").c_str()));
    EXPECT_NE(ktest::readFile(dir.file("old.kproj")), "previous");
}

} // namespace
