/*
 * Runs the K_f* file functions against a registered hook and against the disk, together with the
 * helpers that read a whole file. Opening asks the hook first and falls back to the disk when it
 * returns null. OneNameHook notes the paths it is asked for and answers with a MemoryFile, so the
 * same calls are checked on bytes that never touch the disk. The hook is global state, so the
 * fixture removes it after each of its tests.
 */
#include "KFileOpenHook.h"
#include "KFileTools.h"
#include "KStdFile.h"
#include "KTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An in-memory file over a copy of some bytes, the way a packaged entity is served.
class MemoryFile : public KFile
{
public:
    explicit MemoryFile(const std::string& bytes) : m_bytes(bytes) {}
    void open(const char*, const char*) override {}
    // Dropping the bytes is what makes isOpen() false afterwards. The object itself stays
    // allocated until destroy().
    int close() override { m_bytes.clear(); m_position = 0; return 0; }
    size_t read(void* dest, size_t size, size_t count) override
    {
        // An item size of zero would otherwise reach the division in the return statement.
        if (size == 0)
            return 0;
        size_t left = m_bytes.size() - m_position;
        // The request is cut to the bytes that remain. At position 6 of 10, five items of 2 ask
        // for 10 bytes but 4 are left, so 4 are copied and 2 items are reported.
        size_t wanted = size * count < left ? size * count : left;
        memcpy(dest, m_bytes.data() + m_position, wanted);
        m_position += wanted;
        return wanted / size;
    }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int vprint(const char*, va_list) override { return 0; }
    int seek(long offset, int whence) override
    {
        // An unknown whence also falls through to the end position here, but the next check
        // rejects it before base is used.
        long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long)m_position : (long)m_bytes.size();
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
            return 1;
        // With ten bytes, an offset of -4 from the end gives position 6.
        m_position = (size_t)(base + offset);
        return 0;
    }
    long tell() override { return (long)m_position; }
    void rewind() override { m_position = 0; }
    bool isOpen() override { return !m_bytes.empty(); }
    // Instances must come from new, as the hook creates them.
    void destroy() override { delete this; }

private:
    std::string m_bytes;
    size_t m_position = 0;
};

// Serves one name from memory for reading and leaves everything else to the disk.
class OneNameHook : public KFileOpenHook
{
public:
    OneNameHook(std::string name, std::string bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}
    KFile* open(const char* path, const char* mode) override
    {
        // Noted before the decision, so paths the hook declines are listed too.
        asked.push_back(path);
        // A mode containing 'w' is declined even for the matching name, which sends writing to the
        // disk. A match gets a new object with its own copy of the bytes, so closing it leaves the
        // hook able to serve the name again.
        if (m_name == path && !strchr(mode, 'w'))
            return new MemoryFile(m_bytes);
        return nullptr;
    }
    std::vector<std::string> asked;

private:
    std::string m_name;
    std::string m_bytes;
};

class FileOpenHookTest : public ::testing::Test
{
protected:
    // The tests register a hook that is local to the test body and is already destroyed at this
    // point. Clearing the pointer keeps the next test from calling into it.
    void TearDown() override { K_registerFileOpenHook(nullptr); }
    ktest::ScratchDir dir;
};

} // namespace

