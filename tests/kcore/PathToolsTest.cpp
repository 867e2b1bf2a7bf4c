/*
 * Checks the path and file helpers, the latter against a real file system. The path functions work
 * on text: one joins a name to a directory, another makes a name relative, and going there and
 * back must lead to the same place. The file tests run in a ScratchDir; DirectoryTreeTest first
 * builds a small tree with hidden names, an empty directory and a link back to its top. Two rules
 * run through the file tests: a failing call leaves its output or target as it was, and links are
 * not followed when walking or deleting.
 */
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct PathCase
{
    const char* directory;
    const char* path;
    const char* expected;
};

std::vector<std::string> list(const std::string& path, bool hidden, bool recursive)
{
    std::vector<std::string> names;
    EXPECT_TRUE(readDirectory(path.c_str(), &names, hidden, recursive)) << path;
    return names;
}

} // namespace

TEST(PathToolsTest, RepertoryIsEverythingUpToTheLastSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/p/levels/start.level", "/p/levels/"},
        {"/p/levels/", "/p/levels/"},
        {"/start.level", "/"},
        {"start.level", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        char dest[K_PATH_SIZE];
        EXPECT_TRUE(getRepertory(dest, c.first));
        EXPECT_STREQ(c.second, dest) << c.first;
        EXPECT_EQ(c.second, getRepertory(std::string(c.first)));
    }
}

TEST(PathToolsTest, GlobalFilenameJoinsAndNormalises)
{
    // Dots are resolved after joining. Above the root there is nothing, so "/" and "../f" give
    // "/f", while a relative path keeps the step it cannot resolve, as "rel" with "../../f" gives
    // "../f".
    const PathCase cases[] = {
        {"/p/levels/", "a.level", "/p/levels/a.level"},
        {"/p/levels", "a.level", "/p/levels/a.level"},
        {"/p/levels/", "../maps/rock.png", "/p/maps/rock.png"},
        {"/p/", "./sub//f.txt", "/p/sub/f.txt"},
        {"/p/", "sub/", "/p/sub/"},
        {"/", "../f", "/f"},
        {"/p/levels/", "/abs/../kept", "/abs/../kept"}, // an absolute name stays as it is
        {"", "maps/rock.png", "maps/rock.png"},
        {"rel", "../../f", "../f"},
    };
    for (const PathCase& c : cases)
    {
        char dest[K_PATH_SIZE];
        EXPECT_TRUE(getGlobalFilename(dest, c.directory, c.path));
        EXPECT_STREQ(c.expected, dest) << c.directory << " + " << c.path;
    }
}

TEST(PathToolsTest, LocalFilenameClimbsOnlyWhereNeeded)
{
    // The shared leading directories are dropped and each one left over on the first side becomes
    // a "..": from /p/meshs/tree/ to /p/rock.png, p is shared and two remain, giving
    // ../../rock.png.
    const PathCase cases[] = {
        {"/p/levels", "/p/levels/a.level", "a.level"},
        {"/p/levels/", "/p/levels/a.level", "a.level"},
        {"/p/levels//", "/p/levels/sub/a.level", "sub/a.level"},
        {"/p/levels/", "/p/maps/rock.png", "../maps/rock.png"},
        {"/p/meshs/tree/", "/p/rock.png", "../../rock.png"},
        {"/p/levels/", "/p/levels/", "."},
        {"/p/levels/", "/p/levels", "."},
        {"/p/levels/", "/p", ".."},
        {"/p/x/../levels/", "/p/levels/a.level", "a.level"},
        {"/p/levels/", "/p/levels/../maps/./rock.png", "../maps/rock.png"},
        {"/p/level", "/p/levels/a.level", "../levels/a.level"}, // a name prefix is not a parent
        {"/p/", "/p/sub/", "sub/"},
        {"/", "/etc/f", "etc/f"},
        {"proj/levels/", "proj/maps/rock.png", "../maps/rock.png"},
        {"", "maps/rock.png", "maps/rock.png"},
        {"/p/levels/", "maps/rock.png", "maps/rock.png"}, // relative against absolute: unchanged
    };
    for (const PathCase& c : cases)
    {
        char dest[K_PATH_SIZE];
        EXPECT_TRUE(getLocalFilename(dest, c.directory, c.path));
        EXPECT_STREQ(c.expected, dest) << c.directory << " -> " << c.path;
        if (c.path[0] == '/' && c.directory[0] == '/')
        {
            // Joining the relative name back gives the same place.
            auto place = [](std::string path) {
                while (path.size() > 1 && path.back() == '/')
                    path.pop_back();
                return path;
            };
            // An absolute name would come back unnormalised, so its leading slash is skipped and
            // the rest joined to "/": /p/levels/../maps/./rock.png becomes /p/maps/rock.png and
            // can be compared.
            EXPECT_EQ(place(getGlobalFilename(std::string("/"), c.path + 1)),
                      place(getGlobalFilename(std::string(c.directory), dest)))
                << c.directory << " -> " << c.path;
        }
    }
}

