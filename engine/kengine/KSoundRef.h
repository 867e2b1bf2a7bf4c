// KSoundRef: a sound file shared by the sound objects of a level, held as one buffer of the
// engine's sound context. update() decodes the file through the engine's sound data loader and
// sends the samples to the buffer (creating it when needed); clear() deletes the buffer. The
// level's sound manager owns the reference (destroy() frees the buffer); the buffer belongs to
// the reference. A reference whose file failed to load keeps buffer 0 and is still usable.
#pragma once

#include "KDataRef.h"

class KSoundRef : public KDataRef
{
public:
    // bufferId may be 0 (created by the first successful update).
    static KSoundRef* getNew(unsigned int bufferId, const char* filename);

    // Reads the file again; the buffer keeps its old samples when the file cannot be decoded.
    void update() override;
    // Deletes the buffer through the sound context (buffer 0 afterwards).
    void clear() override;
    void destroy() override;

    // 0 when there is no buffer.
    unsigned int getBufferId() const { return m_bufferId; }
    // True when the last update decoded the file (or the reference was made with a buffer).
    bool isLoaded() const { return m_loaded; }

private:
    KSoundRef(unsigned int bufferId, const char* filename);
    ~KSoundRef() override = default;

    unsigned int m_bufferId;
    bool m_loaded = false;
};
