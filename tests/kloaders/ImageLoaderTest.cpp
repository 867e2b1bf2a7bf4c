// The image loader chain and its three decoders: small TGA files written by the tests for the
// packet and header rules (including hostile headers), and the shared real files (PngSuite,
// libjpeg-turbo and Pillow samples, TGA files with reference PNGs) for the decoders themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KFileOpenHook.h"
#include "KFileTools.h"
#include "KImage.h"
#include "KImageLoader.h"
#include "KJpegLoader.h"
#include "KLog.h"
#include "KPngLoader.h"
#include "KStdFile.h"
#include "KTgaLoader.h"
#include "TestSupport.h"

namespace {

// Runs image files through the TGA, PNG and JPEG decoders, either directly or through the chain
// K_loadImage, and compares the decoded pixels, sizes and error messages. The TGA tests glue
// tgaHeader, bgr pixels and packet bytes into a string, write it to a scratch directory and load
// it from there; the RealImages tests read shared sample files instead. pixelsOf copies an image
// out for whole-image comparison, and LogCapture collects the engine log while it is in scope. The
// log capture, the size limit and the file open hook are global settings, so each is put back
// after use.
std::string tgaHeader(unsigned char type, unsigned int width, unsigned int height, unsigned char depth,
                      unsigned char descriptor, unsigned char idLength = 0)
{
    // The 18 header bytes start at zero, so the fields not set below, such as the colour map and
    // the origin, read as 0.
    std::string header(18, '\0');
    // The caller has to append exactly this many ID bytes between the header and the pixels.
    header[0] = (char)idLength;
    // Type 2 is raw true colour and 10 the same with run-length packets; 1 is colour-mapped and 3
    // greyscale.
    header[2] = (char)type;
    // Sizes are 16-bit, low byte first: a width of 300 is stored as 2c 01.
    header[12] = (char)(width & 0xff);
    header[13] = (char)(width >> 8);
    header[14] = (char)(height & 0xff);
    header[15] = (char)(height >> 8);
    header[16] = (char)depth;
    // Bit 0x20 says that the top row comes first, and the low four bits give the number of alpha
    // bits, so 0x28 is a top-first image with 8 bits of alpha.
    header[17] = (char)descriptor;
    return header;
}

std::string bgr(unsigned char r, unsigned char g, unsigned char b)
{
    // TGA stores blue first; the parameters stay in the red, green, blue order that the decoded
    // image has.
    return std::string{(char)b, (char)g, (char)r};
}

std::vector<unsigned char> pixelsOf(const KImage& image)
{
    const unsigned char* data = static_cast<const unsigned char*>(image.getData());
    return std::vector<unsigned char>(data, data + image.getByteSize());
}

// Captures the engine log for one test.
class LogCapture
{
public:
    // The log writes straight into lines of this object. Use one capture at a time: the destructor
    // of any of them switches capturing off altogether.
    LogCapture() { KLog::setCapture(&lines); }
    ~LogCapture() { KLog::setCapture(nullptr); }
    bool contains(const std::string& function, const std::string& text) const
    {
        // Only an error-level line with exactly this function and text counts; a part of the text
        // is not enough.
        for (const KLogLine& line : lines)
            if (line.function == function && line.text == text && line.level == K_LOG_ERROR)
                return true;
        return false;
    }
    std::vector<KLogLine> lines;
};

class TgaTest : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = m_dir.file(name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a string.
        EXPECT_TRUE(ktest::writeFile(path, bytes));
        return path;
    }
    ktest::ScratchDir m_dir;
};

