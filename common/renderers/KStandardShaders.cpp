/*
 * Builds the GLSL 1.20 text of the standard programs and hands it out by program number. Programs
 * 0, 7 and 8 are fixed texts, while 1 to 6 are joined from shared pieces chosen by number. The
 * pieces depend on their order: the prologue sets the globals N, E, diffuse and specular, the
 * light loop adds to them, and the epilogue turns them into a fogged colour. The vertex and
 * fragment halves meet in packed texture coordinates, so both builders must agree on which
 * channels a program uses. The whole set is built on the first valid request and kept for later
 * ones.
 */
#include "KStandardShaders.h"

#include <string>

namespace {

const char* const VERSION_VERTEX = "#version 120\n";
// The #version line must come before any other statement, so this text always goes first. The
// extensions supply textureGather and textureSize2D, which the shadow lookup calls.
const char* const VERSION_FRAGMENT =
    "#version 120\n"
    "#extension GL_ARB_texture_gather : enable\n"
    "#extension GL_EXT_gpu_shader4 : enable\n";

// Program 0: depth only.
const char* const DEPTH_VERTEX =
    "attribute vec3 Vertex;\n"
    "uniform mat4 ProjModelViewMatrix;\n"
    "invariant gl_Position;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = ProjModelViewMatrix * vec4(Vertex, 1.0);\n"
    "}\n";
// The colour is a constant; the depth that matters comes from gl_Position.
const char* const DEPTH_FRAGMENT =
    "void main(void)\n"
    "{\n"
    "    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "}\n";

// Program 7: depth only, keeping the diffuse map's alpha (cut-outs cast cut-out shadows).
const char* const DEPTH_ALPHA_VERTEX =
    "attribute vec3 Vertex;\n"
    "attribute vec2 TexCoord0;\n"
    "uniform mat4 TextureMatrix[8];\n"
    "uniform mat4 ProjModelViewMatrix;\n"
    "varying vec2 texCoord[1];\n"
    "invariant gl_Position;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = ProjModelViewMatrix * vec4(Vertex, 1.0);\n"
    "    texCoord[0] = (TextureMatrix[0] * vec4(TexCoord0, 1.0, 1.0)).xy;\n"
    "}\n";
// The cut is made on the map's alpha alone, before opacity is applied: a texel of 0.4 is discarded
// and writes no depth, one of 0.6 does, however transparent the material is.
const char* const DEPTH_ALPHA_FRAGMENT =
    "uniform bool AlphaTest;\n"
    "uniform float MaterialOpacity;\n"
    "uniform sampler2D Texture[8];\n"
    "varying vec2 texCoord[1];\n"
    "void main(void)\n"
    "{\n"
    "    float w = texture2D(Texture[0], texCoord[0]).a;\n"
    "    if (AlphaTest && w < 0.5)\n"
    "        discard;\n"
    "    gl_FragColor = vec4(1.0, 1.0, 1.0, w * MaterialOpacity);\n"
    "}\n";

// Program 8: text.
const char* const TEXT_VERTEX =
    "attribute vec3 Vertex;\n"
    "attribute vec2 TexCoord;\n"
    "uniform mat4 ProjModelViewMatrix;\n"
    "varying vec4 position;\n"
    "varying vec2 texCoord;\n"
    "void main(void)\n"
    "{\n"
    "    position = ProjModelViewMatrix * vec4(Vertex, 1.0);\n"
    "    gl_Position = position;\n"
    "    texCoord = TexCoord;\n"
    "}\n";
// The texture gives only coverage and the uniform gives the colour: coverage 0.5 with a colour
// alpha of 0.8 yields 0.4.
const char* const TEXT_FRAGMENT =
    "uniform sampler2D Texture0;\n"
    "uniform vec4 Color;\n"
    "varying vec4 position;\n"
    "varying vec2 texCoord;\n"
    "void main(void)\n"
    "{\n"
    "    float w = texture2D(Texture0, texCoord).a;\n"
    "    gl_FragColor = vec4(Color.rgb, w * Color.a);\n"
    "}\n";

