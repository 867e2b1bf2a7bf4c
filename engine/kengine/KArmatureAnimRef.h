// KArmatureAnimRef: a armature animation (.kaa) shared by file name. update() rereads the file through the
// engine's armature animation loader chain.
//
// Ownership: the reference owns its animation (never null) and destroys it with itself; a level's
// animation manager owns the reference.
#pragma once

#include "KDataRef.h"

class KArmatureAnim;

class KArmatureAnimRef : public KDataRef
{
public:
    // Takes ownership of anim; null gives the reference a new empty animation.
    static KArmatureAnimRef* getNew(KArmatureAnim* anim, const char* filename);

    // Reads the file into a new animation that replaces the current one only when a loader
    // accepts the file; false (animation kept) otherwise.
    bool load();
    void update() override { load(); }
    // Empties the animation.
    void clear() override;
    void destroy() override;

    // Never null. A successful load replaces the object: do not keep the pointer across loads.
    KArmatureAnim* getArmatureAnim() const { return m_anim; }

private:
    KArmatureAnimRef(KArmatureAnim* anim, const char* filename);
    ~KArmatureAnimRef() override;

    KArmatureAnim* m_anim;
};
