// KALContext on OpenAL's null device (ALSOFT_DRIVERS=null): buffer uploads and durations, source
// states and positions, and detaching a deleted buffer from the sources that play it.
#include "KALContext.h"
#include "KSound.h"
#include "KVector3.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Holds the context and the ids that the helpers create, so that TearDown can delete them. A test
// that makes a buffer itself must add it to the list, and one that deletes a buffer must take it
// out again.
class ALContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sound.reset(new KALContext());
        // When SetUp skips, the test body does not run but TearDown still does; both lists are
        // empty then.
        if (!sound->isReady())
            GTEST_SKIP() << "no OpenAL device: run with ALSOFT_DRIVERS=null";
    }
    void TearDown() override
    {
        // Sources go first because OpenAL refuses to delete a buffer that is still attached to a
        // source.
        for (unsigned int source : sources)
            sound->deleteSource(source);
        for (unsigned int buffer : buffers)
            sound->deleteSoundBuffer(buffer);
    }

    // A buffer holding seconds of a quiet tone in the given format at 44100 Hz.
    unsigned int buffer(K_SOUND_FORMAT format, float seconds)
    {
        bool stereo = format == K_SOUND_FORMAT_STEREO8 || format == K_SOUND_FORMAT_STEREO16;
        bool sixteen = format == K_SOUND_FORMAT_MONO16 || format == K_SOUND_FORMAT_STEREO16;
        size_t frames = (size_t)(44100 * seconds);
        KSound samples;
        // Size in bytes is frames times channels times bytes per sample: one second of 16-bit
        // stereo is 44100 * 2 * 2 = 176400.
        EXPECT_TRUE(samples.create(format, frames * (stereo ? 2 : 1) * (sixteen ? 2 : 1), 44100));
        unsigned int id = 0;
        sound->createSoundBuffer(&id);
        sound->sendSound(id, &samples);
        buffers.push_back(id);
        return id;
    }
    unsigned int source(unsigned int bufferId)
    {
        unsigned int id = 0;
        sound->createSource(&id, bufferId);
        sources.push_back(id);
        return id;
    }

    std::unique_ptr<KALContext> sound;
    std::vector<unsigned int> buffers;
    std::vector<unsigned int> sources;
};

TEST_F(ALContextTest, BufferDurationCountsBytesPerSampleAndChannels)
{
    struct Case
    {
        K_SOUND_FORMAT format;
        float seconds;
    };
    for (const Case& c : {Case{K_SOUND_FORMAT_MONO8, 0.5f}, Case{K_SOUND_FORMAT_MONO16, 1.0f},
                          Case{K_SOUND_FORMAT_STEREO8, 0.25f}, Case{K_SOUND_FORMAT_STEREO16, 1.0f}})
    {
        SCOPED_TRACE(c.format);
        // One frame lasts about 0.00002 s, so the tolerance forgives a few frames of rounding but
        // not a wrong sample size or channel count, which would double or halve the result.
        EXPECT_NEAR(sound->getBufferDuration(buffer(c.format, c.seconds)), c.seconds, 1e-4);
    }

    // 88 200 bytes of 16-bit mono at 44 100 Hz is one second.
    std::vector<short> samples(44100);
    unsigned int raw = 0;
    sound->createSoundBuffer(&raw);
    buffers.push_back(raw);
    sound->sendSoundData(raw, K_SOUND_FORMAT_MONO16, samples.data(), 88200, 44100);
    EXPECT_FLOAT_EQ(sound->getBufferDuration(raw), 1.0f);

    // A buffer without data and a name that is no buffer report 0, not NaN or infinity.
    unsigned int empty = 0;
    sound->createSoundBuffer(&empty);
    buffers.push_back(empty);
    // Exact comparison is enough here: NaN and infinity both differ from 0 and would fail.
    EXPECT_EQ(sound->getBufferDuration(empty), 0.0f);
    EXPECT_EQ(sound->getBufferDuration(0), 0.0f);
    EXPECT_EQ(sound->getBufferDuration(987654), 0.0f);
}

