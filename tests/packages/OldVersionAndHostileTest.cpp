// Packages of older format versions built by hand, and truncated or hostile packages.
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "KNpkReader.h"
#include "NpkTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Reads an entity through both forms of readEntity. Without a result pointer the read must
// succeed, with code 1; a test that expects a failure passes the pointer and checks the code
// itself.
std::string decoded(KPackageEntity* entity, int* result = nullptr)
{
    std::vector<unsigned char> out;
    int r = KNpkReader::readEntity(entity, &out);
    // The block form the file-open hook uses must decode the same bytes and fail the same way.
    std::unique_ptr<unsigned char[]> block;
    size_t size = 0;
    EXPECT_EQ(KNpkReader::readEntity(entity, &block, &size), r);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.get()), size), std::string(out.begin(), out.end()));
    if (result)
        *result = r;
    else
        EXPECT_EQ(r, 1);
    return std::string(out.begin(), out.end());
}

// Covers plain, XXTEA and TEA data. The sizes 13 and 21 each leave a tail of five bytes after the
// whole blocks, so reading fails to match if the tail scramble is applied for the wrong versions.
// The backslash in the first name tests normalising.
std::vector<npktest::OldEntity> oldEntities()
{
    return {
        {"Maps\\plain.txt", "stored as it is", npk::kDefaultFlags, 1600000000u},
        {"maps/xxtea.bin", npktest::bytesOf(7, 13), npk::kFlagXxtea, 1500000000u},
        {"tea-after.bin", npktest::bytesOf(8, 21), npk::kFlagTea | npk::kFlagTeaAfterCompression, 1400000000u},
    };
}

} // namespace

// The parameter is the format version to build and read.
class NpkOldVersion : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(NpkOldVersion, ReadsEveryEntityAndResavesAsVersion27)
{
    const uint32_t version = GetParam();
    const KPackageSettings s = npktest::testSettings();
    ktest::ScratchDir dir;
    const auto entities = oldEntities();
    for (const char* signature : {"NPK!", "NPAK"})
    {
        ASSERT_TRUE(ktest::writeFile(dir.file("old.npk"), npktest::buildOldPackage(version, entities, s, signature)));
        std::unique_ptr<KNpkPackage> p(KNpkPackage::openFile(dir.file("old.npk").c_str(), &s));
        ASSERT_TRUE(p) << version << " " << signature << " error " << npk::getLastError();
        EXPECT_EQ(p->getVersion(), version);
        // The stamp belongs to the 24-byte header used from version 23 on. With the 20-byte header
        // of 21 and 22 there is none, and it reads as 0.
        EXPECT_EQ(p->getTimeStamp(), version > 22 ? 0x5A5A5A5Au : 0u);
        ASSERT_EQ(p->getEntityCount(), entities.size());
        for (size_t i = 0; i < entities.size(); i++)
        {
            KPackageEntity* e = p->getEntity(i);
            // Only the first name holds a backslash, which is turned into a slash on reading.
            EXPECT_EQ(e->name, i == 0 ? "Maps/plain.txt" : entities[i].name);
            // Version 21 stores a 64-bit file time in 100-nanosecond steps, so the reader has to
            // convert it back to the same seconds the later versions store directly.
            EXPECT_EQ(e->modified, entities[i].modified) << version;
            EXPECT_EQ(e->flags, entities[i].flags);
            EXPECT_EQ(decoded(e), entities[i].data) << version << " " << i;
        }

        // Old entities are decoded and written again in today's form.
        ASSERT_EQ(p->save(dir.file("new.npk").c_str(), true), 1);
        std::unique_ptr<KNpkPackage> n(KNpkPackage::openFile(dir.file("new.npk").c_str(), &s));
        ASSERT_TRUE(n);
        EXPECT_EQ(n->getVersion(), 27u);
        // Looks up by the names as first given, so "Maps\plain.txt" must still find the entity now
        // stored with a slash.
        for (size_t i = 0; i < entities.size(); i++)
            EXPECT_EQ(decoded(n->findEntity(entities[i].name.c_str())), entities[i].data) << version << " " << i;
    }
}

// Each version differs in layout: 21 has file times, 22 plain seconds, 23 adds the stamp, 24
// enciphers the table as a whole instead of record by record, 25 adds the tail scramble and 26
// changes to XXTEA.
INSTANTIATE_TEST_SUITE_P(Versions21To26, NpkOldVersion, ::testing::Values(21u, 22u, 23u, 24u, 25u, 26u));

