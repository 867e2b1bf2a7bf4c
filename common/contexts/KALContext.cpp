/*
 * Wraps one OpenAL device and context, with calls to fill buffers, play them through sources,
 * stream through queues and place the listener. Sound data goes into a buffer, the buffer is
 * attached to a source, and the source is then played. m_sources remembers which buffer each
 * source was given, so that a buffer can be detached before it is deleted. The al* calls act on
 * whichever context is current, so makeCurrent must come first when several exist. The null-device
 * fallback has to run before OpenAL starts in this process, because it works through an
 * environment variable.
 */
#include "KALContext.h"

#include "KSound.h"
#include "KVector3.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ALenum toALFormat(int format)
{
    switch (format)
    {
    case K_SOUND_FORMAT_MONO16:
        return AL_FORMAT_MONO16;
    case K_SOUND_FORMAT_STEREO8:
        return AL_FORMAT_STEREO8;
    case K_SOUND_FORMAT_STEREO16:
        return AL_FORMAT_STEREO16;
    // An unknown format is treated as 8-bit mono.
    case K_SOUND_FORMAT_MONO8:
    default:
        return AL_FORMAT_MONO8;
    }
}

} // namespace

// Returns true only when it has switched this process to the null device. A failed fork or wait
// returns false and leaves the driver choice alone.
bool KALContext::fallBackToNullDeviceWithoutDefault()
{
    // An empty ALSOFT_DRIVERS is OpenAL's default driver list too.
    const char* drivers = getenv("ALSOFT_DRIVERS");
    // A driver list set by the user wins, even if its device turns out not to open.
    if (drivers && *drivers)
        return false;
    // A child tries the default device, so a failure's flood of sound-library messages goes
    // nowhere and this process's OpenAL is still free to start on another backend.
    fflush(stdout);
    // The child inherits copies of unwritten stdio buffers, so both streams are emptied before the
    // fork.
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        ALCdevice* device = alcOpenDevice(nullptr);
        // The exit status carries the answer: 0 when the device opened. _exit skips the exit
        // handlers and stdio flushing inherited from the parent, and the end of the process
        // releases the device.
        _exit(device ? 0 : 1);
    }
    int status = 0;
    // A signal can interrupt the wait, so EINTR tries again instead of leaving the child unreaped.
    while (waitpid(child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }
    // Only a normal exit with status 0 counts as a working device; a child killed by a signal, for
    // example by a crash in a sound driver, leads to the fallback too.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return false;
    // The overwrite flag is needed because the variable may exist but be empty.
    setenv("ALSOFT_DRIVERS", "null", 1);
    fprintf(stderr, "WARNING OpenAL : no default sound device, sound goes to the null device\n");
    return true;
}

KALContext::KALContext()
{
    m_device = alcOpenDevice(nullptr);
    if (!m_device)
    {
        fprintf(stderr, "ERROR OpenAL : unable to create device\n");
        return;
    }
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context)
    {
        fprintf(stderr, "ERROR OpenAL : unable to create context\n");
        alcCloseDevice(m_device);
        // Cleared so that the destructor does not close the device a second time.
        m_device = nullptr;
        return;
    }
    makeCurrent();
}