// gl_Position is invariant here as in programs 0 and 7, and computed by the same expression, so
// the same geometry gets exactly the same depth in each of them. Without it, passes that compare
// depths for equality could flicker. The varyings must stay identical to those in
// COMMON_FRAGMENT_HEADER or the programs will not link.
const char* const COMMON_VERTEX_HEADER =
    "attribute vec3 Vertex;\n"
    "attribute vec3 Normal;\n"
    "attribute vec3 Tangent;\n"
    "attribute vec3 Color;\n"
    "uniform bool LightShadow[3];\n"
    "uniform mat4 LightShadowMatrix[3];\n"
    "uniform mat4 TextureMatrix[4];\n"
    "uniform mat4 ModelViewMatrix;\n"
    "uniform mat4 ProjectionMatrix;\n"
    "uniform mat4 NormalMatrix;\n"
    "uniform mat4 ProjModelViewMatrix;\n"
    "varying vec4 texCoord[2];\n"
    "varying vec4 shadowCoord[3];\n"
    "varying vec4 position, normal, tangent, eyepos;\n"
    "invariant gl_Position;\n";

// Steps 1 to 3 of every lit vertex main; the texture coordinate lines follow per program.
const char* const VERTEX_MAIN_BEGIN =
    "void main(void)\n"
    "{\n"
    "    if (LightShadow[0]) shadowCoord[0] = LightShadowMatrix[0] * vec4(Vertex, 1.0);\n"
    "    if (LightShadow[1]) shadowCoord[1] = LightShadowMatrix[1] * vec4(Vertex, 1.0);\n"
    "    if (LightShadow[2]) shadowCoord[2] = LightShadowMatrix[2] * vec4(Vertex, 1.0);\n"
    "    normal = NormalMatrix * vec4(Normal, 1.0);\n"
    "    position = ModelViewMatrix * vec4(Vertex, 1.0);\n"
    "    eyepos = ProjModelViewMatrix * vec4(Vertex, 1.0);\n"
    "    gl_Position = ProjModelViewMatrix * vec4(Vertex, 1.0);\n";

// Indexed by channel, in step with TEXCOORD_LINES: a line without its attribute would not compile.
const char* const TEXCOORD_ATTRIBUTES[4] = {
    "attribute vec2 TexCoord0;\n", "attribute vec2 TexCoord1;\n", "attribute vec2 TexCoord2;\n",
    "attribute vec2 TexCoord3;\n"};
// Two channels share each vec4, and the fragment prologues read them back from the same halves.
// Both z and w are 1, so an offset held in either the third or the fourth matrix column moves the
// coordinate.
const char* const TEXCOORD_LINES[4] = {
    "    texCoord[0].xy = (TextureMatrix[0] * vec4(TexCoord0, 1.0, 1.0)).xy;\n",
    "    texCoord[0].zw = (TextureMatrix[1] * vec4(TexCoord1, 1.0, 1.0)).xy;\n",
    "    texCoord[1].xy = (TextureMatrix[2] * vec4(TexCoord2, 1.0, 1.0)).xy;\n",
    "    texCoord[1].zw = (TextureMatrix[3] * vec4(TexCoord3, 1.0, 1.0)).xy;\n"};
// The w of 1 lets a translation in NormalMatrix through, for the normal as well, so that matrix
// must hold none.
const char* const TANGENT_LINE = "    tangent = NormalMatrix * vec4(Tangent, 1.0);\n";

// Four lights but three shadow entries: the light in slot 3 goes through computeLightNoShadow.
const char* const COMMON_FRAGMENT_HEADER =
    "uniform bool AlphaTest;\n"
    "uniform vec4 FogColor;\n"
    "uniform float FogEnd;\n"
    "uniform float FogScale;\n"
    "uniform float MaterialShininess;\n"
    "uniform float MaterialOpacity;\n"
    "uniform vec3 MaterialEmit;\n"
    "uniform vec4 LightPosition[4];\n"
    "uniform vec3 LightDiffuseProduct[4];\n"
    "uniform vec3 LightSpecularProduct[4];\n"
    "uniform vec3 LightSpotDirection[4];\n"
    "uniform float LightConstantAttenuation[4];\n"
    "uniform float LightQuadraticAttenuation[4];\n"
    "uniform float LightSpotCosCutoff[4];\n"
    "uniform float LightSpotExponent[4];\n"
    "uniform bool LightActive[4];\n"
    "uniform sampler2D LightShadowMap[3];\n"
    "uniform bool LightShadow[3];\n"
    "uniform float LightShadowBias[3];\n"
    "uniform float LightShadowBlur[3];\n"
    "uniform sampler2D Texture[4];\n"
    "uniform sampler2D RandTexture;\n"
    "varying vec4 texCoord[2];\n"
    "varying vec4 shadowCoord[3];\n"
    "varying vec4 position, normal, tangent, eyepos;\n";

