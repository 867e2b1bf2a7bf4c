// KGLContext: the OpenGL implementation of KRenderingContext. Each operation maps the engine's
// codes to GL enumerants and issues one or a few GL calls (entry points beyond GL 1.1 come
// through libepoxy). It caches what callers read back without asking GL: the fog parameters,
// the parameters of the eight fixed-function lights, the bound framebuffer, and the uniform and
// attribute locations of the programs it created; the caches see only what went through this
// context (a program made here is relinked and deleted here too).
//
// Ownership: the context holds no GL object; every id it creates belongs to the caller. It must
// be constructed, used and destroyed while the GL context it draws into is current.
#pragma once

#include "KGLProgramLocations.h"
#include "KRenderingContext.h"
#include "KVector3.h"
#include "KVector4.h"

// Many calls change state that later calls use: an object is bound first, then filled, configured
// or drawn with, and many methods take no id because they act on the current binding. Setters for
// fog, lights and the bound framebuffer also store their values, and the matching getters answer
// from those members. Matrices and the viewport have no such copy and are read from GL. Uniform
// and attribute lookups share one location cache, which program creation, relinking and deletion
// keep current. Created ids are written through a pointer and go back to the matching delete
// method.
class KGLContext : public KRenderingContext
{
public:
    // Reads the GL version and sets the initial GL state; a GL context must be current.
    KGLContext();
    ~KGLContext() override;

    const char* getVersionText() const override;
    unsigned int getMaxTextureSize() const override { return m_maxTextureSize; }

    void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override;
    void setPerspective(float fov, float aspect, float zNear, float zFar) override;
    void setViewport(int x, int y, unsigned int width, unsigned int height) override;

    void clear(K_BUFFER_FLAGS buffers) override;
    void setClearColor(const KVector4& color) override;

    void enableTexture() override;
    void disableTexture() override;
    void noOperation(unsigned int value) override;
    // A mipmapping minFilter needs a full chain of levels in the bound texture; without it GL
    // treats the texture as incomplete and does not sample its image.
    void setTextureFilters(K_TEX_FILTER_MODES minFilter, K_TEX_FILTER_MODES magFilter) override;
    void setTextureWrapS(K_WRAP_MODES wrap) override;
    void setTextureWrapT(K_WRAP_MODES wrap) override;
    void setTextureCombineMode(K_TEX_COMBINE_MODES mode) override;
    void bindTexture(unsigned int textureId, unsigned int unit) override;
    void createTexture(unsigned int* textureId) override;
    void deleteTexture(unsigned int textureId) override;
    void uploadImageTexture(const KImage* image, bool mipmap, bool filter, bool compress) override;
    void setTextureImage(unsigned int level, unsigned int width, unsigned int height, K_TYPES type,
                         K_TEX_FORMATS format, const void* pixels) override;
    // The rectangle must lie inside a level already allocated: with width 256 and x 200, at most
    // 56 columns fit, and GL rejects a wider one.
    void setTextureSubImage(unsigned int level, int x, int y, unsigned int width, unsigned int height,
                            K_TYPES type, K_TEX_FORMATS format, const void* pixels) override;
    // Levels are built from level 0, so call it after that image is set or changed: 256 x 64 gives
    // 128 x 32 and so on down to 1 x 1, nine levels in all.
    void generateMipmaps() override;
    void readTextureImage(unsigned int level, KImage* image) override;

    void createFramebuffer(unsigned int* framebufferId) override;
    void deleteFramebuffer(unsigned int framebufferId) override;
    // Stores the id for getCurrentFramebuffer. Later attachment, clear and draw calls go to this
    // framebuffer; 0 selects the window's own.
    void bindFramebuffer(unsigned int framebufferId) override;
    void getCurrentFramebuffer(unsigned int* framebufferId) const override;
    void attachFramebufferTexture(K_ATTACHMENTS attachment, unsigned int textureId) override;
    void attachFramebufferRenderbuffer(K_ATTACHMENTS attachment, unsigned int renderbufferId) override;
    void setDrawBuffers(const K_ATTACHMENTS* attachments, unsigned int count) override;

    void createRenderbuffer(unsigned int* renderbufferId) override;
    void deleteRenderbuffer(unsigned int renderbufferId) override;
    void bindRenderbuffer(unsigned int renderbufferId) override;
    // Replaces the storage of the bound renderbuffer and discards its contents. An attached
    // renderbuffer without storage leaves its framebuffer incomplete.
    void setRenderbufferStorage(K_RENDERBUFFER_FORMATS format, unsigned int width, unsigned int height) override;