TEST(PathToolsTest, ResultsThatDoNotFitAreRefusedNotCut)
{
    // The functions take their limit from the array's size. "/p/levels/" has 10 characters and
    // needs 11 with the terminator, one too many for small; "a.level" needs 8 and fits.
    char small[10];
    EXPECT_FALSE(getGlobalFilename(small, "/p/levels/", "a.level"));
    EXPECT_STREQ("", small);
    EXPECT_FALSE(getRepertory(small, "/p/levels/a.level"));
    EXPECT_STREQ("", small);
    EXPECT_TRUE(getLocalFilename(small, "/p/levels/", "/p/levels/a.level"));
    EXPECT_STREQ("a.level", small);

    // 303 characters and the terminator must exceed K_PATH_SIZE for the refusal; raising that
    // constant above 303 calls for a longer name here. The std::string form has no such limit.
    std::string longName(300, 'n');
    char dest[K_PATH_SIZE];
    EXPECT_FALSE(getGlobalFilename(dest, "/p/", longName.c_str()));
    EXPECT_EQ("/p/" + longName, getGlobalFilename(std::string("/p/"), longName));
}

class DirectoryTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = dir.file("root");
        // The recursive flag makes root and sub on the way, so this call has to come before the
        // ones that need root to exist.
        ASSERT_TRUE(createDirectory((root + "/sub/deeper").c_str(), true));
        ASSERT_TRUE(createDirectory((root + "/.hdir").c_str()));
        ASSERT_TRUE(createDirectory((root + "/emptydir").c_str()));
        for (const char* name : {"a.txt", ".hidden", "sub/b.txt", "sub/.h2", ".hdir/c.txt", "sub/deeper/d.txt"})
            ASSERT_TRUE(ktest::writeFile(root + "/" + name, name));
        // A link back to the top must not make the walk endless.
        ASSERT_EQ(0, symlink(root.c_str(), (root + "/sub/loop").c_str()));
    }
    ktest::ScratchDir dir;
    std::string root;
};

TEST_F(DirectoryTreeTest, ListsSortedRelativeNamesWithTheHiddenFlag)
{
    EXPECT_EQ((std::vector<std::string>{"a.txt", "emptydir", "sub"}), list(root, false, false));
    EXPECT_EQ((std::vector<std::string>{".hdir", ".hidden", "a.txt", "emptydir", "sub"}),
              list(root, true, false));
    // A recursive listing names files only, so emptydir and sub vanish; c.txt is missing too,
    // since a hidden directory hides what is inside it.
    EXPECT_EQ((std::vector<std::string>{"a.txt", "sub/b.txt", "sub/deeper/d.txt"}), list(root, false, true));
    EXPECT_EQ((std::vector<std::string>{".hdir/c.txt", ".hidden", "a.txt", "sub/.h2", "sub/b.txt",
                                        "sub/deeper/d.txt"}),
              list(root + "/", true, true));

    std::vector<std::string> names{"stale"};
    EXPECT_FALSE(readDirectory(dir.file("missing").c_str(), &names, true, true));
    EXPECT_FALSE(readDirectory((root + "/a.txt").c_str(), &names, true, false));
    EXPECT_EQ(std::vector<std::string>{"stale"}, names);
}

