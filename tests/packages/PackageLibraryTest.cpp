// Writing and reading packages with the library: lookups, names, flags, saving safely.
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "KNpkReader.h"
#include "KTools.h"
#include "NpkTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

// Both read forms must return 1 and agree byte for byte before the text is handed back. The checks
// are EXPECTs, so a failed decode is recorded and the calling test carries on with whatever was
// read.
std::string decoded(KPackageEntity* entity)
{
    std::vector<unsigned char> out;
    EXPECT_EQ(KNpkReader::readEntity(entity, &out), 1);
    // The block form the file-open hook uses decodes the same bytes.
    std::unique_ptr<unsigned char[]> block;
    size_t size = 0;
    EXPECT_EQ(KNpkReader::readEntity(entity, &block, &size), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), size), std::string(out.begin(), out.end()));
    return std::string(out.begin(), out.end());
}

// Each test gets its own instance, so the scratch directory and the settings are never shared
// between tests, and file names such as p.npk can be reused from one test to the next.
class NpkLibrary : public ::testing::Test
{
protected:
    KPackageSettings settings = npktest::testSettings();
    ktest::ScratchDir dir;

    std::string source(const std::string& name, const std::string& bytes)
    {
        std::string path = dir.file(name);
        // Names may hold folders, as in "src/0", so the parent has to exist before the write. The
        // file must then stay on disk until the package is saved, because save reads the source
        // again.
        createDirectory(getRepertory(path).c_str(), true);
        EXPECT_TRUE(ktest::writeFile(path, bytes));
        return path;
    }

    // A saved package of count entities "dir/file<i>.txt", reopened from disk.
    std::unique_ptr<KNpkPackage> savedPackage(int count)
    {
        std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
        for (int i = 0; i < count; i++)
        {
            // Mixed case is stored on purpose: the lookups ask in upper and lower case and still
            // expect this spelling back in the entity's name.
            std::string name = "Dir/File" + std::to_string(i) + ".txt";
            EXPECT_NE(p->addFile(source("src/" + std::to_string(i), "bytes of " + name).c_str(), name.c_str()), nullptr);
        }
        // Overwriting is off, so p.npk must not exist yet. A caller that needs a second package in
        // one test has to remove the first file itself.
        EXPECT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);
        // The result holds null when the package can't be opened, so callers check it before use.
        // The package that wrote the file is destroyed on return, and lookups therefore work on
        // what came from disk.
        return std::unique_ptr<KNpkPackage>(KNpkPackage::openFile(dir.file("p.npk").c_str(), &settings));
    }
};

} // namespace

TEST_F(NpkLibrary, LookupsThroughBucketsAndListIgnoreCaseAndBackslashes)
{
    // A small and a large package run through the same checks, so that a lookup which depends on
    // the number of entities is tried at both sizes.
    for (int count : {3, 300})
    {
        auto p = savedPackage(count);
        ASSERT_TRUE(p) << count;
        ASSERT_EQ(p->getEntityCount(), size_t(count));
        for (int i = 0; i < count; i++)
        {
            std::string upper = "DIR\\FILE" + std::to_string(i) + ".TXT";
            KPackageEntity* e = p->findEntity(upper.c_str());
            ASSERT_NE(e, nullptr) << count << " " << upper;
            EXPECT_EQ(e->name, "Dir/File" + std::to_string(i) + ".txt");
            // A successful lookup also makes the entity the package's current one, a side effect
            // that callers of getCurrentEntity rely on.
            EXPECT_EQ(p->getCurrentEntity(), e);
            EXPECT_EQ(decoded(e), "bytes of Dir/File" + std::to_string(i) + ".txt");
        }
        // Indices run from 0 to count - 1, so number 300 is absent at both sizes: the larger
        // package ends at file299.
        EXPECT_EQ(p->findEntity("dir/file300.txt"), nullptr);
        EXPECT_EQ(npk::getLastError(), npk::kErrorEntityNotFound);
        // Without this the second round's save, which may not overwrite, would be refused because
        // the file exists.
        std::remove(dir.file("p.npk").c_str());
    }
}

