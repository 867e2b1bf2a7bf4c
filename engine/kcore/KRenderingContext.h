// KRenderingContext: the engine's abstract drawing service. The engine, the renderers and the
// editor issue every draw call and every GPU object through it; an implementation translates the
// engine codes below into the graphics API (KGLContext does so for OpenGL). The declaration order
// of the operations is part of the interface and must not change.
//
// Ownership: the context owns no GPU object. Every texture, framebuffer, renderbuffer, shader,
// program, buffer and query id it creates belongs to the caller, who deletes it through the
// matching delete operation. Images passed in stay the caller's.
//
// Conventions: ids are the graphics API's object names, 0 meaning none. Out arguments are
// pointers the operation writes; an operation that has nothing to report leaves them as they
// were. The enumerations have a fixed underlying type so any number can be passed; each operation
// says how it treats a value outside its enumeration. All texture operations act on 2-D textures.
#pragma once

#include <cstddef>

#include "KTypes.h"

class KColor;
class KImage;
class KMatrix4x4;
class KVector2;
class KVector3;
class KVector4;

enum K_PRIMITIVE_TYPES : int
{
    K_PRIMITIVE_POINTS = 0,
    K_PRIMITIVE_LINES = 1,
    K_PRIMITIVE_LINE_LOOP = 2,
    K_PRIMITIVE_LINE_STRIP = 3,
    K_PRIMITIVE_TRIANGLES = 4,
    K_PRIMITIVE_TRIANGLE_STRIP = 5,
    K_PRIMITIVE_TRIANGLE_FAN = 6
};

// How a texture pass combines with the passes below it; mesh files name them "replace",
// "modulate", "alpha", "add", "sub" and "dot".
enum K_TEX_COMBINE_MODES : int
{
    K_TEX_COMBINE_REPLACE = 0,
    K_TEX_COMBINE_MODULATE = 1,
    K_TEX_COMBINE_ALPHA = 2,
    K_TEX_COMBINE_ADD = 3,
    K_TEX_COMBINE_SUB = 4,
    K_TEX_COMBINE_DOT = 5
};

// Material blending. K_BLEND_UNCHANGED keeps whatever blend function is in force.
enum K_BLEND_MODES : int
{
    K_BLEND_NONE = 0,
    K_BLEND_ALPHA = 1,
    K_BLEND_ADD = 2,
    K_BLEND_UNCHANGED = 3,
    K_BLEND_SCREEN = 4,
    K_BLEND_MULTIPLY = 5
};

enum K_TEX_FILTER_MODES : int
{
    K_TEX_FILTER_NEAREST = 0,
    K_TEX_FILTER_NEAREST_MIPMAP_NEAREST = 1,
    K_TEX_FILTER_NEAREST_MIPMAP_LINEAR = 2,
    K_TEX_FILTER_LINEAR = 3,
    K_TEX_FILTER_LINEAR_MIPMAP_NEAREST = 4,
    K_TEX_FILTER_LINEAR_MIPMAP_LINEAR = 5
};

enum K_WRAP_MODES : int
{
    K_WRAP_REPEAT = 0,
    K_WRAP_CLAMP = 1
};

// Pixel layout of texture images; used as both the stored and the supplied format.
enum K_TEX_FORMATS : int
{
    K_TEX_FORMAT_DEPTH = 0,
    K_TEX_FORMAT_RED = 1,
    K_TEX_FORMAT_RG = 2,
    K_TEX_FORMAT_RGB = 3,
    K_TEX_FORMAT_RGBA = 4
};

// Framebuffer attachment points; colour attachment n is K_ATTACH_COLOR0 + n.
enum K_ATTACHMENTS : int
{
    K_ATTACH_DEPTH = 0,
    K_ATTACH_STENCIL = 1,
    K_ATTACH_COLOR0 = 2,
    K_ATTACH_COLOR1 = 3,
    K_ATTACH_COLOR2 = 4,
    K_ATTACH_COLOR3 = 5,
    K_ATTACH_COLOR4 = 6,
    K_ATTACH_COLOR5 = 7,
    K_ATTACH_COLOR6 = 8,
    K_ATTACH_COLOR7 = 9
};

