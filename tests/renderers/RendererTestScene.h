// Test fixture for the renderers: a real FLTK GL window made current under Xvfb, the real
// KGLContext handed to the engine, a scene with a camera, and helpers that build textured boxes
// and a one-glyph font with the engine's mesh API, draw the scene with a renderer and read the
// pixels back.
#pragma once

#include <epoxy/gl.h>

#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include "BoxSubMesh.h"
#include "GlTestWindow.h"
#include <gtest/gtest.h>

#include "KDisplay.h"
#include "KEngine.h"
#include "KFont.h"
#include "KFontRef.h"
#include "KGLContext.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOText.h"
#include "KRenderer.h"
#include "KScene.h"
#include "KSubMesh.h"
#include "KTexture.h"
#include "KTextureRef.h"

#include <memory>
#include <string>
#include <vector>

// The shared test window at the size these tests read back.
class RendererTestWindow : public GlTestWindow
{
public:
    // Side of the square window in pixels. It sizes the viewport, the read-back and m_pixels,
    // while center() and the tests use fixed coordinates chosen for 64, so a new size means new
    // coordinates too.
    static constexpr int SIZE = 64;
    RendererTestWindow() : GlTestWindow(SIZE) {}
};

struct Pixel
{
    int r, g, b;
};

// SetUp builds window, context, scene and camera in that order; a test then adds objects, calls
// render() once they are placed, and reads m_pixels through pixel(). The fixture keeps every ref
// its helpers create and destroys them in TearDown, so tests must not destroy them.
class RendererSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<RendererTestWindow>();
        // The skip returns from SetUp with m_context still null, and TearDown and the derived
        // fixture read that null as "nothing was set up".
        if (!m_window->open())
            GTEST_SKIP() << "no X display: run under xvfb-run";
        m_context = std::make_unique<KGLContext>();
        // The engine receives a raw pointer while the fixture keeps ownership, so TearDown has to
        // clear it before the context is freed.
        KEngine::getInstance()->setRenderingContext(m_context.get());
        m_scene = std::make_unique<KScene>();
        m_camera = m_scene->addNewCamera();
        // The camera looks towards negative z from here: a box at the origin with half depth 2 has
        // its near face 8 units away.
        m_camera->setPosition(KVector3(0.0f, 0.0f, 10.0f));
        m_whiteTexture = makeTexture(255, 255, 255, 3);
    }

    void TearDown() override
    {
        if (!m_context)
            return;
        // The scene goes first because its entities and texts were made from the refs destroyed
        // below, and meshes go before the textures they use. The context stays set in the engine
        // until the last ref is gone.
        m_scene.reset();
        for (KMeshRef* ref : m_meshRefs)
            ref->destroy();
        for (KFontRef* ref : m_fontRefs)
            ref->destroy();
        for (KTextureRef* ref : m_textures)
            ref->destroy();
        KEngine::getInstance()->setRenderingContext(nullptr);
        m_context.reset();
        m_window->hide();
        // Gives FLTK a moment to process the hide before the next test opens its own window.
        Fl::wait(0.01);
    }

    // A 2×2 texture of one colour, with 3 or 4 components.
    KTextureRef* makeTexture(unsigned char r, unsigned char g, unsigned char b, unsigned int components)
    {
        // Room for four texels of four components; with three components only the first 12 bytes
        // are filled.
        unsigned char pixels[16];
        for (int i = 0; i < 4; ++i)
        {
            unsigned char* p = pixels + i * components;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            if (components == 4)
                p[3] = 255;
        }
        unsigned int id = 0;
        m_context->createTexture(&id);
        m_context->bindTexture(id, 0);
        m_context->setTextureFilters(K_TEX_FILTER_LINEAR, K_TEX_FILTER_LINEAR);
        m_context->setTextureImage(0, 2, 2, K_UBYTE, components == 4 ? K_TEX_FORMAT_RGBA : K_TEX_FORMAT_RGB, pixels);
        m_context->bindTexture(0, 0);
        KTextureRef* ref = KTextureRef::getNew(id, nullptr, false);
        ref->setWidth(2);
        ref->setHeight(2);
        ref->setComponents(components);
        // Recorded for TearDown, which destroys each texture ref once; m_whiteTexture is in this
        // list as well and needs no release of its own.
        m_textures.push_back(ref);
        return ref;
    }

    // A box of the given half size centred on its origin, one textured material (no texture
    // pass when texture is null), as an entity at position.
    KOEntity* addBox(const KVector3& position, const KVector3& half, KTextureRef* texture, KMaterial** material = nullptr)
    {
        KMesh* mesh = KMesh::getNew();
        mesh->allocTextures(1);
        KTexture* meshTexture = texture ? mesh->addNewTexture(texture) : nullptr;
        mesh->allocMaterials(1);
        KMaterial* boxMaterial = mesh->addNewMaterial();
        // Without a pass the box shows only its material's colours, which lets a test choose them
        // with setDiffuse() or setEmit().
        if (meshTexture)
        {
            boxMaterial->allocTexturesPass(1);
            boxMaterial->addTexturePass(meshTexture, K_TEX_COMBINE_MODULATE, 0);
        }
        KSubMesh* subMesh = mesh->allocSubMeshs(1);
        ktest::fillBoxSubMesh(subMesh, half, boxMaterial, true);
        // The order matters: the sub-mesh is filled first, then the mesh box is computed from it,
        // and the entity takes its box from the mesh further down.
        mesh->updateBoundingBox();

        KMeshRef* ref = KMeshRef::getNew(mesh, "box.mesh");
        m_meshRefs.push_back(ref);
        KOEntity* entity = m_scene->addNewEntity(ref);
        entity->updateBoundingBoxFromMesh();
        entity->setPosition(position);
        // Each box has its own mesh and material, so changing the returned material affects this
        // box alone. The pointer belongs to the mesh and must not be kept past TearDown.
        if (material)
            *material = boxMaterial;
        return entity;
    }

    KOLight* addLight(const KVector3& position, const KVector3& color)
    {
        KOLight* light = m_scene->addNewLight();
        light->setPosition(position);
        light->setColor(color);
        return light;
    }

    // A font of one glyph, 'A', covering its whole 8×8 white texture, as a text of size 2.
    KOText* addText(const KVector3& position, const KVector4& color)
    {
        // Opaque white texels, so the colour seen on screen comes from the text's own colour.
        unsigned char pixels[8 * 8 * 4];
        for (unsigned char& p : pixels)
            p = 255;
        KFont* font = new KFont();
        m_context->createTexture(font->getTextureIdPointer());
        m_context->bindTexture(font->getTextureId(), 0);
        m_context->setTextureFilters(K_TEX_FILTER_NEAREST, K_TEX_FILTER_NEAREST);
        m_context->setTextureImage(0, 8, 8, K_UBYTE, K_TEX_FORMAT_RGBA, pixels);
        m_context->bindTexture(0, 0);
        font->setTextureWidth(8);
        font->setTextureHeight(8);
        font->setFontSize(8);
        // 'A' is the only character defined, so texts in these tests are made of 'A' and line
        // breaks.
        font->setCharacter('A', KCharacter(1.0f, KVector2(0, 0), KVector2(0, 0), KVector2(1, 1)));
        KFontRef* ref = KFontRef::getNew(font, "test.font");
        m_fontRefs.push_back(ref);
        KOText* text = m_scene->addNewText(ref);
        text->setSize(2.0f);
        text->setText("A");
        text->setColor(color);
        text->setPosition(position);
        return text;
    }

    // Clears to the background, enables the camera and draws the scene.
    void render(KRenderer* renderer, const KVector3& background = KVector3(0, 0, 0))
    {
        // Positions set by the test reach the drawing through these matrices, so this has to run
        // after the last setPosition() and before drawScene().
        m_scene->updateObjectsMatrices();
        m_context->setViewport(0, 0, RendererTestWindow::SIZE, RendererTestWindow::SIZE);
        m_context->setClearColor(KVector4(background, 1.0f));
        m_context->enableDepthTest();
        // glClear leaves the depth buffer untouched while the depth mask is off, so the mask must
        // be on before the clear; an earlier render in the same test may have changed it.
        m_context->setDepthMask(true);
        m_context->setDepthFunc(K_DEPTH_LEQUAL);
        m_context->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
        m_camera->enable();
        renderer->drawScene(m_scene.get(), m_camera);
        glFinish();
        // GL keeps an error until it is read, so this also catches errors raised earlier, while
        // the test's objects were being built.
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
        // The buffers are not swapped, so the image just drawn is still in the back buffer.
        glReadBuffer(GL_BACK);
        // Rows are packed without padding, as the index in pixel() assumes. At 64 pixels a row is
        // 192 bytes, a multiple of 4 anyway, but other sizes would be padded under GL's default
        // alignment.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, RendererTestWindow::SIZE, RendererTestWindow::SIZE, GL_RGB, GL_UNSIGNED_BYTE, m_pixels);
    }

    Pixel pixel(int x, int y) const
    {
        // Row 0 is the bottom of the image, as glReadPixels delivers it, and each pixel takes 3
        // bytes: pixel(32, 17) starts at (17 * 64 + 32) * 3 = 3360. Coordinates are not checked,
        // so both must lie between 0 and 63.
        const unsigned char* p = m_pixels + (y * RendererTestWindow::SIZE + x) * 3;
        return Pixel{p[0], p[1], p[2]};
    }
    Pixel center() const { return pixel(32, 32); }

    std::unique_ptr<RendererTestWindow> m_window;
    std::unique_ptr<KGLContext> m_context;
    std::unique_ptr<KScene> m_scene;
    KOCamera* m_camera = nullptr;
    KTextureRef* m_whiteTexture = nullptr;
    std::vector<KMeshRef*> m_meshRefs;
    std::vector<KFontRef*> m_fontRefs;
    std::vector<KTextureRef*> m_textures;
    unsigned char m_pixels[RendererTestWindow::SIZE * RendererTestWindow::SIZE * 3] = {};
};
