// KMaterialsAnim: a materials animation: one KMaterialAnim per mesh material, matched by index.
// The animation owns its material animations; a KMaterialsAnimRef owns the animation.
#pragma once

#include <memory>

class KMaterialAnim;

class KMaterialsAnim
{
public:
    static KMaterialsAnim* getNew();
    void destroy();

    // Frees the previous material animations and returns count empty ones (null for 0).
    KMaterialAnim* allocMaterialsAnim(unsigned int count);
    void clearMaterialsAnim();
    unsigned int getMaterialsAnimNumber() const { return m_materialsAnimNumber; }
    // The array of getMaterialsAnimNumber() animations; null when empty.
    KMaterialAnim* getMaterialsAnim() const { return m_materialsAnim.get(); }
    // Null when index is out of range.
    KMaterialAnim* getMaterialAnim(unsigned int index) const;

private:
    KMaterialsAnim();
    ~KMaterialsAnim();
    KMaterialsAnim(const KMaterialsAnim&) = delete;
    KMaterialsAnim& operator=(const KMaterialsAnim&) = delete;

    unsigned int m_materialsAnimNumber = 0;
    std::unique_ptr<KMaterialAnim[]> m_materialsAnim;
};
