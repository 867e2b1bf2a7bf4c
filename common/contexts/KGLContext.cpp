/*
 * Carries out rendering requests by translating K_ enums, vectors and matrices into calls on
 * fixed-function OpenGL and its ARB/EXT extensions. Small mapping helpers turn each enum into its
 * GL constant, and the methods pass the result straight to the driver. Most calls act on whatever
 * is currently bound or selected, so a texture, buffer, framebuffer, program or matrix mode has to
 * be chosen before the calls that change or use it. Fog settings, light parameters and the bound
 * framebuffer id are also copied into members, and their getters answer from those copies without
 * asking GL. A GL context must be current on the calling thread before construction, because the
 * constructor already queries the driver and sets the default state.
 */
#include <epoxy/gl.h>

#include "KGLContext.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "KColor.h"
#include "KImage.h"
#include "KMatrix4x4.h"
#include "KVector2.h"

// Vectors and matrices are handed to GL as arrays of floats.
static_assert(sizeof(KVector2) == 2 * sizeof(float) && std::is_standard_layout<KVector2>::value, "KVector2 layout");
// Arrays of these vectors are uploaded as consecutive floats. If a vector were padded to 16 bytes,
// the second element of an array would start one float late for GL.
static_assert(sizeof(KVector3) == 3 * sizeof(float) && std::is_standard_layout<KVector3>::value, "KVector3 layout");
static_assert(sizeof(KVector4) == 4 * sizeof(float) && std::is_standard_layout<KVector4>::value, "KVector4 layout");
// sendUniformMatrix passes whole matrix arrays to GL in one call, so matrices must follow one
// another with no gap.
static_assert(sizeof(KMatrix4x4) == 16 * sizeof(float), "KMatrix4x4 layout");

