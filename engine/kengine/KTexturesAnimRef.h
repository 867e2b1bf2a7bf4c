// KTexturesAnimRef: a textures animation (.kta) shared by file name. update() rereads the file through the
// engine's textures animation loader chain.
//
// Ownership: the reference owns its animation (never null) and destroys it with itself; a level's
// animation manager owns the reference.
#pragma once

#include "KDataRef.h"

class KTexturesAnim;

class KTexturesAnimRef : public KDataRef
{
public:
    // Takes ownership of anim; null gives the reference a new empty animation.
    static KTexturesAnimRef* getNew(KTexturesAnim* anim, const char* filename);

    // Reads the file into a new animation that replaces the current one only when a loader
    // accepts the file; false (animation kept) otherwise.
    bool load();
    void update() override { load(); }
    // Empties the animation.
    void clear() override;
    void destroy() override;

    // Never null. A successful load replaces the object: do not keep the pointer across loads.
    KTexturesAnim* getTexturesAnim() const { return m_anim; }

private:
    KTexturesAnimRef(KTexturesAnim* anim, const char* filename);
    ~KTexturesAnimRef() override;

    KTexturesAnim* m_anim;
};
