// KBehavior: base of the behaviours attached to scene objects (built-in ones such as "LookAt",
// "Follow" and "LuaScript", or those of game plugins). A behaviour is built for one owner object
// and lives inside it: the owner frees it with destroy() when it dies or the behaviour is
// removed. A behaviour exposes its editable values as KVariable descriptors; the level file,
// the editor and the script API read and write them through those descriptors.
#pragma once

#include "KVariable.h"

class KObject3d;

class KBehavior
{
public:
    // owner may be null for a behaviour that is not attached yet.
    explicit KBehavior(KObject3d* owner) : m_owner(owner) {}
    KBehavior(const KBehavior&) = delete;
    KBehavior& operator=(const KBehavior&) = delete;

    // Virtual operations, in this order.
    virtual ~KBehavior() {}
    // Ends the behaviour; the default deletes it.
    virtual void destroy() { delete this; }
    // The type name under which the behaviour's creator is registered; never null.
    virtual const char* getName() = 0;
    // A new behaviour of the same type and settings for another owner (the caller owns it).
    virtual KBehavior* getCopy(KObject3d* owner) = 0;
    // Once per frame of a running scene.
    virtual void update() = 0;
    // Drawing hook called by the scene after it was drawn; the default draws nothing.
    virtual void draw() {}
    // Event hook with one integer argument; the default ignores it.
    virtual void runEvent(int param) {}
    // The default has no variables.
    virtual unsigned int getVariablesNumber() { return 0; }
    // The empty descriptor (kind 0, name "NULL") when id has no variable.
    virtual KVariable getVariable(unsigned int id) { return KVariable(); }

    KObject3d* getOwner() const { return m_owner; }

private:
    KObject3d* m_owner;
};