namespace {

// Shared by every context: read once per construction, and the list setDrawBuffers fills.
float s_maxAnisotropy = 1.0f;
GLenum s_drawBuffers[KGLContext::MAX_DRAW_BUFFERS] = {};

// Maps an element type to its GL constant. The fallback 0 is not a GL data type, so a call given
// an unknown type raises GL_INVALID_ENUM instead of reading memory with a wrong element size.
GLenum glType(K_TYPES type)
{
    switch (type)
    {
    case K_BOOL: return GL_BOOL;
    case K_BYTE: return GL_BYTE;
    case K_UBYTE: return GL_UNSIGNED_BYTE;
    case K_SHORT: return GL_SHORT;
    case K_USHORT: return GL_UNSIGNED_SHORT;
    case K_INT: return GL_INT;
    case K_UINT: return GL_UNSIGNED_INT;
    case K_FLOAT: return GL_FLOAT;
    case K_DOUBLE: return GL_DOUBLE;
    default: return 0;
    }
}

// Unknown primitives are drawn as points, as the default case also covers the point type.
GLenum glPrimitive(K_PRIMITIVE_TYPES primitive)
{
    switch (primitive)
    {
    case K_PRIMITIVE_LINES: return GL_LINES;
    case K_PRIMITIVE_LINE_LOOP: return GL_LINE_LOOP;
    case K_PRIMITIVE_LINE_STRIP: return GL_LINE_STRIP;
    case K_PRIMITIVE_TRIANGLES: return GL_TRIANGLES;
    case K_PRIMITIVE_TRIANGLE_STRIP: return GL_TRIANGLE_STRIP;
    case K_PRIMITIVE_TRIANGLE_FAN: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
    }
}

// Any mode not listed becomes GL_NEAREST, a filter that needs no mipmap levels.
GLint glFilter(K_TEX_FILTER_MODES mode)
{
    switch (mode)
    {
    case K_TEX_FILTER_NEAREST_MIPMAP_NEAREST: return GL_NEAREST_MIPMAP_NEAREST;
    case K_TEX_FILTER_NEAREST_MIPMAP_LINEAR: return GL_NEAREST_MIPMAP_LINEAR;
    case K_TEX_FILTER_LINEAR: return GL_LINEAR;
    case K_TEX_FILTER_LINEAR_MIPMAP_NEAREST: return GL_LINEAR_MIPMAP_NEAREST;
    case K_TEX_FILTER_LINEAR_MIPMAP_LINEAR: return GL_LINEAR_MIPMAP_LINEAR;
    default: return GL_NEAREST;
    }
}

// Only K_WRAP_CLAMP clamps; every other value repeats. Clamping to the edge texel keeps the border
// colour from blending into linear filtering.
GLint glWrap(K_WRAP_MODES wrap)
{
    return wrap == K_WRAP_CLAMP ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

// The result serves both as the layout of the caller's pixels and, in setTextureImage, as the
// internal format. Unlisted formats are treated as RGB.
GLenum glTexFormat(K_TEX_FORMATS format)
{
    switch (format)
    {
    case K_TEX_FORMAT_DEPTH: return GL_DEPTH_COMPONENT;
    case K_TEX_FORMAT_RED: return GL_RED;
    case K_TEX_FORMAT_RG: return GL_RG;
    case K_TEX_FORMAT_RGBA: return GL_RGBA;
    default: return GL_RGB;
    }
}

// Negative codes name no attachment.
GLenum glAttachment(K_ATTACHMENTS attachment)
{
    // Depth and stencil are matched before the range test below, so their codes can never be
    // mistaken for a colour index.
    if (attachment == K_ATTACH_DEPTH)
        return GL_DEPTH_ATTACHMENT_EXT;
    if (attachment == K_ATTACH_STENCIL)
        return GL_STENCIL_ATTACHMENT_EXT;
    // Colour attachments are consecutive in GL, so the distance from K_ATTACH_COLOR0 is the index:
    // a code two above it gives GL_COLOR_ATTACHMENT0_EXT + 2.
    if (attachment >= K_ATTACH_COLOR0)
        return GL_COLOR_ATTACHMENT0_EXT + (GLenum)(attachment - K_ATTACH_COLOR0);
    return GL_NONE;
}

// Anything other than K_VERTEX_BUFFER goes to the index buffer target.
GLenum glBufferTarget(K_BUFFER_KINDS kind)
{
    return kind == K_VERTEX_BUFFER ? GL_ARRAY_BUFFER_ARB : GL_ELEMENT_ARRAY_BUFFER_ARB;
}

// Unknown functions fall back to GL_ALWAYS, which lets every fragment through the stencil test.
GLenum glStencilFunction(K_STENCIL_FUNCS func)
{
    switch (func)
    {
    case K_STENCIL_NEVER: return GL_NEVER;
    case K_STENCIL_EQUAL: return GL_EQUAL;
    case K_STENCIL_NOTEQUAL: return GL_NOTEQUAL;
    case K_STENCIL_LESS: return GL_LESS;
    case K_STENCIL_LEQUAL: return GL_LEQUAL;
    case K_STENCIL_GREATER: return GL_GREATER;
    case K_STENCIL_GEQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Unknown operations fall back to GL_KEEP, which leaves the stencil buffer unchanged.
GLenum glStencilOperation(K_STENCIL_OPS op)
{
    switch (op)
    {
    case K_STENCIL_INVERT: return GL_INVERT;
    case K_STENCIL_DECR: return GL_DECR;
    case K_STENCIL_INCR: return GL_INCR;
    case K_STENCIL_REPLACE: return GL_REPLACE;
    default: return GL_KEEP;
    }
}

} // namespace

// Sets the GL defaults that other methods build on, then reads the driver limits. The choices stay
// in effect until a setter or outside GL code changes them.
KGLContext::KGLContext()
{
    // The string belongs to GL and must not be freed. glGetString returns null when no context is
    // current, and getVersionText would then hand out that null.
    const GLubyte* version = glGetString(GL_VERSION);
    m_versionText = reinterpret_cast<const char*>(version);

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Rescales normals to unit length after the modelview transform; without it, scale() would
    // change the brightness of lit surfaces.
    glEnable(GL_NORMALIZE);
    glHint(GL_FOG_HINT, GL_NICEST);
    // Linear fog is the mode that uses a start and an end distance, which is what setFogDistance
    // supplies.
    glFogf(GL_FOG_MODE, (GLfloat)GL_LINEAR);
    glEnable(GL_DEPTH_TEST);
    // Fragments at equal depth pass, so a second pass over the same geometry is not rejected by
    // the depth the first pass wrote.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    glLineWidth(1.0f);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glClearStencil(0);
    // Pixel rows are read as tightly packed. With GL's default alignment of 4, an RGB image 5
    // pixels wide has 15-byte rows, and GL would step 16 bytes per row and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);

    GLint maxTextureSize = 0;
    // If the query fails the local stays 0, the test below is false and m_maxTextureSize keeps the
    // value it had.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (maxTextureSize > 64)
        m_maxTextureSize = (unsigned int)maxTextureSize;

    // Without the extension the query would fail and leave garbage; 1 means no anisotropy.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s_maxAnisotropy);
}

// The texture, buffer, shader and framebuffer ids handed out by the create methods are not
// recorded here, so whoever created them must delete them while the context is still current.
KGLContext::~KGLContext() = default;

const char* KGLContext::getVersionText() const
{
    return m_versionText;
}

// Multiplies the current matrix rather than replacing it. Select the projection mode and load the
// identity first, or the volume is combined with the previous projection.
void KGLContext::setOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    glOrtho(left, right, bottom, top, zNear, zFar);
}

// Builds a symmetric perspective frustum and multiplies it onto the current matrix, so matrix mode
// and identity must be set beforehand. The angle is the full vertical field of view in degrees.
// zNear and zFar must differ, and aspect and fov must not be zero, since their differences become
// divisors.
void KGLContext::setPerspective(float fov, float aspect, float zNear, float zFar)
{
    // Dividing by 360 instead of 180 halves the angle while converting to radians. For fov 90 the
    // tangent is that of 45 degrees, so top equals zNear.
    float top = zNear * tanf(fov * 3.14159265358979323846f / 360.0f);
    float right = top * aspect;
    float bottom = -top;
    float left = -right;

    KMatrix4x4 matrix;
    float* m = matrix.entries;
    // Entries are column-major, as glMultMatrixf expects: index = column * 4 + row. With fov 90
    // and aspect 2 this entry is 0.5 and m[5] is 1.
    m[0] = (2.0f * zNear) / (right - left);
    m[1] = m[2] = m[3] = m[4] = 0.0f;
    m[5] = (2.0f * zNear) / (top - bottom);
    m[6] = m[7] = 0.0f;
    // This entry and the next are zero here because left is -right and bottom is -top; they would
    // shift an off-centre frustum.
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    // Together with m[14] this maps depth to the range -1 to 1. For zNear 1 and zFar 3 the values
    // are -2 and -3: a point at z = -1 gives 2 - 3 = -1 over w = 1, and one at z = -3 gives 6 - 3
    // = 3 over w = 3, so 1.
    m[10] = (-zFar - zNear) / (zFar - zNear);
    // Copies -z into w, which makes the later divide shrink distant points.
    m[11] = -1.0f;
    m[12] = m[13] = 0.0f;
    m[14] = (-2.0f * zFar * zNear) / (zFar - zNear);
    m[15] = 0.0f;
    multMatrix(matrix);
}

// x and y name the lower left corner, since GL window coordinates grow upwards.
void KGLContext::setViewport(int x, int y, unsigned int width, unsigned int height)
{
    glViewport(x, y, (GLsizei)width, (GLsizei)height);
}

// Translates the flag set by listing each combination of the three buffers. An empty set or one
// with an unknown bit clears nothing. The clear also obeys the scissor rectangle, when enabled,
// and the colour and depth masks.
void KGLContext::clear(K_BUFFER_FLAGS buffers)
{
    GLbitfield bits = 0;
    switch ((int)buffers)
    {
    case K_COLOR_BUFFER: bits = GL_COLOR_BUFFER_BIT; break;
    case K_DEPTH_BUFFER: bits = GL_DEPTH_BUFFER_BIT; break;
    case K_COLOR_BUFFER | K_DEPTH_BUFFER: bits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT; break;
    case K_STENCIL_BUFFER: bits = GL_STENCIL_BUFFER_BIT; break;
    case K_COLOR_BUFFER | K_STENCIL_BUFFER: bits = GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT; break;
    case K_DEPTH_BUFFER | K_STENCIL_BUFFER: bits = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT; break;
    case K_COLOR_BUFFER | K_DEPTH_BUFFER | K_STENCIL_BUFFER:
        bits = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        break;
    default: return;
    }
    glClear(bits);
}

void KGLContext::setClearColor(const KVector4& color)
{
    glClearColor(color.x, color.y, color.z, color.w);
}

void KGLContext::enableTexture() { glEnable(GL_TEXTURE_2D); }
void KGLContext::disableTexture() { glDisable(GL_TEXTURE_2D); }
void KGLContext::noOperation(unsigned int) {}

// Applies to the bound texture. GL accepts only nearest and linear for magnification; a mipmap
// mode there raises GL_INVALID_ENUM and leaves the old filter in place.
void KGLContext::setTextureFilters(K_TEX_FILTER_MODES minFilter, K_TEX_FILTER_MODES magFilter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(magFilter));
}

void KGLContext::setTextureWrapS(K_WRAP_MODES wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, glWrap(wrap));
}