TEST_F(TgaTest, BothOriginsGiveTheSameTopFirstRgbImage)
{
    // 2 x 2: top row red, green; bottom row blue, white. An ID field is skipped.
    std::string top = bgr(255, 0, 0) + bgr(0, 255, 0);
    // The two files hold the same rows in opposite order, and the origin bit tells the decoder
    // which comes first. Ignoring the bit would turn one of the images upside down.
    std::string bottom = bgr(0, 0, 255) + bgr(255, 255, 255);
    std::string topFirst = write("tl.tga", tgaHeader(2, 2, 2, 24, 0x20, 3) + "abc" + top + bottom);
    std::string bottomFirst = write("bl.tga", tgaHeader(2, 2, 2, 24, 0x00) + bottom + top);

    KImage a, b;
    ASSERT_TRUE(K_loadTgaImage(topFirst.c_str(), &a));
    ASSERT_TRUE(K_loadTgaImage(bottomFirst.c_str(), &b));
    EXPECT_EQ(a.getComponents(), 3u);
    EXPECT_EQ(a.getDataType(), K_UBYTE);
    const std::vector<unsigned char> expected = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    EXPECT_EQ(pixelsOf(a), expected);
    EXPECT_EQ(pixelsOf(b), expected);
}

TEST_F(TgaTest, RunAndLiteralPacketsOf32BitPixels)
{
    // 0x85: one pixel six times; 0x05: six literal pixels.
    std::string packets = "\x85" + bgr(10, 20, 30) + "\x40" + "\x05";
    // Literal pixel i has red i, so a lost or repeated pixel shows up as a shifted value in the
    // second row.
    for (int i = 0; i < 6; i++)
        packets += bgr((unsigned char)i, 0, 0) + "\xff";
    // The image is 6 x 2, so the run packet fills the first row exactly and the literal packet the
    // second.
    std::string path = write("rle.tga", tgaHeader(10, 6, 2, 32, 0x28) + packets);

    KImage image;
    ASSERT_TRUE(K_loadTgaImage(path.c_str(), &image));
    ASSERT_EQ(image.getComponents(), 4u);
    unsigned char pixel[4];
    for (unsigned int x = 0; x < 6; x++)
    {
        ASSERT_TRUE(image.readPixel(x, 0, pixel));
        EXPECT_EQ(std::vector<unsigned char>(pixel, pixel + 4), (std::vector<unsigned char>{10, 20, 30, 0x40}));
        ASSERT_TRUE(image.readPixel(x, 1, pixel));
        EXPECT_EQ(pixel[0], x);
        EXPECT_EQ(pixel[3], 0xff);
    }
}

TEST_F(TgaTest, PacketsNeverWritePastTheImage)
{
    // A 2 x 1 image whose packets claim 128 and then 128 more pixels.
    std::string run = write("run.tga", tgaHeader(10, 2, 1, 24, 0x20) + "\xff" + bgr(1, 2, 3) + "\xff" + bgr(4, 5, 6));
    // The low seven bits of a packet byte hold the count minus one: 0x7f means 128 literal pixels,
    // and all 384 bytes of them are present in the file.
    std::string literal = write("literal.tga", tgaHeader(10, 2, 1, 24, 0x20) + "\x7f" + std::string(128 * 3, '\x09'));
    KImage image;
    ASSERT_TRUE(K_loadTgaImage(run.c_str(), &image));
    // The first run fills both pixels and its surplus is dropped without failing the load; nothing
    // of the second packet's colour may appear.
    EXPECT_EQ(pixelsOf(image), (std::vector<unsigned char>{1, 2, 3, 1, 2, 3}));
    ASSERT_TRUE(K_loadTgaImage(literal.c_str(), &image));
    EXPECT_EQ(image.getWidth(), 2u);
}