TEST(NpkOldVersion, OldDataOffsetMustLieBeforeTheTable)
{
    const KPackageSettings s = npktest::testSettings();
    ktest::ScratchDir dir;
    // An entity of version 26 whose data offset points into the table.
    std::vector<npktest::OldEntity> one = {{"a", "", npk::kDefaultFlags, 0}};
    // The single entity is empty, so there is no data block and the table starts right after the
    // header, at 24. Only the header is kept from this package.
    std::string bytes = npktest::buildOldPackage(26, one, s);
    // Rebuild the table by hand: offset = table offset, size 0.
    const uint32_t tableOffset = npktest::getU32(bytes, 12);
    std::string table;
    // A record is seven words and then the name. The five zeros stand for both sizes, the flags
    // and the two time words, and the 1 is the name length.
    npktest::putU32(&table, tableOffset);
    for (int i = 0; i < 5; i++)
        npktest::putU32(&table, 0);
    npktest::putU32(&table, 1);
    table += "a";
    // The table must be enciphered as version 26 expects, or the reader would see garbage and
    // could fail for another reason.
    KNpkCipher::xxteaEncipher(reinterpret_cast<unsigned char*>(&table[0]), table.size(), s, true);
    ASSERT_TRUE(ktest::writeFile(dir.file("p.npk"), bytes.substr(0, tableOffset) + table));
    // Size 0 keeps the entity within the file, so the offset itself must be refused. It equals the
    // table offset, which shows that the limit is exclusive.
    EXPECT_EQ(KNpkPackage::openFile(dir.file("p.npk").c_str(), &s), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorDataOffsetInTable);
}

// A valid two-entity version-27 package to damage.
class NpkHostile : public ::testing::Test
{
protected:
    KPackageSettings s = npktest::testSettings();
    ktest::ScratchDir dir;
    std::string good;

    // Saves "a" as 11 stored bytes and "bee" as a zlib stream of 1000 bytes, in that order. The
    // tests rely on this order and on these sizes. The file is then kept in memory, so every
    // damaged package starts from an intact copy.
    void SetUp() override
    {
        std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&s));
        ktest::writeFile(dir.file("a"), "alpha bytes");
        ktest::writeFile(dir.file("b"), std::string(1000, 'b'));
        p->addFile(dir.file("a").c_str(), "a");
        p->addFile(dir.file("b").c_str(), "bee")->newFlags = npk::kFlagZlib;
        ASSERT_EQ(p->save(dir.file("good.npk").c_str(), false), 1);
        good = ktest::readFile(dir.file("good.npk"));
    }

    // Returns 1 when the package opens and otherwise the error code, so one number can be compared
    // for both outcomes. The package is closed on return, and the next call can write the same
    // file again.
    int openBytes(const std::string& bytes)
    {
        ktest::writeFile(dir.file("bad.npk"), bytes);
        std::unique_ptr<KNpkPackage> p(KNpkPackage::openFile(dir.file("bad.npk").c_str(), &s));
        return p ? 1 : npk::getLastError();
    }

    // Changes a plain header word: the version is at 4, the count at 8, the table offset at 12 and
    // the data offset at 16.
    std::string withU32(size_t at, uint32_t value) const
    {
        std::string b = good;
        unsigned char v[4];
        npk::writeU32(v, value);
        b.replace(at, 4, reinterpret_cast<char*>(v), 4);
        return b;
    }

    // The good package with record field `field` of entity `entity` replaced.
    std::string withRecordField(int entity, size_t field, uint32_t value) const
    {
        // In version 27 the table comes before the data: it fills the bytes from the end of the
        // 24-byte header to the data offset.
        uint32_t dataOffset = npktest::getU32(good, 16);
        std::vector<unsigned char> t(good.begin() + 24, good.begin() + dataOffset);
        // The table is enciphered as one piece, so all of it has to be deciphered to change one
        // word and then enciphered again.
        KNpkCipher::xxteaDecipher(t.data(), t.size(), s, true);
        // Records vary in length: 28 fixed bytes, with the name length at 24, and then the name.
        // Record 0 is named "a", so record 1 starts at 29 and its field 8 lies at byte 37.
        size_t at = 0;
        for (int i = 0; i < entity; i++)
            at += 28 + npk::readU32(t.data() + at + 24);
        npk::writeU32(t.data() + at + field, value);
        KNpkCipher::xxteaEncipher(t.data(), t.size(), s, true);
        std::string b = good;
        // The table keeps its length, so no offset elsewhere in the package moves.
        b.replace(24, t.size(), reinterpret_cast<char*>(t.data()), t.size());
        return b;
    }
};