TEST_F(ALContextTest, PlayPauseStopStates)
{
    unsigned int id = source(buffer(K_SOUND_FORMAT_MONO16, 2.0f));
    EXPECT_FALSE(sound->isSourcePlaying(id));
    EXPECT_FALSE(sound->isSourcePaused(id));

    sound->playSource(id);
    EXPECT_TRUE(sound->isSourcePlaying(id));
    EXPECT_FALSE(sound->isSourcePaused(id));

    sound->pauseSource(id);
    EXPECT_FALSE(sound->isSourcePlaying(id));
    EXPECT_TRUE(sound->isSourcePaused(id));

    // Playing again resumes the paused source, so the stop below acts on one that is running;
    // stopping also rewinds it to 0.
    sound->playSource(id);
    sound->stopSource(id);
    EXPECT_FALSE(sound->isSourcePlaying(id));
    EXPECT_FALSE(sound->isSourcePaused(id));
    EXPECT_EQ(sound->getSourceTimePosition(id), 0.0f);
}

TEST_F(ALContextTest, TimePositionOfAStereoBufferIsInSeconds)
{
    // OpenAL applies an offset at once only to a source that has started.
    unsigned int stereo = source(buffer(K_SOUND_FORMAT_STEREO16, 1.0f));
    sound->playSource(stereo);
    // Pausing holds the position still, so the values read back do not drift with the time the
    // test takes.
    sound->pauseSource(stereo);
    sound->setSourceOffset(stereo, 0.5f);
    EXPECT_NEAR(sound->getSourceOffset(stereo), 0.5f, 1e-3);
    // Half a second of 16-bit stereo is 22050 frames or 88200 bytes. Forgetting the two channels
    // in the conversion would give 1 s instead of 0.5.
    EXPECT_NEAR(sound->getSourceTimePosition(stereo), 0.5f, 1e-3);

    // One byte per frame is the opposite case: 0.25 s is 11025 bytes, and assuming 16-bit samples
    // would give 0.125.
    unsigned int mono8 = source(buffer(K_SOUND_FORMAT_MONO8, 1.0f));
    sound->playSource(mono8);
    sound->pauseSource(mono8);
    sound->setSourceOffset(mono8, 0.25f);
    EXPECT_NEAR(sound->getSourceTimePosition(mono8), 0.25f, 1e-3);

    // A source without buffer has no position.
    EXPECT_EQ(sound->getSourceTimePosition(source(0)), 0.0f);
}

TEST_F(ALContextTest, DeletingABufferDetachesItFromEverySource)
{
    unsigned int shared = buffer(K_SOUND_FORMAT_MONO16, 2.0f);
    unsigned int first = source(shared);
    unsigned int second = source(shared);
    unsigned int other = source(buffer(K_SOUND_FORMAT_MONO16, 2.0f));
    sound->playSource(first);
    sound->playSource(second);
    sound->playSource(other);

    sound->deleteSoundBuffer(shared);
    // The shared buffer was created first, so its id is at the front; it leaves the list so that
    // TearDown does not delete it again.
    buffers.erase(buffers.begin());
    EXPECT_FALSE(alIsBuffer(shared));
    for (unsigned int id : {first, second})
    {
        EXPECT_FALSE(sound->isSourcePlaying(id));
        // Starting at -1 separates a real answer of 0, no buffer attached, from a query that wrote
        // nothing.
        ALint attached = -1;
        alGetSourcei(id, AL_BUFFER, &attached);
        EXPECT_EQ(attached, 0);
    }
    EXPECT_TRUE(sound->isSourcePlaying(other));

    // Id 0 does nothing for either delete.
    sound->deleteSoundBuffer(0);
    sound->deleteSource(0);
    EXPECT_TRUE(sound->isSourcePlaying(other));
}

TEST_F(ALContextTest, BufferSwitchIsTrackedForDeletion)
{
    unsigned int a = buffer(K_SOUND_FORMAT_MONO16, 1.0f);
    unsigned int b = buffer(K_SOUND_FORMAT_MONO16, 1.0f);
    unsigned int id = source(a);
    // The switch happens before playing because OpenAL rejects a new buffer on a playing or paused
    // source.
    sound->setSourceBuffer(id, b);
    sound->playSource(id);
    // Deleting the buffer the source no longer plays leaves it playing.
    sound->deleteSoundBuffer(a);
    buffers.erase(buffers.begin());
    EXPECT_TRUE(sound->isSourcePlaying(id));
    sound->deleteSoundBuffer(b);
    buffers.erase(buffers.begin());
    EXPECT_FALSE(sound->isSourcePlaying(id));
}