TEST_F(TgaTest, BadHeadersAndShortDataFailAndLeaveTheImageAlone)
{
    struct Case { const char* name; std::string bytes; };
    // A colour-mapped file has type 1 and also a 1 in its second byte, which tgaHeader leaves at
    // 0.
    std::string colorMapped = tgaHeader(1, 2, 2, 8, 0);
    colorMapped[1] = 1;
    // The short cases miss by known amounts. The raw 4 x 4 image needs 48 bytes and gets 47. The
    // 4000 bytes of 0xff make 1000 packets of 4 bytes, or 128,000 pixels of 16,777,216. The
    // 300-pixel row gets a run of 128 and then 3 literal pixels. 60000 x 60000 at 3 bytes is
    // 10,800,000,000 bytes, more than 32 bits can count.
    const Case cases[] = {
        {"hostile raw", tgaHeader(2, 60000, 60000, 24, 0) + std::string(64, '\0')},
        {"hostile rle", tgaHeader(10, 60000, 60000, 32, 0) + "\xff" + bgr(1, 2, 3) + "\x00"},
        {"large rle with too few packets", tgaHeader(10, 4096, 4096, 24, 0) + std::string(4000, '\xff')},
        {"truncated raw", tgaHeader(2, 4, 4, 24, 0) + std::string(47, '\0')},
        {"truncated rle", tgaHeader(10, 300, 1, 24, 0) + "\xff" + bgr(1, 2, 3) + "\x7f" + std::string(9, '\x01')},
        {"16-bit", tgaHeader(2, 2, 2, 16, 0) + std::string(8, '\0')},
        {"colour-mapped", colorMapped + std::string(4, '\0')},
        {"greyscale", tgaHeader(3, 2, 2, 8, 0) + std::string(4, '\0')},
        {"zero width", tgaHeader(2, 0, 2, 24, 0)},
    };
    KImage image;
    // No case uses a width of 3, so if a failed load had already applied the size from its header,
    // the checks below would notice.
    ASSERT_TRUE(image.create(K_UBYTE, 3, 1, 3));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = write("bad.tga", c.bytes);
        EXPECT_FALSE(K_loadTgaImage(path.c_str(), &image));
        EXPECT_EQ(image.getWidth(), 3u);
        EXPECT_EQ(image.getComponents(), 3u);
    }
}

TEST_F(TgaTest, ShortHeaderIsLoggedAndTheChainLogsItsFailure)
{
    // Ten bytes are fewer than the 18 of a header.
    std::string path = write("short.tga", std::string(10, '\0'));
    LogCapture log;
    KImage image;
    EXPECT_FALSE(K_loadImage(path.c_str(), &image));
    // One failed load leaves two lines: the decoder's reason and then the chain's own summary.
    EXPECT_TRUE(log.contains("K_loadTgaImage", "Load TGA: Could not read header from \"" + path + "\""));
    EXPECT_TRUE(log.contains("K_loadImage", "Could not load \"" + path + "\""));
    // A null path or a null image is answered with false.
    EXPECT_FALSE(K_loadImage(nullptr, &image));
    EXPECT_FALSE(K_loadImage(path.c_str(), nullptr));
    EXPECT_FALSE(K_loadTgaImage(m_dir.file("missing.tga").c_str(), &image));
}

TEST_F(TgaTest, SizeLimitRefusesLargerImages)
{
    std::string path = write("big.tga", tgaHeader(2, 16, 16, 32, 0x20) + std::string(16 * 16 * 4, '\x01'));
    KImage image;
    // The image needs 16 * 16 * 4 = 1024 bytes, so the limit of 1023 is one byte too small.
    K_setMaxImageBytes(16 * 16 * 4 - 1);
    EXPECT_FALSE(K_loadImage(path.c_str(), &image));
    // The limit outlives this test, so it is set back before anything can return early; the check
    // above is an EXPECT and lets execution reach this line. With 0 some limit still applies, as
    // the refusals below show.
    K_setMaxImageBytes(0);
    EXPECT_TRUE(K_loadImage(path.c_str(), &image));
    // 46340 squared is 2,147,395,600, just under 2^31. 65535 x 65535 x 4 is about 17.2 billion and
    // would wrap in 32 bits, and the last product exceeds even 64 bits.
    EXPECT_TRUE(K_isImageSizeAllowed(46340, 46340, 1));
    EXPECT_FALSE(K_isImageSizeAllowed(65535, 65535, 4));
    EXPECT_FALSE(K_isImageSizeAllowed(0xffffffffu, 0xffffffffu, 4));
}

// Serves "package:<name>" from the scratch directory, as a package's hook would.
class RedirectHook : public KFileOpenHook
{
public:
    explicit RedirectHook(std::string dir) : m_dir(std::move(dir)) {}
    KFile* open(const char* path, const char* mode) override
    {
        // Null declines a path without the prefix; 8 is the length of "package:".
        if (strncmp(path, "package:", 8) != 0)
            return nullptr;
        ++opened;
        // Skips the prefix, so "package:served.tga" opens served.tga in the scratch directory.
        return KStdFile::getNew((m_dir + "/" + (path + 8)).c_str(), mode);
    }
    // Counts the opens of prefixed paths only.
    int opened = 0;
private:
    std::string m_dir;
};

