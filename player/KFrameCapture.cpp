/*
 * Renders one frame into a temporary framebuffer and copies it out as an image. The caller's
 * framebuffer and viewport are noted first and put back right after the drawing; the pixels are
 * then read from the colour texture, the GPU objects are deleted and the rows are flipped.
 */
#include "KFrameCapture.h"

#include "KImage.h"
#include "KRenderingContext.h"

#include <cstring>
#include <vector>

bool KFrameCapture::capture(KRenderingContext* render, unsigned int width, unsigned int height,
                            const std::function<void()>& draw, KImage* image)
{
    if (!render || !image || width == 0 || height == 0)
        return false;

    int viewport[4] = {0, 0, 0, 0};
    render->getViewport(viewport);
    unsigned int previousFramebuffer = 0;
    render->getCurrentFramebuffer(&previousFramebuffer);

    unsigned int texture = 0;
    render->createTexture(&texture);
    render->bindTexture(texture, 0);
    render->setTextureFilters(K_TEX_FILTER_NEAREST, K_TEX_FILTER_NEAREST);
    // No pixels are passed: the texture only gets its size and format, and draw() fills it.
    render->setTextureImage(0, width, height, K_UBYTE, K_TEX_FORMAT_RGBA, nullptr);
    render->bindTexture(0, 0);

    unsigned int depth = 0;
    render->createRenderbuffer(&depth);
    render->bindRenderbuffer(depth);
    render->setRenderbufferStorage(K_RENDERBUFFER_DEPTH, width, height);
    render->bindRenderbuffer(0);

    unsigned int framebuffer = 0;
    render->createFramebuffer(&framebuffer);
    render->bindFramebuffer(framebuffer);
    render->attachFramebufferTexture(K_ATTACH_COLOR0, texture);
    render->attachFramebufferRenderbuffer(K_ATTACH_DEPTH, depth);
    K_ATTACHMENTS drawBuffer = K_ATTACH_COLOR0;
    render->setDrawBuffers(&drawBuffer, 1);
    render->setViewport(0, 0, width, height);

    draw();

    // The readback below goes through the texture, so the framebuffer is no longer needed once
    // draw() returns.
    render->bindFramebuffer(previousFramebuffer);
    render->setViewport(viewport[0], viewport[1], (unsigned int)viewport[2], (unsigned int)viewport[3]);

    KImage bottomUp;
    render->bindTexture(texture, 0);
    render->readTextureImage(0, &bottomUp);
    render->bindTexture(0, 0);

    render->deleteFramebuffer(framebuffer);
    render->deleteRenderbuffer(depth);
    render->deleteTexture(texture);

    // The copy below relies on exactly four bytes per pixel and the requested size; anything else
    // fails here, with the caller's image still unchanged.
    if (bottomUp.getWidth() != width || bottomUp.getHeight() != height || bottomUp.getComponents() != 4 ||
        bottomUp.getDataType() != K_UBYTE)
        return false;

    // GL rows start at the bottom of the frame.
    KImage result;
    if (!result.create(K_UBYTE, width, height, 4))
        return false;
    const size_t rowBytes = (size_t)width * 4;
    const unsigned char* source = (const unsigned char*)bottomUp.getData();
    unsigned char* target = (unsigned char*)result.getData();
    // Target row y comes from source row height - 1 - y: with a height of 3, rows 0, 1, 2 are
    // copied from rows 2, 1, 0.
    for (unsigned int y = 0; y < height; y++)
        memcpy(target + (size_t)y * rowBytes, source + (size_t)(height - 1 - y) * rowBytes, rowBytes);
    *image = result;
    return true;
}
