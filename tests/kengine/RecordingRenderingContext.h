// A rendering context for engine tests: every operation records its name in `calls` and does
// nothing else, except that create* operations hand out fresh ids (1, 2, ...) and the texture,
// shader, program and buffer operations keep their arguments for checking. Generated from the
// declaration list of KRenderingContext.h, in the same order.
#pragma once

#include "KImage.h"
#include "KRenderingContext.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// Stands in for a real rendering context so that engine code can run without a graphics device. An
// operation appends its name to one ordered list, and some also append arguments to typed lists,
// so a test runs the code and then inspects those lists. Ids come from one counter shared by all
// kinds of resource. The const queries record nothing, and those with output parameters leave them
// as the caller set them. No state is simulated: binding, enabling or deleting changes nothing
// that a later call would see.
class RecordingRenderingContext : public KRenderingContext
{
public:
    // What is kept of one uploadImageTexture call; the pixels are not, so the image may be freed
    // afterwards.
    struct Upload
    {
        // 0 when the upload was given a null image; the same holds for the height.
        unsigned int width;
        unsigned int height;
        bool mipmap;
    };

    // In call order across all kinds of operation, so a test can check sequence as well as number.
    // It only grows; to look at one step alone, clear it or compare counts before and after.
    std::vector<std::string> calls;
    // The last id handed out, shared by textures, framebuffers, renderbuffers, shaders, programs,
    // buffers and queries. A texture created first gets 1 and a buffer created next gets 2, so ids
    // of different kinds never coincide. 0 is never handed out.
    unsigned int lastId = 0;
    // Ids of deleted textures, shaders, programs and buffers in one list, which is unambiguous
    // because the kinds share one counter. A double delete shows up as a repeated id.
    std::vector<unsigned int> deleted;
    // Ids as handed out by createVertexShader; an id stays here after its shader is deleted.
    std::vector<unsigned int> vertexShaders;
    std::vector<unsigned int> fragmentShaders;
    // Shader id and source text, one pair per compile, so compiling a shader twice leaves two
    // pairs in order.
    std::vector<std::pair<unsigned int, std::string>> compiled;
    // The vertex and fragment shader ids each program was created from, in that order. The
    // program's own id is not stored here.
    std::vector<std::pair<unsigned int, unsigned int>> programs;
    std::vector<unsigned int> relinked;
    // Texture id and unit of each bind, in order. An unbind with id 0 would be listed like any
    // other.
    std::vector<std::pair<unsigned int, unsigned int>> boundTextures;
    // The min filter comes first, then the mag filter.
    std::vector<std::pair<K_TEX_FILTER_MODES, K_TEX_FILTER_MODES>> filters;
    std::vector<Upload> uploads;

    // Matches whole names, so counting "bindBuffer" does not include "bindFramebuffer". A misspelt
    // name gives 0 rather than an error. The cast lets tests compare with plain int literals.
    int count(const std::string& name) const { return (int)std::count(calls.begin(), calls.end(), name); }
    // Covers only the kinds that write to the deleted list; for a framebuffer, renderbuffer or
    // query id it stays false even after the delete call.
    bool wasDeleted(unsigned int id) const
    {
        return std::find(deleted.begin(), deleted.end(), id) != deleted.end();
    }

