// KObject3dAnim: the keys that move one object (a bone): position and scale keys (three floats)
// and rotation keys (quaternions), each list sorted by time. The animation owns its keys.
#pragma once

#include <memory>

class KKey;

class KObject3dAnim
{
public:
    KObject3dAnim();
    ~KObject3dAnim();
    KObject3dAnim(const KObject3dAnim&) = delete;
    KObject3dAnim& operator=(const KObject3dAnim&) = delete;

    // Each alloc*Keys frees the previous list and returns count keys at time 0 without data
    // (null for 0); the caller creates each key's data.
    KKey* allocPositionKeys(unsigned int count);
    KKey* allocRotationKeys(unsigned int count);
    KKey* allocScaleKeys(unsigned int count);
    void clearPositionKeys();
    void clearRotationKeys();
    void clearScaleKeys();

    unsigned int getPositionKeysNumber() const { return m_positionKeysNumber; }
    unsigned int getRotationKeysNumber() const { return m_rotationKeysNumber; }
    unsigned int getScaleKeysNumber() const { return m_scaleKeysNumber; }
    KKey* getPositionKeys() const { return m_positionKeys.get(); }
    KKey* getRotationKeys() const { return m_rotationKeys.get(); }
    KKey* getScaleKeys() const { return m_scaleKeys.get(); }

private:
    unsigned int m_positionKeysNumber = 0;
    unsigned int m_rotationKeysNumber = 0;
    unsigned int m_scaleKeysNumber = 0;
    std::unique_ptr<KKey[]> m_positionKeys;
    std::unique_ptr<KKey[]> m_rotationKeys;
    std::unique_ptr<KKey[]> m_scaleKeys;
};
