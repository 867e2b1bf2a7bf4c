/*
 * Saves small files through KSafeFile inside scratch directories and checks what the disk holds at
 * each step. A save goes open, print through getFile, commit: the text gathers in a temporary
 * beside the final file, and the target's old content stays until commit succeeds. Saves are cut
 * short by leaving the scope, by a file-size limit and by killing a child process. The rest covers
 * error codes, symbolic links, very long names and clearing temporaries left by dead processes.
 */
#include "KFileTools.h"
#include "KSafeFile.h"
#include "KTools.h"
#include "TestSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace
{
// Every entry of directory, hidden ones included, by name.
std::vector<std::string> entries(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // The iterator gives names in no fixed order and leaves out "." and "..", so sorting makes the
    // list comparable with a literal one.
    std::sort(names.begin(), names.end());
    return names;
}

// A save of target killed part-way (SIGKILL in a child process, after more than one buffer of
// text reached the disk); returns the temporary it left.
std::string killedSave(const std::string& target)
{
    // Only the child knows its temporary's name, and its memory is lost with it, so the path
    // travels back through this pipe.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::string();
    pid_t child = fork();
    if (child == 0)
    {
        KSafeFile f;
        if (f.open(target.c_str(), "wt"))
        {
            // Each line is at least 32 bytes, so over 1.2 MB is printed and stdio must write many
            // buffers out before the kill.
            for (int i = 0; i < 40000; ++i)
                K_fprintf(f.getFile(), "line %d of a level being written\n", i);
            const std::string& temporary = f.getTemporaryPath();
            (void)!write(pipeEnds[1], temporary.data(), temporary.size());
        }
        close(pipeEnds[1]);
        // SIGKILL cannot be caught, so no destructor removes the temporary and no stdio buffer is
        // flushed, including those copied by fork from the parent's own open saves.
        raise(SIGKILL);
        _exit(0);
    }
    // The parent's copy of the write end has to go first; with it open, read would wait forever if
    // the child died without sending a path.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting also makes sure the child is dead before the caller looks at what it left or starts
    // another save.
    waitpid(child, &status, 0);
    return got > 0 ? std::string(buffer, (size_t)got) : std::string();
}
}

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
    // The distance to the default end iterator counts entries: 1 means the target alone is left.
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
    // Copying keeps the hard limit as it was; lowering only the soft one lets the process raise it
    // again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // With SIGXFSZ at its default the first write past the limit would kill the process; ignored,
    // the write fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    KSafeFile f;
    bool opened = f.open(target.c_str(), "wt");
    for (int i = 0; opened && i < 2000; ++i)
        K_fprintf(f.getFile(), "line %d of a long level file\n", i);
    bool committed = opened && f.commit();
    // The limit and the signal are process-wide, and a failed ASSERT returns at once, so both are
    // restored before the results are checked.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);

    ASSERT_TRUE(opened);
    EXPECT_FALSE(committed);
    EXPECT_EQ(ktest::readFile(target), "old");
    // f is still alive here, so the failed commit itself must have removed the temporary, not the
    // destructor.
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

TEST(SafeFile, TemporaryHasAShortHiddenNameSoLongTargetNamesSave)
{
    ktest::ScratchDir dir;
    for (size_t length : {246u, 250u, 255u})
    {
        SCOPED_TRACE(length);
        // ".level" takes six characters, so 246 means 240 n's; at 255, the longest name common
        // filesystems take, nothing could be appended to it.
        std::string name(length - 6, 'n');
        name += ".level";
        std::string target = dir.file(name);
        KSafeFile f;
        ASSERT_TRUE(f.open(target.c_str(), "wt")) << strerror(errno);
        std::string temporary = f.getTemporaryPath().substr(dir.path().size() + 1);
        EXPECT_EQ(temporary.rfind(".ksave-", 0), 0u) << temporary;
        // 7 characters of ".ksave-" plus 6 more, whatever the target's length.
        EXPECT_EQ(temporary.size(), 13u);
        EXPECT_TRUE(KSafeFile::isTemporaryName(temporary.c_str()));
        K_fprintf(f.getFile(), "content");
        ASSERT_TRUE(f.commit()) << strerror(errno);
        EXPECT_EQ(ktest::readFile(target), "content");
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{name});
        unlink(target.c_str());
    }
}

