// Sound objects and sound references over a recording sound context: sources made when first
// needed and freed with the object, settings sent to the source, buffers taken from the
// reference, and silence (no call, no crash) without a sound, a loaded file or a context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "KEngine.h"
#include "KSound.h"
#include "KOSound.h"
#include "KSoundContext.h"
#include "KSoundRef.h"

namespace {

// Records the calls the engine makes; sources and buffers are numbered from 1.
class RecordingSoundContext : public KSoundContext
{
public:
    // Pitch, gain and radius start at 0, so a test that expects pitch 1 or radius 10 passes only
    // if the engine really sent the value.
    struct Source
    {
        unsigned int buffer = 0;
        bool looping = false;
        bool relative = false;
        float pitch = 0.0f;
        float gain = 0.0f;
        float radius = 0.0f;
        float rolloff = 0.0f;
        KVector3 position;
        bool playing = false;
        bool paused = false;
    };

    // Holds live sources only, since deleteSource erases the entry. The setters index with
    // operator[], which inserts a missing id, so a setter, play, pause or stop call with a stray
    // id such as 0 leaves an entry behind and makes an empty() check fail.
    std::map<unsigned int, Source> sources;
    // Ids are appended without a duplicate check, so freeing the same source twice shows up in the
    // size.
    std::vector<unsigned int> deletedSources;
    std::vector<unsigned int> deletedBuffers;
    std::vector<unsigned int> sentBuffers;
    // Sources and buffers share this counter, so an id handed out here never names both. It starts
    // at 1 because the tests read 0 as "no source" or "no buffer".
    unsigned int nextId = 1;

    void makeCurrent() override {}
    void createSoundBuffer(unsigned int* bufferId) override { *bufferId = nextId++; }
    void deleteSoundBuffer(unsigned int bufferId) override { deletedBuffers.push_back(bufferId); }
    // Only the target buffer is kept, not the samples: the tests count the uploads and check where
    // they went.
    void sendSound(unsigned int bufferId, const KSound*) override { sentBuffers.push_back(bufferId); }
    void sendSoundData(unsigned int, K_SOUND_FORMAT, const void*, size_t, unsigned int) override {}
    // The duration depends on the id, so a test can tell that the right buffer was asked about:
    // buffer 100 gives 150.
    float getBufferDuration(unsigned int bufferId) const override { return bufferId * 1.5f; }
    void createSource(unsigned int* sourceId, unsigned int bufferId) override
    {
        *sourceId = nextId++;
        sources[*sourceId].buffer = bufferId;
    }
    void deleteSource(unsigned int sourceId) override
    {
        sources.erase(sourceId);
        deletedSources.push_back(sourceId);
    }
    void enableSourceLoop(unsigned int id) override { sources[id].looping = true; }
    void disableSourceLoop(unsigned int id) override { sources[id].looping = false; }
    void setSourceRelative(unsigned int id, bool relative) override { sources[id].relative = relative; }
    void setSourceBuffer(unsigned int id, unsigned int bufferId) override { sources[id].buffer = bufferId; }
    void setSourcePosition(unsigned int id, const KVector3& position) override { sources[id].position = position; }
    void setSourceRadius(unsigned int id, float radius) override { sources[id].radius = radius; }
    void setSourcePitch(unsigned int id, float pitch) override { sources[id].pitch = pitch; }
    void setSourceGain(unsigned int id, float gain) override { sources[id].gain = gain; }
    void setSourceRolloff(unsigned int id, float rolloff) override { sources[id].rolloff = rolloff; }
    void setSourceOffset(unsigned int, float) override {}
    float getSourceOffset(unsigned int) const override { return 0.0f; }
    // Play, pause and stop each write both flags, so a source is never playing and paused at once,
    // and playing again clears the pause.
    void playSource(unsigned int id) override { sources[id].playing = true; sources[id].paused = false; }
    void pauseSource(unsigned int id) override { sources[id].playing = false; sources[id].paused = true; }
    void stopSource(unsigned int id) override { sources[id].playing = false; sources[id].paused = false; }
    bool isSourcePaused(unsigned int id) const override { return find(id).paused; }
    bool isSourcePlaying(unsigned int id) const override { return find(id).playing; }
    float getSourceTimePosition(unsigned int) const override { return 0.25f; }
    void queueBuffers(unsigned int, const unsigned int*, unsigned int) override {}
    void unqueueBuffers(unsigned int, unsigned int*, unsigned int) override {}
    int getBuffersQueued(unsigned int) const override { return 0; }
    int getBuffersProcessed(unsigned int) const override { return 0; }
    void updateListener(const KVector3&, const KVector3&, const KVector3&) override {}

private:
    // The const queries can't use operator[], which would also insert the id they ask about. An
    // unknown id reads as a default source, neither playing nor paused; it is static so that the
    // returned reference outlives the call.
    const Source& find(unsigned int id) const
    {
        static const Source none;
        auto it = sources.find(id);
        return it != sources.end() ? it->second : none;
    }
};

class SoundTest : public ::testing::Test
{
protected:
    // The engine instance outlives each test, while m_context is destroyed with the fixture.
    // TearDown therefore puts the previous context back before the pointer would dangle.
    void SetUp() override
    {
        m_previous = KEngine::getInstance()->getSoundContext();
        KEngine::getInstance()->setSoundContext(&m_context);
    }
    void TearDown() override { KEngine::getInstance()->setSoundContext(m_previous); }