// Shared routines. The accumulators and the surface normal and eye vector are globals the
// program's prologue sets. Specular powers use a shininess of at least 1e-4: pow(0, 0) is
// undefined in GLSL (NaN on Mesa) and would blacken unlit pixels of a shininess-0 material.
const char* const LIGHTING_ROUTINES =
    "vec3 N;\n"
    "vec3 E;\n"
    "vec3 diffuse;\n"
    "vec3 specular;\n"
    "float lookupShadow(sampler2D shadMap, vec4 shadCoord, vec2 offset)\n"
    "{\n"
    "    float distanceFromLight = textureGather(shadMap, shadCoord.xy + offset).z;\n"
    "    return step(shadCoord.z, distanceFromLight);\n"
    "}\n"
    "float computeShadow(bool shad, vec4 shadCoord, sampler2D shadMap, float shadBias, float shadBlur)\n"
    "{\n"
    "    if (!shad)\n"
    "        return 1.0;\n"
    "    vec4 c = shadCoord;\n"
    "    c.z -= shadBias;\n"
    "    c = c / c.w;\n"
    "    if (c.x < 0.0 || c.x > 1.0 || c.y < 0.0 || c.y > 1.0)\n"
    "        return 1.0;\n"
    "    float shadow = 1.0;\n"
    "    float b = shadBlur * 0.01;\n"
    "    vec2 dv = normalize(vec2(0.1, 0.1)) * b;\n"
    "    vec2 dp = vec2(dv.y, -dv.x);\n"
    "    float dist = length(eyepos) * 0.0005;\n"
    "    int samples = int(shadBlur);\n"
    "    if (dist >= 1.0)\n"
    "        samples = int(shadBlur / dist);\n"
    "    if (samples < 2)\n"
    "        samples = 2;\n"
    "    float spread = 100.0 / float(textureSize2D(shadMap, 0).x) + 0.005;\n"
    // Clamped: the helper pixels of a quad that returned early, or that lie near the plane
    // through the light, carry huge coordinates, and the lookup's derivatives follow them.
    "    vec2 cr = clamp(c.xy, 0.0, 1.0) * (500.0 / (shadBlur + 1.0)) * float(samples);\n"
    "    vec2 r = spread * 0.1 * texture2D(RandTexture, cr).xy;\n"
    "    for (int x = 0; x < samples; x++)\n"
    "    {\n"
    "        for (int y = 0; y < samples; y++)\n"
    "        {\n"
    "            vec2 offset = dp * vec2(float(x) * spread, float(y) * spread) + r;\n"
    "            shadow += lookupShadow(shadMap, c, offset);\n"
    "        }\n"
    "    }\n"
    "    return shadow / float(samples * samples);\n"
    "}\n"
    "void addLight(vec3 L, float lambert, float attenuation, vec3 lightDiffuse, vec3 lightSpecular)\n"
    "{\n"
    "    diffuse += lightDiffuse * lambert * attenuation;\n"
    "    vec3 S = normalize(E + L);\n"
    "    specular += lightSpecular * pow(max(dot(S, N), 0.0), max(MaterialShininess, 0.0001)) * attenuation;\n"
    "}\n"
    "void computeLight(vec3 lightPosition, float constantAttenuation, float quadraticAttenuation,\n"
    "                  vec3 lightDiffuse, vec3 lightSpecular, vec3 spotDirection, float spotCos,\n"
    "                  float spotExponent, bool shad, vec4 shadCoord, sampler2D shadMap,\n"
    "                  float shadBias, float shadBlur)\n"
    "{\n"
    "    vec3 lightDir = lightPosition - position.xyz;\n"
    "    vec3 L = normalize(lightDir);\n"
    "    float lambert = max(dot(N, L), 0.0);\n"
    "    float d2 = dot(lightDir, lightDir);\n"
    "    if (!(lambert > 0.0 || spotCos == 1.0))\n"
    "        return;\n"
    "    float attenuation = 0.0;\n"
    "    if (spotCos > 0.0 && spotCos < 1.0)\n"
    "    {\n"
    "        float spot = dot(spotDirection, -L);\n"
    "        if (spot > spotCos)\n"
    "        {\n"
    "            float shadow = computeShadow(shad, shadCoord, shadMap, shadBias, shadBlur);\n"
    "            spot = clamp(pow(spot, spotExponent), 0.0, 1.0);\n"
    "            attenuation = spot / (constantAttenuation + d2 * quadraticAttenuation) * shadow;\n"
    "        }\n"
    "    }\n"
    "    else if (spotCos >= 1.0)\n"
    "    {\n"
    "        float shadow = computeShadow(shad, shadCoord, shadMap, shadBias, shadBlur);\n"
    "        attenuation = 1.0 / (constantAttenuation + d2 * quadraticAttenuation) * shadow;\n"
    "    }\n"
    "    else\n"
    "    {\n"
    "        attenuation = 1.0 / (constantAttenuation + d2 * quadraticAttenuation);\n"
    "    }\n"
    "    addLight(L, lambert, attenuation, lightDiffuse, lightSpecular);\n"
    "}\n"
    "void computeLightNoShadow(vec3 lightPosition, float constantAttenuation, float quadraticAttenuation,\n"
    "                          vec3 lightDiffuse, vec3 lightSpecular, vec3 spotDirection, float spotCos,\n"
    "                          float spotExponent)\n"
    "{\n"
    "    vec3 lightDir = lightPosition - position.xyz;\n"
    "    vec3 L = normalize(lightDir);\n"
    "    float lambert = max(dot(N, L), 0.0);\n"
    "    float d2 = dot(lightDir, lightDir);\n"
    "    if (!(lambert > 0.0))\n"
    "        return;\n"
    "    float attenuation = 0.0;\n"
    "    if (spotCos > 0.0 && spotCos < 1.0)\n"
    "    {\n"
    "        float spot = dot(spotDirection, -L);\n"
    "        if (spot > spotCos)\n"
    "        {\n"
    "            spot = clamp(pow(spot, spotExponent), 0.0, 1.0);\n"
    "            attenuation = spot / (constantAttenuation + d2 * quadraticAttenuation);\n"
    "        }\n"
    "    }\n"
    "    else\n"
    "    {\n"
    "        attenuation = 1.0 / (constantAttenuation + d2 * quadraticAttenuation);\n"
    "    }\n"
    "    addLight(L, lambert, attenuation, lightDiffuse, lightSpecular);\n"
    "}\n";