TEST_F(TgaTest, FilesComeThroughTheFileOpenHook)
{
    write("served.tga", tgaHeader(2, 1, 1, 24, 0) + bgr(7, 8, 9));
    RedirectHook hook(m_dir.path());
    K_registerFileOpenHook(&hook);
    KImage image;
    // The result is kept and asserted only after the hook is unregistered: a failing ASSERT here
    // would return with the global hook still pointing at a local object.
    bool loaded = K_loadImage("package:served.tga", &image);
    K_registerFileOpenHook(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_GE(hook.opened, 3); // JPEG and PNG tried it first
    EXPECT_EQ(pixelsOf(image), (std::vector<unsigned char>{7, 8, 9}));
}

// The shared real files.

std::string image(const std::string& name)
{
    // The tests below call their KImage loaded or the like, because a local variable named image
    // would hide this function.
    return ktest::testdata("images/" + name);
}

TEST(RealImages, PngColourTypesAfterTheTransforms)
{
    KTEST_REQUIRE_TESTDATA();
    struct Case { const char* file; unsigned int components, width; };
    // Palette files come out as RGB at 8, 4 and 1 bits per pixel. The two tb files carry
    // transparency and gain an alpha channel. All the pictures are square, so the width serves as
    // the expected height too.
    const Case cases[] = {
        {"basn2c08.png", 3, 32}, {"basn6a08.png", 4, 32}, {"basn3p08.png", 3, 32}, {"basn3p04.png", 3, 32},
        {"basn3p01.png", 3, 32}, {"tbbn3p08.png", 4, 32}, {"tbrn2c08.png", 4, 32}, {"basn2c16.png", 3, 32},
        {"basn6a16.png", 4, 32}, {"basi2c08.png", 3, 32}, {"s01n3p01.png", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        KImage loaded;
        ASSERT_TRUE(K_loadPngImage(image(std::string("png/") + c.file).c_str(), &loaded));
        EXPECT_EQ(loaded.getComponents(), c.components);
        EXPECT_EQ(loaded.getWidth(), c.width);
        EXPECT_EQ(loaded.getHeight(), c.width);
        EXPECT_EQ(loaded.getDataType(), K_UBYTE);
    }

    // Interlaced and plain files of the same picture decode alike; 16-bit reduces to 8 bits.
    KImage plain, interlaced;
    ASSERT_TRUE(K_loadImage(image("png/basn2c08.png").c_str(), &plain));
    ASSERT_TRUE(K_loadImage(image("png/basi2c08.png").c_str(), &interlaced));
    EXPECT_EQ(pixelsOf(plain), pixelsOf(interlaced));
    // basn2c08's first pixel is white, its last column fades; the PNG stores top row first.
    unsigned char pixel[3];
    ASSERT_TRUE(plain.readPixel(0, 0, pixel));
    EXPECT_EQ(pixel[0], 255);
}

TEST(RealImages, GreyPngsAreRefusedWithTheirMessage)
{
    KTEST_REQUIRE_TESTDATA();
    // These two are greyscale without and with an alpha channel.
    for (const char* file : {"basn0g08.png", "basn4a08.png"})
    {
        std::string path = image(std::string("png/") + file);
        LogCapture log;
        KImage loaded;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(K_loadImage(path.c_str(), &loaded));
        std::string errors = testing::internal::GetCapturedStderr();
        // The PNG decoder writes to stderr while the chain writes to the log, so both are
        // captured. The text is searched for and not compared whole, as the chain runs other
        // decoders that may print too.
        EXPECT_NE(errors.find("ERROR Load PNG : unsupported color space in " + path + "\n"), std::string::npos);
        EXPECT_TRUE(log.contains("K_loadImage", "Could not load \"" + path + "\""));
        EXPECT_EQ(loaded.getWidth(), 0u);
    }
}

TEST(RealImages, JpegColourLoadsAndGreyOrCmykIsRefused)
{
    KTEST_REQUIRE_TESTDATA();
    KImage baseline, progressive;
    ASSERT_TRUE(K_loadJpegImage(image("jpeg/testorig.jpg").c_str(), &baseline));
    EXPECT_EQ(baseline.getWidth(), 227u);
    EXPECT_EQ(baseline.getHeight(), 149u);
    EXPECT_EQ(baseline.getComponents(), 3u);
    ASSERT_TRUE(K_loadImage(image("jpeg/testorig_progressive.jpg").c_str(), &progressive));
    // Compared byte for byte with no tolerance, the second file having come through the chain.
    EXPECT_EQ(pixelsOf(baseline), pixelsOf(progressive));
    for (const char* file : {"hopper.jpg", "pil_sample_rgb.jpg", "flower.jpg"})
    {
        KImage loaded;
        EXPECT_TRUE(K_loadJpegImage(image(std::string("jpeg/") + file).c_str(), &loaded)) << file;
    }

    // The capture is created inside the loop, so every file starts with an empty log and a message
    // from the previous one cannot satisfy the check.
    for (const char* file : {"testorig_gray.jpg", "hopper_gray.jpg", "pil_sample_cmyk.jpg"})
    {
        SCOPED_TRACE(file);
        std::string path = image(std::string("jpeg/") + file);
        LogCapture log;
        KImage loaded;
        EXPECT_FALSE(K_loadJpegImage(path.c_str(), &loaded));
        EXPECT_TRUE(log.contains("K_loadJpegImage", "Load JPEG: Unsupported color space in \"" + path + "\""));
    }

    // A PNG is not a JPEG: refused without a message.
    LogCapture log;
    KImage loaded;
    EXPECT_FALSE(K_loadJpegImage(image("png/basn2c08.png").c_str(), &loaded));
    // Silence matters because the chain offers every PNG to the JPEG decoder first; a message here
    // would be logged on each successful PNG load.
    EXPECT_TRUE(log.lines.empty());
}

TEST(RealImages, TgaFilesMatchTheirReferencePngs)
{
    KTEST_REQUIRE_TESTDATA();
    struct Case { const char* tga; const char* png; };
    // The files cover both row orders and both raw and packed data, several of them sharing one
    // reference picture.
    const Case cases[] = {
        {"200x32_rgb_bl_raw.tga", "200x32_rgb.png"},   {"200x32_rgb_bl_rle.tga", "200x32_rgb.png"},
        {"200x32_rgba_bl_raw.tga", "200x32_rgba.png"}, {"200x32_rgba_tl_raw.tga", "200x32_rgba.png"},
        {"200x32_rgba_tl_rle.tga", "200x32_rgba.png"}, {"rose24_bl.tga", "rose.png"},
        {"rose24_tl.tga", "rose.png"},                 {"rose24_bl_rle.tga", "rose.png"},
        {"rose32_bl_rle.tga", "rose_rgba.png"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tga);
        KImage tga, png;
        ASSERT_TRUE(K_loadTgaImage(image(std::string("tga/") + c.tga).c_str(), &tga));
        ASSERT_TRUE(K_loadPngImage(image(std::string("tga/") + c.png).c_str(), &png));
        EXPECT_EQ(tga.getWidth(), png.getWidth());
        EXPECT_EQ(tga.getHeight(), png.getHeight());
        EXPECT_EQ(tga.getComponents(), png.getComponents());
        // A plain boolean check, so a mismatch is reported without printing the pixel values.
        EXPECT_TRUE(pixelsOf(tga) == pixelsOf(png));
    }

    // These go through the whole chain, so the test also fails if another decoder accepts one of
    // them.
    for (const char* refused : {"200x32_p_bl_raw.tga", "rose_cmap.tga", "200x32_l_bl_raw.tga", "rgba16.tga",
                                "rose16.tga"})
    {
        KImage loaded;
        EXPECT_FALSE(K_loadImage(image(std::string("tga/") + refused).c_str(), &loaded)) << refused;
    }
}

} // namespace