TEST_F(NpkLibrary, AddFileRefusesDuplicatesLongNamesAndMissingFiles)
{
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    std::string a = source("a.png", "first");
    // Backslashes become slashes when the name is stored, so "maps\\a.png" is kept as "maps/a.png"
    // and both spellings lead to one entity.
    ASSERT_NE(p->addFile(a.c_str(), "maps\\a.png"), nullptr);
    EXPECT_EQ(p->getEntity(0)->name, "maps/a.png");
    EXPECT_EQ(p->getEntity(0)->newFlags, npk::kDefaultFlags);

    // The duplicate test compares package names without regard to case, not source files or
    // contents. A refusal returns null, sets the last error and leaves both the count and the
    // first entity's bytes as they were.
    EXPECT_EQ(p->addFile(source("b.png", "second").c_str(), "MAPS/A.png"), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorDuplicateName);
    EXPECT_EQ(p->getEntityCount(), 1u);
    // Nothing has been saved yet, so the bytes come straight from the source file.
    EXPECT_EQ(decoded(p->getEntity(0)), "first");

    // The longest accepted name has 511 characters; 512 is one too many. The same source file may
    // be added again under another name, as the next call but one shows.
    EXPECT_EQ(p->addFile(a.c_str(), std::string(512, 'n').c_str()), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorNameTooLong);
    EXPECT_NE(p->addFile(a.c_str(), std::string(511, 'n').c_str()), nullptr);
    EXPECT_EQ(p->addFile(dir.file("missing").c_str(), "x"), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorFileStatus);
    EXPECT_EQ(p->addFile(nullptr, "x"), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorNoPath);

    // With no name given, the last part of the source path is used. The result "a.png" doesn't
    // clash with "maps/a.png", since whole names are compared.
    KPackageEntity* byFileName = p->addFile(a.c_str(), nullptr);
    ASSERT_NE(byFileName, nullptr);
    EXPECT_EQ(byFileName->name, "a.png");
}

TEST_F(NpkLibrary, WrittenLayoutIsVersion27WithTableThenData)
{
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("one", "0123456789").c_str(), "one");
    p->addFile(source("two", "abc").c_str(), "sub/two");
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);

    std::string file = ktest::readFile(dir.file("p.npk"));
    // Each record is 28 fixed bytes plus the name without a terminator: 28 + 3 for "one" and 28 +
    // 7 for "sub/two" make 66. With the 24-byte header the data start at 90, and the 10 + 3 data
    // bytes bring the file to 103.
    const uint32_t table = 28 + 3 + 28 + 7;
    ASSERT_EQ(file.size(), 24 + table + 13);
    EXPECT_EQ(file.substr(0, 4), "NPK!");
    EXPECT_EQ(npktest::getU32(file, 4), 27u);
    EXPECT_EQ(npktest::getU32(file, 8), 2u);
    EXPECT_EQ(npktest::getU32(file, 12), 24u);
    EXPECT_EQ(npktest::getU32(file, 16), 24 + table);
    // The header holds the time of saving in seconds; five seconds of slack allow for a slow run.
    EXPECT_NEAR(double(npktest::getU32(file, 20)), double(time(nullptr)), 5.0);
    // Entities created here are stored unchanged, back to back after the table.
    EXPECT_EQ(file.substr(24 + table), "0123456789abc");

    std::vector<unsigned char> t(file.begin() + 24, file.begin() + 24 + table);
    // The table is enciphered on disk, so its fields can be compared only after this step. The
    // header before it and the data after it were read as they stand.
    KNpkCipher::xxteaDecipher(t.data(), t.size(), settings, true);
    std::string plain(t.begin(), t.end());
    EXPECT_EQ(npktest::getU32(plain, 0), 24 + table);
    // Stored size and original size are separate fields; they are equal here because nothing was
    // compressed.
    EXPECT_EQ(npktest::getU32(plain, 4), 10u);
    EXPECT_EQ(npktest::getU32(plain, 8), 10u);
    EXPECT_EQ(npktest::getU32(plain, 12), npk::kDefaultFlags);
    struct stat st;
    // This is the path that source wrote, so the record must carry the modification time of the
    // source file and not the time of saving.
    stat(dir.file("one").c_str(), &st);
    EXPECT_EQ(npktest::getU32(plain, 16), uint32_t(st.st_mtime));
    EXPECT_EQ(npktest::getU32(plain, 20), 0u);
    EXPECT_EQ(npktest::getU32(plain, 24), 3u);
    EXPECT_EQ(plain.substr(28, 3), "one");
    // The second record begins at 28 + 3 = 31. Its data follow the ten bytes of the first entity,
    // at 90 + 10 = 100.
    EXPECT_EQ(npktest::getU32(plain, 31), 24 + table + 10);
    EXPECT_EQ(npktest::getU32(plain, 31 + 24), 7u);
    // The name starts at 31 + 28 = 59 and is compared up to the end of the table, so stray bytes
    // after the last record would show up here too.
    EXPECT_EQ(plain.substr(31 + 28), "sub/two");
}