void KGLContext::setTextureWrapT(K_WRAP_MODES wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, glWrap(wrap));
}

// Affects the active texture unit and only its RGB part; the alpha combine function is left as it
// is.
void KGLContext::setTextureCombineMode(K_TEX_COMBINE_MODES mode)
{
    // GL_COMBINE_RGB is ignored unless the environment mode is GL_COMBINE, so this must be set for
    // the choice below to have any effect.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    switch (mode)
    {
    case K_TEX_COMBINE_REPLACE: glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE); break;
    case K_TEX_COMBINE_MODULATE: glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE); break;
    case K_TEX_COMBINE_ADD: glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD); break;
    case K_TEX_COMBINE_SUB: glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_SUBTRACT); break;
    default: break;
    }
}

// Leaves the given unit active, so later texture parameters, uploads and combine modes also go to
// that unit.
void KGLContext::bindTexture(unsigned int textureId, unsigned int unit)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    // Texture coordinate arrays follow a separate client-side unit. Moving it too makes
    // enableTexCoordArray and setTexCoordPointer address the unit just bound.
    glClientActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

// Only reserves a name; the texture takes shape when it is first bound, and storage comes with an
// upload. A null pointer is ignored.
void KGLContext::createTexture(unsigned int* textureId)
{
    if (textureId)
        glGenTextures(1, textureId);
}

void KGLContext::deleteTexture(unsigned int textureId)
{
    glDeleteTextures(1, &textureId);
}

// Replaces level 0 of the bound texture with the image and sets its filters to match. An
// unsuitable image is skipped without a message, leaving the texture as it was.
void KGLContext::uploadImageTexture(const KImage* image, bool mipmap, bool filter, bool compress)
{
    // Only RGB and RGBA bytes: any other layout would make GL read past the pixels.
    if (!image || image->getDataType() != K_UBYTE || !image->getData())
        return;
    // The data type alone is not enough: a one-component image read as RGB would make GL take
    // three times the bytes it holds.
    unsigned int components = image->getComponents();
    if (components != 3 && components != 4)
        return;

    GLenum format = components == 4 ? GL_RGBA : GL_RGB;
    GLint internalFormat = (GLint)format;
    // Asks the driver to compress during upload with a scheme of its own choice; the source pixels
    // stay plain bytes, so format does not change.
    if (compress)
        internalFormat = components == 4 ? GL_COMPRESSED_RGBA_ARB : GL_COMPRESSED_RGB_ARB;

    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // The minification filter may name mipmaps only when they are generated below. A texture with
    // a mipmap filter but no levels is incomplete and cannot be sampled properly.
    if (filter)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    }
    else
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmap ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    }

    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, (GLsizei)image->getWidth(), (GLsizei)image->getHeight(), 0,
                 format, GL_UNSIGNED_BYTE, image->getData());

    if (mipmap)
    {
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s_maxAnisotropy);
        // Must follow glTexImage2D, because the smaller levels are computed from the level 0
        // pixels just uploaded.
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    }
}

// Defines one level of the bound texture, replacing any storage that level had. Null pixels
// reserve the storage with undefined contents, as is usual for a render target.
void KGLContext::setTextureImage(unsigned int level, unsigned int width, unsigned int height, K_TYPES type,
                                 K_TEX_FORMATS format, const void* pixels)
{
    GLenum glFormat = glTexFormat(format);
    if (level > 0)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s_maxAnisotropy);
    glTexImage2D(GL_TEXTURE_2D, (GLint)level, (GLint)glFormat, (GLsizei)width, (GLsizei)height, 0, glFormat,
                 glType(type), pixels);
}

// Overwrites part of a level that must already have been defined; the rectangle has to lie inside
// it, or GL raises GL_INVALID_VALUE and changes nothing.
void KGLContext::setTextureSubImage(unsigned int level, int x, int y, unsigned int width, unsigned int height,
                                    K_TYPES type, K_TEX_FORMATS format, const void* pixels)
{
    if (level > 0)
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s_maxAnisotropy);
    glTexSubImage2D(GL_TEXTURE_2D, (GLint)level, x, y, (GLsizei)width, (GLsizei)height, glTexFormat(format),
                    glType(type), pixels);
}

// Builds the smaller levels from the base level of the bound texture, so call it again after the
// base pixels change.
void KGLContext::generateMipmaps()
{
    glGenerateMipmapEXT(GL_TEXTURE_2D);
}