// Renderbuffer storage. All three allocate one packed depth-and-stencil buffer.
enum K_RENDERBUFFER_FORMATS : int
{
    K_RENDERBUFFER_DEPTH = 0,
    K_RENDERBUFFER_STENCIL = 1,
    K_RENDERBUFFER_DEPTH_STENCIL = 2
};

// Buffers to clear; combine them with |.
enum K_BUFFER_FLAGS : int
{
    K_COLOR_BUFFER = 2,
    K_DEPTH_BUFFER = 4,
    K_STENCIL_BUFFER = 8
};

constexpr K_BUFFER_FLAGS operator|(K_BUFFER_FLAGS a, K_BUFFER_FLAGS b)
{
    return static_cast<K_BUFFER_FLAGS>(static_cast<int>(a) | static_cast<int>(b));
}

// K_DEPTH_NONE keeps the depth function in force.
enum K_DEPTH_FUNCS : int
{
    K_DEPTH_NONE = 0,
    K_DEPTH_ALWAYS = 1,
    K_DEPTH_LESS = 2,
    K_DEPTH_GREATER = 3,
    K_DEPTH_EQUAL = 4,
    K_DEPTH_LEQUAL = 5,
    K_DEPTH_GEQUAL = 6,
    K_DEPTH_NOTEQUAL = 7
};

enum K_STENCIL_FUNCS : int
{
    K_STENCIL_ALWAYS = 0,
    K_STENCIL_NEVER = 1,
    K_STENCIL_EQUAL = 2,
    K_STENCIL_NOTEQUAL = 3,
    K_STENCIL_LESS = 4,
    K_STENCIL_LEQUAL = 5,
    K_STENCIL_GREATER = 6,
    K_STENCIL_GEQUAL = 7
};

enum K_STENCIL_OPS : int
{
    K_STENCIL_KEEP = 0,
    K_STENCIL_INVERT = 1,
    K_STENCIL_DECR = 2,
    K_STENCIL_INCR = 3,
    K_STENCIL_REPLACE = 4
};

// K_CULL_NONE keeps the culled face in force; culling itself is switched by enable/disableCullFace.
enum K_CULL_MODES : int
{
    K_CULL_NONE = 0,
    K_CULL_FRONT = 1,
    K_CULL_BACK = 2,
    K_CULL_FRONT_BACK = 3
};

enum K_MATRIX_MODES : int
{
    K_MATRIX_MODELVIEW = 0,
    K_MATRIX_PROJECTION = 1,
    K_MATRIX_TEXTURE = 2
};

// Any value other than K_VERTEX_BUFFER means index data.
enum K_BUFFER_KINDS : int
{
    K_VERTEX_BUFFER = 0,
    K_INDEX_BUFFER = 1
};

enum K_BUFFER_USAGES : int
{
    K_BUFFER_STATIC = 0,
    K_BUFFER_DYNAMIC = 1,
    K_BUFFER_STREAM = 2
};

class KRenderingContext
{
public:
    virtual ~KRenderingContext() {}

    // The graphics API's version text read at construction; null when it gave none.
    virtual const char* getVersionText() const = 0;
    // The largest texture width or height the graphics API accepts, read at construction.
    virtual unsigned int getMaxTextureSize() const = 0;

