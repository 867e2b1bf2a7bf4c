// KTextureAnim: the keys that move one mesh texture's texture matrix: translate and scale keys
// (two floats) and rotation keys (one float, degrees), each list sorted by time. The animation
// owns its keys.
#pragma once

#include <memory>

class KKey;

class KTextureAnim
{
public:
    KTextureAnim();
    ~KTextureAnim();
    KTextureAnim(const KTextureAnim&) = delete;
    KTextureAnim& operator=(const KTextureAnim&) = delete;

    // Each alloc*Keys frees the previous list and returns count keys at time 0 without data
    // (null for 0).
    KKey* allocTranslateKeys(unsigned int count);
    KKey* allocScaleKeys(unsigned int count);
    KKey* allocRotationKeys(unsigned int count);
    void clearTranslateKeys();
    void clearScaleKeys();
    void clearRotationKeys();

    unsigned int getTranslateKeysNumber() const { return m_translateKeysNumber; }
    unsigned int getScaleKeysNumber() const { return m_scaleKeysNumber; }
    unsigned int getRotationKeysNumber() const { return m_rotationKeysNumber; }
    KKey* getTranslateKeys() const { return m_translateKeys.get(); }
    KKey* getScaleKeys() const { return m_scaleKeys.get(); }
    KKey* getRotationKeys() const { return m_rotationKeys.get(); }

private:
    unsigned int m_translateKeysNumber = 0;
    unsigned int m_scaleKeysNumber = 0;
    unsigned int m_rotationKeysNumber = 0;
    std::unique_ptr<KKey[]> m_translateKeys;
    std::unique_ptr<KKey[]> m_scaleKeys;
    std::unique_ptr<KKey[]> m_rotationKeys;
};
