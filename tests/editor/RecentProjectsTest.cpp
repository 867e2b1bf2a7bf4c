// RecentProjects: newest first, each project once, at most ten, only existing files offered, and
// a list that cannot be written stays as it was.
#include "RecentProjects.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Points XDG_CONFIG_HOME at a scratch folder for the test's life.
class ScratchConfig
{
public:
    ScratchConfig()
    {
        const char* previous = getenv("XDG_CONFIG_HOME");
        m_had = previous != nullptr;
        m_previous = previous ? previous : "";
        setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
    }
    ~ScratchConfig()
    {
        if (m_had)
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    const ktest::ScratchDir& dir() const { return m_dir; }

private:
    ktest::ScratchDir m_dir;
    bool m_had = false;
    std::string m_previous;
};
}

TEST(RecentProjects, NewestFirstOnceEachAtMostTen)
{
    ScratchConfig config;
    EXPECT_EQ(RecentProjects::getFile(), config.dir().file("config/korvane/recent"));
    EXPECT_TRUE(RecentProjects::load().empty());

    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i)
    {
        paths.push_back(config.dir().file("p" + std::to_string(i) + ".kproj"));
        ASSERT_TRUE(ktest::writeFile(paths.back(), "<project/>"));
        ASSERT_TRUE(RecentProjects::remember(paths.back()));
    }
    std::vector<std::string> list = RecentProjects::load();
    ASSERT_EQ(list.size(), RecentProjects::MAXIMUM);
    EXPECT_EQ(list.front(), paths[11]);
    EXPECT_EQ(list.back(), paths[2]);

    // Opening one again moves it to the front without a second entry.
    ASSERT_TRUE(RecentProjects::remember(paths[5]));
    list = RecentProjects::load();
    EXPECT_EQ(list.size(), RecentProjects::MAXIMUM);
    EXPECT_EQ(list[0], paths[5]);
    EXPECT_EQ(list[1], paths[11]);

    // A project whose file went away is no longer offered.
    std::remove(paths[11].c_str());
    list = RecentProjects::existing();
    EXPECT_EQ(list.size(), RecentProjects::MAXIMUM - 1);
    EXPECT_EQ(list[1], paths[10]);
}

TEST(RecentProjects, AListThatCannotBeWrittenStaysAsItWas)
{
    ScratchConfig config;
    ASSERT_TRUE(RecentProjects::remember("/games/a.kproj"));
    const std::string before = ktest::readFile(RecentProjects::getFile());
    EXPECT_EQ(before, "/games/a.kproj\n");
    // A path holding a line feed would split into two entries: refused.
    EXPECT_FALSE(RecentProjects::remember("/games/b\n.kproj"));
    // A folder in the file's place: the save fails, the folder and the old list are left alone.
    setenv("XDG_CONFIG_HOME", config.dir().file("blocked").c_str(), 1);
    ASSERT_TRUE(ktest::writeFile(config.dir().file("blocked"), "a file where the folder should be"));
    EXPECT_FALSE(RecentProjects::remember("/games/c.kproj"));
    setenv("XDG_CONFIG_HOME", config.dir().file("config").c_str(), 1);
    EXPECT_EQ(ktest::readFile(RecentProjects::getFile()), before);
}
