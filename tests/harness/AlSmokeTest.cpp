// Proves the headless harness gives real OpenAL: the null device plays a buffer.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Harness, OpenAlNullDevicePlaysABuffer)
{
    ALCdevice* device = alcOpenDevice(nullptr);
    ASSERT_NE(device, nullptr) << "alcOpenDevice failed: set ALSOFT_DRIVERS=null";
    ALCcontext* context = alcCreateContext(device, nullptr);
    ASSERT_NE(context, nullptr);
    alcMakeContextCurrent(context);

    // One second of a 440 Hz tone at 44100 samples a second; the peak of 10000 fits a 16-bit
    // sample.
    std::vector<short> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (short)(10000 * std::sin(i * 440.0 * 2 * M_PI / 44100.0));
    ALuint buffer = 0, source = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), (ALsizei)(samples.size() * sizeof(short)), 44100);
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, (ALint)buffer);
    alSourcePlay(source);
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // The state is read right after the start, long before the one-second buffer can run out.
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);

    // The order matters: OpenAL refuses to delete a buffer still attached to a source, and a
    // context must not be current when it is destroyed.
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}