TEST_F(NpkLibrary, TableOfLengthFiveMod8HasItsTailScrambledInByteOrder)
{
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("a", "data").c_str(), "a"); // one record of 28 + 1 = 29 bytes
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);
    std::string file = ktest::readFile(dir.file("p.npk"));
    // The last five table bytes are the name length (1, 0, 0, 0) and 'a', each XORed with the
    // scramble of byte k: key words 0, 3, 2, 1, 0 with XXTEA marker bytes 4, 3, 2, 1, 0.
    const unsigned char scramble[5] = {0xBD, 0x20, 0x7B, 0xAA, 0x88};
    // 29 is 3 * 8 + 5, so the tail starts at table byte 24, right where the name length is stored.
    // For k = 0 the file must hold 1 ^ 0xBD = 0xBC, and for k = 4 it must hold 0x61 ^ 0x88 = 0xE9.
    const unsigned char plain[5] = {1, 0, 0, 0, 'a'};
    for (int k = 0; k < 5; k++)
        EXPECT_EQ(static_cast<unsigned char>(file[24 + 24 + k]), plain[k] ^ scramble[k]) << k;
}

TEST_F(NpkLibrary, EmptySourceFileBecomesEntityOfSizeZero)
{
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("empty", "").c_str(), "empty");
    // A second entity with data follows, to show that the empty one doesn't shift the offsets of
    // what comes after it.
    p->addFile(source("full", "xyz").c_str(), "full");
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);
    std::unique_ptr<KNpkPackage> r(KNpkPackage::openFile(dir.file("p.npk").c_str(), &settings));
    ASSERT_TRUE(r);
    KPackageEntity* e = r->findEntity("empty");
    ASSERT_NE(e, nullptr);
    // An empty entity records offset 0 and not the place where its data would have begun, so an
    // offset of 0 goes with a size of 0 and doesn't point at the header.
    EXPECT_EQ(e->offset, 0u);
    EXPECT_EQ(e->storedSize, 0u);
    EXPECT_EQ(e->originalSize, 0u);
    // Decoding zero bytes counts as success: the helper expects a return of 1 here as well.
    EXPECT_EQ(decoded(e), "");
    EXPECT_EQ(decoded(r->findEntity("full")), "xyz");
}

// Large data are handed to the disk in chunks while the package is written; blocks on both
// sides of a hand-off keep their bytes and offsets.
TEST_F(NpkLibrary, PackageOfSeveralMegabytesRoundTrips)
{
    const std::string big = npktest::bytesOf(3, 5u << 20);
    // Seventeen bytes between two large blocks give the third entity an offset that is not a round
    // number, so a miscounted chunk would move it.
    const std::string small = npktest::bytesOf(4, 17);
    const std::string medium = npktest::bytesOf(5, (3u << 20) + 5);
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("big", big).c_str(), "big");
    p->addFile(source("small", small).c_str(), "small");
    p->addFile(source("medium", medium).c_str(), "medium");
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);
    std::unique_ptr<KNpkPackage> r(KNpkPackage::openFile(dir.file("p.npk").c_str(), &settings));
    ASSERT_TRUE(r);
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of binary data, which
    // EXPECT_EQ would do.
    EXPECT_TRUE(decoded(r->findEntity("big")) == big);
    EXPECT_TRUE(decoded(r->findEntity("small")) == small);
    EXPECT_TRUE(decoded(r->findEntity("medium")) == medium);
}