    void createVertexShader(unsigned int* shaderId) override;
    void createFragmentShader(unsigned int* shaderId) override;
    void deleteShader(unsigned int shaderId) override;
    void compileShader(unsigned int shaderId, const char* source) override;
    void bindProgram(unsigned int programId) override;
    void createProgram(unsigned int* programId, unsigned int vertexShaderId, unsigned int fragmentShaderId) override;
    // Drops the cached locations, since linking may renumber them. A location the caller saved
    // earlier is stale as well and must be asked for again.
    void relinkProgram(unsigned int programId) override;
    // The cache entry goes with the program, because GL may hand the same id to a later program
    // with other locations.
    void deleteProgram(unsigned int programId) override;
    // The name is resolved through the location cache. A name the program lacks gives -1, which
    // GL's uniform calls ignore silently, so one list of uniforms can serve several programs.
    void sendUniformInt(unsigned int programId, const char* name, const int* values, unsigned int count) override;
    void sendUniformFloat(unsigned int programId, const char* name, const float* values, unsigned int count) override;
    void sendUniformVec2(unsigned int programId, const char* name, const KVector2* values, unsigned int count) override;
    void sendUniformVec3(unsigned int programId, const char* name, const KVector3* values, unsigned int count) override;
    void sendUniformVec4(unsigned int programId, const char* name, const KVector4* values, unsigned int count) override;
    // GL stores matrices column by column; transpose tells it that the given values are laid out
    // row by row.
    void sendUniformMatrix(unsigned int programId, const char* name, const KMatrix4x4* matrices,
                           unsigned int count, bool transpose) override;
    // Check for -1 before passing the result to the attribute array methods: their parameter is
    // unsigned, so -1 becomes 4294967295, which GL rejects as out of range.
    void getAttribLocation(unsigned int programId, const char* name, int* location) const override;

    void createBuffer(unsigned int* bufferId) override;
    void deleteBuffer(unsigned int bufferId) override;
    void bindBuffer(K_BUFFER_KINDS kind, unsigned int bufferId) override;
    // Replaces the whole storage of the buffer bound to this kind, so its old contents and size
    // are gone.
    void setBufferData(K_BUFFER_KINDS kind, const void* data, size_t size, K_BUFFER_USAGES usage) override;
    // Overwrites part of the existing storage without resizing it: in a buffer of 1000 bytes,
    // offset 900 leaves room for at most 100.
    void setBufferSubData(K_BUFFER_KINDS kind, size_t offset, const void* data, size_t size) override;

    void enableVertexArray() override;
    void enableColorArray() override;
    void enableNormalArray() override;
    void enableTexCoordArray() override;
    void enableAttribArray(unsigned int location) override;
    void disableVertexArray() override;
    void disableColorArray() override;
    void disableNormalArray() override;
    void disableTexCoordArray() override;
    void disableAttribArray(unsigned int location) override;
    // With a vertex buffer bound, the pointer is a byte offset into it; otherwise it is an address
    // in client memory. GL records the buffer bound at this moment, so bindBuffer has to come
    // first.
    void setVertexPointer(K_TYPES type, unsigned int components, const void* pointer) override;
    void setColorPointer(K_TYPES type, unsigned int components, const void* pointer) override;
    void setNormalPointer(K_TYPES type, const void* pointer) override;
    void setTexCoordPointer(K_TYPES type, unsigned int components, const void* pointer) override;
    // When normalized is true, integer values are scaled to the unit range, so an unsigned byte of
    // 255 reaches the shader as 1.0 instead of 255.0.
    void setAttribPointer(unsigned int location, K_TYPES type, unsigned int components,
                          const void* pointer, bool normalized) override;

    void drawArrays(K_PRIMITIVE_TYPES primitive, unsigned int first, unsigned int count) override;
    // The count is in indices, so 10 separate triangles need 30. With an index buffer bound,
    // indices is a byte offset: starting at the 300th unsigned short means 600.
    void drawElements(K_PRIMITIVE_TYPES primitive, unsigned int count, K_TYPES indicesType,
                      const void* indices) override;

    void enableLineSmoothing() override;
    void disableLineSmoothing() override;

    void setMaterialDiffuse(const KVector4& diffuse) override;
    void setMaterialSpecular(const KVector4& specular) override;
    void setMaterialAmbient(const KVector4& ambient) override;
    void setMaterialEmission(const KVector4& emission) override;
    void setMaterialShininess(float shininess) override;

    void enableScissorTest() override;
    void disableScissorTest() override;
    void setScissor(int x, int y, unsigned int width, unsigned int height) override;

    void setColor4ub(const KColor& color) override;
    void setColor3(const KVector3& color) override;
    void setColor4(const KVector4& color) override;
    void setColorMask(bool r, bool g, bool b, bool a) override;
    // The mask also applies to clear: the depth buffer keeps its contents if it is cleared while
    // depth writes are off.
    void setDepthMask(bool depth) override;
    void setAlphaTest(float threshold) override;

    void enableDepthTest() override;
    // With the test off GL writes no depth either, so writing depth without comparing needs the
    // test on and a function that accepts everything.
    void disableDepthTest() override;
    void setDepthFunc(K_DEPTH_FUNCS func) override;
    void enablePolygonOffset(float factor, float units) override;
    void disablePolygonOffset() override;

    void enableStencilTest() override;
    void disableStencilTest() override;
    void setStencilFunc(K_STENCIL_FUNCS func, int reference) override;
    void setStencilOp(K_STENCIL_OPS op) override;

    void enableCullFace() override;
    void disableCullFace() override;
    void setCullMode(K_CULL_MODES mode) override;