// Reads one level of the bound texture back into the image, as bytes. The component count is
// derived from the bit sizes GL reports: a level with blue becomes RGB or RGBA, otherwise one with
// depth becomes a single channel. Any other level leaves the image untouched.
void KGLContext::readTextureImage(unsigned int level, KImage* image)
{
    if (!image)
        return;

    GLint width = 0, height = 0, red = 0, green = 0, blue = 0, alpha = 0, depth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_RED_SIZE, &red);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_GREEN_SIZE, &green);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_BLUE_SIZE, &blue);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_ALPHA_SIZE, &alpha);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, (GLint)level, GL_TEXTURE_DEPTH_SIZE, &depth);

    unsigned int components;
    GLenum format;
    // Colour is recognised by its blue bits, so red-only and red-green textures do not enter this
    // branch.
    if (blue > 0)
    {
        components = alpha > 0 ? 4 : 3;
        format = alpha > 0 ? GL_RGBA : GL_RGB;
    }
    else if (depth > 0)
    {
        components = 1;
        format = GL_DEPTH_COMPONENT;
    }
    else
        return;

    if (width <= 0 || height <= 0)
        return;
    // The image must have its storage before GL writes into it; if that fails, no read takes
    // place.
    if (!image->create(K_UBYTE, (unsigned int)width, (unsigned int)height, components))
        return;
    // The image's rows are packed; keep GL from padding them whatever the caller set.
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // An RGB level 3 pixels wide has 9-byte rows. At alignment 4, GL would write 12 bytes for each
    // row but the last and run past the end of the image.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, (GLint)level, format, GL_UNSIGNED_BYTE, image->getData());
    // Puts the caller's setting back, so reading a texture has no lasting effect on other pixel
    // reads.
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
}

void KGLContext::createFramebuffer(unsigned int* framebufferId)
{
    if (framebufferId)
        glGenFramebuffersEXT(1, framebufferId);
}

void KGLContext::deleteFramebuffer(unsigned int framebufferId)
{
    glDeleteFramebuffersEXT(1, &framebufferId);
}

// Also remembers the id for getCurrentFramebuffer. A framebuffer bound by direct GL calls is not
// noticed by that getter. Id 0 selects the default framebuffer.
void KGLContext::bindFramebuffer(unsigned int framebufferId)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebufferId);
    m_currentFramebuffer = framebufferId;
}

void KGLContext::getCurrentFramebuffer(unsigned int* framebufferId) const
{
    if (framebufferId)
        *framebufferId = m_currentFramebuffer;
}

// Attaches level 0 of the texture to the bound framebuffer; texture id 0 detaches what was there.
void KGLContext::attachFramebufferTexture(K_ATTACHMENTS attachment, unsigned int textureId)
{
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, glAttachment(attachment), GL_TEXTURE_2D, textureId, 0);
}

void KGLContext::attachFramebufferRenderbuffer(K_ATTACHMENTS attachment, unsigned int renderbufferId)
{
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, glAttachment(attachment), GL_RENDERBUFFER_EXT, renderbufferId);

    // The status covers the whole bound framebuffer, not just this attachment. It is only reported
    // on stderr; the attachment stays and the caller gets no result.
    GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE)
        return;
    if (status == GL_FRAMEBUFFER_UNSUPPORTED)
        fprintf(stderr, "couldn't find a supported config\n");
    else
        fprintf(stderr, "error");
}

// Entry i receives fragment output i, so the order of the list matters. Lists longer than
// MAX_DRAW_BUFFERS are cut to that length.
void KGLContext::setDrawBuffers(const K_ATTACHMENTS* attachments, unsigned int count)
{
    // Tested before the null check, so a null list with count 0 is valid. It turns colour output
    // off, as for a depth-only pass, where there may be no colour attachment to draw to or read
    // from.
    if (count == 0)
    {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        return;
    }
    if (!attachments)
        return;
    if (count > MAX_DRAW_BUFFERS)
        count = MAX_DRAW_BUFFERS;
    for (unsigned int i = 0; i < count; i++)
        s_drawBuffers[i] = glAttachment(attachments[i]);
    glDrawBuffers((GLsizei)count, s_drawBuffers);
}

void KGLContext::createRenderbuffer(unsigned int* renderbufferId)
{
    if (renderbufferId)
        glGenRenderbuffersEXT(1, renderbufferId);
}

void KGLContext::deleteRenderbuffer(unsigned int renderbufferId)
{
    glDeleteRenderbuffersEXT(1, &renderbufferId);
}

void KGLContext::bindRenderbuffer(unsigned int renderbufferId)
{
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, renderbufferId);
}

// Sizes the bound renderbuffer, discarding its earlier contents. Other formats allocate nothing.
void KGLContext::setRenderbufferStorage(K_RENDERBUFFER_FORMATS format, unsigned int width, unsigned int height)
{
    switch (format)
    {
    case K_RENDERBUFFER_DEPTH:
    case K_RENDERBUFFER_STENCIL:
    case K_RENDERBUFFER_DEPTH_STENCIL:
        // All three formats share one packed depth-stencil layout, so a single renderbuffer can be
        // attached to both the depth and the stencil point.
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_STENCIL, (GLsizei)width, (GLsizei)height);
        break;
    default:
        break;
    }
}

void KGLContext::createVertexShader(unsigned int* shaderId)
{
    if (shaderId)
        *shaderId = glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
}

void KGLContext::createFragmentShader(unsigned int* shaderId)
{
    if (shaderId)
        *shaderId = glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
}

// A shader still attached to a program is only marked for deletion; GL frees it once it is
// detached or the program goes away.
void KGLContext::deleteShader(unsigned int shaderId)
{
    glDeleteObjectARB(shaderId);
}

