// Helpers shared by the package tests: fixed test settings, writing source files, building
// packages of older format versions by hand, and reading a package's header fields.
#pragma once

#include "KNpkCipher.h"
#include "KNpkFormat.h"
#include "KPackageSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace npktest {

inline KPackageSettings testSettings()
{
    KPackageSettings s = KPackageSettings::defaults();
    s.key[0] = 0x01234567u;
    s.key[1] = 0x89ABCDEFu;
    s.key[2] = 0xFEDCBA98u; // negative as a signed word: the scramble's remainder is negative
    s.key[3] = 0x76543210u;
    return s;
}

inline void putU32(std::string* out, uint32_t v)
{
    unsigned char b[4];
    npk::writeU32(b, v);
    out->append(reinterpret_cast<char*>(b), 4);
}

inline uint32_t getU32(const std::string& bytes, size_t at)
{
    return npk::readU32(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

inline std::string bytesOf(unsigned seed, size_t size)
{
    std::string s(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; i++)
    {
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

struct OldEntity
{
    std::string name;
    std::string data; // original bytes
    uint32_t flags;
    uint32_t modified;
};

// Encodes an old entity's data as a writer of that version did: XXTEA (0x10) or TEA after
// compression (0x100 | 0x100000) with the tail scramble only from version 25 on.
inline std::string encodeOld(const OldEntity& e, uint32_t version, const KPackageSettings& s)
{
    std::vector<unsigned char> d(e.data.begin(), e.data.end());
    bool tail = version > 24;
    if ((e.flags & npk::kFlagTea) && (e.flags & npk::kFlagTeaAfterCompression))
        KNpkCipher::teaEncipher(d.data(), d.size(), s, tail);
    if (e.flags & npk::kFlagXxtea)
        KNpkCipher::xxteaEncipher(d.data(), d.size(), s, tail);
    return std::string(d.begin(), d.end());
}

// A package of version 21 to 26 laid out as those versions did: header, data blocks, then the
// entity table up to the end of the file.
inline std::string buildOldPackage(uint32_t version, const std::vector<OldEntity>& entities,
                                   const KPackageSettings& s, const char* signature = "NPK!")
{
    const size_t headerSize = version > 22 ? 24 : 20;
    std::string data;
    std::vector<uint32_t> offsets;
    for (const OldEntity& e : entities)
    {
        offsets.push_back(static_cast<uint32_t>(headerSize + data.size()));
        data += encodeOld(e, version, s);
    }
    const uint32_t tableOffset = static_cast<uint32_t>(headerSize + data.size());

    std::string table;
    for (size_t i = 0; i < entities.size(); i++)
    {
        const OldEntity& e = entities[i];
        std::string head;
        putU32(&head, offsets[i]);
        putU32(&head, static_cast<uint32_t>(e.data.size()));
        putU32(&head, static_cast<uint32_t>(e.data.size()));
        putU32(&head, e.flags);
        if (version == 21)
        {
            uint64_t fileTime = uint64_t(e.modified) * 10000000u + npk::kFileTimeEpoch;
            putU32(&head, static_cast<uint32_t>(fileTime));
            putU32(&head, static_cast<uint32_t>(fileTime >> 32));
        }
        else
        {
            putU32(&head, e.modified);
            putU32(&head, 0);
        }
        putU32(&head, static_cast<uint32_t>(e.name.size()));
        std::string name = e.name;
        if (version <= 23)
        {
            KNpkCipher::teaEncipher(reinterpret_cast<unsigned char*>(&head[0]), head.size(), s, false);
            KNpkCipher::teaEncipher(reinterpret_cast<unsigned char*>(&name[0]), name.size(), s, false);
        }
        table += head + name;
    }
    unsigned char* t = reinterpret_cast<unsigned char*>(&table[0]);
    if (version == 24)
        KNpkCipher::teaEncipher(t, table.size(), s, false);
    else if (version == 25)
        KNpkCipher::teaEncipher(t, table.size(), s, true);
    else if (version == 26)
        KNpkCipher::xxteaEncipher(t, table.size(), s, true);

    std::string out(signature, 4);
    putU32(&out, version);
    putU32(&out, static_cast<uint32_t>(entities.size()));
    putU32(&out, tableOffset);
    putU32(&out, static_cast<uint32_t>(headerSize));
    if (version > 22)
        putU32(&out, 0x5A5A5A5Au);
    return out + data + table;
}

} // namespace npktest
