#include "KKey.h"

#include "KQuaternion.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include <new>

// The value lives in m_data: every kind is a plain aggregate of at most four floats.
static_assert(sizeof(KQuaternion) <= 4 * sizeof(float) && sizeof(KVector4) <= 4 * sizeof(float),
              "key values must fit in four floats");

float* KKey::createFloatData()
{
    m_type = K_VARIABLE_FLOAT;
    return new (m_data) float(0.0f);
}

KVector2* KKey::createVector2Data()
{
    m_type = K_VARIABLE_VEC2;
    return new (m_data) KVector2();
}

KVector3* KKey::createVector3Data()
{
    m_type = K_VARIABLE_VEC3;
    return new (m_data) KVector3();
}

KVector4* KKey::createVector4Data()
{
    m_type = K_VARIABLE_VEC4;
    return new (m_data) KVector4();
}

KQuaternion* KKey::createQuaternionData()
{
    m_type = K_VARIABLE_QUAT;
    return new (m_data) KQuaternion();
}
