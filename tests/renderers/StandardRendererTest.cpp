// The standard renderer's programs on Mesa, its shadow pass, the occlusion-query pre-pass and
// the shadow-map upkeep, with pixels read back.
#include "RendererTestScene.h"

#include "KStandardRenderer.h"
#include "KStandardShaders.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string shaderLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, &log[0]);
    return log.c_str();
}

TEST(StandardShaders, SourcesExistOnlyForTheNinePrograms)
{
    for (unsigned int p = 0; p < K_STANDARD_PROGRAMS_NUMBER; ++p)
    {
        const char* vs = nullptr;
        const char* fs = nullptr;
        getStandardShaderSources(p, &vs, &fs);
        ASSERT_NE(vs, nullptr);
        ASSERT_NE(fs, nullptr);
        EXPECT_EQ(std::string(vs).rfind("#version 120\n", 0), 0u);
    }
    const char* vs = "x";
    const char* fs = "x";
    getStandardShaderSources(9, &vs, &fs);
    EXPECT_EQ(vs, nullptr);
    EXPECT_EQ(fs, nullptr);
}

class StandardRendererTest : public RendererSceneTest
{
protected:
    void SetUp() override
    {
        RendererSceneTest::SetUp();
        if (m_context)
            m_renderer = new KStandardRenderer();
    }
    void TearDown() override
    {
        if (m_renderer)
            m_renderer->destroy();
        RendererSceneTest::TearDown();
    }
    KStandardRenderer* m_renderer = nullptr;
};

