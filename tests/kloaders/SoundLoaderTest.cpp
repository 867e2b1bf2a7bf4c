// The WAV and Ogg Vorbis loaders: header and format cases on generated files, the shared real
// files, refusal messages, and reading through a file-open hook as packaged files are read.
#include "KDataLoader.h"
#include "KFileOpenHook.h"
#include "KFileTools.h"
#include "KOggLoader.h"
#include "KSound.h"
#include "KSoundLoader.h"
#include "KStdFile.h"
#include "KWavLoader.h"

#include "TestSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Builds small WAV files byte by byte, writes them to a scratch directory, loads them, and
// compares the format, rate and bytes of the sound, and the exact text sent to stderr, with a
// table of cases. Refusal cases hand the loader a sound that already holds data, so a partial
// overwrite shows. The Ogg cases work on shared streams, one of them altered in a page header with
// its checksum computed anew. The last test puts both loaders in one chain behind a file-open hook
// that counts the files handed out and closed.
void put16(std::string* s, unsigned int v)
{
    s->push_back((char)(v & 0xff));
    s->push_back((char)((v >> 8) & 0xff));
}

// The low half goes first, which gives the little-endian order RIFF needs: 44100 (0xAC44) becomes
// the bytes 44 ac 00 00.
void put32(std::string* s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

// A canonical 44-byte header followed by the samples; dataSize overrides the stated size.
std::string wav(unsigned int channels, unsigned int rate, unsigned int bits, const std::string& samples,
                long dataSize = -1, unsigned int formatTag = 1)
{
    std::string s = "RIFF";
    // The RIFF size counts what follows its own field, 36 header bytes plus the samples. It keeps
    // to the real sample count even when dataSize states another.
    put32(&s, (uint32_t)(36 + samples.size()));
    s += "WAVEfmt ";
    // A format body of 16 bytes puts "data" at offset 36 and the first sample at 44; the tests
    // below cut and read files at these offsets.
    put32(&s, 16);
    put16(&s, formatTag);
    put16(&s, channels);
    put32(&s, rate);
    put32(&s, rate * channels * bits / 8);
    // Bytes in one frame: stereo 24-bit gives 2 * 24 / 8 = 6, so the 8 bytes of the partial-frame
    // case hold one frame and 2 bytes left over.
    put16(&s, channels * bits / 8);
    put16(&s, bits);
    s += "data";
    // A negative dataSize states the real length. Any other value is written as given, so 5 over
    // four bytes of samples makes a header that promises one byte too many.
    put32(&s, dataSize < 0 ? (uint32_t)samples.size() : (uint32_t)dataSize);
    return s + samples;
}

// Takes ints so that values above 0x7f can stand in a braced list without a narrowing error; each
// keeps its low 8 bits.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s.push_back((char)v);
    return s;
}

// The length is passed along because samples may contain zero bytes, which would end a plain C
// string early.
std::string samplesOf(const KSound& sound)
{
    return std::string((const char*)sound.getData(), sound.getSize());
}

struct LoadResult
{
    bool ok;
    std::string errors;
};

// Both loaders share this signature, so one helper serves them. The capture is closed before
// returning, as googletest allows one stderr capture at a time.
LoadResult load(bool (*loader)(const char*, void*), const std::string& path, KSound* sound)
{
    ::testing::internal::CaptureStderr();
    bool ok = loader(path.c_str(), sound);
    return LoadResult{ok, ::testing::internal::GetCapturedStderr()};
}

// The path must be the very string given to the loader, since the message repeats it.
std::string notWav(const std::string& path)
{
    return "ERROR: \"" + path + "\" is not a valid WAV file!\n";
}