    RecordingSoundContext m_context;
    KSoundContext* m_previous = nullptr;
};

} // namespace

TEST_F(SoundTest, SourceIsMadeOnPlayAndFreedWithTheObject)
{
    KSoundRef* ref = KSoundRef::getNew(100, "step.wav");
    {
        // The inner scope ends the life of both sound objects before the deletion counts are
        // checked, while the reference lives on.
        KOSound sound(ref);
        sound.setLooping(true);
        sound.setGain(0.5f);
        // The settings made so far stay in the sound object; no source exists to receive them
        // until play().
        EXPECT_EQ(sound.getSourceId(), 0u);
        EXPECT_TRUE(m_context.sources.empty());

        sound.setPosition(KVector3(1.0f, 2.0f, 3.0f));
        sound.updateMatrix();
        sound.play();
        const unsigned int source = sound.getSourceId();
        // Must hold before the lookup below, because indexing the map with 0 would insert an empty
        // source.
        ASSERT_NE(source, 0u);
        // A reference into a std::map stays valid while other sources are added, until this entry
        // is erased.
        const RecordingSoundContext::Source& recorded = m_context.sources[source];
        EXPECT_EQ(recorded.buffer, 100u);
        EXPECT_TRUE(recorded.looping);
        EXPECT_FLOAT_EQ(recorded.gain, 0.5f);
        // Pitch and radius were not set by the test, so these are the sound's own defaults, sent
        // when the source was made.
        EXPECT_FLOAT_EQ(recorded.pitch, 1.0f);
        EXPECT_FLOAT_EQ(recorded.radius, 10.0f);
        EXPECT_EQ(recorded.position, KVector3(1.0f, 2.0f, 3.0f));
        EXPECT_TRUE(sound.isPlaying());
        // 100 * 1.5 from the recording context, which shows that the reference's buffer id was
        // used.
        EXPECT_FLOAT_EQ(sound.getSoundDuration(), 150.0f);
        EXPECT_FLOAT_EQ(sound.getTimePos(), 0.25f);

        // Later settings reach the source; update moves it.
        sound.setPitch(2.0f);
        sound.setRelative(true);
        EXPECT_FLOAT_EQ(m_context.sources[source].pitch, 2.0f);
        EXPECT_TRUE(m_context.sources[source].relative);
        sound.setPosition(KVector3(0.0f, 0.0f, 9.0f));
        sound.updateMatrix();
        sound.update();
        EXPECT_EQ(m_context.sources[source].position, KVector3(0.0f, 0.0f, 9.0f));

        sound.pause();
        EXPECT_TRUE(sound.isPaused());
        EXPECT_FALSE(sound.isPlaying());
        sound.play();
        EXPECT_TRUE(sound.isPlaying());
        sound.setActive(false);
        EXPECT_FALSE(sound.isPlaying());

        // A copy gets its own source once it plays.
        KOSound copy(sound);
        // The copy takes over settings such as looping but not the source id. With a shared id,
        // both destructors would free the same source.
        EXPECT_EQ(copy.getSourceId(), 0u);
        EXPECT_TRUE(copy.isLooping());
        copy.play();
        EXPECT_NE(copy.getSourceId(), source);
    }
    // One source for the original and one for the copy.
    EXPECT_EQ(m_context.deletedSources.size(), 2u);
    EXPECT_TRUE(m_context.sources.empty());

    // Clearing the reference deletes its buffer.
    ref->clear();
    EXPECT_EQ(ref->getBufferId(), 0u);
    ASSERT_EQ(m_context.deletedBuffers.size(), 1u);
    EXPECT_EQ(m_context.deletedBuffers[0], 100u);
    ref->destroy();
}

