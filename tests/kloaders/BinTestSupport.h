// Helpers for the binary mesh and animation file tests: a fixture that gives the engine a level
// and the loaders the binary readers call (the real image loader and the binary animation
// readers), a little-endian byte builder for hand-made files, and small writers of the files the
// level loads (a 1x1 TGA image, shader texts).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "KBinAnimLoader.h"
#include "KBinMeshLoader.h"
#include "KEngine.h"
#include "KImageLoader.h"
#include "KLevel.h"
#include "KTools.h"
#include "TestSupport.h"

namespace bintest {

// Little-endian bytes, built field by field as the file layout lists them.
struct Bytes
{
    std::string data;

    Bytes& i32(int32_t value)
    {
        uint32_t v = (uint32_t)value;
        for (int i = 0; i < 4; i++)
            data.push_back((char)((v >> (8 * i)) & 0xff));
        return *this;
    }
    Bytes& u16(uint16_t value)
    {
        data.push_back((char)(value & 0xff));
        data.push_back((char)(value >> 8));
        return *this;
    }
    Bytes& f32(float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, 4);
        return i32((int32_t)bits);
    }
    Bytes& byte(unsigned char value)
    {
        data.push_back((char)value);
        return *this;
    }
    Bytes& raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
    // Text padded with zero bytes to 8.
    Bytes& signature(const char* text)
    {
        std::string field(text);
        field.resize(8, '\0');
        return raw(field);
    }
    // Length + 1 and the name with its zero byte (nothing more for an empty name).
    Bytes& name(const std::string& text)
    {
        i32((int32_t)text.size() + 1);
        if (!text.empty())
        {
            raw(text);
            byte(0);
        }
        return *this;
    }
};

// A 1x1 uncompressed 24-bit TGA of one colour.
inline std::string tgaPixel(unsigned char r, unsigned char g, unsigned char b)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = 1;
    file[14] = 1;
    file[16] = 24;
    file += std::string{(char)b, (char)g, (char)r};
    return file;
}

class BinFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetEngine();
        KEngine* engine = KEngine::getInstance();
        engine->getImageLoader()->addLoader(K_loadImage);
        engine->getMeshLoader()->addLoader(K_loadBinMesh);
        engine->getArmatureAnimLoader()->addLoader(binArmatureAnimLoad);
        engine->getTexturesAnimLoader()->addLoader(binTexturesAnimLoad);
        engine->getMaterialsAnimLoader()->addLoader(binMaterialsAnimLoad);
        m_level.reset(new KLevel());
        engine->setLevel(m_level.get());
        ASSERT_TRUE(createDirectory(m_dir.file("meshs").c_str()));
        ASSERT_TRUE(createDirectory(m_dir.file("maps").c_str()));
    }
    void TearDown() override
    {
        resetEngine();
        m_level.reset();
    }

    static void resetEngine()
    {
        KEngine* engine = KEngine::getInstance();
        engine->getImageLoader()->clear();
        engine->getMeshLoader()->clear();
        engine->getArmatureAnimLoader()->clear();
        engine->getTexturesAnimLoader()->clear();
        engine->getMaterialsAnimLoader()->clear();
        engine->setRenderingContext(nullptr);
        engine->setLevel(nullptr);
    }

    KLevel* level() { return m_level.get(); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    ktest::ScratchDir m_dir;
    std::unique_ptr<KLevel> m_level;
};

} // namespace bintest