TEST_F(FileOpenHookTest, HookServesItsNameBeforeTheDiskAndTheDiskServesTheRest)
{
    // The same name exists on disk with other bytes: the hook must win.
    std::string packaged = dir.file("packaged.bin");
    std::string loose = dir.file("loose.txt");
    ASSERT_TRUE(ktest::writeFile(packaged, "disk copy"));
    ASSERT_TRUE(ktest::writeFile(loose, "loose bytes"));

    OneNameHook hook(packaged, "0123456789");
    K_registerFileOpenHook(&hook);
    EXPECT_EQ(&hook, K_getFileOpenHook());

    KFile* file = K_fopen(packaged.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char buffer[16] = {};
    EXPECT_EQ(4u, K_fread(buffer, 1, 4, file));
    EXPECT_EQ("0123", std::string(buffer, 4));
    EXPECT_EQ(4, K_ftell(file));
    EXPECT_EQ(0, K_fseek(file, -4, SEEK_END));
    EXPECT_EQ(6, K_ftell(file));
    EXPECT_EQ(2u, K_fread(buffer, 2, 5, file)); // only two whole items are left
    EXPECT_EQ("6789", std::string(buffer, 4));
    K_rewind(file);
    EXPECT_EQ(0, K_ftell(file));
    EXPECT_EQ(0, K_fclose(file));

    file = K_fopen(loose.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(11u, K_fread(buffer, 1, sizeof(buffer), file));
    EXPECT_EQ("loose bytes", std::string(buffer, 11));
    K_fclose(file);

    // Goes through the hook as well, and returns an array that the caller must release with
    // delete[].
    char* text = readTextFile(packaged.c_str());
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("0123456789", text);
    delete[] text;

    // Writing never reaches the hook's copy; the disk file is the one written.
    file = K_fopen(packaged.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // The return value is the number of characters written: "new 123" has 7.
    EXPECT_EQ(7, K_fprintf(file, "%s %d", "new", 123));
    K_fclose(file);
    EXPECT_EQ("new 123", ktest::readFile(packaged));

    // One entry for each open since registration: the packaged read, the loose read,
    // readTextFile() and the write. The check through ktest::readFile() adds none, so it looks at
    // the disk independently of the hook.
    EXPECT_EQ((std::vector<std::string>{packaged, loose, packaged, packaged}), hook.asked);

    K_registerFileOpenHook(nullptr);
    EXPECT_EQ(nullptr, K_getFileOpenHook());
    // Without a hook the same name gives the bytes just written to disk, not the ten digits.
    text = readTextFile(packaged.c_str());
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("new 123", text);
    delete[] text;
}

TEST_F(FileOpenHookTest, DiskFilesKeepStdioMeanings)
{
    std::string path = dir.file("data.bin");
    KFile* file = K_fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    const int values[3] = {7, -1, 42};
    EXPECT_EQ(3u, K_fwrite(values, sizeof(int), 3, file));
    EXPECT_EQ(0, K_fclose(file));

    file = K_fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, K_fseek(file, 0, SEEK_END));
    EXPECT_EQ((long)sizeof(values), K_ftell(file));
    // Skips the first int, so the next read gives -1 and leaves one item for the request of three.
    EXPECT_EQ(0, K_fseek(file, sizeof(int), SEEK_SET));
    int value = 0;
    EXPECT_EQ(1u, K_fread(&value, sizeof(int), 1, file));
    EXPECT_EQ(-1, value);
    EXPECT_EQ(1u, K_fread(&value, sizeof(int), 3, file)); // one whole item left
    EXPECT_EQ(42, value);
    EXPECT_EQ(0u, K_fread(&value, sizeof(int), 1, file));
    K_rewind(file);
    EXPECT_EQ(0, K_ftell(file));
    K_fclose(file);

    // The text writers open with "wt".
    file = K_fopen(path.c_str(), "wt");
    ASSERT_NE(nullptr, file);
    // %f prints six decimals, so "x=0.500000" plus the newline makes 11 characters. The file must
    // hold the newline unchanged.
    EXPECT_EQ(11, K_fprintf(file, "%s=%f\n", "x", 0.5));
    K_fclose(file);
    EXPECT_EQ("x=0.500000\n", ktest::readFile(path));
}

TEST_F(FileOpenHookTest, FailuresAreReportedNotCrashed)
{
    EXPECT_EQ(nullptr, K_fopen(dir.file("missing").c_str(), "rb"));
    EXPECT_EQ(nullptr, K_fopen(nullptr, "rb"));
    EXPECT_EQ(nullptr, K_fopen(dir.file("x").c_str(), nullptr));
    EXPECT_EQ(nullptr, KStdFile::getNew(dir.file("missing").c_str(), "rb"));
    // A directory is not a file, even though stdio would open it for reading.
    EXPECT_EQ(nullptr, K_fopen(dir.path().c_str(), "rb"));
    EXPECT_EQ(nullptr, readTextFile(dir.path().c_str()));
    EXPECT_EQ(nullptr, readTextFile(dir.file("missing").c_str()));

    char byte;
    // Each function has its own failure value for a null file: EOF, zero items, -1, or a negative
    // count. K_rewind() returns nothing, so it just has to come back.
    EXPECT_EQ(EOF, K_fclose(nullptr));
    EXPECT_EQ(0u, K_fread(&byte, 1, 1, nullptr));
    EXPECT_EQ(0u, K_fwrite(&byte, 1, 1, nullptr));
    EXPECT_EQ(-1, K_fseek(nullptr, 0, SEEK_SET));
    EXPECT_EQ(-1, K_ftell(nullptr));
    EXPECT_LT(K_fprintf(nullptr, "%d", 1), 0);
    K_rewind(nullptr);

    // A hook that declines everything leaves opening to the disk.
    OneNameHook hook("", "");
    K_registerFileOpenHook(&hook);
    ASSERT_TRUE(ktest::writeFile(dir.file("plain.txt"), "plain"));
    KFile* file = K_fopen(dir.file("plain.txt").c_str(), "rb");
    ASSERT_NE(nullptr, file);
    K_fclose(file);
}

TEST(ReadTextFileTest, ReturnsTheWholeFileZeroTerminated)
{
    ktest::ScratchDir dir;
    std::string big(200000, 'x');
    // One odd byte deep inside the file exposes blocks that are repeated or swapped, which the
    // length alone would not show.
    big[123456] = 'y';
    ASSERT_TRUE(ktest::writeFile(dir.file("big.txt"), big));
    ASSERT_TRUE(ktest::writeFile(dir.file("empty.txt"), ""));

    char* text = readTextFile(dir.file("big.txt").c_str());
    ASSERT_NE(nullptr, text);
    // The lengths agree only if the terminating zero comes directly after the last byte.
    EXPECT_EQ(big.size(), strlen(text));
    EXPECT_EQ(big, std::string(text));
    delete[] text;

    text = readTextFile(dir.file("empty.txt").c_str());
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
    delete[] text;
}

TEST(FileTools, ReadWholeFileTellsMissingFromEmptyAndReadsAll)
{
    ktest::ScratchDir dir;
    ASSERT_TRUE(ktest::writeFile(dir.file("empty"), ""));
    // The explicit length of 4 is needed because the zero in the middle would otherwise end the
    // string after one byte.
    ASSERT_TRUE(ktest::writeFile(dir.file("data"), std::string("a\0b\xff", 4)));
    // Starts with contents, and opened starts as true, so a call that leaves either one unwritten
    // is noticed.
    std::vector<unsigned char> bytes{1, 2, 3};
    bool opened = true;
    EXPECT_FALSE(K_readWholeFile(dir.file("missing").c_str(), &bytes, &opened));
    EXPECT_FALSE(opened);
    // An empty file is a success that replaces the three old bytes with none; the flag separates
    // it from the missing file above.
    EXPECT_TRUE(K_readWholeFile(dir.file("empty").c_str(), &bytes, &opened));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(K_readWholeFile(dir.file("data").c_str(), &bytes));
    EXPECT_EQ(bytes, (std::vector<unsigned char>{'a', 0, 'b', 0xff}));
}