// Compiles the source and, on failure, prints the driver's log to stderr. The caller gets no
// return value, so a failed shader shows up only there and when its program is linked.
void KGLContext::compileShader(unsigned int shaderId, const char* source)
{
    if (!source)
        return;
    // The null length array tells GL that the source ends at its terminating zero. GL copies the
    // text, so the caller may free it afterwards.
    glShaderSourceARB(shaderId, 1, &source, nullptr);
    glCompileShaderARB(shaderId);

    GLint compiled = GL_FALSE;
    glGetShaderiv(shaderId, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return;

    fprintf(stderr, "ERROR OpenGL : unable to compile shader\n");
    char log[4096];
    GLsizei length = 0;
    // Terminated at the start so that a failed log query prints an empty string, not stack
    // contents. Logs longer than the buffer are cut.
    log[0] = '\0';
    glGetInfoLogARB(shaderId, (GLsizei)sizeof(log), &length, log);
    log[sizeof(log) - 1] = '\0';
    // The log is passed as an argument and not as the format, because compiler messages may
    // contain percent signs.
    fprintf(stderr, "%s", log);
}

// Id 0 returns drawing to the fixed-function pipeline.
void KGLContext::bindProgram(unsigned int programId)
{
    glUseProgramObjectARB(programId);
}

// Both shaders must be attached before the link, which joins them into one program. If GL cannot
// create a program the id is 0, and it is not registered with m_locations.
void KGLContext::createProgram(unsigned int* programId, unsigned int vertexShaderId, unsigned int fragmentShaderId)
{
    if (!programId)
        return;
    *programId = glCreateProgramObjectARB();
    glAttachObjectARB(*programId, vertexShaderId);
    glAttachObjectARB(*programId, fragmentShaderId);
    glLinkProgramARB(*programId);
    if (*programId)
        m_locations.addProgram(*programId);
}

// A link may give uniforms and attributes new locations, so m_locations is told after it.
void KGLContext::relinkProgram(unsigned int programId)
{
    glLinkProgramARB(programId);
    m_locations.clearProgram(programId);
}

void KGLContext::deleteProgram(unsigned int programId)
{
    glDeleteObjectARB(programId);
    // GL may hand out the same id again, and a later program must not inherit the locations of
    // this one.
    m_locations.removeProgram(programId);
}

// The program id is used only to look up the name; glUniform writes to the program in use, so
// bindProgram must have selected the same one. This holds for all the sendUniform methods. A
// location of -1 marks an inactive or unknown name, and the value is then dropped.
void KGLContext::sendUniformInt(unsigned int programId, const char* name, const int* values, unsigned int count)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniform1ivARB(location, (GLsizei)count, values);
}

void KGLContext::sendUniformFloat(unsigned int programId, const char* name, const float* values, unsigned int count)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniform1fvARB(location, (GLsizei)count, values);
}

// count is the number of vectors, not floats: 3 here means 6 floats are read. The Vec3 and Vec4
// versions count the same way.
void KGLContext::sendUniformVec2(unsigned int programId, const char* name, const KVector2* values, unsigned int count)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniform2fvARB(location, (GLsizei)count, reinterpret_cast<const GLfloat*>(values));
}

void KGLContext::sendUniformVec3(unsigned int programId, const char* name, const KVector3* values, unsigned int count)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniform3fvARB(location, (GLsizei)count, reinterpret_cast<const GLfloat*>(values));
}

void KGLContext::sendUniformVec4(unsigned int programId, const char* name, const KVector4* values, unsigned int count)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniform4fvARB(location, (GLsizei)count, reinterpret_cast<const GLfloat*>(values));
}

// Pass transpose as true for matrices stored row by row; GL itself reads them column by column.
void KGLContext::sendUniformMatrix(unsigned int programId, const char* name, const KMatrix4x4* matrices,
                                   unsigned int count, bool transpose)
{
    GLint location = m_locations.getUniformLocation(programId, name);
    if (location != -1)
        glUniformMatrix4fvARB(location, (GLsizei)count, transpose ? GL_TRUE : GL_FALSE,
                              reinterpret_cast<const GLfloat*>(matrices));
}

void KGLContext::getAttribLocation(unsigned int programId, const char* name, int* location) const
{
    if (!location)
        return;
    *location = m_locations.getAttribLocation(programId, name);
}

void KGLContext::createBuffer(unsigned int* bufferId)
{
    if (bufferId)
        glGenBuffersARB(1, bufferId);
}

void KGLContext::deleteBuffer(unsigned int bufferId)
{
    glDeleteBuffersARB(1, &bufferId);
}

void KGLContext::bindBuffer(K_BUFFER_KINDS kind, unsigned int bufferId)
{
    glBindBufferARB(glBufferTarget(kind), bufferId);
}

// Gives the bound buffer new storage, replacing the old contents. Null data reserves size bytes
// without filling them. An unknown usage leaves the buffer as it was.
void KGLContext::setBufferData(K_BUFFER_KINDS kind, const void* data, size_t size, K_BUFFER_USAGES usage)
{
    GLenum glUsage;
    switch (usage)
    {
    case K_BUFFER_STATIC: glUsage = GL_STATIC_DRAW_ARB; break;
    case K_BUFFER_DYNAMIC: glUsage = GL_DYNAMIC_DRAW_ARB; break;
    case K_BUFFER_STREAM: glUsage = GL_STREAM_DRAW_ARB; break;
    default: return;
    }
    glBufferDataARB(glBufferTarget(kind), (GLsizeiptrARB)size, data, glUsage);
}

// offset and size are in bytes, and the range must lie within the storage that setBufferData
// reserved.
void KGLContext::setBufferSubData(K_BUFFER_KINDS kind, size_t offset, const void* data, size_t size)
{
    glBufferSubDataARB(glBufferTarget(kind), (GLintptrARB)offset, (GLsizeiptrARB)size, data);
}

void KGLContext::enableVertexArray() { glEnableClientState(GL_VERTEX_ARRAY); }
void KGLContext::enableColorArray() { glEnableClientState(GL_COLOR_ARRAY); }
void KGLContext::enableNormalArray() { glEnableClientState(GL_NORMAL_ARRAY); }
void KGLContext::enableTexCoordArray() { glEnableClientState(GL_TEXTURE_COORD_ARRAY); }
void KGLContext::enableAttribArray(unsigned int location) { glEnableVertexAttribArray(location); }
void KGLContext::disableVertexArray() { glDisableClientState(GL_VERTEX_ARRAY); }
void KGLContext::disableColorArray() { glDisableClientState(GL_COLOR_ARRAY); }
void KGLContext::disableNormalArray() { glDisableClientState(GL_NORMAL_ARRAY); }
void KGLContext::disableTexCoordArray() { glDisableClientState(GL_TEXTURE_COORD_ARRAY); }
void KGLContext::disableAttribArray(unsigned int location) { glDisableVertexAttribArray(location); }