KALContext::~KALContext()
{
    // Only this context's own device and context are released, whichever context is current.
    if (m_context)
    {
        // OpenAL does not destroy a context that is current, so it is released first. The device
        // follows last, since it cannot be closed while it still has contexts.
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
}

void KALContext::makeCurrent()
{
    if (!m_context || !alcMakeContextCurrent(m_context))
        fprintf(stderr, "ERROR OpenAL : unable to make current context\n");
}

// Buffers

void KALContext::createSoundBuffer(unsigned int* bufferId)
{
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (bufferId)
        *bufferId = id;
}

// Buffers added with queueBuffers are not recorded in m_sources, so they must be unqueued before
// this call.
void KALContext::deleteSoundBuffer(unsigned int bufferId)
{
    if (bufferId == 0)
        return;
    // OpenAL refuses to delete a buffer that a source still holds.
    for (auto& source : m_sources)
    {
        if (source.second == bufferId)
        {
            // The buffer of a playing or paused source cannot be changed, so the source is stopped
            // before it is detached.
            alSourceStop(source.first);
            alSourcei(source.first, AL_BUFFER, 0);
            source.second = 0;
        }
    }
    ALuint id = bufferId;
    alDeleteBuffers(1, &id);
}

void KALContext::sendSound(unsigned int bufferId, const KSound* sound)
{
    if (!sound)
        return;
    sendSoundData(bufferId, sound->getFormat(), sound->getData(), sound->getSize(), sound->getSampleRate());
}

void KALContext::sendSoundData(unsigned int bufferId, K_SOUND_FORMAT format, const void* data, size_t size,
                               unsigned int frequency)
{
    // OpenAL takes signed int sizes; a larger value would turn negative in the casts below.
    if (size > (size_t)INT_MAX || frequency > (unsigned int)INT_MAX)
    {
        fprintf(stderr, "ERROR OpenAL : unable to send sound data\n");
        return;
    }
    // Drops any earlier error, so the check below reports on alBufferData alone.
    alGetError();
    alBufferData(bufferId, toALFormat(format), data, (ALsizei)size, (ALsizei)frequency);
    if (alGetError() != AL_NO_ERROR)
        fprintf(stderr, "ERROR OpenAL : unable to send sound data\n");
}

// Bytes per second of playback: 16-bit stereo at 44,100 Hz gives 2 x 2 x 44,100 = 176,400. Buffer
// 0 gives 0, which callers test before dividing.
float KALContext::getBufferByteRate(unsigned int bufferId) const
{
    if (bufferId == 0)
        return 0.0f;
    ALint bits = 0, channels = 0, frequency = 0;
    alGetBufferi(bufferId, AL_BITS, &bits);
    alGetBufferi(bufferId, AL_CHANNELS, &channels);
    alGetBufferi(bufferId, AL_FREQUENCY, &frequency);
    return (float)(bits / 8) * (float)channels * (float)frequency;
}

float KALContext::getBufferDuration(unsigned int bufferId) const
{
    float byteRate = getBufferByteRate(bufferId);
    if (byteRate <= 0.0f)
        return 0.0f;
    ALint size = 0;
    alGetBufferi(bufferId, AL_SIZE, &size);
    return (float)size / byteRate;
}

// Sources

void KALContext::createSource(unsigned int* sourceId, unsigned int bufferId)
{
    ALuint id = 0;
    alGenSources(1, &id);
    if (id != 0)
    {
        // The entry must exist before setSourceBuffer runs, as that updates only sources already
        // in the map.
        m_sources[id] = 0;
        setSourceBuffer(id, bufferId);
        alSource3f(id, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    }
    if (sourceId)
        *sourceId = id;
}

void KALContext::deleteSource(unsigned int sourceId)
{
    if (sourceId == 0)
        return;
    m_sources.erase(sourceId);
    ALuint id = sourceId;
    alDeleteSources(1, &id);
}

void KALContext::enableSourceLoop(unsigned int sourceId)
{
    alSourcei(sourceId, AL_LOOPING, AL_TRUE);
}

void KALContext::disableSourceLoop(unsigned int sourceId)
{
    alSourcei(sourceId, AL_LOOPING, AL_FALSE);
}

// A relative source takes its position from the listener, so (0, 0, 0) stays at the listener
// wherever it moves.
void KALContext::setSourceRelative(unsigned int sourceId, bool relative)
{
    alSourcei(sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
}

void KALContext::setSourceBuffer(unsigned int sourceId, unsigned int bufferId)
{
    alSourcei(sourceId, AL_BUFFER, (ALint)bufferId);
    auto source = m_sources.find(sourceId);
    if (source != m_sources.end())
        source->second = bufferId;
}

void KALContext::setSourcePosition(unsigned int sourceId, const KVector3& position)
{
    alSource3f(sourceId, AL_POSITION, position.x, position.y, position.z);
}

// The radius is a reference distance, not a cut-off: with OpenAL's default distance model, sound
// fades beyond it but does not end there.
void KALContext::setSourceRadius(unsigned int sourceId, float radius)
{
    alSourcef(sourceId, AL_REFERENCE_DISTANCE, radius);
}

void KALContext::setSourcePitch(unsigned int sourceId, float pitch)
{
    alSourcef(sourceId, AL_PITCH, pitch);
}

void KALContext::setSourceGain(unsigned int sourceId, float gain)
{
    alSourcef(sourceId, AL_GAIN, gain);
}

void KALContext::setSourceRolloff(unsigned int sourceId, float rolloff)
{
    alSourcef(sourceId, AL_ROLLOFF_FACTOR, rolloff);
}

void KALContext::setSourceOffset(unsigned int sourceId, float offset)
{
    alSourcef(sourceId, AL_SEC_OFFSET, offset);
}

float KALContext::getSourceOffset(unsigned int sourceId) const
{
    ALfloat offset = 0.0f;
    alGetSourcef(sourceId, AL_SEC_OFFSET, &offset);
    return offset;
}

void KALContext::playSource(unsigned int sourceId)
{
    alSourcePlay(sourceId);
}

void KALContext::pauseSource(unsigned int sourceId)
{
    alSourcePause(sourceId);
}

void KALContext::stopSource(unsigned int sourceId)
{
    alSourceStop(sourceId);
}

bool KALContext::isSourcePaused(unsigned int sourceId) const
{
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PAUSED;
}

bool KALContext::isSourcePlaying(unsigned int sourceId) const
{
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Converts the byte offset to seconds: 88,200 bytes at 176,400 bytes per second is 0.5. A source
// without a buffer gives 0.
float KALContext::getSourceTimePosition(unsigned int sourceId) const
{
    ALint buffer = 0;
    alGetSourcei(sourceId, AL_BUFFER, &buffer);
    float byteRate = getBufferByteRate((unsigned int)buffer);
    if (byteRate <= 0.0f)
        return 0.0f;
    ALint offset = 0;
    alGetSourcei(sourceId, AL_BYTE_OFFSET, &offset);
    return (float)offset / byteRate;
}

// Streaming queues

void KALContext::queueBuffers(unsigned int sourceId, const unsigned int* buffers, unsigned int count)
{
    if (!buffers || count > (unsigned int)INT_MAX)
        return;
    alSourceQueueBuffers(sourceId, (ALsizei)count, buffers);
}

// Writes the removed ids into buffers, which needs room for count of them. OpenAL releases only
// processed buffers, so count must not exceed getBuffersProcessed.
void KALContext::unqueueBuffers(unsigned int sourceId, unsigned int* buffers, unsigned int count)
{
    if (!buffers || count > (unsigned int)INT_MAX)
        return;
    alSourceUnqueueBuffers(sourceId, (ALsizei)count, buffers);
}

// Returns 0 when the query fails, for instance on an invalid source; clearing the error first
// keeps an older one from hiding a good count.
int KALContext::getBuffersQueued(unsigned int sourceId) const
{
    alGetError();
    ALint queued = 0;
    alGetSourcei(sourceId, AL_BUFFERS_QUEUED, &queued);
    return alGetError() == AL_NO_ERROR ? queued : 0;
}

int KALContext::getBuffersProcessed(unsigned int sourceId) const
{
    alGetError();
    ALint processed = 0;
    alGetSourcei(sourceId, AL_BUFFERS_PROCESSED, &processed);
    return alGetError() == AL_NO_ERROR ? processed : 0;
}

void KALContext::updateListener(const KVector3& position, const KVector3& direction, const KVector3& up)
{
    // OpenAL expects the forward vector first, then up, in one array of six.
    ALfloat orientation[6] = {direction.x, direction.y, direction.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, position.x, position.y, position.z);
    alListener3f(AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alListenerfv(AL_ORIENTATION, orientation);
}