// The order must match the parameters of computeLight and computeLightNoShadow; two floats swapped
// would still compile. The index is pasted in as text, so K_LIGHT_ARGS(2) begins with
// LightPosition[2].xyz. In computeLight the cone cosine picks the kind of light: between 0 and 1
// is a cone with shadow, 1 or more has a shadow but no cone, and 0 or less has neither.
#define K_LIGHT_ARGS(i)                                                                          \
    "LightPosition[" #i "].xyz, LightConstantAttenuation[" #i "], LightQuadraticAttenuation[" #i \
    "], LightDiffuseProduct[" #i "], LightSpecularProduct[" #i "], LightSpotDirection[" #i        \
    "], LightSpotCosCutoff[" #i "], LightSpotExponent[" #i "]"
// Opens with a comma because it continues K_LIGHT_ARGS. The bias is taken off before the division
// by w, so its effect shrinks with distance in a perspective map. The blur sets the samples per
// side, with a minimum of 2: a blur of 8 takes 64 lookups, but only 16 once the length of eyepos
// reaches 4000, where dist is 2. Points outside the map count as lit.
#define K_SHADOW_ARGS(i)                                                                          \
    ", LightShadow[" #i "], shadowCoord[" #i "], LightShadowMap[" #i "], LightShadowBias[" #i     \
    "], LightShadowBlur[" #i "]"