// Samples of 8 and 16 bits must come through unchanged, while deeper ones must come out as 16-bit.
TEST(WavLoader, FormatsFromTheCanonicalHeader)
{
    struct Case
    {
        const char* name;
        std::string file;
        K_SOUND_FORMAT format;
        unsigned int rate;
        // The bytes after conversion, so their count can differ from the file's: two 24-bit
        // samples are 6 bytes in and 4 bytes out.
        std::string samples;
    };
    // The float row fits a scale of 32767 with rounding: 0.5 gives 16383.5, rounded to 16384
    // (0x4000), and -1.0 gives -32767 (0x8001). Both are listed low byte first.
    const Case cases[] = {
        {"mono 8", wav(1, 22050, 8, bytes({0x80, 0x90, 0x70})), K_SOUND_FORMAT_MONO8, 22050,
         bytes({0x80, 0x90, 0x70})},
        {"mono 16", wav(1, 44100, 16, bytes({1, 2, 3, 4})), K_SOUND_FORMAT_MONO16, 44100, bytes({1, 2, 3, 4})},
        {"stereo 8", wav(2, 8000, 8, bytes({1, 2, 3, 4})), K_SOUND_FORMAT_STEREO8, 8000, bytes({1, 2, 3, 4})},
        {"stereo 16", wav(2, 44100, 16, bytes({1, 2, 3, 4, 5, 6, 7, 8})), K_SOUND_FORMAT_STEREO16, 44100,
         bytes({1, 2, 3, 4, 5, 6, 7, 8})},
        // 24-bit samples keep their top 16 bits: 0x123456 -> 0x1234, -2 (0xfffffe) -> 0xffff.
        {"mono 24", wav(1, 44100, 24, bytes({0x56, 0x34, 0x12, 0xfe, 0xff, 0xff})), K_SOUND_FORMAT_MONO16, 44100,
         bytes({0x34, 0x12, 0xff, 0xff})},
        {"stereo 24 with a partial frame", wav(2, 48000, 24, bytes({0, 0, 0x40, 0, 0, 0xc0, 9, 9})),
         K_SOUND_FORMAT_STEREO16, 48000, bytes({0, 0x40, 0, 0xc0})},
        {"mono 32", wav(1, 44100, 32, bytes({0x78, 0x56, 0x34, 0x12})), K_SOUND_FORMAT_MONO16, 44100,
         bytes({0x34, 0x12})},
        // 32-bit float 0.5 (0x3f000000) and -1.0 (0xbf800000).
        {"mono float", wav(1, 44100, 32, bytes({0, 0, 0, 0x3f, 0, 0, 0x80, 0xbf}), -1, 3), K_SOUND_FORMAT_MONO16,
         44100, bytes({0x00, 0x40, 0x01, 0x80})},
        // A stated size shorter than the bytes present reads only the stated size.
        {"short data size", wav(1, 44100, 8, bytes({1, 2, 3, 4}), 2), K_SOUND_FORMAT_MONO8, 44100, bytes({1, 2})},
        {"no samples", wav(1, 44100, 16, ""), K_SOUND_FORMAT_MONO16, 44100, ""},
    };
    ktest::ScratchDir dir;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("sound.wav");
        ASSERT_TRUE(ktest::writeFile(path, c.file));
        // A new sound for each row, so that a result left from the row before cannot satisfy this
        // one.
        KSound sound;
        LoadResult result = load(readWavSound, path, &sound);
        ASSERT_TRUE(result.ok) << result.errors;
        EXPECT_EQ(sound.getFormat(), c.format);
        EXPECT_EQ(sound.getSampleRate(), c.rate);
        EXPECT_EQ(samplesOf(sound), c.samples);
    }
}

TEST(WavLoader, RefusalsLeaveTheSoundAsItWas)
{
    std::string good = wav(1, 44100, 16, bytes({1, 2, 3, 4}));
    // Puts a 12-byte LIST chunk between the format chunk and the data chunk. Other readers may
    // skip it, but this loader is expected to find "data" at offset 36 and to refuse the file
    // otherwise.
    std::string extraChunk = good.substr(0, 36) + "LIST" + bytes({4, 0, 0, 0}) + "INFO" + good.substr(36);
    std::string badSignature = good;
    // Offset 8 is the first letter of "WAVE"; the "RIFF" tag before it stays right.
    badSignature[8] = 'X';
    struct Case
    {
        const char* name;
        std::string file;
        std::string message;
    };
    ktest::ScratchDir dir;
    const std::string path = dir.file("bad.wav");
    const std::string unknown = "Could not load WAV file \"" + path + "\"! Unknown format!\n";
    // A cut at 43 bytes is one short of the full header. The six-channel row holds 12 bytes,
    // exactly one 16-bit frame, so the channel count alone is the reason for refusal. The huge
    // size must be printed as an unsigned number.
    const Case cases[] = {
        {"data past the end", wav(1, 44100, 16, bytes({1, 2, 3, 4}), 5),
         "ERROR: WAV file \"" + path + "\": its data chunk is shorter than its header says (4 of 5 bytes)\n"},
        {"huge data size", wav(2, 44100, 16, bytes({1, 2}), 0xffffffffL),
         "ERROR: WAV file \"" + path + "\": its data chunk is shorter than its header says (2 of 4294967295 bytes)\n"},
        {"chunk before data", extraChunk, notWav(path)},
        {"not WAVE", badSignature, notWav(path)},
        {"header cut short", good.substr(0, 43), notWav(path)},
        {"empty file", "", notWav(path)},
        {"six channels", wav(6, 44100, 16, std::string(12, '\0')), unknown},
        {"no channels", wav(0, 44100, 16, ""), unknown},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ktest::writeFile(path, c.file));
        KSound sound;
        // Format, size and rate that no row's file has, so a loader that touches the sound before
        // it refuses is caught.
        ASSERT_TRUE(sound.create(K_SOUND_FORMAT_STEREO8, 3, 1234));
        LoadResult result = load(readWavSound, path, &sound);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errors, c.message);
        EXPECT_EQ(sound.getFormat(), K_SOUND_FORMAT_STEREO8);
        EXPECT_EQ(sound.getSize(), 3u);
        EXPECT_EQ(sound.getSampleRate(), 1234u);
    }

    KSound sound;
    EXPECT_EQ(load(readWavSound, dir.file("missing.wav"), &sound).errors,
              "ERROR: Could not open WAV sound file \"" + dir.file("missing.wav") + "\"!\n");
    // Called directly because load() takes a std::string, which cannot carry a null path.
    EXPECT_FALSE(readWavSound(nullptr, &sound));
    EXPECT_FALSE(readWavSound(dir.file("missing.wav").c_str(), nullptr));
}