    const char* getVersionText() const override { return "recording"; }
    // A fixed limit, so code that depends on it behaves the same on every machine. The query is
    // not recorded.
    unsigned int getMaxTextureSize() const override { return 4096; }
    // The projection values are dropped; a test can tell that the call was made, but not with what
    // range.
    void setOrtho(float left, float right, float bottom, float top, float zNear, float zFar) override
    {
        calls.push_back("setOrtho");
    }
    void setPerspective(float fov, float aspect, float zNear, float zFar) override
    {
        calls.push_back("setPerspective");
    }
    void setViewport(int x, int y, unsigned int width, unsigned int height) override
    {
        calls.push_back("setViewport");
    }
    // The flags are not kept, so clearing colour and clearing depth look the same in the list.
    void clear(K_BUFFER_FLAGS buffers) override { calls.push_back("clear"); }
    void setClearColor(const KVector4& color) override { calls.push_back("setClearColor"); }
    void enableTexture() override { calls.push_back("enableTexture"); }
    void disableTexture() override { calls.push_back("disableTexture"); }
    void noOperation(unsigned int value) override { calls.push_back("noOperation"); }
    // One pair is added per call, so the n-th "setTextureFilters" in calls belongs to the n-th
    // entry of filters.
    void setTextureFilters(K_TEX_FILTER_MODES minFilter, K_TEX_FILTER_MODES magFilter) override
    {
        calls.push_back("setTextureFilters");
        filters.push_back({minFilter, magFilter});
    }
    void setTextureWrapS(K_WRAP_MODES wrap) override { calls.push_back("setTextureWrapS"); }
    void setTextureWrapT(K_WRAP_MODES wrap) override { calls.push_back("setTextureWrapT"); }
    void setTextureCombineMode(K_TEX_COMBINE_MODES mode) override
    {
        calls.push_back("setTextureCombineMode");
    }
    // The id is not checked against those created, so binding a deleted or unknown texture is
    // recorded, not refused.
    void bindTexture(unsigned int textureId, unsigned int unit) override
    {
        calls.push_back("bindTexture");
        boundTextures.push_back({textureId, unit});
    }
    // The counter is raised before it is stored, so the first id is 1. The pointer is written
    // without a check and must not be null.
    void createTexture(unsigned int* textureId) override
    {
        calls.push_back("createTexture");
        *textureId = ++lastId;
    }
    void deleteTexture(unsigned int textureId) override
    {
        calls.push_back("deleteTexture");
        deleted.push_back(textureId);
    }
    // A null image is accepted and recorded as 0 x 0; otherwise the size is read from the image
    // during the call. The filter and compress choices are not kept.
    void uploadImageTexture(const KImage* image, bool mipmap, bool filter, bool compress) override
    {
        calls.push_back("uploadImageTexture");
        uploads.push_back({image ? image->getWidth() : 0u, image ? image->getHeight() : 0u, mipmap});
    }
    // The pixels are never read, so null or a short buffer makes no difference here. Nothing is
    // added to uploads either; only uploadImageTexture does that.
    void setTextureImage(
        unsigned int level, unsigned int width, unsigned int height, K_TYPES type, K_TEX_FORMATS format, const void* pixels) override
    {
        calls.push_back("setTextureImage");
    }
    void setTextureSubImage(
        unsigned int level, int x, int y, unsigned int width, unsigned int height, K_TYPES type, K_TEX_FORMATS format, const void* pixels) override
    {
        calls.push_back("setTextureSubImage");
    }
    void generateMipmaps() override { calls.push_back("generateMipmaps"); }
    // The image is left untouched, so a caller that reads a texture back sees whatever the image
    // held before.
    void readTextureImage(unsigned int level, KImage* image) override { calls.push_back("readTextureImage"); }
    // Uses the shared counter too: after one texture (1), the first framebuffer is 2.
    void createFramebuffer(unsigned int* framebufferId) override
    {
        calls.push_back("createFramebuffer");
        *framebufferId = ++lastId;
    }
    // Only the name is kept, so check this with count, not with wasDeleted.
    void deleteFramebuffer(unsigned int framebufferId) override { calls.push_back("deleteFramebuffer"); }
    void bindFramebuffer(unsigned int framebufferId) override { calls.push_back("bindFramebuffer"); }
    // Being const, it cannot add to calls, and it does not write the id: the caller's variable
    // keeps its earlier value, whatever was bound before.
    void getCurrentFramebuffer(unsigned int* framebufferId) const override {  }
    void attachFramebufferTexture(K_ATTACHMENTS attachment, unsigned int textureId) override
    {
        calls.push_back("attachFramebufferTexture");
    }
    void attachFramebufferRenderbuffer(K_ATTACHMENTS attachment, unsigned int renderbufferId) override
    {
        calls.push_back("attachFramebufferRenderbuffer");
    }
    // The parameter hides the count method inside this body, which is harmless as the method is
    // not used here.
    void setDrawBuffers(const K_ATTACHMENTS* attachments, unsigned int count) override
    {
        calls.push_back("setDrawBuffers");
    }
    void createRenderbuffer(unsigned int* renderbufferId) override
    {
        calls.push_back("createRenderbuffer");
        *renderbufferId = ++lastId;
    }
    // As with framebuffers, the id is dropped, so only the number of deletions can be checked.
    void deleteRenderbuffer(unsigned int renderbufferId) override { calls.push_back("deleteRenderbuffer"); }
    void bindRenderbuffer(unsigned int renderbufferId) override { calls.push_back("bindRenderbuffer"); }
    void setRenderbufferStorage(
        K_RENDERBUFFER_FORMATS format, unsigned int width, unsigned int height) override
    {
        calls.push_back("setRenderbufferStorage");
    }
    // Creating and compiling are separate calls, so a shader that was created but never compiled
    // appears here and not in compiled.
    void createVertexShader(unsigned int* shaderId) override
    {
        calls.push_back("createVertexShader");
        *shaderId = ++lastId;
        vertexShaders.push_back(*shaderId);
    }
    void createFragmentShader(unsigned int* shaderId) override
    {
        calls.push_back("createFragmentShader");
        *shaderId = ++lastId;
        fragmentShaders.push_back(*shaderId);
    }
    // Serves both shader kinds; look the id up in vertexShaders or fragmentShaders to tell which
    // it was.
    void deleteShader(unsigned int shaderId) override
    {
        calls.push_back("deleteShader");
        deleted.push_back(shaderId);
    }
    // Copies the text, so the caller may free its buffer right after. A null source is stored as
    // an empty string, because building a std::string from null is undefined. The source is not
    // parsed, so broken shader code is accepted.
    void compileShader(unsigned int shaderId, const char* source) override
    {
        calls.push_back("compileShader");
        compiled.push_back({shaderId, source ? source : ""});
    }
    void bindProgram(unsigned int programId) override { calls.push_back("bindProgram"); }
    // The shader ids are stored as given, without checking that they exist or were compiled. For a
    // first program from shaders 1 and 2, the program gets id 3 and the pair stored is (1, 2).
    void createProgram(
        unsigned int* programId, unsigned int vertexShaderId, unsigned int fragmentShaderId) override
    {
        calls.push_back("createProgram");
        *programId = ++lastId;
        programs.push_back({vertexShaderId, fragmentShaderId});
    }
    // Keeps the program's id and hands out no new one, so repeated relinks of one program show as
    // repeated ids.
    void relinkProgram(unsigned int programId) override
    {
        calls.push_back("relinkProgram");
        relinked.push_back(programId);
    }
    void deleteProgram(unsigned int programId) override
    {
        calls.push_back("deleteProgram");
        deleted.push_back(programId);
    }
    // For this and the other uniform calls only the function's name is recorded; the program, the
    // uniform's name and the values are dropped, and the value pointer is never read.
    void sendUniformInt(
        unsigned int programId, const char* name, const int* values, unsigned int count) override
    {
        calls.push_back("sendUniformInt");
    }
    void sendUniformFloat(
        unsigned int programId, const char* name, const float* values, unsigned int count) override
    {
        calls.push_back("sendUniformFloat");
    }
    void sendUniformVec2(
        unsigned int programId, const char* name, const KVector2* values, unsigned int count) override
    {
        calls.push_back("sendUniformVec2");
    }
    void sendUniformVec3(
        unsigned int programId, const char* name, const KVector3* values, unsigned int count) override
    {
        calls.push_back("sendUniformVec3");
    }
    void sendUniformVec4(
        unsigned int programId, const char* name, const KVector4* values, unsigned int count) override
    {
        calls.push_back("sendUniformVec4");
    }
    void sendUniformMatrix(
        unsigned int programId, const char* name, const KMatrix4x4* matrices, unsigned int count, bool transpose) override
    {
        calls.push_back("sendUniformMatrix");
    }
    // The location is not written, so the caller must give it a starting value; that value then
    // decides whether the attribute counts as found.
    void getAttribLocation(unsigned int programId, const char* name, int* location) const override {  }
    void createBuffer(unsigned int* bufferId) override
    {
        calls.push_back("createBuffer");
        *bufferId = ++lastId;
    }
    // Together with lastId this allows a leak check: each buffer id handed out should turn up in
    // the deleted list.
    void deleteBuffer(unsigned int bufferId) override
    {
        calls.push_back("deleteBuffer");
        deleted.push_back(bufferId);
    }
    void bindBuffer(K_BUFFER_KINDS kind, unsigned int bufferId) override { calls.push_back("bindBuffer"); }
    // Neither the data nor its size is kept, and a null pointer, as used to reserve storage, is
    // fine.
    void setBufferData(K_BUFFER_KINDS kind, const void* data, size_t size, K_BUFFER_USAGES usage) override
    {
        calls.push_back("setBufferData");
    }
    void setBufferSubData(K_BUFFER_KINDS kind, size_t offset, const void* data, size_t size) override
    {
        calls.push_back("setBufferSubData");
    }
    // This and the other array switches keep no on or off state; to check that they are balanced,
    // compare the count of the enable name with that of the disable name.
    void enableVertexArray() override { calls.push_back("enableVertexArray"); }
    void enableColorArray() override { calls.push_back("enableColorArray"); }
    void enableNormalArray() override { calls.push_back("enableNormalArray"); }
    void enableTexCoordArray() override { calls.push_back("enableTexCoordArray"); }
    void enableAttribArray(unsigned int location) override { calls.push_back("enableAttribArray"); }
    void disableVertexArray() override { calls.push_back("disableVertexArray"); }
    void disableColorArray() override { calls.push_back("disableColorArray"); }
    void disableNormalArray() override { calls.push_back("disableNormalArray"); }
    void disableTexCoordArray() override { calls.push_back("disableTexCoordArray"); }
    void disableAttribArray(unsigned int location) override { calls.push_back("disableAttribArray"); }
    // The pointer is never followed, so it may be a real address or an offset into a bound buffer.
    void setVertexPointer(K_TYPES type, unsigned int components, const void* pointer) override
    {
        calls.push_back("setVertexPointer");
    }
    void setColorPointer(K_TYPES type, unsigned int components, const void* pointer) override
    {
        calls.push_back("setColorPointer");
    }
    void setNormalPointer(K_TYPES type, const void* pointer) override { calls.push_back("setNormalPointer"); }
    void setTexCoordPointer(K_TYPES type, unsigned int components, const void* pointer) override
    {
        calls.push_back("setTexCoordPointer");
    }
    void setAttribPointer(
        unsigned int location, K_TYPES type, unsigned int components, const void* pointer, bool normalized) override
    {
        calls.push_back("setAttribPointer");
    }
    // Records one entry per draw call whatever the vertex count, so the number of entries is the
    // number of draws, not of primitives.
    void drawArrays(K_PRIMITIVE_TYPES primitive, unsigned int first, unsigned int count) override
    {
        calls.push_back("drawArrays");
    }
    // The indices are not read, so an index past the end of the vertices goes unnoticed here.
    void drawElements(
        K_PRIMITIVE_TYPES primitive, unsigned int count, K_TYPES indicesType, const void* indices) override
    {
        calls.push_back("drawElements");
    }
    void enableLineSmoothing() override { calls.push_back("enableLineSmoothing"); }
    void disableLineSmoothing() override { calls.push_back("disableLineSmoothing"); }
    void setMaterialDiffuse(const KVector4& diffuse) override { calls.push_back("setMaterialDiffuse"); }
    void setMaterialSpecular(const KVector4& specular) override { calls.push_back("setMaterialSpecular"); }
    void setMaterialAmbient(const KVector4& ambient) override { calls.push_back("setMaterialAmbient"); }
    void setMaterialEmission(const KVector4& emission) override { calls.push_back("setMaterialEmission"); }
    void setMaterialShininess(float shininess) override { calls.push_back("setMaterialShininess"); }
    void enableScissorTest() override { calls.push_back("enableScissorTest"); }
    void disableScissorTest() override { calls.push_back("disableScissorTest"); }
    void setScissor(int x, int y, unsigned int width, unsigned int height) override
    {
        calls.push_back("setScissor");
    }
    void setColor4ub(const KColor& color) override { calls.push_back("setColor4ub"); }
    void setColor3(const KVector3& color) override { calls.push_back("setColor3"); }
    void setColor4(const KVector4& color) override { calls.push_back("setColor4"); }
    // The four flags are dropped, so turning colour writes off and on again appears as two equal
    // entries.
    void setColorMask(bool r, bool g, bool b, bool a) override { calls.push_back("setColorMask"); }
    void setDepthMask(bool depth) override { calls.push_back("setDepthMask"); }
    void setAlphaTest(float threshold) override { calls.push_back("setAlphaTest"); }
    void enableDepthTest() override { calls.push_back("enableDepthTest"); }
    void disableDepthTest() override { calls.push_back("disableDepthTest"); }
    void setDepthFunc(K_DEPTH_FUNCS func) override { calls.push_back("setDepthFunc"); }
    void enablePolygonOffset(float factor, float units) override { calls.push_back("enablePolygonOffset"); }
    void disablePolygonOffset() override { calls.push_back("disablePolygonOffset"); }
    void enableStencilTest() override { calls.push_back("enableStencilTest"); }
    void disableStencilTest() override { calls.push_back("disableStencilTest"); }
    void setStencilFunc(K_STENCIL_FUNCS func, int reference) override { calls.push_back("setStencilFunc"); }
    void setStencilOp(K_STENCIL_OPS op) override { calls.push_back("setStencilOp"); }
    void enableCullFace() override { calls.push_back("enableCullFace"); }
    void disableCullFace() override { calls.push_back("disableCullFace"); }
    void setCullMode(K_CULL_MODES mode) override { calls.push_back("setCullMode"); }
    // Query ids share the counter as well, so a query created between two textures leaves a gap in
    // the texture ids.
    void createQuery(unsigned int* queryId) override { calls.push_back("createQuery"); *queryId = ++lastId; }
    void deleteQuery(unsigned int queryId) override { calls.push_back("deleteQuery"); }
    void beginQuery(unsigned int queryId) override { calls.push_back("beginQuery"); }
    void endQuery() override { calls.push_back("endQuery"); }
    // The sample count is not written, so code that acts on it works with the value it set
    // beforehand.
    void getQueryResult(unsigned int queryId, unsigned int* samples) const override {  }
    void loadIdentity() override { calls.push_back("loadIdentity"); }
    void setMatrixMode(K_MATRIX_MODES mode) override { calls.push_back("setMatrixMode"); }
    // There is no matrix stack behind this; push and pop balance can only be checked by comparing
    // the two counts, and popping too often raises no error.
    void pushMatrix() override { calls.push_back("pushMatrix"); }
    void popMatrix() override { calls.push_back("popMatrix"); }
    void multMatrix(const KMatrix4x4& matrix) override { calls.push_back("multMatrix"); }
    void translate(const KVector3& position) override { calls.push_back("translate"); }
    void rotate(const KVector3& axis, float angle) override { calls.push_back("rotate"); }
    void scale(const KVector3& scale) override { calls.push_back("scale"); }
    // The array is left as it was, so a caller that saves and later restores the viewport passes
    // its own starting values back.
    void getViewport(int viewport[4]) const override {  }
    // No matrix is kept by the transform calls, so this and the two queries after it leave the
    // target unchanged, not set to identity.
    void getModelViewMatrix(KMatrix4x4* matrix) const override {  }
    void getProjectionMatrix(KMatrix4x4* matrix) const override {  }
    void getTextureMatrix(KMatrix4x4* matrix) const override {  }
    void enableFog() override { calls.push_back("enableFog"); }
    void disableFog() override { calls.push_back("disableFog"); }
    void setFogColor(const KVector3& color) override { calls.push_back("setFogColor"); }
    void setFogDistance(float min, float max) override { calls.push_back("setFogDistance"); }
    void getFogColor(KVector3* color) const override {  }
    void getFogDistance(float* min, float* max) const override {  }
    void enableLighting() override { calls.push_back("enableLighting"); }
    void disableLighting() override { calls.push_back("disableLighting"); }
    // The index is neither kept nor checked against a number of lights.
    void enableLight(unsigned int index) override { calls.push_back("enableLight"); }
    void disableLight(unsigned int index) override { calls.push_back("disableLight"); }
    void setLightPosition(unsigned int index, const KVector4& position) override
    {
        calls.push_back("setLightPosition");
    }
    void setLightDiffuse(unsigned int index, const KVector4& color) override
    {
        calls.push_back("setLightDiffuse");
    }
    void setLightSpecular(unsigned int index, const KVector4& color) override
    {
        calls.push_back("setLightSpecular");
    }
    void setLightAmbient(unsigned int index, const KVector4& color) override
    {
        calls.push_back("setLightAmbient");
    }
    void setLightAttenuation(unsigned int index, float constant, float linear, float quadratic) override
    {
        calls.push_back("setLightAttenuation");
    }
    void setLightSpotDirection(unsigned int index, const KVector3& direction) override
    {
        calls.push_back("setLightSpotDirection");
    }
    void setLightSpotAngle(unsigned int index, float angle) override { calls.push_back("setLightSpotAngle"); }
    void setLightSpotExponent(unsigned int index, float exponent) override
    {
        calls.push_back("setLightSpotExponent");
    }
    // As with the other light queries below, the value given to the matching setter is not
    // returned; the output is left alone.
    void getLightPosition(unsigned int index, KVector4* position) const override {  }
    void getLightDiffuse(unsigned int index, KVector4* color) const override {  }
    void getLightSpecular(unsigned int index, KVector4* color) const override {  }
    void getLightAmbient(unsigned int index, KVector4* color) const override {  }
    void getLightAttenuation(
        unsigned int index, float* constant, float* linear, float* quadratic) const override
    {
    }
    void getLightSpotDirection(unsigned int index, KVector3* direction) const override {  }
    void getLightSpotAngle(unsigned int index, float* angle) const override {  }
    void getLightSpotExponent(unsigned int index, float* exponent) const override {  }
    void enableBlending() override { calls.push_back("enableBlending"); }
    void disableBlending() override { calls.push_back("disableBlending"); }
    // The mode is dropped; to see which blend mode was chosen, a list like filters would have to
    // be added.
    void setBlendMode(K_BLEND_MODES mode) override { calls.push_back("setBlendMode"); }
};

} // namespace enginetest