// Lights are nested: light i + 1 counts only when light i is active.
const char* const LIGHT_LOOP =
    "    if (LightActive[0])\n"
    "    {\n"
    "        computeLight(" K_LIGHT_ARGS(0) K_SHADOW_ARGS(0) ");\n"
    "        if (LightActive[1])\n"
    "        {\n"
    "            computeLight(" K_LIGHT_ARGS(1) K_SHADOW_ARGS(1) ");\n"
    "            if (LightActive[2])\n"
    "            {\n"
    "                computeLight(" K_LIGHT_ARGS(2) K_SHADOW_ARGS(2) ");\n"
    "                if (LightActive[3])\n"
    "                    computeLightNoShadow(" K_LIGHT_ARGS(3) ");\n"
    "            }\n"
    "        }\n"
    "    }\n";

// Must run before the light loop, since addLight only adds to diffuse and specular. Starting from
// the emission keeps a glowing material visible with no light active. The eye is the origin of eye
// space, so the vector towards it is the negated position.
const char* const PROLOGUE_BEGIN =
    "    diffuse = MaterialEmit;\n"
    "    specular = vec3(0.0, 0.0, 0.0);\n"
    "    E = normalize(-position.xyz);\n";
// Interpolation shortens normals: halfway between two at right angles the length is about 0.71, so
// it is restored per pixel.
const char* const PROLOGUE_NORMAL = "    N = normalize(normal.xyz);\n";
// Turns a texel from 0..1 into a direction in -1..1 and then into eye space: (0.5, 0.5, 1.0)
// becomes (0, 0, 1), which leaves the surface normal as it was. The mesh needs tangents that are
// neither zero nor parallel to the normal, or the normalizations are undefined.
const char* const PROLOGUE_NORMAL_MAP =
    "    vec3 nor = normalize(normal.xyz);\n"
    "    vec3 bi = normalize(cross(normal.xyz, tangent.xyz));\n"
    "    vec3 tng = normalize(tangent.xyz);\n"
    "    vec3 bump = normalize(texture2D(Texture[2], texCoord[1].xy).rgb * 2.0 - 1.0);\n"
    "    N = normalize(tng * bump.x + bi * bump.y + nor * bump.z);\n";
const char* const PROLOGUE_TEXTURE0 = "    vec4 texture0 = texture2D(Texture[0], texCoord[0].xy);\n";
const char* const PROLOGUE_TEXTURE1 = "    vec4 texture1 = texture2D(Texture[1], texCoord[0].zw);\n";
// Assigns diffuse instead of adding, so it has to follow PROLOGUE_BEGIN and precede the light
// loop, whose result it would otherwise wipe out. With an emission of 0 this map has no effect.
const char* const PROLOGUE_TEXTURE3 =
    "    vec4 texture3 = texture2D(Texture[3], texCoord[1].zw);\n"
    "    diffuse = MaterialEmit * texture3.rgb;\n";

const char* const EPILOGUE_LIT = "    vec4 color = vec4(diffuse + specular, MaterialOpacity);\n";
// The texture tints the highlights too, and its alpha scales the opacity: 0.5 times 0.5 gives
// 0.25.
const char* const EPILOGUE_DIFFUSE = "    vec4 color = vec4(diffuse + specular, MaterialOpacity) * texture0;\n";
// Here the highlights take their tint from texture1 alone, so a black texel there removes the
// shine without darkening the diffuse part.
const char* const EPILOGUE_MAPS =
    "    vec4 color = vec4(diffuse * texture0.rgb + specular * texture1.rgb, MaterialOpacity * texture0.a);\n";
// position.z is negative in front of the eye. With FogEnd 100 and FogScale 0.0125, z = -20 gives 1
// (no fog), -60 gives 0.5 and -100 gives 0 (fog colour only). Alpha is mixed as well. The last
// brace closes main, so nothing may be appended after this piece.
const char* const EPILOGUE_FOG =
    "    float fogFactor = clamp((FogEnd + position.z) * FogScale, 0.0, 1.0);\n"
    "    gl_FragColor = mix(FogColor, color, fogFactor);\n"
    "}\n";

// Owns the texts whose pointers are handed out, indexed by program number. The arrays need room
// for index 8, the highest one getSources fills.
struct Sources
{
    std::string vertex[K_STANDARD_PROGRAMS_NUMBER];
    std::string fragment[K_STANDARD_PROGRAMS_NUMBER];
};

