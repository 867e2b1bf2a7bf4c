// KKey: one animation key: a time in frames and a value of one kind (float, two, three or four
// floats, or a quaternion), created by the key itself. The value is stored inside the key.
// Kinds use the behaviour variable codes (KVariable.h): 4 float, 6 two floats, 7 three floats,
// 8 four floats, 9 quaternion.
#pragma once

#include "KVariable.h"

class KVector2;
class KVector3;
class KVector4;
class KQuaternion;

class KKey
{
public:
    KKey() = default;

    int getT() const { return m_t; }
    void setT(int t) { m_t = t; }

    // Each replaces the value with a new one of its kind and returns it: 0, (0, 0), (0, 0, 0),
    // (0, 0, 0, 0), or the identity quaternion.
    float* createFloatData();
    KVector2* createVector2Data();
    KVector3* createVector3Data();
    KVector4* createVector4Data();
    KQuaternion* createQuaternionData();
    // Null before a create*Data call; otherwise the value, of getDataType()'s kind.
    void* getData() { return m_type == K_VARIABLE_NULL ? nullptr : m_data; }
    const void* getData() const { return m_type == K_VARIABLE_NULL ? nullptr : m_data; }
    // K_VARIABLE_NULL before a create*Data call.
    K_VARIABLE_TYPE getDataType() const { return m_type; }
    void clearData() { m_type = K_VARIABLE_NULL; }

private:
    int m_t = 0;
    K_VARIABLE_TYPE m_type = K_VARIABLE_NULL;
    alignas(float) float m_data[4] = {};
};
