// A package written by the library, decoded by an independent reader written in Python.
#include "ChildProcess.h"
#include "KNpkFormat.h"
#include "KNpkPackage.h"
#include "NpkTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

// Each byte gives two lowercase digits, high half first, with leading zeros kept: 15 becomes "0f".
// The comparison with the reader's output is textual, so both sides must follow this form.
std::string hex(const unsigned char* bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; i++)
    {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string hex(const std::string& bytes)
{
    return hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

} // namespace

TEST(NpkPythonReader, AgreesOnEveryNameAndByte)
{
    const KPackageSettings s = npktest::testSettings();
    ktest::ScratchDir dir;
    struct Item { std::string name; std::string bytes; uint32_t flags; };
    std::vector<Item> items = {
        {"levels/start.level", "<Korvane version=\"3.0\"/>\n", npk::kDefaultFlags},
        {"maps/empty.png", "", npk::kDefaultFlags},
        {"maps/x.bin", npktest::bytesOf(1, 1234), npk::kFlagXxtea},
        {"sounds/z.wav", std::string(5000, 'z') + npktest::bytesOf(2, 77), npk::kFlagZlib},
        {"scripts/c.lua", std::string(3000, 'c') + "end", npk::kFlagZlib | npk::kFlagXxtea},
        {"shaders/t.vert", npktest::bytesOf(3, 45), npk::kFlagTea | npk::kFlagTeaAfterCompression},
        {"fonts/t2.ttf", std::string(999, 'f'), npk::kFlagTea | npk::kFlagZlib},
    };
    // Lengths run from 0 to 40 over and over, which covers empty entities and each remainder
    // modulo 8 among several hundred records.
    for (int i = 0; i < 300; i++)
        items.push_back({"meshs/m" + std::to_string(i) + ".mesh", npktest::bytesOf(100 + i, i % 41), npk::kDefaultFlags});

    std::unique_ptr<KNpkPackage> p(KNpkPackage::create(&s));
    for (size_t i = 0; i < items.size(); i++)
    {
        // Sources get flat numbered names, so the package names can hold folders that don't exist
        // on disk.
        std::string src = dir.file("src" + std::to_string(i));
        ASSERT_TRUE(ktest::writeFile(src, items[i].bytes));
        p->addFile(src.c_str(), items[i].name.c_str())->newFlags = items[i].flags;
    }
    ASSERT_EQ(p->save(dir.file("p.npk").c_str(), false), 1);

    // Four words of eight hex digits and the terminator make 33 characters.
    char key[33];
    std::snprintf(key, sizeof(key), "%08x%08x%08x%08x", s.key[0], s.key[1], s.key[2], s.key[3]);
    const std::vector<std::string> arguments{KORVANE_SOURCE_DIR "/tests/packages/npk_reader.py", dir.file("p.npk"), key,
                                             hex(s.teaMarker, 8), hex(s.xxteaMarker, 8)};
    ktest::ChildRun reader = ktest::runChild("python3", arguments, std::string(), 300, {});
    ASSERT_EQ(reader.status, 0) << reader.output;
    const std::string& output = reader.output;

    std::istringstream lines(output);
    std::string line;
    size_t index = 0;
    // The reader prints one line per entity in the order of adding: name, tab, bytes in hex. An
    // empty entity ends right after the tab.
    while (std::getline(lines, line))
    {
        // Extra lines stop the test here before items is read past its end.
        ASSERT_LT(index, items.size());
        EXPECT_EQ(line, items[index].name + "\t" + hex(items[index].bytes)) << index;
        index++;
    }
    // Missing lines never enter the loop, so only this count reveals them.
    EXPECT_EQ(index, items.size());
}