    void createQuery(unsigned int* queryId) override;
    void deleteQuery(unsigned int queryId) override;
    // GL counts samples for one such query at a time, and endQuery takes no id because it closes
    // the active one; end a query before beginning the next.
    void beginQuery(unsigned int queryId) override;
    void endQuery() override;
    // Valid after endQuery. GL makes the caller wait if the drawing is not finished, so reading
    // right after the draw can stall.
    void getQueryResult(unsigned int queryId, unsigned int* samples) const override;

    void loadIdentity() override;
    // Selects the stack that loadIdentity, pushMatrix, popMatrix, multMatrix, translate, rotate
    // and scale then work on.
    void setMatrixMode(K_MATRIX_MODES mode) override;
    // Each push needs a pop in the same matrix mode. GL guarantees a depth of just 2 for the
    // projection stack, against 32 for modelview.
    void pushMatrix() override;
    void popMatrix() override;
    void multMatrix(const KMatrix4x4& matrix) override;
    // The new transform is applied to vertices before those already on the matrix: after translate
    // by 5 and then scale by 2, x = 1 becomes 2 and then 7.
    void translate(const KVector3& position) override;
    void rotate(const KVector3& axis, float angle) override;
    void scale(const KVector3& scale) override;
    void getViewport(int viewport[4]) const override;
    void getModelViewMatrix(KMatrix4x4* matrix) const override;
    void getProjectionMatrix(KMatrix4x4* matrix) const override;
    void getTextureMatrix(KMatrix4x4* matrix) const override;

    void enableFog() override;
    void disableFog() override;
    void setFogColor(const KVector3& color) override;
    void setFogDistance(float min, float max) override;
    void getFogColor(KVector3* color) const override;
    void getFogDistance(float* min, float* max) const override;

    void enableLighting() override;
    void disableLighting() override;
    void enableLight(unsigned int index) override;
    void disableLight(unsigned int index) override;
    // GL transforms the position by the modelview matrix current at this call, so load the camera
    // matrix first and set the light again when the camera moves. A w of 0 makes the light
    // directional.
    void setLightPosition(unsigned int index, const KVector4& position) override;
    void setLightDiffuse(unsigned int index, const KVector4& color) override;
    void setLightSpecular(unsigned int index, const KVector4& color) override;
    void setLightAmbient(unsigned int index, const KVector4& color) override;
    // Light is divided by constant + linear * d + quadratic * d * d: with 1, 0 and 0.25, distance
    // 2 gives 1 / 2, half the intensity.
    void setLightAttenuation(unsigned int index, float constant, float linear, float quadratic) override;
    // Like the position, the direction is transformed by the modelview matrix current at the call.
    void setLightSpotDirection(unsigned int index, const KVector3& direction) override;
    void setLightSpotAngle(unsigned int index, float angle) override;
    void setLightSpotExponent(unsigned int index, float exponent) override;
    void getLightPosition(unsigned int index, KVector4* position) const override;
    void getLightDiffuse(unsigned int index, KVector4* color) const override;
    void getLightSpecular(unsigned int index, KVector4* color) const override;
    void getLightAmbient(unsigned int index, KVector4* color) const override;
    void getLightAttenuation(unsigned int index, float* constant, float* linear, float* quadratic) const override;
    void getLightSpotDirection(unsigned int index, KVector3* direction) const override;
    void getLightSpotAngle(unsigned int index, float* angle) const override;
    void getLightSpotExponent(unsigned int index, float* exponent) const override;

    void enableBlending() override;
    void disableBlending() override;
    void setBlendMode(K_BLEND_MODES mode) override;

    // Not part of the engine interface: the editor draws wireframes (inactive and invisible
    // entities) with both faces as lines; false returns to filled polygons.
    void setWireframe(bool wireframe);

    // Number of fixed-function lights the cache keeps.
    static constexpr unsigned int MAX_LIGHTS = 8;
    // Most attachments setDrawBuffers passes on.
    static constexpr unsigned int MAX_DRAW_BUFFERS = 8;

private:
    // One light's values as kept for the getLight methods.
    struct LightCache
    {
        KVector4 position;
        KVector4 diffuse;
        KVector4 specular;
        KVector4 ambient;
        KVector3 spotDirection;
        float spotAngle = 0.0f;
        float spotExponent = 0.0f;
        float constantAttenuation = 0.0f;
        float linearAttenuation = 0.0f;
        float quadraticAttenuation = 0.0f;
    };

    const char* m_versionText = nullptr;
    // GL 1.1 guarantees 64; every GL the renderers run on gives far more.
    unsigned int m_maxTextureSize = 64;
    // Starts at 0, the binding of a new GL context, so the cache agrees with GL before the first
    // bind.
    unsigned int m_currentFramebuffer = 0;
    float m_fogStart = 0.0f;
    float m_fogEnd = 0.0f;
    KVector3 m_fogColor;
    // Indexed by light number, so valid indices run from 0 to 7.
    LightCache m_lights[MAX_LIGHTS];
    // Filled by lookups, hence mutable: getAttribLocation is const.
    mutable KGLProgramLocations m_locations;
};