// Stride 0 in this and the other pointer setters means tightly packed elements. While a vertex
// buffer is bound, pointer is a byte offset into it; otherwise it is an address that must stay
// valid until the draw call.
void KGLContext::setVertexPointer(K_TYPES type, unsigned int components, const void* pointer)
{
    glVertexPointer((GLint)components, glType(type), 0, pointer);
}

void KGLContext::setColorPointer(K_TYPES type, unsigned int components, const void* pointer)
{
    glColorPointer((GLint)components, glType(type), 0, pointer);
}

void KGLContext::setNormalPointer(K_TYPES type, const void* pointer)
{
    glNormalPointer(glType(type), 0, pointer);
}

void KGLContext::setTexCoordPointer(K_TYPES type, unsigned int components, const void* pointer)
{
    glTexCoordPointer((GLint)components, glType(type), 0, pointer);
}

// With normalized set, integers are scaled to a unit range, so an unsigned byte of 255 reaches the
// shader as 1.0; otherwise it arrives as 255.0.
void KGLContext::setAttribPointer(unsigned int location, K_TYPES type, unsigned int components,
                                  const void* pointer, bool normalized)
{
    glVertexAttribPointer(location, (GLint)components, glType(type), normalized ? GL_TRUE : GL_FALSE, 0, pointer);
}

// first and count are in vertices, not primitives: two separate triangles need a count of 6.
void KGLContext::drawArrays(K_PRIMITIVE_TYPES primitive, unsigned int first, unsigned int count)
{
    glDrawArrays(glPrimitive(primitive), (GLint)first, (GLsizei)count);
}

// With an index buffer bound, indices is a byte offset into it; otherwise it points to the indices
// in memory. Indices should be one of the unsigned types, as GL rejects the others.
void KGLContext::drawElements(K_PRIMITIVE_TYPES primitive, unsigned int count, K_TYPES indicesType,
                              const void* indices)
{
    glDrawElements(glPrimitive(primitive), (GLsizei)count, glType(indicesType), indices);
}

void KGLContext::enableLineSmoothing() { glEnable(GL_LINE_SMOOTH); }
void KGLContext::disableLineSmoothing() { glDisable(GL_LINE_SMOOTH); }

// Passing the address of x relies on the four floats lying next to each other, as asserted at the
// top.
void KGLContext::setMaterialDiffuse(const KVector4& diffuse) { glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &diffuse.x); }
void KGLContext::setMaterialSpecular(const KVector4& specular) { glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &specular.x); }
void KGLContext::setMaterialAmbient(const KVector4& ambient) { glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &ambient.x); }
void KGLContext::setMaterialEmission(const KVector4& emission) { glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &emission.x); }
void KGLContext::setMaterialShininess(float shininess) { glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess); }

void KGLContext::enableScissorTest() { glEnable(GL_SCISSOR_TEST); }
void KGLContext::disableScissorTest() { glDisable(GL_SCISSOR_TEST); }

void KGLContext::setScissor(int x, int y, unsigned int width, unsigned int height)
{
    glScissor(x, y, (GLsizei)width, (GLsizei)height);
}

void KGLContext::setColor4ub(const KColor& color) { glColor4ub(color.r, color.g, color.b, color.a); }
void KGLContext::setColor3(const KVector3& color) { glColor4f(color.x, color.y, color.z, 1.0f); }
void KGLContext::setColor4(const KVector4& color) { glColor4f(color.x, color.y, color.z, color.w); }

void KGLContext::setColorMask(bool r, bool g, bool b, bool a)
{
    glColorMask(r ? GL_TRUE : GL_FALSE, g ? GL_TRUE : GL_FALSE, b ? GL_TRUE : GL_FALSE, a ? GL_TRUE : GL_FALSE);
}

// With writes off, clear() leaves the depth buffer unchanged too, so turn them on again before
// clearing depth.
void KGLContext::setDepthMask(bool depth) { glDepthMask(depth ? GL_TRUE : GL_FALSE); }

// Drops fragments whose alpha is not above the threshold: at 0.5, an alpha of exactly 0.5 is
// discarded. A threshold of zero or less switches the test off.
void KGLContext::setAlphaTest(float threshold)
{
    if (threshold > 0.0f)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, threshold);
}

void KGLContext::enableDepthTest() { glEnable(GL_DEPTH_TEST); }
void KGLContext::disableDepthTest() { glDisable(GL_DEPTH_TEST); }

// Unknown values keep the current comparison, which starts as less-or-equal from the constructor.
void KGLContext::setDepthFunc(K_DEPTH_FUNCS func)
{
    switch (func)
    {
    case K_DEPTH_ALWAYS: glDepthFunc(GL_ALWAYS); break;
    case K_DEPTH_LESS: glDepthFunc(GL_LESS); break;
    case K_DEPTH_GREATER: glDepthFunc(GL_GREATER); break;
    case K_DEPTH_EQUAL: glDepthFunc(GL_EQUAL); break;
    case K_DEPTH_LEQUAL: glDepthFunc(GL_LEQUAL); break;
    case K_DEPTH_GEQUAL: glDepthFunc(GL_GEQUAL); break;
    case K_DEPTH_NOTEQUAL: glDepthFunc(GL_NOTEQUAL); break;
    default: break;
    }
}

// Shifts the depth of filled polygons, for example to keep decals from flickering against the
// surface below. It has no effect on polygons drawn as lines by setWireframe.
void KGLContext::enablePolygonOffset(float factor, float units)
{
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(factor, units);
}

