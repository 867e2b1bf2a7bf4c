/*
 * Stores a behaviour type's name, object type and factory function, and calls that function on
 * request.
 */
#include "KBehaviorCreator.h"

KBehaviorCreator::KBehaviorCreator(const char* name, int objectType, KBehaviorCreateFunction function)
    : m_name(name), m_objectType(objectType), m_function(function)
{
}

KBehavior* KBehaviorCreator::getNewBehavior(KObject3d* owner) const
{
    return m_function ? m_function(owner) : nullptr;
}