TEST_F(NpkHostile, DamagedHeadersAndTablesFailWithTheirCodes)
{
    // The undamaged package must open, or the failures below would prove nothing.
    ASSERT_EQ(openBytes(good), 1);
    const uint32_t dataOffset = npktest::getU32(good, 16);
    const uint32_t fileSize = uint32_t(good.size());
    struct Case { const char* what; std::string bytes; int error; };
    // Each case damages one thing. A cut at 22 passes the 20-byte header but not the stamp. The
    // records take 29 and 31 bytes from 24 on, so a cut at 40 and an entity offset of 30 both fall
    // inside the table. The offset 0xFFFFFFF0 lies so near the 32-bit limit that adding a size
    // could wrap around. For stored data the two sizes must be equal, so 12 against 11 is refused.
    const Case cases[] = {
        {"empty file", "", npk::kErrorFileTooShort},
        {"19 bytes", good.substr(0, 19), npk::kErrorFileTooShort},
        {"header without stamp", good.substr(0, 22), npk::kErrorFileTooShort},
        {"cut inside the table", good.substr(0, 40), npk::kErrorFileTooShort},
        {"cut inside the data", good.substr(0, fileSize - 1), npk::kErrorFileTooShort},
        {"signature", "NPK?" + good.substr(4), npk::kErrorNotPackage},
        {"version 20", withU32(4, 20), npk::kErrorUnsupportedVersion},
        {"version 28", withU32(4, 28), npk::kErrorUnsupportedVersion},
        {"huge count", withU32(8, 0xFFFFFFFFu), npk::kErrorFileTooShort},
        {"count one too many", withU32(8, 3), npk::kErrorFileTooShort},
        {"table offset in header", withU32(12, 4), npk::kErrorFileTooShort},
        {"table offset past end", withU32(12, fileSize + 1), npk::kErrorFileTooShort},
        {"data offset past end", withU32(16, fileSize + 100), npk::kErrorFileTooShort},
        {"data offset before table", withU32(16, 10), npk::kErrorFileTooShort},
        {"name length huge", withRecordField(0, 24, 0x7FFFFFFFu), npk::kErrorNameTooLong},
        {"name length past table", withRecordField(1, 24, 300), npk::kErrorFileTooShort},
        {"entity offset past end", withRecordField(1, 0, 0xFFFFFFF0u), npk::kErrorFileTooShort},
        {"entity size past end", withRecordField(0, 4, fileSize), npk::kErrorFileTooShort},
        {"entity data in table", withRecordField(0, 0, 30), npk::kErrorDataOffsetInTable},
        {"original size differs", withRecordField(0, 8, 12), npk::kErrorFileTooShort},
        {"original size beyond zlib", withRecordField(1, 8, 0xFFFFFFFFu), npk::kErrorFileTooShort},
    };
    (void)dataOffset;
    for (const Case& c : cases)
        EXPECT_EQ(openBytes(c.bytes), c.error) << c.what;
}

TEST_F(NpkHostile, CorruptCompressedDataFailsOnReadWithMinus30)
{
    const uint32_t dataOffset = npktest::getU32(good, 16);
    std::string bad = good;
    // The first 11 bytes of data belong to "a", so this is byte 4 of the stream, past the 2-byte
    // zlib header.
    bad[dataOffset + 11 + 4] ^= 0x55; // inside the deflate stream of "bee"
    ktest::writeFile(dir.file("bad.npk"), bad);
    std::unique_ptr<KNpkPackage> p(KNpkPackage::openFile(dir.file("bad.npk").c_str(), &s));
    // Opening does not inflate anything, so the damage shows up when the entity is read.
    ASSERT_TRUE(p);
    int result = 0;
    EXPECT_EQ(decoded(p->findEntity("bee"), &result), "");
    EXPECT_EQ(result, npk::kErrorDecompress);
    // Damage to one entity must leave the others readable.
    EXPECT_EQ(decoded(p->findEntity("a")), "alpha bytes");

    // Claiming a smaller original size than the stream inflates to fails too.
    ktest::writeFile(dir.file("bad.npk"), withRecordField(1, 8, 999));
    p.reset(KNpkPackage::openFile(dir.file("bad.npk").c_str(), &s));
    ASSERT_TRUE(p);
    // The record claims 999 bytes but the stream yields 1000. The read must fail instead of
    // returning a shortened result.
    decoded(p->findEntity("bee"), &result);
    EXPECT_EQ(result, npk::kErrorDecompress);
}

TEST_F(NpkHostile, WrongKeyOrMissingFileOrNoSettings)
{
    KPackageSettings other = s;
    // One flipped key bit turns the deciphered table into garbage. Which check then fails depends
    // on that garbage, so only the null result is tested.
    other.key[0] ^= 1;
    EXPECT_EQ(KNpkPackage::openFile(dir.file("good.npk").c_str(), &other), nullptr);
    // The file itself is good, so the error comes from the absent settings.
    EXPECT_EQ(KNpkPackage::openFile(dir.file("good.npk").c_str(), nullptr), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorNoKey);
    EXPECT_EQ(KNpkPackage::openFile(dir.file("none.npk").c_str(), &s), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorFileNotFound);
    // A directory exists but cannot be opened as a package, so it has a different code from a
    // missing file.
    EXPECT_EQ(KNpkPackage::openFile(dir.path().c_str(), &s), nullptr);
    EXPECT_EQ(npk::getLastError(), npk::kErrorCannotOpen);
}