void KGLContext::disablePolygonOffset() { glDisable(GL_POLYGON_OFFSET_FILL); }

void KGLContext::enableStencilTest() { glEnable(GL_STENCIL_TEST); }
void KGLContext::disableStencilTest() { glDisable(GL_STENCIL_TEST); }

void KGLContext::setStencilFunc(K_STENCIL_FUNCS func, int reference)
{
    // The mask of all ones makes every stencil bit take part in the comparison.
    glStencilFunc(glStencilFunction(func), reference, ~0u);
}

void KGLContext::setStencilOp(K_STENCIL_OPS op)
{
    GLenum glOp = glStencilOperation(op);
    // The stencil changes only when the stencil test passes, and then whether or not the depth
    // test does.
    glStencilOp(GL_KEEP, glOp, glOp);
}

void KGLContext::enableCullFace() { glEnable(GL_CULL_FACE); }
void KGLContext::disableCullFace() { glDisable(GL_CULL_FACE); }

// Chooses the faces to drop but does not enable culling. With K_CULL_FRONT_BACK no polygon is
// drawn, though lines and points still are.
void KGLContext::setCullMode(K_CULL_MODES mode)
{
    switch (mode)
    {
    case K_CULL_FRONT: glCullFace(GL_FRONT); break;
    case K_CULL_BACK: glCullFace(GL_BACK); break;
    case K_CULL_FRONT_BACK: glCullFace(GL_FRONT_AND_BACK); break;
    default: break;
    }
}

void KGLContext::createQuery(unsigned int* queryId)
{
    if (queryId)
        glGenQueriesARB(1, queryId);
}

void KGLContext::deleteQuery(unsigned int queryId) { glDeleteQueriesARB(1, &queryId); }
// Counts the samples that pass the depth test until endQuery. GL allows one such query at a time,
// so pairs must not be nested.
void KGLContext::beginQuery(unsigned int queryId) { glBeginQueryARB(GL_SAMPLES_PASSED_ARB, queryId); }
void KGLContext::endQuery() { glEndQueryARB(GL_SAMPLES_PASSED_ARB); }

void KGLContext::getQueryResult(unsigned int queryId, unsigned int* samples) const
{
    // Asking for the result waits until the GPU has finished the query; read it some time after
    // endQuery to avoid a stall.
    if (samples)
        glGetQueryObjectuivARB(queryId, GL_QUERY_RESULT_ARB, samples);
}

void KGLContext::loadIdentity() { glLoadIdentity(); }

// Selects the stack that identity, push, pop, multiply, translate, rotate and scale act on; it
// stays selected until changed.
void KGLContext::setMatrixMode(K_MATRIX_MODES mode)
{
    switch (mode)
    {
    case K_MATRIX_MODELVIEW: glMatrixMode(GL_MODELVIEW); break;
    case K_MATRIX_PROJECTION: glMatrixMode(GL_PROJECTION); break;
    case K_MATRIX_TEXTURE: glMatrixMode(GL_TEXTURE); break;
    default: break;
    }
}

void KGLContext::pushMatrix() { glPushMatrix(); }
void KGLContext::popMatrix() { glPopMatrix(); }
// Multiplies on the right of the current matrix, so the transform issued last is applied to
// vertices first. After translate then rotate, a vertex is rotated before it is moved.
void KGLContext::multMatrix(const KMatrix4x4& matrix) { glMultMatrixf(matrix.entries); }
void KGLContext::translate(const KVector3& position) { glTranslatef(position.x, position.y, position.z); }
// The angle is in degrees, counter-clockwise when looking down the axis towards the origin.
void KGLContext::rotate(const KVector3& axis, float angle) { glRotatef(angle, axis.x, axis.y, axis.z); }
void KGLContext::scale(const KVector3& scale) { glScalef(scale.x, scale.y, scale.z); }

void KGLContext::getViewport(int viewport[4]) const
{
    if (viewport)
        glGetIntegerv(GL_VIEWPORT, viewport);
}

// Reads this stack whatever the matrix mode is; the result is column-major, with the translation
// in entries 12 to 14.
void KGLContext::getModelViewMatrix(KMatrix4x4* matrix) const
{
    if (matrix)
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix->entries);
}

void KGLContext::getProjectionMatrix(KMatrix4x4* matrix) const
{
    if (matrix)
        glGetFloatv(GL_PROJECTION_MATRIX, matrix->entries);
}

// Each texture unit has its own matrix; this returns the one of the active unit, which bindTexture
// may have changed.
void KGLContext::getTextureMatrix(KMatrix4x4* matrix) const
{
    if (matrix)
        glGetFloatv(GL_TEXTURE_MATRIX, matrix->entries);
}

void KGLContext::enableFog() { glEnable(GL_FOG); }
void KGLContext::disableFog() { glDisable(GL_FOG); }

void KGLContext::setFogColor(const KVector3& color)
{
    GLfloat rgba[4] = {color.x, color.y, color.z, 1.0f};
    glFogfv(GL_FOG_COLOR, rgba);
    m_fogColor = color;
}

// Fog grows linearly between the two distances. With min 10 and max 50, a fragment at 30 keeps (50
// - 30) / (50 - 10) = half of its own colour. The two must differ.
void KGLContext::setFogDistance(float min, float max)
{
    glFogf(GL_FOG_START, min);
    glFogf(GL_FOG_END, max);
    m_fogStart = min;
    m_fogEnd = max;
}

void KGLContext::getFogColor(KVector3* color) const
{
    if (color)
        *color = m_fogColor;
}

void KGLContext::getFogDistance(float* min, float* max) const
{
    if (min)
        *min = m_fogStart;
    if (max)
        *max = m_fogEnd;
}

void KGLContext::enableLighting() { glEnable(GL_LIGHTING); }
void KGLContext::disableLighting() { glDisable(GL_LIGHTING); }
void KGLContext::enableLight(unsigned int index) { glEnable(GL_LIGHT0 + index); }
void KGLContext::disableLight(unsigned int index) { glDisable(GL_LIGHT0 + index); }