TEST(WavLoader, SharedFiles)
{
    KTEST_REQUIRE_TESTDATA();
    struct Case
    {
        const char* file;
        K_SOUND_FORMAT format;
        unsigned int rate;
        // Bytes in the loaded sound: one second of mono 16-bit at 44100 is 88200, and so is half a
        // second of stereo.
        size_t size;
    };
    const Case cases[] = {
        {"sounds/wav/mono_u8_22050.wav", K_SOUND_FORMAT_MONO8, 22050, 11025},
        {"sounds/wav/mono_s16_44100_1s.wav", K_SOUND_FORMAT_MONO16, 44100, 88200},
        {"sounds/wav/stereo_s16_44100.wav", K_SOUND_FORMAT_STEREO16, 44100, 88200},
        {"sounds/wav/speech_espeak_22050.wav", K_SOUND_FORMAT_MONO16, 22050, 109272},
        // 33 075 bytes of 24-bit samples become 11 025 16-bit samples.
        {"sounds/wav/mono_s24_44100_canonical.wav", K_SOUND_FORMAT_MONO16, 44100, 22050},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        KSound sound;
        LoadResult result = load(readWavSound, ktest::testdata(c.file), &sound);
        ASSERT_TRUE(result.ok) << result.errors;
        EXPECT_EQ(sound.getFormat(), c.format);
        EXPECT_EQ(sound.getSampleRate(), c.rate);
        EXPECT_EQ(sound.getSize(), c.size);
    }

    KSound sound;
    std::string listChunk = ktest::testdata("sounds/wav/list_chunk_before_data.wav");
    LoadResult refused = load(readWavSound, listChunk, &sound);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.errors, notWav(listChunk));
}

TEST(WavLoader, TwentyFourBitKeepsTheWaveform)
{
    KTEST_REQUIRE_TESTDATA();
    std::string raw = ktest::readFile(ktest::testdata("sounds/wav/mono_s24_44100_canonical.wav"));
    // The loop reads 100 samples of 3 bytes after the 44-byte header, so the file must be at least
    // that long before its bytes are touched.
    ASSERT_GT(raw.size(), 44u + 300);
    KSound sound;
    ASSERT_TRUE(readWavSound(ktest::testdata("sounds/wav/mono_s24_44100_canonical.wav").c_str(), &sound));
    const int16_t* samples = (const int16_t*)sound.getData();
    for (size_t i = 0; i < 100; i++)
    {
        const unsigned char* s = (const unsigned char*)raw.data() + 44 + i * 3;
        // The three bytes go into the top of the word so that the sample's sign bit lands in bit
        // 31; the shift back then spreads it. The bytes fe ff ff become 0xfffffe00 and then -2.
        int32_t value = (int32_t)((uint32_t)s[0] << 8 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 24) >> 8;
        // Dropping the low 8 bits rounds downwards, so -2 becomes -1 and not 0.
        EXPECT_EQ(samples[i], (int16_t)(value >> 8)) << i;
    }
}