// Program p (1 to 6): the texture coordinate channels its vertex main writes.
bool usesTexCoord(unsigned int program, unsigned int channel)
{
    // Must follow the textures that buildLitFragment samples, because a varying that is read but
    // never written is undefined. Program 5 skips channel 2, as it has no normal map but does read
    // texture3 from channel 3.
    switch (program)
    {
    case 2: return channel == 0;
    case 3: return channel <= 1;
    case 4: return channel <= 2;
    case 5: return channel != 2;
    case 6: return true;
    default: return false;
    }
}

std::string buildLitVertex(unsigned int program)
{
    std::string text = std::string(VERSION_VERTEX) + COMMON_VERTEX_HEADER;
    for (unsigned int k = 0; k < 4; ++k)
        if (usesTexCoord(program, k))
            text += TEXCOORD_ATTRIBUTES[k];
    // Leaves main open, so the attributes have to be declared before it, and the coordinate and
    // tangent lines belong between it and the closing brace.
    text += VERTEX_MAIN_BEGIN;
    for (unsigned int k = 0; k < 4; ++k)
        if (usesTexCoord(program, k))
            text += TEXCOORD_LINES[k];
    // The same two programs take PROLOGUE_NORMAL_MAP in buildLitFragment; change both tests
    // together, or the normal map would read a tangent that was never written.
    if (program == 4 || program == 6)
        text += TANGENT_LINE;
    text += "}\n";
    return text;
}

std::string buildLitFragment(unsigned int program)
{
    std::string text = std::string(VERSION_FRAGMENT) + COMMON_FRAGMENT_HEADER + LIGHTING_ROUTINES;
    text += "void main(void){\n";
    text += PROLOGUE_BEGIN;
    // Exactly one of the two is added, since each sets the N that the light loop needs.
    text += (program == 4 || program == 6) ? PROLOGUE_NORMAL_MAP : PROLOGUE_NORMAL;
    if (program >= 2)
        text += PROLOGUE_TEXTURE0;
    if (program >= 3)
        text += PROLOGUE_TEXTURE1;
    if (program == 5 || program == 6)
        text += PROLOGUE_TEXTURE3;
    text += LIGHT_LOOP;
    // The epilogue may name only textures declared above: program 1 has none, 2 has texture0, and
    // 3 to 6 have both texture0 and texture1.
    text += program == 1 ? EPILOGUE_LIT : program == 2 ? EPILOGUE_DIFFUSE : EPILOGUE_MAPS;
    text += EPILOGUE_FOG;
    return text;
}

const Sources& getSources()
{
    // Filled once, on the first call; the language makes that safe even when several threads
    // arrive together. Later calls return the same object.
    static const Sources sources = [] {
        Sources s;
        s.vertex[0] = std::string(VERSION_VERTEX) + DEPTH_VERTEX;
        s.fragment[0] = std::string(VERSION_FRAGMENT) + DEPTH_FRAGMENT;
        for (unsigned int p = 1; p <= 6; ++p)
        {
            s.vertex[p] = buildLitVertex(p);
            s.fragment[p] = buildLitFragment(p);
        }
        s.vertex[7] = std::string(VERSION_VERTEX) + DEPTH_ALPHA_VERTEX;
        s.fragment[7] = std::string(VERSION_FRAGMENT) + DEPTH_ALPHA_FRAGMENT;
        s.vertex[8] = std::string(VERSION_VERTEX) + TEXT_VERTEX;
        s.fragment[8] = std::string(VERSION_FRAGMENT) + TEXT_FRAGMENT;
        return s;
    }();
    return sources;
}

} // namespace

// The returned pointers refer to text kept until the program exits, so the caller must not free
// them. Both output arguments are written in every case and may not be null.
void getStandardShaderSources(unsigned int index, const char** vertexSource, const char** fragmentSource)
{
    // An index out of range gives two null pointers, which the caller has to check for. A negative
    // number converted to unsigned ends up here too.
    if (index >= K_STANDARD_PROGRAMS_NUMBER)
    {
        *vertexSource = nullptr;
        *fragmentSource = nullptr;
        return;
    }
    // Held by reference on purpose: pointers into a local copy would dangle after the return.
    const Sources& sources = getSources();
    *vertexSource = sources.vertex[index].c_str();
    *fragmentSource = sources.fragment[index].c_str();
}