TEST_F(DirectoryTreeTest, ExistenceChecksTellFilesFromDirectories)
{
    EXPECT_TRUE(isFileExist((root + "/a.txt").c_str()));
    EXPECT_FALSE(isFileExist(root.c_str()));
    EXPECT_FALSE(isFileExist((root + "/none").c_str()));
    EXPECT_TRUE(isDirectory(root.c_str()));
    // The link is followed here: a link to a directory counts as one, unlike in the walk and in
    // removeDirectory.
    EXPECT_TRUE(isDirectory((root + "/sub/loop").c_str()));
    EXPECT_FALSE(isDirectory((root + "/a.txt").c_str()));
    EXPECT_FALSE(isFileExist(nullptr));
    EXPECT_FALSE(isDirectory(""));
}

TEST_F(DirectoryTreeTest, CreateDirectoryNeedsParentsUnlessRecursive)
{
    std::string deep = dir.file("x/y/z");
    EXPECT_FALSE(createDirectory(deep.c_str(), false));
    EXPECT_FALSE(isDirectory(dir.file("x").c_str()));
    EXPECT_TRUE(createDirectory((deep + "/").c_str(), true));
    EXPECT_TRUE(isDirectory(deep.c_str()));
    EXPECT_TRUE(createDirectory(deep.c_str(), false)); // existing is fine
    // Existing is fine for a directory only; a file of that name, or a file as parent, is a
    // failure even with the recursive flag.
    EXPECT_FALSE(createDirectory((root + "/a.txt").c_str(), true));
    EXPECT_FALSE(createDirectory((root + "/a.txt/below").c_str(), true));
}

TEST_F(DirectoryTreeTest, RemoveDirectoryDeletesTheTreeButNeverFollowsLinks)
{
    std::string outside = dir.file("outside");
    ASSERT_TRUE(createDirectory(outside.c_str()));
    ASSERT_TRUE(ktest::writeFile(outside + "/keep.txt", "keep"));
    ASSERT_EQ(0, symlink(outside.c_str(), (root + "/sub/out").c_str()));
    std::string link = dir.file("link");
    ASSERT_EQ(0, symlink(outside.c_str(), link.c_str()));

    // With a trailing slash the system resolves the link and reports a directory, so the slash has
    // to be dealt with before checking for a link.
    EXPECT_FALSE(removeDirectory((link + "/").c_str()));
    EXPECT_FALSE(removeDirectory((root + "/a.txt").c_str()));
    EXPECT_FALSE(removeDirectory(dir.file("missing").c_str()));

    EXPECT_TRUE(removeDirectory(root.c_str()));
    EXPECT_FALSE(isDirectory(root.c_str()));
    EXPECT_EQ("keep", ktest::readFile(outside + "/keep.txt"));
}

TEST_F(DirectoryTreeTest, CopyDirectoryCopiesEverythingAndRefusesItsOwnInside)
{
    std::string copy = dir.file("copy/of/root");
    EXPECT_TRUE(copyDirectory(root.c_str(), copy.c_str()));
    EXPECT_EQ(list(root, true, true), list(copy, true, true));
    EXPECT_TRUE(isDirectory((copy + "/emptydir").c_str()));
    EXPECT_EQ("sub/deeper/d.txt", ktest::readFile(copy + "/sub/deeper/d.txt"));

    // Copying into its own inside could keep finding the files it had just made; the refusal has
    // to come before sub/inner is created.
    EXPECT_FALSE(copyDirectory(root.c_str(), (root + "/sub/inner").c_str()));
    EXPECT_FALSE(copyDirectory(root.c_str(), root.c_str()));
    EXPECT_FALSE(isDirectory((root + "/sub/inner").c_str()));
    EXPECT_FALSE(copyDirectory(dir.file("missing").c_str(), dir.file("copy2").c_str()));
}