    // View
    virtual void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar) = 0;
    // Multiplies a perspective frustum onto the current matrix; fov is vertical, in degrees.
    virtual void setPerspective(float fov, float aspect, float zNear, float zFar) = 0;
    virtual void setViewport(int x, int y, unsigned int width, unsigned int height) = 0;

    // Clear: only the seven non-empty combinations of the three flags clear anything.
    virtual void clear(K_BUFFER_FLAGS buffers) = 0;
    virtual void setClearColor(const KVector4& color) = 0;

    // Textures
    virtual void enableTexture() = 0;
    virtual void disableTexture() = 0;
    // Reserved slot of the interface; does nothing.
    virtual void noOperation(unsigned int value) = 0;
    // Unknown filter values mean nearest.
    virtual void setTextureFilters(K_TEX_FILTER_MODES minFilter, K_TEX_FILTER_MODES magFilter) = 0;
    // Unknown wrap values mean repeat.
    virtual void setTextureWrapS(K_WRAP_MODES wrap) = 0;
    virtual void setTextureWrapT(K_WRAP_MODES wrap) = 0;
    // Alpha and dot select combining without a colour function.
    virtual void setTextureCombineMode(K_TEX_COMBINE_MODES mode) = 0;
    // Makes unit the active texture unit and binds the texture there; id 0 unbinds.
    virtual void bindTexture(unsigned int textureId, unsigned int unit) = 0;
    virtual void createTexture(unsigned int* textureId) = 0;
    virtual void deleteTexture(unsigned int textureId) = 0;
    // Uploads the image's unsigned-byte RGB or RGBA pixels to level 0 of the bound texture; filter
    // chooses linear over nearest sampling, mipmap builds the mipmap chain, compress lets the driver
    // compress. A null or empty image, or one of another data type or with 1 or 2 components,
    // uploads nothing.
    virtual void uploadImageTexture(const KImage* image, bool mipmap, bool filter, bool compress) = 0;
    // Specifies one level of the bound texture; pixels may be null to allocate it uninitialised.
    virtual void setTextureImage(unsigned int level, unsigned int width, unsigned int height,
                                 K_TYPES type, K_TEX_FORMATS format, const void* pixels) = 0;
    virtual void setTextureSubImage(unsigned int level, int x, int y, unsigned int width,
                                    unsigned int height, K_TYPES type, K_TEX_FORMATS format,
                                    const void* pixels) = 0;
    virtual void generateMipmaps() = 0;
    // Recreates the image from one level of the bound texture as unsigned bytes (RGB, RGBA or
    // depth); a null image, or a level of another layout, leaves everything as it was.
    virtual void readTextureImage(unsigned int level, KImage* image) = 0;

    // Framebuffers
    virtual void createFramebuffer(unsigned int* framebufferId) = 0;
    virtual void deleteFramebuffer(unsigned int framebufferId) = 0;
    // Id 0 returns to the window's framebuffer.
    virtual void bindFramebuffer(unsigned int framebufferId) = 0;
    // The id last given to bindFramebuffer (0 before any), without asking the graphics API.
    virtual void getCurrentFramebuffer(unsigned int* framebufferId) const = 0;
    virtual void attachFramebufferTexture(K_ATTACHMENTS attachment, unsigned int textureId) = 0;
    // Also checks the bound framebuffer and reports an incomplete one on standard error.
    virtual void attachFramebufferRenderbuffer(K_ATTACHMENTS attachment, unsigned int renderbufferId) = 0;
    // Count 0 draws and reads nothing (attachments may then be null); at most 8 are used.
    virtual void setDrawBuffers(const K_ATTACHMENTS* attachments, unsigned int count) = 0;

    // Renderbuffers
    virtual void createRenderbuffer(unsigned int* renderbufferId) = 0;
    virtual void deleteRenderbuffer(unsigned int renderbufferId) = 0;
    virtual void bindRenderbuffer(unsigned int renderbufferId) = 0;
    // Unknown formats allocate nothing.
    virtual void setRenderbufferStorage(K_RENDERBUFFER_FORMATS format, unsigned int width, unsigned int height) = 0;

    // Shaders and programs
    virtual void createVertexShader(unsigned int* shaderId) = 0;
    virtual void createFragmentShader(unsigned int* shaderId) = 0;
    virtual void deleteShader(unsigned int shaderId) = 0;
    // Compile errors go to standard error with the compiler's log; nothing is returned.
    virtual void compileShader(unsigned int shaderId, const char* source) = 0;
    // Id 0 returns to the fixed pipeline.
    virtual void bindProgram(unsigned int programId) = 0;
    virtual void createProgram(unsigned int* programId, unsigned int vertexShaderId, unsigned int fragmentShaderId) = 0;
    virtual void relinkProgram(unsigned int programId) = 0;
    virtual void deleteProgram(unsigned int programId) = 0;
    // Uniform uploads look the name up on every call and upload nothing when the program lacks
    // it; count is the number of elements (ints, floats, vectors or matrices) in values.
    virtual void sendUniformInt(unsigned int programId, const char* name, const int* values, unsigned int count) = 0;
    virtual void sendUniformFloat(unsigned int programId, const char* name, const float* values, unsigned int count) = 0;
    virtual void sendUniformVec2(unsigned int programId, const char* name, const KVector2* values, unsigned int count) = 0;
    virtual void sendUniformVec3(unsigned int programId, const char* name, const KVector3* values, unsigned int count) = 0;
    virtual void sendUniformVec4(unsigned int programId, const char* name, const KVector4* values, unsigned int count) = 0;
    virtual void sendUniformMatrix(unsigned int programId, const char* name, const KMatrix4x4* matrices,
                                   unsigned int count, bool transpose) = 0;
    // Writes -1 when the program has no attribute of that name.
    virtual void getAttribLocation(unsigned int programId, const char* name, int* location) const = 0;

    // Buffer objects
    virtual void createBuffer(unsigned int* bufferId) = 0;
    virtual void deleteBuffer(unsigned int bufferId) = 0;
    // Id 0 unbinds the kind.
    virtual void bindBuffer(K_BUFFER_KINDS kind, unsigned int bufferId) = 0;
    // Allocates the bound buffer of that kind and copies size bytes (data may be null to leave it
    // uninitialised); an unknown usage uploads nothing.
    virtual void setBufferData(K_BUFFER_KINDS kind, const void* data, size_t size, K_BUFFER_USAGES usage) = 0;
    virtual void setBufferSubData(K_BUFFER_KINDS kind, size_t offset, const void* data, size_t size) = 0;

    // Vertex arrays. While a vertex buffer is bound, a pointer argument is a byte offset into it;
    // otherwise the caller's array must stay alive until the draw call. Strides are 0 (packed).
    virtual void enableVertexArray() = 0;
    virtual void enableColorArray() = 0;
    virtual void enableNormalArray() = 0;
    virtual void enableTexCoordArray() = 0;
    virtual void enableAttribArray(unsigned int location) = 0;
    virtual void disableVertexArray() = 0;
    virtual void disableColorArray() = 0;
    virtual void disableNormalArray() = 0;
    virtual void disableTexCoordArray() = 0;
    virtual void disableAttribArray(unsigned int location) = 0;
    virtual void setVertexPointer(K_TYPES type, unsigned int components, const void* pointer) = 0;
    virtual void setColorPointer(K_TYPES type, unsigned int components, const void* pointer) = 0;
    virtual void setNormalPointer(K_TYPES type, const void* pointer) = 0;
    virtual void setTexCoordPointer(K_TYPES type, unsigned int components, const void* pointer) = 0;
    virtual void setAttribPointer(unsigned int location, K_TYPES type, unsigned int components,
                                  const void* pointer, bool normalized) = 0;

    // Drawing. An unknown primitive draws points.
    virtual void drawArrays(K_PRIMITIVE_TYPES primitive, unsigned int first, unsigned int count) = 0;
    // indices is a byte offset into the bound index buffer when one is bound.
    virtual void drawElements(K_PRIMITIVE_TYPES primitive, unsigned int count, K_TYPES indicesType,
                              const void* indices) = 0;

    virtual void enableLineSmoothing() = 0;
    virtual void disableLineSmoothing() = 0;

    // Fixed-pipeline material, for both faces.
    virtual void setMaterialDiffuse(const KVector4& diffuse) = 0;
    virtual void setMaterialSpecular(const KVector4& specular) = 0;
    virtual void setMaterialAmbient(const KVector4& ambient) = 0;
    virtual void setMaterialEmission(const KVector4& emission) = 0;
    virtual void setMaterialShininess(float shininess) = 0;

    // Scissor
    virtual void enableScissorTest() = 0;
    virtual void disableScissorTest() = 0;
    virtual void setScissor(int x, int y, unsigned int width, unsigned int height) = 0;

    // Current colour and masks
    virtual void setColor4ub(const KColor& color) = 0;
    // Alpha 1.
    virtual void setColor3(const KVector3& color) = 0;
    virtual void setColor4(const KVector4& color) = 0;
    virtual void setColorMask(bool r, bool g, bool b, bool a) = 0;
    virtual void setDepthMask(bool depth) = 0;
    // Keeps fragments whose alpha is above the threshold; a threshold of 0 or less switches the
    // test off.
    virtual void setAlphaTest(float threshold) = 0;

    // Depth
    virtual void enableDepthTest() = 0;
    virtual void disableDepthTest() = 0;
    virtual void setDepthFunc(K_DEPTH_FUNCS func) = 0;
    virtual void enablePolygonOffset(float factor, float units) = 0;
    virtual void disablePolygonOffset() = 0;

    // Stencil
    virtual void enableStencilTest() = 0;
    virtual void disableStencilTest() = 0;
    // Unknown functions mean always; the mask is all ones.
    virtual void setStencilFunc(K_STENCIL_FUNCS func, int reference) = 0;
    // The operation applies on depth failure and on pass; stencil failure always keeps.
    virtual void setStencilOp(K_STENCIL_OPS op) = 0;

    // Face culling
    virtual void enableCullFace() = 0;
    virtual void disableCullFace() = 0;
    virtual void setCullMode(K_CULL_MODES mode) = 0;

    // Occlusion queries (samples passed)
    virtual void createQuery(unsigned int* queryId) = 0;
    virtual void deleteQuery(unsigned int queryId) = 0;
    virtual void beginQuery(unsigned int queryId) = 0;
    virtual void endQuery() = 0;
    // Waits until the result is available.
    virtual void getQueryResult(unsigned int queryId, unsigned int* samples) const = 0;

    // Matrix stack; rotations are in degrees.
    virtual void loadIdentity() = 0;
    // Unknown modes keep the current one.
    virtual void setMatrixMode(K_MATRIX_MODES mode) = 0;
    virtual void pushMatrix() = 0;
    virtual void popMatrix() = 0;
    virtual void multMatrix(const KMatrix4x4& matrix) = 0;
    virtual void translate(const KVector3& position) = 0;
    virtual void rotate(const KVector3& axis, float angle) = 0;
    virtual void scale(const KVector3& scale) = 0;
    // Writes x, y, width and height.
    virtual void getViewport(int viewport[4]) const = 0;
    virtual void getModelViewMatrix(KMatrix4x4* matrix) const = 0;
    virtual void getProjectionMatrix(KMatrix4x4* matrix) const = 0;
    virtual void getTextureMatrix(KMatrix4x4* matrix) const = 0;

    // Fog (linear). The getters return what was last set through this context.
    virtual void enableFog() = 0;
    virtual void disableFog() = 0;
    virtual void setFogColor(const KVector3& color) = 0;
    virtual void setFogDistance(float min, float max) = 0;
    virtual void getFogColor(KVector3* color) const = 0;
    virtual void getFogDistance(float* min, float* max) const = 0;

    // Fixed-pipeline lights 0 to 7. Setters and getters ignore an index of 8 or more (leaving out
    // arguments untouched); the getters return what was last set through this context.
    virtual void enableLighting() = 0;
    virtual void disableLighting() = 0;
    // Passes any index on to the graphics API.
    virtual void enableLight(unsigned int index) = 0;
    virtual void disableLight(unsigned int index) = 0;
    virtual void setLightPosition(unsigned int index, const KVector4& position) = 0;
    virtual void setLightDiffuse(unsigned int index, const KVector4& color) = 0;
    virtual void setLightSpecular(unsigned int index, const KVector4& color) = 0;
    virtual void setLightAmbient(unsigned int index, const KVector4& color) = 0;
    virtual void setLightAttenuation(unsigned int index, float constant, float linear, float quadratic) = 0;
    virtual void setLightSpotDirection(unsigned int index, const KVector3& direction) = 0;
    // Cut-off angle in degrees.
    virtual void setLightSpotAngle(unsigned int index, float angle) = 0;
    // Exponent in 0..1; stored and sent multiplied by 128.
    virtual void setLightSpotExponent(unsigned int index, float exponent) = 0;
    virtual void getLightPosition(unsigned int index, KVector4* position) const = 0;
    virtual void getLightDiffuse(unsigned int index, KVector4* color) const = 0;
    virtual void getLightSpecular(unsigned int index, KVector4* color) const = 0;
    virtual void getLightAmbient(unsigned int index, KVector4* color) const = 0;
    virtual void getLightAttenuation(unsigned int index, float* constant, float* linear, float* quadratic) const = 0;
    virtual void getLightSpotDirection(unsigned int index, KVector3* direction) const = 0;
    virtual void getLightSpotAngle(unsigned int index, float* angle) const = 0;
    // The stored value, that is the exponent given multiplied by 128.
    virtual void getLightSpotExponent(unsigned int index, float* exponent) const = 0;

    // Blending
    virtual void enableBlending() = 0;
    virtual void disableBlending() = 0;
    // Unknown modes, like K_BLEND_UNCHANGED, keep the blend function in force.
    virtual void setBlendMode(K_BLEND_MODES mode) = 0;
};
