// KTexturesAnim: a textures animation: one KTextureAnim per mesh texture, matched by index. The
// animation owns its texture animations; a KTexturesAnimRef owns the animation.
#pragma once

#include <memory>

class KTextureAnim;

class KTexturesAnim
{
public:
    static KTexturesAnim* getNew();
    void destroy();

    // Frees the previous texture animations and returns count empty ones (null for 0).
    KTextureAnim* allocTexturesAnim(unsigned int count);
    void clearTexturesAnim();
    unsigned int getTexturesAnimNumber() const { return m_texturesAnimNumber; }
    // The array of getTexturesAnimNumber() animations; null when empty.
    KTextureAnim* getTexturesAnim() const { return m_texturesAnim.get(); }
    // Null when index is out of range.
    KTextureAnim* getTextureAnim(unsigned int index) const;

private:
    KTexturesAnim();
    ~KTexturesAnim();
    KTexturesAnim(const KTexturesAnim&) = delete;
    KTexturesAnim& operator=(const KTexturesAnim&) = delete;

    unsigned int m_texturesAnimNumber = 0;
    std::unique_ptr<KTextureAnim[]> m_texturesAnim;
};