TEST_F(SoundTest, PlaysTheReferencesCurrentBuffer)
{
    KSoundRef* first = KSoundRef::getNew(5, "a.wav");
    KSoundRef* second = KSoundRef::getNew(6, "b.wav");
    KOSound sound(first);
    sound.play();
    const unsigned int source = sound.getSourceId();
    // Changing the reference ends playback but keeps the source; the next play() switches that
    // same source from buffer 5 to buffer 6.
    sound.setSoundRef(second);
    EXPECT_FALSE(sound.isPlaying());
    sound.play();
    EXPECT_EQ(sound.getSourceId(), source);
    EXPECT_EQ(m_context.sources[source].buffer, 6u);
    first->destroy();
    second->destroy();
}

TEST_F(SoundTest, MissingSoundStaysSilent)
{
    // No reference, and a reference whose file was never loaded (buffer 0).
    KSoundRef* unloaded = KSoundRef::getNew(0, "missing.wav");
    // The cast gives both list elements the same type; a bare nullptr would stop the list's type
    // from being deduced.
    for (KSoundRef* ref : {static_cast<KSoundRef*>(nullptr), unloaded})
    {
        KOSound sound(ref);
        sound.play();
        sound.pause();
        sound.stop();
        sound.update();
        EXPECT_EQ(sound.getSourceId(), 0u);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_FLOAT_EQ(sound.getSoundDuration(), 0.0f);
        EXPECT_FLOAT_EQ(sound.getTimePos(), 0.0f);
    }
    // Also shows that no play, pause, stop or recorded setting was sent with id 0, since that
    // would have inserted an entry.
    EXPECT_TRUE(m_context.sources.empty());

    // A file no loader accepts leaves the reference without a buffer, still usable.
    unloaded->update();
    EXPECT_FALSE(unloaded->isLoaded());
    EXPECT_EQ(unloaded->getBufferId(), 0u);
    unloaded->destroy();
    // Destroying a reference whose buffer is 0 must not ask the context to delete buffer 0.
    EXPECT_TRUE(m_context.deletedBuffers.empty());
}

namespace {

// A sound loader accepting file names that start with "good".
bool loadGoodSound(const char* filename, void* data)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "good.wav" passes, "bad.wav" does not.
    if (std::string(filename).rfind("good", 0) != 0)
        return false;
    // The loader gets its target as an untyped pointer, which has to be a KSound; success is
    // whatever create() reports.
    return static_cast<KSound*>(data)->create(K_SOUND_FORMAT_MONO16, 64, 22050);
}

} // namespace

TEST_F(SoundTest, ReferenceUpdateFillsOneBuffer)
{
    // The loader list belongs to the shared engine, so it is cleared at the end to keep this
    // loader out of other tests.
    KEngine::getInstance()->getSoundLoader()->addLoader(loadGoodSound);

    KSoundRef* ref = KSoundRef::getNew(0, "good.wav");
    ref->update();
    EXPECT_TRUE(ref->isLoaded());
    const unsigned int buffer = ref->getBufferId();
    ASSERT_NE(buffer, 0u);
    // Read again: the same buffer gets the samples.
    ref->update();
    EXPECT_EQ(ref->getBufferId(), buffer);
    // One upload per successful update, both into the same buffer.
    ASSERT_EQ(m_context.sentBuffers.size(), 2u);
    EXPECT_EQ(m_context.sentBuffers[1], buffer);

    // A file that no longer decodes keeps the buffer and its old samples.
    ref->setFilename("bad.wav");
    ref->update();
    // The loaded flag follows the last read, while the buffer id survives a failed one, so the two
    // can disagree.
    EXPECT_FALSE(ref->isLoaded());
    EXPECT_EQ(ref->getBufferId(), buffer);
    EXPECT_EQ(m_context.sentBuffers.size(), 2u);

    ref->destroy();
    // destroy() alone frees the buffer, with no clear() before it, and does so once.
    ASSERT_EQ(m_context.deletedBuffers.size(), 1u);
    EXPECT_EQ(m_context.deletedBuffers[0], buffer);
    KEngine::getInstance()->getSoundLoader()->clear();
}

// Doesn't use the fixture, which would install the recording context; it saves and restores the
// engine's context itself.
TEST(SoundWithoutContextTest, KeepsSettingsOnly)
{
    KSoundContext* previous = KEngine::getInstance()->getSoundContext();
    KEngine::getInstance()->setSoundContext(nullptr);
    KSoundRef* ref = KSoundRef::getNew(3, "x.wav");
    {
        KOSound sound(ref);
        sound.setRolloff(4.0f);
        sound.play();
        EXPECT_EQ(sound.getSourceId(), 0u);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_FLOAT_EQ(sound.getRolloff(), 4.0f);
    }
    // Destroyed while the context is still null, so that buffer id 3, which no context created,
    // isn't passed to the restored one for deletion.
    ref->destroy();
    KEngine::getInstance()->setSoundContext(previous);
}