TEST_F(NpkLibrary, EveryEntityFlagCombinationRoundTrips)
{
    // The last field tells whether the stored data are expected to shrink, which is not the same
    // as having the zlib flag set.
    struct Case { uint32_t flags; size_t size; bool compressed; };
    // Sizes such as 13 and 29 are not multiples of 8 (29 = 3 * 8 + 5), so data that don't fill
    // their last cipher block are covered as well. The two TEA orders appear both with and without
    // compression.
    const Case cases[] = {
        {0, 300, false},
        {npk::kDefaultFlags, 13, false},
        {npk::kFlagXxtea, 13, false},
        {npk::kFlagXxtea, 4096, false},
        {npk::kFlagZlib, 4096, true},
        {npk::kFlagZlib, 200, false},                          // under 256: stays plain
        {npk::kFlagZlib | npk::kFlagXxtea, 5000, true},
        {npk::kFlagTea, 1001, false},                          // TEA before compression
        {npk::kFlagTea | npk::kFlagZlib, 3000, true},
        {npk::kFlagTea | npk::kFlagTeaAfterCompression, 29, false},
        {npk::kFlagTea | npk::kFlagTeaAfterCompression | npk::kFlagZlib, 2999, true},
    };
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    std::vector<std::string> contents;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
    {
        // Compressible: a repeating pattern with some noise.
        std::string bytes;
        while (bytes.size() < cases[i].size)
            bytes += "pattern " + std::to_string(bytes.size() % 97) + npktest::bytesOf(unsigned(i), 3);
        bytes.resize(cases[i].size);
        contents.push_back(bytes);
        KPackageEntity* e = p->addFile(source("f" + std::to_string(i), bytes).c_str(), ("f" + std::to_string(i)).c_str());
        ASSERT_NE(e, nullptr);
        // Flags for the stored form are chosen through newFlags and take effect at the next save;
        // flags describes how an entity is stored at present.
        e->newFlags = cases[i].flags;
    }
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);
    std::string file = ktest::readFile(dir.file("p.npk"));
    std::unique_ptr<KNpkPackage> r(KNpkPackage::openFile(dir.file("p.npk").c_str(), &settings));
    ASSERT_TRUE(r);
    for (size_t i = 0; i < contents.size(); i++)
    {
        KPackageEntity* e = r->getEntity(i);
        EXPECT_EQ(e->originalSize, contents[i].size()) << i;
        // The 200-byte entity keeps its zlib flag although its data were left uncompressed, so the
        // flag alone doesn't prove that stored bytes are compressed.
        EXPECT_EQ(bool(e->flags & npk::kFlagZlib), cases[i].compressed || cases[i].flags & npk::kFlagZlib && cases[i].size < 256) << i;
        if (cases[i].compressed)
            EXPECT_LT(e->storedSize, e->originalSize) << i;
        // Masking out the zlib flag and the TEA order flag leaves the bits that ask for a cipher.
        // Raw bytes in the file may equal the source only when no such bit is set and nothing was
        // compressed, as for the 200-byte case.
        bool plainStored = (cases[i].flags & ~npk::kFlagTeaAfterCompression & ~npk::kFlagZlib) == 0;
        EXPECT_EQ(file.substr(e->offset, e->storedSize) == contents[i], plainStored && !cases[i].compressed) << i;
        EXPECT_EQ(decoded(e), contents[i]) << i;
    }

    // Saving again with other flags decodes and re-encodes; the bytes survive.
    r->getEntity(2)->newFlags = npk::kFlagZlib;
    r->getEntity(4)->newFlags = npk::kDefaultFlags;
    ASSERT_EQ(r->save(dir.file("q.npk").c_str(), false), 1);
    std::unique_ptr<KNpkPackage> q(KNpkPackage::openFile(dir.file("q.npk").c_str(), &settings));
    ASSERT_TRUE(q);
    for (size_t i = 0; i < contents.size(); i++)
        EXPECT_EQ(decoded(q->getEntity(i)), contents[i]) << i;
}

