// KFrameCapture: draws one frame into an offscreen framebuffer through the engine's rendering
// context and reads its colours back, for screenshots. The capture owns the framebuffer, colour
// texture and depth buffer it creates and deletes them before returning; it must run while the
// game's GL context is current.
#pragma once

#include <functional>

class KImage;
class KRenderingContext;

class KFrameCapture
{
public:
    // Runs draw with the offscreen framebuffer bound and a viewport of width x height, then fills
    // image with width x height RGBA bytes, top row first. The previous framebuffer and viewport
    // are restored. False (image untouched) without a context or for a 0 size.
    static bool capture(KRenderingContext* render, unsigned int width, unsigned int height,
                        const std::function<void()>& draw, KImage* image);
};
