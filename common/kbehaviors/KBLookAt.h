// KBLookAt: the "LookAt" behaviour. Every frame it turns its owner so that the owner's local -Z
// axis points at the target object (named by the "target" variable, looked up in the current
// scene) while the roll of the owner's local Y axis about that axis, measured against the world
// Z axis, stays what it was. The behaviour lives inside its owner and owns only its target name.
#pragma once

#include "KBehavior.h"
#include "KString.h"

class KBLookAt : public KBehavior
{
public:
    explicit KBLookAt(KObject3d* owner);
    ~KBLookAt() override = default;

    // The creator handed to the behaviour manager.
    static KBehavior* getNew(KObject3d* owner) { return new KBLookAt(owner); }

    const char* getName() override { return "LookAt"; }
    KBehavior* getCopy(KObject3d* owner) override;
    // Nothing when the target is "none", names no object of the current scene, or lies at the
    // owner's own position.
    void update() override;
    unsigned int getVariablesNumber() override { return 1; }
    KVariable getVariable(unsigned int id) override;

    void setTarget(const char* name) { m_target.set(name); }
    const char* getTarget() const { return m_target.getSafeString(); }

private:
    KString m_target = "none";
};