TEST_F(NpkLibrary, OverwriteGoesThroughTemporaryNameAndKeepsEntities)
{
    const std::string path = dir.file("game.npk");
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("a", "alpha").c_str(), "a");
    ASSERT_EQ(p->save(path.c_str(), false), 1);
    const std::string before = ktest::readFile(path);

    // Without overwrite an existing package is refused and left alone.
    std::unique_ptr<KNpkPackage> other(KNpkPackage::create(&settings));
    other->addFile(source("z", "zulu").c_str(), "z");
    // Here save returns the error code itself, unlike addFile, which returns null and leaves the
    // code in getLastError.
    EXPECT_EQ(other->save(path.c_str(), false), npk::kErrorFileExists);
    EXPECT_EQ(ktest::readFile(path), before);

    // Reopen, add, save over itself: the old entity is copied from the file being replaced.
    // A stray file already named like the temporary one is not touched.
    ASSERT_TRUE(ktest::writeFile(path + "_", "not mine"));
    std::unique_ptr<KNpkPackage> r(KNpkPackage::openFile(path.c_str(), &settings));
    ASSERT_TRUE(r);
    r->addFile(source("b", "bravo").c_str(), "b");
    // With "game.npk_" already taken, the save has to find another temporary name, and replacing
    // the package must still succeed.
    ASSERT_EQ(r->save(path.c_str(), true), 1);
    EXPECT_EQ(ktest::readFile(path + "_"), "not mine");
    std::vector<std::string> names;
    readDirectory(dir.path().c_str(), &names);
    // A prefix test picks out the names that begin with the package's own. Only the package and
    // the stray file may remain, so a leftover temporary file fails here.
    for (const std::string& n : names)
        EXPECT_TRUE(n.rfind("game.npk", 0) != 0 || n == "game.npk" || n == "game.npk_") << n;
    EXPECT_EQ(decoded(r->findEntity("a")), "alpha"); // now read from the new file
    EXPECT_EQ(decoded(r->findEntity("b")), "bravo");
    std::remove((path + "_").c_str());

    // Now the plain temporary name is free and no entity has changed. Both must be copied out of
    // the file about to be replaced, in the same order, and the temporary file must be gone
    // afterwards.
    ASSERT_EQ(r->save(path.c_str(), true), 1);
    std::unique_ptr<KNpkPackage> again(KNpkPackage::openFile(path.c_str(), &settings));
    ASSERT_TRUE(again);
    ASSERT_EQ(again->getEntityCount(), 2u);
    EXPECT_EQ(decoded(again->getEntity(0)), "alpha");
    EXPECT_EQ(decoded(again->getEntity(1)), "bravo");
    EXPECT_FALSE(isFileExist((path + "_").c_str()));
}

TEST_F(NpkLibrary, FailedSaveKeepsThePreviousPackageAndReportsIt)
{
    const std::string path = dir.file("game.npk");
    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&settings));
    p->addFile(source("a", "alpha").c_str(), "a");
    ASSERT_EQ(p->save(path.c_str(), false), 1);
    const std::string before = ktest::readFile(path);

    std::unique_ptr<KNpkPackage> r(KNpkPackage::openFile(path.c_str(), &settings));
    std::string gone = source("gone", "will vanish");
    r->addFile(gone.c_str(), "gone");
    // Adding succeeded while the source existed; removing it now makes the later save fail when it
    // comes to read the bytes.
    std::remove(gone.c_str());
    EXPECT_EQ(r->save(path.c_str(), true), npk::kErrorFileNotFound);
    EXPECT_EQ(ktest::readFile(path), before);
    std::vector<std::string> names;
    readDirectory(dir.path().c_str(), &names);
    for (const std::string& n : names)
        EXPECT_EQ(n.find("game.npk_"), std::string::npos) << n;
    // The package is still usable and reads the old file.
    EXPECT_EQ(decoded(r->findEntity("a")), "alpha");

    // A missing target folder is an error, as save doesn't create it, and a null path is reported
    // rather than used.
    EXPECT_EQ(p->save(dir.file("no/such/dir/x.npk").c_str(), true), npk::kErrorCannotOpen);
    EXPECT_EQ(p->save(nullptr, true), npk::kErrorNoPath);
}