TEST(SafeFile, FailuresTellWhy)
{
    ktest::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    struct Case
    {
        std::string target;
        int error;
    } cases[] = {
        {dir.file("missing/a.level"), ENOENT},
        {dir.file("folder"), EISDIR},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.target);
        KSafeFile f;
        // The chain accepts a refusal at any stage; errno and getError must then both still hold
        // the reason.
        bool saved = f.open(c.target.c_str(), "wt") && K_fprintf(f.getFile(), "x") > 0 && f.commit();
        EXPECT_FALSE(saved);
        EXPECT_EQ(errno, c.error) << strerror(errno);
        EXPECT_EQ(f.getError(), c.error);
    }
    EXPECT_TRUE(isDirectory(dir.file("folder").c_str()));
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"folder"});

    // A folder the saving user may not write to (checked as another user: root may write anywhere).
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    pid_t child = fork();
    if (child == 0)
    {
        // Giving up root cannot be undone, hence the child. Exit code 2 means the user could not
        // be changed, 1 a wrong outcome, 0 the expected EACCES.
        if (geteuid() == 0 && setuid(65534) != 0)
            _exit(2);
        KSafeFile f;
        bool opened = f.open(dir.file("denied.level").c_str(), "wt");
        _exit(!opened && errno == EACCES && f.getError() == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SafeFile, SavingThroughALinkReplacesItsTargetAndKeepsTheLink)
{
    ktest::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_TRUE(ktest::writeFile(dir.file("real/main.level"), "old"));
    // A relative link to a link to the file, and a link whose file does not exist yet.
    ASSERT_EQ(symlink("real/main.level", dir.file("inner.level").c_str()), 0);
    ASSERT_EQ(symlink("inner.level", dir.file("outer.level").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("real/new.level").c_str(), dir.file("dangling.level").c_str()), 0);

    for (const char* link : {"outer.level", "dangling.level"})
    {
        SCOPED_TRACE(link);
        KSafeFile f;
        ASSERT_TRUE(f.open(dir.file(link).c_str(), "wt"));
        EXPECT_EQ(f.getTemporaryPath().rfind(dir.file("real/.ksave-"), 0), 0u) << f.getTemporaryPath();
        K_fprintf(f.getFile(), "new %s", link);
        ASSERT_TRUE(f.commit());
        struct stat info;
        // lstat looks at the link itself, where stat would follow it and report the file behind.
        ASSERT_EQ(lstat(dir.file(link).c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_EQ(ktest::readFile(dir.file(link)), std::string("new ") + link);
    }
    EXPECT_EQ(ktest::readFile(dir.file("real/main.level")), "new outer.level");
    EXPECT_EQ(ktest::readFile(dir.file("real/new.level")), "new dangling.level");
    EXPECT_EQ(entries(dir.file("real")), (std::vector<std::string>{"main.level", "new.level"}));
}

TEST(SafeFile, KilledSaveLeavesATemporaryThatNoListingShowsAndTheNextSaveRemoves)
{
    ktest::ScratchDir dir;
    std::string target = dir.file("main.level");
    ASSERT_TRUE(ktest::writeFile(target, "old"));
    // A save running at the same time keeps its own temporary throughout.
    KSafeFile running;
    ASSERT_TRUE(running.open(dir.file("other.level").c_str(), "wt"));
    K_fprintf(running.getFile(), "running");

    std::string stray = killedSave(target);
    ASSERT_FALSE(stray.empty());
    EXPECT_TRUE(isFileExist(stray.c_str()));
    EXPECT_TRUE(isFileExist(running.getTemporaryPath().c_str()));
    EXPECT_EQ(ktest::readFile(target), "old");
    // main.level, the stray and the running save's temporary; other.level does not exist before
    // its commit.
    EXPECT_EQ(entries(dir.path()).size(), 3u);
    std::vector<std::string> listed;
    ASSERT_TRUE(readDirectory(dir.path().c_str(), &listed, true, true));
    EXPECT_EQ(listed, std::vector<std::string>{"main.level"});

    KSafeFile f;
    ASSERT_TRUE(f.open(target.c_str(), "wt"));
    K_fprintf(f.getFile(), "new");
    ASSERT_TRUE(f.commit());
    // Both temporaries sat in this directory; only the dead process's one goes, so a hidden name
    // alone does not condemn a file.
    EXPECT_FALSE(isFileExist(stray.c_str()));
    EXPECT_TRUE(isFileExist(running.getTemporaryPath().c_str()));
    ASSERT_TRUE(running.commit());
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"main.level", "other.level"}));
}

TEST(SafeFile, StrayTemporariesBelowAProjectAreRemovedAtOnce)
{
    ktest::ScratchDir dir;
    ASSERT_EQ(mkdir(dir.file("meshs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("meshs/props").c_str(), 0755), 0);
    std::string strays[] = {killedSave(dir.file("a.level")), killedSave(dir.file("meshs/props/crate.mesh"))};
    for (const std::string& stray : strays)
        ASSERT_TRUE(isFileExist(stray.c_str())) << stray;
    // A file of the user's that only starts like a temporary stays.
    ASSERT_TRUE(ktest::writeFile(dir.file("meshs/.ksave-notes.txt"), "mine"));

    // One stray lies at the top and one two folders down, so the count of 2 needs the search to go
    // down through meshs.
    EXPECT_EQ(KSafeFile::removeStrayTemporaries(dir.path().c_str(), true), 2);
    for (const std::string& stray : strays)
        EXPECT_FALSE(isFileExist(stray.c_str())) << stray;
    EXPECT_EQ(entries(dir.file("meshs")), (std::vector<std::string>{".ksave-notes.txt", "props"}));
    EXPECT_TRUE(entries(dir.file("meshs/props")).empty());
}
