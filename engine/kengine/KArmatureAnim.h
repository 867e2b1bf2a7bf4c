// KArmatureAnim: an armature animation: one KObject3dAnim per bone, matched to the armature's
// bones by index. The animation owns its bone animations; a KArmatureAnimRef owns the animation.
#pragma once

#include <memory>

class KObject3dAnim;

class KArmatureAnim
{
public:
    static KArmatureAnim* getNew();
    void destroy();

    // Frees the previous bone animations and returns count empty ones (null for 0).
    KObject3dAnim* allocBonesAnim(unsigned int count);
    void clearBonesAnim();
    unsigned int getBonesAnimNumber() const { return m_bonesAnimNumber; }
    // The array of getBonesAnimNumber() bone animations; null when empty.
    KObject3dAnim* getBonesAnim() const { return m_bonesAnim.get(); }
    // Null when index is out of range.
    KObject3dAnim* getBoneAnim(unsigned int index) const;

private:
    KArmatureAnim();
    ~KArmatureAnim();
    KArmatureAnim(const KArmatureAnim&) = delete;
    KArmatureAnim& operator=(const KArmatureAnim&) = delete;

    unsigned int m_bonesAnimNumber = 0;
    std::unique_ptr<KObject3dAnim[]> m_bonesAnim;
};
