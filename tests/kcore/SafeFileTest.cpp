#include "KFileTools.h"
#include "KSafeFile.h"
#include "TestSupport.h"

#include <sys/resource.h>
#include <csignal>
#include <filesystem>

TEST(SafeFile, CommitReplacesTargetAndLeavesNoTemporary)
{
    ktest::ScratchDir dir;
    std::string target = dir.file("level.level");
    ASSERT_TRUE(ktest::writeFile(target, "old"));
    KSafeFile f;
    ASSERT_TRUE(f.open(target.c_str(), "wt"));
    K_fprintf(f.getFile(), "new %d", 7);
    EXPECT_EQ(ktest::readFile(target), "old") << "the target must not change before commit";
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(ktest::readFile(target), "new 7");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SafeFile, AbortOrDestructionKeepsTheOldFile)
{
    ktest::ScratchDir dir;
    std::string target = dir.file("a.mesh");
    ASSERT_TRUE(ktest::writeFile(target, "old"));
    {
        KSafeFile f;
        ASSERT_TRUE(f.open(target.c_str(), "wb"));
        K_fprintf(f.getFile(), "half");
    }
    EXPECT_EQ(ktest::readFile(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SafeFile, FailedWritesMakeCommitFailAndKeepTheOldFile)
{
    ktest::ScratchDir dir;
    std::string target = dir.file("big.level");
    ASSERT_TRUE(ktest::writeFile(target, "old"));

    // A file-size limit makes the writes fail part-way, as a full disk would.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    KSafeFile f;
    bool opened = f.open(target.c_str(), "wt");
    for (int i = 0; opened && i < 2000; ++i)
        K_fprintf(f.getFile(), "line %d of a long level file\n", i);
    bool committed = opened && f.commit();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);

    ASSERT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(ktest::readFile(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SafeFile, MissingDirectoryFailsToOpen)
{
    ktest::ScratchDir dir;
    KSafeFile f;
    EXPECT_FALSE(f.open(dir.file("no/such/dir/x.level").c_str(), "wt"));
    EXPECT_EQ(f.getFile(), nullptr);
    EXPECT_FALSE(f.commit());
}

TEST(SafeFile, ScratchSaveWithoutSyncStillReplacesOnlyWhenComplete)
{
    ktest::ScratchDir dir;
    std::string target = dir.file("1.level");
    ASSERT_TRUE(ktest::writeFile(target, "old"));
    {
        KSafeFile unfinished;
        unfinished.setDurable(false);
        ASSERT_TRUE(unfinished.open(target.c_str(), "wt"));
        K_fprintf(unfinished.getFile(), "half");
    }
    EXPECT_EQ(ktest::readFile(target), "old");
    KSafeFile f;
    f.setDurable(false);
    ASSERT_TRUE(f.open(target.c_str(), "wt"));
    K_fprintf(f.getFile(), "snapshot");
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(ktest::readFile(target), "snapshot");
}