class CopyFileTest : public ::testing::Test
{
protected:
    std::vector<std::string> entries(const std::string& path)
    {
        std::vector<std::string> names;
        // Hidden names are included so that a leftover temporary file with a leading dot shows up
        // in the comparison.
        readDirectory(path.c_str(), &names, true, false);
        return names;
    }
    ktest::ScratchDir dir;
};

TEST_F(CopyFileTest, CopiesBytesOverTheTargetAndKeepsTheExecutableBit)
{
    std::string player = dir.file("KorvanePlayer");
    std::string bytes(100000, '\0');
    // The pattern starts with a 0 byte, so treating the data as a C string would copy nothing.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)(i * 31);
    ASSERT_TRUE(ktest::writeFile(player, bytes));
    ASSERT_EQ(0, chmod(player.c_str(), 0755));
    std::string target = dir.file("project/KorvanePlayer");
    ASSERT_TRUE(createDirectory(dir.file("project").c_str()));
    ASSERT_TRUE(ktest::writeFile(target, "older and longer than nothing"));

    EXPECT_TRUE(copyFile(player.c_str(), target.c_str()));
    EXPECT_TRUE(bytes == ktest::readFile(target)); // compared whole, not printed
    struct stat info;
    ASSERT_EQ(0, stat(target.c_str(), &info));
    EXPECT_TRUE(info.st_mode & S_IXUSR);

    // Copying a file onto itself must not empty it, as opening the target for writing before
    // reading the source would.
    EXPECT_TRUE(copyFile(target.c_str(), target.c_str()));
    EXPECT_TRUE(bytes == ktest::readFile(target));
    EXPECT_EQ((std::vector<std::string>{"KorvanePlayer"}), entries(dir.file("project")));
}

TEST_F(CopyFileTest, AFailedCopyLeavesTheTargetIntact)
{
    std::string target = dir.file("target.txt");
    ASSERT_TRUE(ktest::writeFile(target, "precious"));
    ASSERT_TRUE(createDirectory(dir.file("adir").c_str()));

    EXPECT_FALSE(copyFile(dir.file("missing").c_str(), target.c_str()));
    EXPECT_FALSE(copyFile(dir.file("adir").c_str(), target.c_str()));
    EXPECT_FALSE(copyFile(target.c_str(), dir.file("nodir/target.txt").c_str()));
    EXPECT_FALSE(copyFile(target.c_str(), dir.file("adir").c_str()));
    EXPECT_EQ("precious", ktest::readFile(target));

    // Running out of room part-way through: the file-size limit makes the writes fail.
    std::string big = dir.file("big.bin");
    ASSERT_TRUE(ktest::writeFile(big, std::string(300000, 'b')));
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Exceeding the limit raises SIGXFSZ, which ends the process by default; ignored, it lets the
    // write return an error instead.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 65536 of the 300000 bytes still fit, so the failure can come with data already written.
    // Lowering only the soft limit lets the process raise it again.
    small.rlim_cur = 65536;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    bool copied = copyFile(big.c_str(), target.c_str());
    // Both settings are process-wide, so they are restored before the result is checked; otherwise
    // later writes, a test log included, would run into the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(copied);
    EXPECT_EQ("precious", ktest::readFile(target));
    EXPECT_EQ((std::vector<std::string>{"adir", "big.bin", "target.txt"}), entries(dir.path()));
}

TEST(FileModificationTimeTest, FollowsTheFileOnDisk)
{
    ktest::ScratchDir dir;
    std::string path = dir.file("rock.png");
    int64_t time = 5;
    EXPECT_FALSE(getFileModificationTime(path.c_str(), &time));
    EXPECT_EQ(5, time);

    ASSERT_TRUE(ktest::writeFile(path, "v1"));
    // The first entry is the access time, the second the modification time; the 250 nanoseconds
    // tell them apart and show that the result, 1000 s × 10^9 + 250, keeps more than whole
    // seconds.
    struct timespec times[2] = {{1000, 0}, {1000, 250}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    ASSERT_TRUE(getFileModificationTime(path.c_str(), &time));
    EXPECT_EQ(1000LL * 1000000000LL + 250, time);
}
