// KBehaviorCreator: one registered behaviour type: its name, the object type it is meant for and
// the function that builds a new behaviour of that type for an owner object. The behaviour
// manager owns its creators; a creator owns nothing.
#pragma once

#include "KString.h"

class KBehavior;
class KObject3d;

// Builds a new behaviour attached to owner (with its defaults); the caller owns the result.
typedef KBehavior* (*KBehaviorCreateFunction)(KObject3d* owner);

class KBehaviorCreator
{
public:
    // objectType is the getType code of the objects the behaviour is meant for, 0 for any object.
    KBehaviorCreator(const char* name, int objectType, KBehaviorCreateFunction function);

    const char* getName() const { return m_name.getSafeString(); }
    int getObjectType() const { return m_objectType; }
    // A new behaviour for owner, not yet added to it (the caller adds it with addBehavior); null
    // when the creator has no function.
    KBehavior* getNewBehavior(KObject3d* owner) const;

private:
    KString m_name;
    int m_objectType;
    KBehaviorCreateFunction m_function;
};