// GL transforms the position by the modelview matrix current at this call, so load the view matrix
// first and set it again when the camera moves. The stored copy is the untransformed input. A w of
// 0 makes the light directional.
void KGLContext::setLightPosition(unsigned int index, const KVector4& position)
{
    // Keeps the index inside m_lights; the other light setters and getters ignore an index out of
    // range in the same way.
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].position = position;
    glLightfv(GL_LIGHT0 + index, GL_POSITION, &position.x);
}

void KGLContext::setLightDiffuse(unsigned int index, const KVector4& color)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].diffuse = color;
    glLightfv(GL_LIGHT0 + index, GL_DIFFUSE, &color.x);
}

void KGLContext::setLightSpecular(unsigned int index, const KVector4& color)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].specular = color;
    glLightfv(GL_LIGHT0 + index, GL_SPECULAR, &color.x);
}

void KGLContext::setLightAmbient(unsigned int index, const KVector4& color)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].ambient = color;
    glLightfv(GL_LIGHT0 + index, GL_AMBIENT, &color.x);
}

// Light is divided by constant + linear * d + quadratic * d * d. With 1, 0 and 0.25, a surface at
// distance 2 gets 1 / (1 + 1), half the intensity.
void KGLContext::setLightAttenuation(unsigned int index, float constant, float linear, float quadratic)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].constantAttenuation = constant;
    m_lights[index].linearAttenuation = linear;
    m_lights[index].quadraticAttenuation = quadratic;
    glLightf(GL_LIGHT0 + index, GL_CONSTANT_ATTENUATION, constant);
    glLightf(GL_LIGHT0 + index, GL_LINEAR_ATTENUATION, linear);
    glLightf(GL_LIGHT0 + index, GL_QUADRATIC_ATTENUATION, quadratic);
}

// Like the position, the direction is turned by the modelview matrix in force at this call, while
// the stored copy stays as given.
void KGLContext::setLightSpotDirection(unsigned int index, const KVector3& direction)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].spotDirection = direction;
    glLightfv(GL_LIGHT0 + index, GL_SPOT_DIRECTION, &direction.x);
}

// The angle runs from the axis to the edge of the cone, so 30 gives a cone 60 degrees wide. GL
// accepts 0 to 90, or 180 for a light without a cone.
void KGLContext::setLightSpotAngle(unsigned int index, float angle)
{
    if (index >= MAX_LIGHTS)
        return;
    m_lights[index].spotAngle = angle;
    glLightf(GL_LIGHT0 + index, GL_SPOT_CUTOFF, angle);
}

void KGLContext::setLightSpotExponent(unsigned int index, float exponent)
{
    if (index >= MAX_LIGHTS)
        return;
    // Scales a 0 to 1 input to GL's range of 0 to 128, so 0.5 becomes 64. The scaled value is also
    // the one stored.
    float glExponent = exponent * 128.0f;
    m_lights[index].spotExponent = glExponent;
    glLightf(GL_LIGHT0 + index, GL_SPOT_EXPONENT, glExponent);
}

void KGLContext::getLightPosition(unsigned int index, KVector4* position) const
{
    if (index < MAX_LIGHTS && position)
        *position = m_lights[index].position;
}

void KGLContext::getLightDiffuse(unsigned int index, KVector4* color) const
{
    if (index < MAX_LIGHTS && color)
        *color = m_lights[index].diffuse;
}

void KGLContext::getLightSpecular(unsigned int index, KVector4* color) const
{
    if (index < MAX_LIGHTS && color)
        *color = m_lights[index].specular;
}

void KGLContext::getLightAmbient(unsigned int index, KVector4* color) const
{
    if (index < MAX_LIGHTS && color)
        *color = m_lights[index].ambient;
}

// Each output is optional; a null pointer skips just that term.
void KGLContext::getLightAttenuation(unsigned int index, float* constant, float* linear, float* quadratic) const
{
    if (index >= MAX_LIGHTS)
        return;
    if (constant)
        *constant = m_lights[index].constantAttenuation;
    if (linear)
        *linear = m_lights[index].linearAttenuation;
    if (quadratic)
        *quadratic = m_lights[index].quadraticAttenuation;
}

void KGLContext::getLightSpotDirection(unsigned int index, KVector3* direction) const
{
    if (index < MAX_LIGHTS && direction)
        *direction = m_lights[index].spotDirection;
}

void KGLContext::getLightSpotAngle(unsigned int index, float* angle) const
{
    if (index < MAX_LIGHTS && angle)
        *angle = m_lights[index].spotAngle;
}

void KGLContext::getLightSpotExponent(unsigned int index, float* exponent) const
{
    if (index < MAX_LIGHTS && exponent)
        *exponent = m_lights[index].spotExponent;
}

void KGLContext::enableBlending() { glEnable(GL_BLEND); }
void KGLContext::disableBlending() { glDisable(GL_BLEND); }

// Sets only the factors; blending itself must be switched on with enableBlending. Unknown modes
// keep the previous factors.
void KGLContext::setBlendMode(K_BLEND_MODES mode)
{
    switch (mode)
    {
    case K_BLEND_NONE: glBlendFunc(GL_ONE, GL_ZERO); break;
    // Expects colour not yet multiplied by alpha: source 1.0 at alpha 0.25 over 0.0 gives 0.25.
    case K_BLEND_ALPHA: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case K_BLEND_ADD: glBlendFunc(GL_ONE, GL_ONE); break;
    // Computes s + d * (1 - s), which brightens without exceeding 1: 0.5 over 0.5 gives 0.75,
    // where K_BLEND_ADD would reach 1.0.
    case K_BLEND_SCREEN: glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR); break;
    case K_BLEND_MULTIPLY: glBlendFunc(GL_ZERO, GL_SRC_COLOR); break;
    default: break;
    }
}

// Changes how polygons on both sides are rasterised until called again; culling and depth testing
// still apply to the outlines.
void KGLContext::setWireframe(bool wireframe)
{
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}
