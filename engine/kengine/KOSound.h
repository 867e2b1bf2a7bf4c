// KOSound: a scene object that plays a shared sound (KSoundRef, owned by the level; null, or a
// reference whose file failed to load, is a normal state in which the object stays silent). It
// owns one source of the engine's sound context, created when first needed (the context may be
// set after the object is built) and deleted with the object. update() moves the source to the
// object's world position. Without a sound context every operation only keeps the settings.
//
// Defaults: not looping, pitch 1, gain 1, radius 10 (distance of full gain), rolloff 1, not
// relative to the listener.
#pragma once

#include "KObject3d.h"

class KSoundRef;

class KOSound : public KObject3d
{
public:
    // soundRef may be null.
    explicit KOSound(KSoundRef* soundRef);
    // Copies the object part (see KObject3d), the reference and the settings; the copy gets its
    // own source and does not play.
    KOSound(const KOSound& sound);
    ~KOSound() override;

    // Deactivating stops the sound.
    void setActive(bool active) override;
    int getType() override { return K_OBJECT3D_SOUND; }
    // Moves the source to the world position, then runs the behaviours.
    void update() override;

    void setSoundRef(KSoundRef* soundRef);
    KSoundRef* getSoundRef() const { return m_soundRef; }
    // 0 while no source exists.
    unsigned int getSourceId() const { return m_sourceId; }

    // Starts (or resumes) playing with the current settings; nothing without a loaded sound.
    void play();
    void pause();
    void stop();
    bool isPlaying() const;
    bool isPaused() const;

    // Seconds played in the current buffer; 0 without a source.
    float getTimePos() const;
    // Length of the sound in seconds; 0 without a loaded sound.
    float getSoundDuration() const;

    void setLooping(bool looping);
    bool isLooping() const { return m_looping; }
    void setRelative(bool relative);
    bool isRelative() const { return m_relative; }
    void setPitch(float pitch);
    float getPitch() const { return m_pitch; }
    void setGain(float gain);
    float getGain() const { return m_gain; }
    void setRadius(float radius);
    float getRadius() const { return m_radius; }
    void setRolloff(float rolloff);
    float getRolloff() const { return m_rolloff; }

private:
    // Creates the source when there is a sound context and none exists yet; false without one.
    bool prepareSource();
    void applySettings();

    KSoundRef* m_soundRef;
    unsigned int m_sourceId = 0;
    unsigned int m_sourceBufferId = 0;
    bool m_looping = false;
    bool m_relative = false;
    float m_pitch = 1.0f;
    float m_gain = 1.0f;
    float m_radius = 10.0f;
    float m_rolloff = 1.0f;
};
