// KBFollow: the "Follow" behaviour. Every frame it moves its owner one d-th of the way (d the
// delay in frames, at least 1) towards the target object's world position plus an offset,
// expressed in the target's frame when the local flag is set. A physics entity (not a ghost) is
// pushed by a force instead, and only while the game runs. The behaviour lives inside its owner
// and owns only its settings.
#pragma once

#include "KBehavior.h"
#include "KString.h"
#include "KVector3.h"

class KBFollow : public KBehavior
{
public:
    explicit KBFollow(KObject3d* owner);
    ~KBFollow() override = default;

    // The creator handed to the behaviour manager.
    static KBehavior* getNew(KObject3d* owner) { return new KBFollow(owner); }

    const char* getName() override { return "Follow"; }
    KBehavior* getCopy(KObject3d* owner) override;
    // Nothing when the target is "none" or names no object of the current scene.
    void update() override;
    unsigned int getVariablesNumber() override { return 4; }
    KVariable getVariable(unsigned int id) override;

    void setTarget(const char* name) { m_target.set(name); }
    const char* getTarget() const { return m_target.getSafeString(); }
    void setDelay(float delay) { m_delay = delay; }
    float getDelay() const { return m_delay; }
    void setOffset(const KVector3& offset) { m_offset = offset; }
    const KVector3& getOffset() const { return m_offset; }
    void setLocal(bool local) { m_local = local; }
    bool isLocal() const { return m_local; }

private:
    KString m_target = "none";
    float m_delay = 10.0f;
    KVector3 m_offset;
    bool m_local = false;
};
