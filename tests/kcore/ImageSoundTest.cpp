/*
 * Checks the storage rules of images and sounds: what create() allocates, how clear() fills it,
 * and how pixels are addressed. A successful create() replaces the contents, while a refused one
 * must leave the former format, size and data in place. The failure tests therefore set up a valid
 * object first and inspect it again after each refusal.
 */
#include "KImage.h"
#include "KSound.h"

#include <gtest/gtest.h>
#include <climits>
#include <cstring>

TEST(KImageTest, CreatesZeroedPixelsOfTheTypeAndCountsValues)
{
    KImage image;
    EXPECT_EQ(nullptr, image.getData());
    ASSERT_TRUE(image.create(K_FLOAT, 5, 3, 3));
    EXPECT_EQ(K_FLOAT, image.getDataType());
    EXPECT_EQ(5u, image.getWidth());
    EXPECT_EQ(3u, image.getHeight());
    EXPECT_EQ(3u, image.getComponents());
    // The size counts component values, 5 * 3 * 3 = 45, not pixels or bytes.
    EXPECT_EQ(45u, image.getSize());
    EXPECT_EQ(45u * sizeof(float), image.getByteSize());
    const float* values = static_cast<const float*>(image.getData());
    for (size_t i = 0; i < image.getSize(); i++)
        EXPECT_EQ(0.0f, values[i]);
}

TEST(KImageTest, PixelsLandRowAfterRowAndStayInside)
{
    KImage image;
    ASSERT_TRUE(image.create(K_UBYTE, 4, 2, 4));
    const unsigned char background[4] = {255, 255, 255, 0};
    image.clear(background);
    const unsigned char red[4] = {255, 0, 0, 255};
    EXPECT_TRUE(image.writePixel(3, 1, red));
    // Each coordinate needs its own bound. In a 4-wide image (4, 0) has pixel offset 4, which is
    // inside the buffer but belongs to (0, 1), so checking the offset alone would let it through.
    EXPECT_FALSE(image.writePixel(4, 0, red));
    EXPECT_FALSE(image.writePixel(0, 2, red));
    EXPECT_FALSE(image.writePixel(0, 0, nullptr));

    const unsigned char* bytes = static_cast<const unsigned char*>(image.getData());
    // The pixel index is y * width + x, so (3, 1) is 1 * 4 + 3 = 7 and starts at byte 28.
    // Comparing the other seven shows the write did not spill over.
    for (unsigned int pixel = 0; pixel < 8; pixel++)
    {
        const unsigned char* expected = pixel == 7 ? red : background; // (3, 1) is the last pixel
        EXPECT_EQ(0, memcmp(expected, bytes + pixel * 4, 4)) << "pixel " << pixel;
    }
    unsigned char read[4] = {};
    EXPECT_TRUE(image.readPixel(3, 1, read));
    EXPECT_EQ(0, memcmp(red, read, 4));
    EXPECT_FALSE(image.readPixel(3, 2, read));

    // A null colour means zero bytes. The bytes pointer taken earlier is read again below, so
    // clearing must keep the same buffer.
    image.clear(nullptr);
    for (size_t i = 0; i < image.getByteSize(); i++)
        EXPECT_EQ(0, bytes[i]);
}

TEST(KImageTest, RefusedSizesLeaveTheImageAsItWas)
{
    KImage image;
    ASSERT_TRUE(image.create(K_USHORT, 2, 2, 1));
    const unsigned short value = 0xBEEF;
    // Put in the last pixel so that the loop below can tell surviving data from a fresh zeroed
    // buffer.
    image.writePixel(1, 1, &value);

    struct Case
    {
        int type;
        unsigned int width, height, components;
    };
    const Case refused[] = {
        {K_DOUBLE, UINT_MAX, UINT_MAX, 4}, // width * height fits, * components does not
        {K_UBYTE, 1, 1, 0},
        {K_UBYTE, 1, 1, 5},
        {9, 1, 1, 1},
        {-1, 1, 1, 1},
    };
    for (const Case& c : refused)
    {
        EXPECT_FALSE(image.create((K_TYPES)c.type, c.width, c.height, c.components))
            << c.type << " " << c.width << "x" << c.height << "x" << c.components;
        EXPECT_EQ(K_USHORT, image.getDataType());
        EXPECT_EQ(4u, image.getSize());
        unsigned short back = 0;
        EXPECT_TRUE(image.readPixel(1, 1, &back));
        EXPECT_EQ(value, back);
    }

    // Zero width is accepted, unlike zero components: the old image is replaced by an empty one
    // without data, and then no coordinate is valid.
    EXPECT_TRUE(image.create(K_UBYTE, 0, 16, 4));
    EXPECT_EQ(0u, image.getSize());
    EXPECT_EQ(nullptr, image.getData());
    EXPECT_FALSE(image.writePixel(0, 0, &value));
}

TEST(KTypesTest, TypeSizes)
{
    // Indexed by the type's enum value, so the order of this table must follow the enum.
    const size_t sizes[] = {1, 1, 1, 2, 2, 4, 4, 4, 8};
    for (int type = K_BOOL; type <= K_DOUBLE; type++)
        EXPECT_EQ(sizes[type], K_getTypeSize(type)) << type;
    EXPECT_EQ(0u, K_getTypeSize(9));
}

TEST(KSoundTest, CreatesSilenceOfTheFormat)
{
    KSound sound;
    EXPECT_EQ(nullptr, sound.getData());
    ASSERT_TRUE(sound.create(K_SOUND_FORMAT_STEREO8, 64, 22050));
    EXPECT_EQ(K_SOUND_FORMAT_STEREO8, sound.getFormat());
    EXPECT_EQ(64u, sound.getSize());
    EXPECT_EQ(22050u, sound.getSampleRate());
    const unsigned char* bytes = static_cast<const unsigned char*>(sound.getData());
    for (size_t i = 0; i < sound.getSize(); i++)
        EXPECT_EQ(128, bytes[i]); // unsigned 8-bit silence

    ASSERT_TRUE(sound.create(K_SOUND_FORMAT_MONO16, 8, 44100));
    short* samples = static_cast<short*>(sound.getData());
    samples[0] = 1234;
    // Silence in 16-bit samples is 0, unlike the 128 used for 8-bit ones, so the fill depends on
    // the format.
    sound.clear();
    EXPECT_EQ(0, samples[0]);

    // A format outside the enum is refused, and the 8-byte mono sound from before stays complete.
    EXPECT_FALSE(sound.create((K_SOUND_FORMAT)4, 16, 8000));
    EXPECT_EQ(K_SOUND_FORMAT_MONO16, sound.getFormat());
    EXPECT_EQ(8u, sound.getSize());
    EXPECT_EQ(44100u, sound.getSampleRate());

    sound.destroy();
    EXPECT_EQ(0u, sound.getSize());
    EXPECT_EQ(nullptr, sound.getData());
}
