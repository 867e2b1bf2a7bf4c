// KMaterialAnim: the keys that change one mesh material: opacity, shininess and custom value
// keys (one float) and diffuse, specular, emit and custom colour keys (three floats), each list
// sorted by time. The animation owns its keys.
#pragma once

#include <memory>

class KKey;

class KMaterialAnim
{
public:
    KMaterialAnim();
    ~KMaterialAnim();
    KMaterialAnim(const KMaterialAnim&) = delete;
    KMaterialAnim& operator=(const KMaterialAnim&) = delete;

    // Each alloc*Keys frees the previous list and returns count keys at time 0 without data
    // (null for 0).
    KKey* allocOpacityKeys(unsigned int count);
    KKey* allocShininessKeys(unsigned int count);
    KKey* allocCustomValueKeys(unsigned int count);
    KKey* allocDiffuseKeys(unsigned int count);
    KKey* allocSpecularKeys(unsigned int count);
    KKey* allocEmitKeys(unsigned int count);
    KKey* allocCustomColorKeys(unsigned int count);
    // Frees every list.
    void clearKeys();

    unsigned int getOpacityKeysNumber() const { return m_opacity.number; }
    unsigned int getShininessKeysNumber() const { return m_shininess.number; }
    unsigned int getCustomValueKeysNumber() const { return m_customValue.number; }
    unsigned int getDiffuseKeysNumber() const { return m_diffuse.number; }
    unsigned int getSpecularKeysNumber() const { return m_specular.number; }
    unsigned int getEmitKeysNumber() const { return m_emit.number; }
    unsigned int getCustomColorKeysNumber() const { return m_customColor.number; }
    KKey* getOpacityKeys() const { return m_opacity.keys.get(); }
    KKey* getShininessKeys() const { return m_shininess.keys.get(); }
    KKey* getCustomValueKeys() const { return m_customValue.keys.get(); }
    KKey* getDiffuseKeys() const { return m_diffuse.keys.get(); }
    KKey* getSpecularKeys() const { return m_specular.keys.get(); }
    KKey* getEmitKeys() const { return m_emit.keys.get(); }
    KKey* getCustomColorKeys() const { return m_customColor.keys.get(); }

private:
    struct KeyList
    {
        unsigned int number = 0;
        std::unique_ptr<KKey[]> keys;
        KKey* alloc(unsigned int count);
    };

    KeyList m_opacity;
    KeyList m_shininess;
    KeyList m_customValue;
    KeyList m_diffuse;
    KeyList m_specular;
    KeyList m_emit;
    KeyList m_customColor;
};