TEST_F(StandardRendererTest, AllNineProgramsCompileAndLinkWithEmptyLogs)
{
    for (unsigned int p = 0; p < K_STANDARD_PROGRAMS_NUMBER; ++p)
    {
        SCOPED_TRACE(p);
        const char* sources[2];
        getStandardShaderSources(p, &sources[0], &sources[1]);
        GLuint program = glCreateProgram();
        for (int s = 0; s < 2; ++s)
        {
            GLuint shader = glCreateShader(s == 0 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
            glShaderSource(shader, 1, &sources[s], nullptr);
            glCompileShader(shader);
            GLint compiled = 0;
            glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
            EXPECT_TRUE(compiled) << shaderLog(shader);
            EXPECT_EQ(shaderLog(shader), "");
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(length > 0 ? (size_t)length : 0, '\0');
        if (length > 0)
            glGetProgramInfoLog(program, length, nullptr, &log[0]);
        EXPECT_TRUE(linked) << log;
        EXPECT_EQ(std::string(log.c_str()), "");
        glDeleteProgram(program);
    }
    ASSERT_EQ(m_renderer->getProgramsNumber(), K_STANDARD_PROGRAMS_NUMBER);
    for (unsigned int p = 0; p < K_STANDARD_PROGRAMS_NUMBER; ++p)
    {
        GLint linked = 0;
        glGetProgramiv(m_renderer->getProgram(p), GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << "renderer program " << p;
    }
}

// The shadow-jitter texture is one level sampled linearly without anisotropy: noise gains
// nothing from mipmaps, and with them the lookup's cost followed the size of its footprint,
// which is enormous near the plane through a spot light (a first frame of over a minute).
TEST_F(StandardRendererTest, RandomTextureIsOneLinearLevelWithoutAnisotropy)
{
    ASSERT_NE(m_renderer, nullptr);
    GLuint random = 0;
    for (GLuint id = 1; id < 256 && !random; ++id)
    {
        if (!glIsTexture(id))
            continue;
        glBindTexture(GL_TEXTURE_2D, id);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (width == 64)
            random = id;
    }
    ASSERT_NE(random, 0u);
    GLint minFilter = 0, magFilter = 0, secondLevel = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &secondLevel);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(secondLevel, 0);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
    {
        GLfloat anisotropy = 0.0f;
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 1.0f);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A spot light straight above a caster box; the camera looks at the ground under it from the
// side, so the shadow on the ground is in view and not hidden by the caster.
class ShadowTest : public StandardRendererTest
{
protected:
    void build(bool castShadow)
    {
        addBox(KVector3(0, 0, -0.5f), KVector3(6, 6, 0.5f), nullptr);
        addBox(KVector3(0, 0, 4), KVector3(0.6f, 0.6f, 0.6f), nullptr);
        m_light = addLight(KVector3(0, 0, 8), KVector3(1, 1, 1));
        m_light->setSpotAngle(40.0f);
        m_light->castShadow(castShadow);
        m_light->setShadowQuality(256);
        m_camera->setPosition(KVector3(0, -6, 8));
        m_camera->setEulerRotation(KVector3(36.87f, 0, 0));
    }
    KOLight* m_light = nullptr;
};

TEST_F(ShadowTest, ShadowCastingSpotLightDarkensTheGroundUnderTheCaster)
{
    build(false);
    render(m_renderer);
    Pixel lit = center();
    ASSERT_GT(lit.r, 80) << "the ground is lit without shadow";
    EXPECT_EQ(m_renderer->getShadowMapsNumber(), 0u);

    m_light->castShadow(true);
    render(m_renderer);
    Pixel shadowed = center();
    EXPECT_LT(shadowed.r, lit.r / 2) << "ground under the caster is in shadow";
    EXPECT_EQ(m_renderer->getShadowMapsNumber(), 1u);
    EXPECT_NE(m_renderer->getShadowMapTexture(m_light), 0u);

    // Beside the caster's shadow the ground stays lit.
    Pixel beside = pixel(10, 32);
    EXPECT_GT(beside.r, lit.r / 2);
}

TEST_F(ShadowTest, ShadowMapIsKeptOneFrameWithoutUseAndDeletedAfterTwo)
{
    build(true);
    render(m_renderer);
    unsigned int texture = m_renderer->getShadowMapTexture(m_light);
    ASSERT_NE(texture, 0u);

    m_light->castShadow(false);
    render(m_renderer);
    EXPECT_EQ(m_renderer->getShadowMapTexture(m_light), texture) << "kept after one frame off";
    render(m_renderer);
    EXPECT_EQ(m_renderer->getShadowMapsNumber(), 0u) << "deleted after two frames off";
    EXPECT_FALSE(glIsTexture(texture));

    m_light->castShadow(true);
    render(m_renderer);
    EXPECT_NE(m_renderer->getShadowMapTexture(m_light), 0u) << "recreated when it returns";
}

TEST_F(ShadowTest, WideSpotAndFlatCastersCastNoShadowButStillLight)
{
    // A spot of 90 degrees or more is a point light: no shadow map even with the flag set.
    build(true);
    m_light->setSpotAngle(90.0f);
    render(m_renderer);
    EXPECT_EQ(m_renderer->getShadowMapsNumber(), 0u);
    EXPECT_GT(center().r, 80);
}

TEST_F(ShadowTest, CasterRangeClosingUpKeepsTheLightsRange)
{
    // Only the flat ground casts: its top and bottom lie in planes facing the light, so the
    // fitted depth range could close up; drawing must stay finite and lit.
    addBox(KVector3(0, 0, 0), KVector3(6, 6, 0.0f), nullptr);
    m_light = addLight(KVector3(0, 0, 8), KVector3(1, 1, 1));
    m_light->setSpotAngle(40.0f);
    m_light->castShadow(true);
    m_camera->setPosition(KVector3(0, -6, 8));
    m_camera->setEulerRotation(KVector3(36.87f, 0, 0));
    render(m_renderer);
    EXPECT_EQ(m_renderer->getShadowMapsNumber(), 1u);
    EXPECT_GT(center().r, 80);
}

// Hostile shadowQuality values: a map within GL's largest texture size, all maps within the
// budget, and the frame still drawn (10^9 once aborted inside the driver). A light for which
// no room is left casts no shadow but still lights.
TEST_F(ShadowTest, ShadowQualityIsClampedToTheTextureLimitAndTheBudget)
{
    build(true);
    m_light->setShadowQuality(1000000000);
    KOLight* second = addLight(KVector3(0.5f, 0, 8), KVector3(1, 1, 1));
    second->setSpotAngle(40.0f);
    second->castShadow(true);
    second->setShadowQuality(1000000000);
    render(m_renderer);
    ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    unsigned long long total = 0;
    for (KOLight* light : {m_light, second})
    {
        unsigned long long size = m_renderer->getShadowMapSize(light);
        EXPECT_LE(size, (unsigned long long)maxTextureSize);
        total += size * size * KStandardRenderer::SHADOW_MAP_TEXEL_BYTES;
    }
    EXPECT_GE(m_renderer->getShadowMapSize(m_light), 1024u) << "the first light keeps a useful map";
    EXPECT_LE(total, KStandardRenderer::SHADOW_MAPS_BUDGET_BYTES);
    EXPECT_GT(center().r + center().g, 0) << "the frame is drawn";

    // Ordinary qualities are kept as they are.
    m_light->setShadowQuality(512);
    second->setShadowQuality(300);
    render(m_renderer);
    EXPECT_EQ(m_renderer->getShadowMapSize(m_light), 512u);
    EXPECT_EQ(m_renderer->getShadowMapSize(second), 300u);
}

TEST_F(StandardRendererTest, OccludedSubmeshGetsNoColourPassDraw)
{
    addBox(KVector3(0, 0, 3), KVector3(3, 3, 1), nullptr);
    KOEntity* hidden = addBox(KVector3(0, 0, -3), KVector3(0.5f, 0.5f, 0.5f), nullptr);
    addLight(KVector3(0, 0, 8), KVector3(1, 1, 1));
    render(m_renderer);
    EXPECT_EQ(m_renderer->getOpaqueColorDraws(), 1u);
    EXPECT_GT(center().r, 80);

    // Moved beside the near box it is drawn again.
    hidden->setPosition(KVector3(4.5f, 0, 0));
    render(m_renderer);
    EXPECT_EQ(m_renderer->getOpaqueColorDraws(), 2u);
}

TEST_F(StandardRendererTest, PassWithoutTextureOrTexCoordsIsNotBlack)
{
    KMaterial* material = nullptr;
    KOEntity* entity = addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), m_whiteTexture, &material);
    entity->getMesh()->getSubMesh(0)->clearTexCoords();
    addLight(KVector3(0, 0, 5), KVector3(1, 1, 1));
    render(m_renderer);
    EXPECT_GT(center().r, 150) << "a mesh without texture coordinates draws its lit material";

    material->allocTexturesPass(3);
    material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
    material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
    material->addTexturePass(nullptr, K_TEX_COMBINE_MODULATE, 0);
    material->setSpecular(KVector3(0, 0, 0));
    render(m_renderer);
    EXPECT_GT(center().r, 150) << "empty diffuse, specular and normal passes";
}

TEST_F(StandardRendererTest, SubmeshWithOpaqueAndTransparentDisplaysDrawsBoth)
{
    KMaterial* opaque = nullptr;
    KOEntity* entity = addBox(KVector3(0, 0, 0), KVector3(2, 2, 2), nullptr, &opaque);
    KMesh* mesh = entity->getMesh();
    KSubMesh* subMesh = mesh->getSubMesh(0);
    // A second material for the top face only, blended; the opaque display keeps the rest.
    KMaterial* blended = new KMaterial();
    blended->setBlendMode(K_BLEND_ADD);
    blended->setDiffuse(KVector3(0, 0, 1));
    subMesh->allocDisplays(2);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 24)->setMaterial(opaque);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 24, 6)->setMaterial(blended);
    opaque->setDiffuse(KVector3(1, 0, 0));
    addLight(KVector3(0, -5, 5), KVector3(1, 1, 1));
    m_camera->setPosition(KVector3(0, -8, 8));
    m_camera->setEulerRotation(KVector3(45.0f, 0, 0));
    render(m_renderer);
    // The camera sees the front face (-Y, opaque red) low in the picture and the top face
    // (+Z, additive blue) above it.
    bool red = false;
    bool blue = false;
    for (int y = 0; y < RendererTestWindow::SIZE; ++y)
    {
        Pixel p = pixel(32, y);
        red = red || (p.r > 60 && p.b < 20);
        blue = blue || (p.b > 60 && p.r < 20);
    }
    EXPECT_TRUE(red) << "the opaque display is drawn";
    EXPECT_TRUE(blue) << "the transparent display is drawn";
    subMesh->clearDisplays();
    delete blended;
}

} // namespace