TEST(OggLoader, SharedFiles)
{
    KTEST_REQUIRE_TESTDATA();
    struct Case
    {
        const char* file;
        K_SOUND_FORMAT format;
        unsigned int rate;
        size_t size;
    };
    // The partly used chunk in numbers: 117376 bytes are 28 chunks of 4096 and 2688 bytes more.
    const Case cases[] = {
        {"sounds/ogg/mono_44100.ogg", K_SOUND_FORMAT_MONO16, 44100, 88200},
        {"sounds/ogg/stereo_44100.ogg", K_SOUND_FORMAT_STEREO16, 44100, 88200},
        {"sounds/ogg/default_dug_metal.1.ogg", K_SOUND_FORMAT_MONO16, 44100, 44100},
        // 58 688 samples: the last 4096-byte chunk is partly used.
        {"sounds/ogg/tnt_explode.ogg", K_SOUND_FORMAT_MONO16, 44100, 117376},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        KSound sound;
        LoadResult result = load(readOggVorbisSound, ktest::testdata(c.file), &sound);
        ASSERT_TRUE(result.ok) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(sound.getFormat(), c.format);
        EXPECT_EQ(sound.getSampleRate(), c.rate);
        EXPECT_EQ(sound.getSize(), c.size);
    }
}

TEST(OggLoader, Refusals)
{
    KTEST_REQUIRE_TESTDATA();
    KSound sound;
    // The two bytes act as a marker: after each refusal below the size must still be 2.
    ASSERT_TRUE(sound.create(K_SOUND_FORMAT_MONO8, 2, 100));
    std::string sixChannels = ktest::testdata("sounds/ogg/six_channel_5.1.ogg");
    LoadResult six = load(readOggVorbisSound, sixChannels, &sound);
    EXPECT_FALSE(six.ok);
    EXPECT_EQ(six.errors, "ERROR Load Vorbis : \"" + sixChannels + "\": unsupported format\n");
    EXPECT_EQ(sound.getSize(), 2u);

    // The first loader of the chain gives way silently to files that are not Ogg streams (every
    // WAV load once printed an Ogg error) and to files it cannot open; an Ogg page that does not
    // carry Vorbis is an error of that file.
    ktest::ScratchDir dir;
    std::string notVorbis = dir.file("other.ogg");
    // The "OggS" tag gets the file past the check for Ogg streams, and the zeros behind it hold no
    // Vorbis header, so the refusal has to come from the decoder.
    ASSERT_TRUE(ktest::writeFile(notVorbis, "OggS" + std::string(60, '\0')));
    struct Case
    {
        std::string file;
        std::string errors;
    };
    const Case cases[] = {
        {ktest::testdata("sounds/wav/mono_u8_22050.wav"), ""},
        {ktest::testdata("sounds/ogg/missing.ogg"), ""},
        {notVorbis, "ERROR Load Vorbis : \"" + notVorbis + "\": input does not appear to be an ogg vorbis bitstream\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        LoadResult result = load(readOggVorbisSound, c.file, &sound);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(sound.getSize(), 2u);
    }
    EXPECT_FALSE(readOggVorbisSound(nullptr, &sound));
    EXPECT_EQ(sound.getSize(), 2u);
}

// The Ogg page checksum starts at zero, takes the highest bit first and has no final inversion, so
// the common zlib CRC-32 gives other values. The page's own checksum field must be zero on entry.
uint32_t oggCrc(const std::string& page)
{
    uint32_t crc = 0;
    for (unsigned char byte : page)
    {
        crc ^= (uint32_t)byte << 24;
        // The polynomial is applied when a set bit leaves at the top. A lone byte 0x01 is shifted
        // seven times to 0x80000000, and the eighth step leaves 0x04c11db7.
        for (int bit = 0; bit < 8; bit++)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Skips the sequence number of the Ogg page at offset (checksum fixed), so the decoder sees a
// lost page there.
std::string withLostPageBefore(std::string file, size_t offset)
{
    // The search starts behind this page's own tag. The last page has no successor, so it ends
    // with the file.
    size_t next = file.find("OggS", offset + 4);
    if (next == std::string::npos)
        next = file.size();
    uint32_t sequence;
    // The sequence number sits at bytes 18 to 21 of the page header; memcpy is used because the
    // offset need not be aligned.
    memcpy(&sequence, &file[offset + 18], 4);
    sequence++;
    memcpy(&file[offset + 18], &sequence, 4);
    // The checksum is defined over the page with this field zeroed. With a stale value the decoder
    // would drop the page as damaged instead of noticing a gap before it.
    memset(&file[offset + 22], 0, 4);
    uint32_t crc = oggCrc(file.substr(offset, next - offset));
    memcpy(&file[offset + 22], &crc, 4);
    return file;
}

TEST(OggLoader, DecodingErrorIsSkippedAndTheLengthKept)
{
    KTEST_REQUIRE_TESTDATA();
    std::string whole = ktest::readFile(ktest::testdata("sounds/ogg/tnt_explode.ogg"));
    size_t lastPage = whole.rfind("OggS");
    ASSERT_NE(lastPage, std::string::npos);
    ktest::ScratchDir dir;
    std::string path = dir.file("hole.ogg");
    ASSERT_TRUE(ktest::writeFile(path, withLostPageBefore(whole, lastPage)));

    KSound sound;
    LoadResult result = load(readOggVorbisSound, path, &sound);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.errors, "ERROR: Error in sound file!\n");
    // Decoding goes on past the gap; what decodes beyond the stated length is clipped.
    EXPECT_EQ(sound.getSize(), 117376u);

    // A stream cut short has a shorter stated length and loads what is there.
    ASSERT_TRUE(ktest::writeFile(path, whole.substr(0, lastPage)));
    // The same sound is loaded again, so the shorter stream has to replace the 117376 bytes it
    // already holds.
    result = load(readOggVorbisSound, path, &sound);
    EXPECT_TRUE(result.ok);
    EXPECT_LT(sound.getSize(), 117376u);
}

// Counts the files the hook hands out and how many are still open, and serves "pack:" names from
// the shared test data, as a package would.
class CountingHook : public KFileOpenHook
{
public:
    KFile* open(const char* path, const char* mode) override
    {
        std::string name = path;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Names without the prefix are declined with null.
        if (name.rfind("pack:", 0) != 0)
            return nullptr;
        // The file belongs to whoever receives it and is given back through destroy(), which
        // deletes it.
        KFile* file = new CountedFile(this);
        file->open(ktest::testdata(name.substr(5)).c_str(), mode);
        if (!file->isOpen())
        {
            file->destroy();
            return nullptr;
        }
        opened++;
        return file;
    }
    int opened = 0;
    int closed = 0;

private:
    class CountedFile : public KStdFile
    {
    public:
        explicit CountedFile(CountingHook* hook) : m_hook(hook) {}
        void destroy() override
        {
            // Counted before the delete, because m_hook is gone with the object.
            m_hook->closed++;
            delete this;
        }

    private:
        CountingHook* m_hook;
    };
};

TEST(SoundLoaderChain, OggFirstThenWavThroughAFileOpenHook)
{
    KTEST_REQUIRE_TESTDATA();
    KDataLoader chain;
    addSoundLoaders(&chain);
    addSoundLoaders(nullptr);
    ASSERT_EQ(chain.getLoadersNumber(), 2u);
    // The order matters: a WAV file must meet the Ogg loader first for the count of opened files
    // below to hold.
    EXPECT_EQ(chain.getLoader(0), &readOggVorbisSound);
    EXPECT_EQ(chain.getLoader(1), &readWavSound);

    CountingHook hook;
    K_registerFileOpenHook(&hook);
    KSound ogg, wave;
    ::testing::internal::CaptureStderr();
    bool oggLoaded = chain.loadData("pack:sounds/ogg/stereo_44100.ogg", &ogg);
    // The Ogg loader tries the WAV file first and must close it when it refuses it.
    bool wavLoaded = chain.loadData("pack:sounds/wav/stereo_s16_44100.wav", &wave);
    ::testing::internal::GetCapturedStderr();
    // The hook is a local object, so it is unregistered before it goes out of scope; no ASSERT
    // stands between the two calls that could leave early.
    K_registerFileOpenHook(nullptr);

    EXPECT_TRUE(oggLoaded);
    EXPECT_TRUE(wavLoaded);
    EXPECT_EQ(ogg.getFormat(), K_SOUND_FORMAT_STEREO16);
    EXPECT_EQ(wave.getSize(), 88200u);
    // One open for the Ogg file and two for the WAV file, first by the Ogg loader and then by the
    // WAV loader.
    EXPECT_EQ(hook.opened, 3);
    EXPECT_EQ(hook.closed, hook.opened);
}

} // namespace