TEST_F(ALContextTest, QueuesAndSourceProperties)
{
    unsigned int queue[2] = {buffer(K_SOUND_FORMAT_MONO16, 0.1f), buffer(K_SOUND_FORMAT_MONO16, 0.1f)};
    // Queueing needs a source without a static buffer, hence the 0.
    unsigned int id = source(0);
    sound->queueBuffers(id, queue, 2);
    EXPECT_EQ(sound->getBuffersQueued(id), 2);
    EXPECT_EQ(sound->getBuffersProcessed(id), 0);
    EXPECT_EQ(sound->getBuffersQueued(987654), 0);
    EXPECT_EQ(sound->getBuffersProcessed(987654), 0);
    // The source has to start first: stopping one that was not played leaves it in its initial
    // state, with nothing processed.
    sound->playSource(id);
    sound->stopSource(id);
    // A stopped source has processed all its queue.
    EXPECT_EQ(sound->getBuffersProcessed(id), 2);
    unsigned int back[2] = {0, 0};
    sound->unqueueBuffers(id, back, 2);
    EXPECT_EQ(back[0], queue[0]);
    EXPECT_EQ(back[1], queue[1]);

    unsigned int looped = source(queue[0]);
    sound->enableSourceLoop(looped);
    sound->setSourceRelative(looped, true);
    sound->setSourceRadius(looped, 3);
    sound->setSourcePitch(looped, 1.5f);
    sound->setSourceGain(looped, 0.5f);
    sound->setSourceRolloff(looped, 2);
    sound->setSourcePosition(looped, KVector3(1, 2, 3));
    ALint loop = 0, relative = 0;
    // The values set above differ from OpenAL's defaults and from these starting zeros, so a
    // setter that does nothing is noticed.
    ALfloat radius = 0, pitch = 0, gain = 0, rolloff = 0, x = 0, y = 0, z = 0;
    alGetSourcei(looped, AL_LOOPING, &loop);
    alGetSourcei(looped, AL_SOURCE_RELATIVE, &relative);
    alGetSourcef(looped, AL_REFERENCE_DISTANCE, &radius);
    alGetSourcef(looped, AL_PITCH, &pitch);
    alGetSourcef(looped, AL_GAIN, &gain);
    alGetSourcef(looped, AL_ROLLOFF_FACTOR, &rolloff);
    alGetSource3f(looped, AL_POSITION, &x, &y, &z);
    EXPECT_EQ(loop, AL_TRUE);
    EXPECT_EQ(relative, AL_TRUE);
    EXPECT_EQ(radius, 3.0f);
    EXPECT_EQ(pitch, 1.5f);
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(rolloff, 2.0f);
    EXPECT_EQ(KVector3(x, y, z), KVector3(1, 2, 3));
    sound->disableSourceLoop(looped);
    alGetSourcei(looped, AL_LOOPING, &loop);
    EXPECT_EQ(loop, AL_FALSE);

    sound->updateListener(KVector3(4, 5, 6), KVector3(0, 0, -1), KVector3(0, 1, 0));
    ALfloat orientation[6] = {0, 0, 0, 0, 0, 0};
    alGetListener3f(AL_POSITION, &x, &y, &z);
    alGetListenerfv(AL_ORIENTATION, orientation);
    EXPECT_EQ(KVector3(x, y, z), KVector3(4, 5, 6));
    // The array holds the forward vector in elements 0 to 2 and the up vector in 3 to 5, so these
    // are forward z and up y.
    EXPECT_EQ(orientation[2], -1.0f);
    EXPECT_EQ(orientation[4], 1.0f);
}

TEST_F(ALContextTest, FailedUploadPrintsItsMessage)
{
    unsigned int id = 0;
    sound->createSoundBuffer(&id);
    buffers.push_back(id);
    // A null sound is sent before the capture begins, so the text compared below comes from the
    // second upload alone.
    sound->sendSound(id, nullptr);
    short samples[3] = {0, 0, 0};
    ::testing::internal::CaptureStderr();
    // Three bytes are not a whole number of 16-bit frames.
    sound->sendSoundData(id, K_SOUND_FORMAT_MONO16, samples, 3, 44100);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR OpenAL : unable to send sound data\n");
}

} // namespace
