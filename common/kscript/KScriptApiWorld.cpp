// Script API: input, sound objects, scenes and levels, lights, cameras, texts and the system
// (cursor, window, clock, quitting), and the replacement of dofile.
#include "KScriptApi.h"

#include <lua.hpp>

#include <cstring>
#include <string>

#include "KEngine.h"
#include "KInputContext.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KRenderingContext.h"
#include "KScene.h"
#include "KScript.h"
#include "KScriptSandbox.h"
#include "KSystemContext.h"
#include "KTextureRef.h"
#include "KTools.h"
#include "KVector4.h"

namespace kscriptapi {

namespace {

// The functions read their arguments from the Lua stack, resolve a handle or an engine context,
// call the engine and return the number of results they pushed. Simple property accessors pass a
// small lambda to shared templates, which check the arguments and the object type before the
// lambda runs. A handle of another type or an absent context ends the call with no result, which a
// script sees as nil. No state is kept here: it lives in the engine singleton and, for dofile and
// getSystemTick, in the KScript found from the Lua state. K_CHECK_ARGS returns from the enclosing
// function and expects the state to be named L.
#define K_CHECK_ARGS(minimum, name)                     \
    if (!KScript::isFunctionOk(minimum, L, name))       \
        return 0;

// Callers test the result for null before using it, as they do with systemContext.
KInputContext* input()
{
    return KEngine::getInstance()->getInputContext();
}

KSystemContext* systemContext()
{
    return KEngine::getInstance()->getSystemContext();
}

// Calls query with the input context and the name argument; no result without either.
template <class Query>
int inputQuery(lua_State* L, const char* name, Query query)
{
    // The query has to push exactly one value, because 1 is returned on its behalf. A numeric
    // argument is accepted too, since lua_tostring converts it to a string.
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    KInputContext* context = input();
    const char* key = lua_tostring(L, 1);
    if (!context || !key)
        return 0;
    query(L, context, key);
    return 1;
}

// Works like inputQuery, but for a touch id. Negative ids are turned away before the cast, where
// -1 would otherwise become a huge unsigned number.
template <class Query>
int touchQuery(lua_State* L, const char* name, Query query)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    KInputContext* context = input();
    if (!context || !lua_isnumber(L, 1) || lua_tointeger(L, 1) < 0)
        return 0;
    query(L, context, (unsigned int)lua_tointeger(L, 1));
    return 1;
}

// T has to be the class that belongs to type: toObjectOfType compares only the type value, and the
// cast to T relies on that match.
template <class T, class Getter>
int getNumber(lua_State* L, const char* name, int type, Getter getter)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    T* object = (T*)toObjectOfType(L, 1, type);
    if (!object)
        return 0;
    lua_pushnumber(L, getter(object));
    return 1;
}

// A value that cannot be read as a number arrives as 0 and is still set; once the argument check
// has passed, only a wrong object makes the call do nothing.
template <class T, class Setter>
int setNumber(lua_State* L, const char* name, int type, Setter setter)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    if (T* object = (T*)toObjectOfType(L, 1, type))
        setter(object, (float)lua_tonumber(L, 2));
    return 0;
}

// With a wrong handle the script gets nil and not false. Both fail an if test, so a script that
// needs the difference has to compare with nil.
template <class T, class Getter>
int getBoolean(lua_State* L, const char* name, int type, Getter getter)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    T* object = (T*)toObjectOfType(L, 1, type);
    if (!object)
        return 0;
    lua_pushboolean(L, getter(object));
    return 1;
}

// Lua truth applies: nil and false turn the flag off, while any other value, including the number
// 0, turns it on.
template <class T, class Setter>
int setBoolean(lua_State* L, const char* name, int type, Setter setter)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    if (T* object = (T*)toObjectOfType(L, 1, type))
        setter(object, lua_toboolean(L, 2) != 0);
    return 0;
}

// The script receives a fresh vec3 table, so changing its elements has no effect on the object
// until the table goes back through a setter.
template <class T, class Getter>
int getVector(lua_State* L, const char* name, int type, Getter getter)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    T* object = (T*)toObjectOfType(L, 1, type);
    if (!object)
        return 0;
    pushVec3(L, getter(object));
    return 1;
}

// Stricter than setNumber: unless argument 2 is a table of at least three elements, the setter is
// not called and the object keeps its value.
template <class T, class Setter>
int setVector(lua_State* L, const char* name, int type, Setter setter)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    T* object = (T*)toObjectOfType(L, 1, type);
    KVector3 v;
    if (object && toVec3(L, 2, &v))
        setter(object, v);
    return 0;
}

// Returns nothing in either case, so a script cannot tell from the result whether the handle named
// a sound.
template <class Action>
int soundAction(lua_State* L, const char* name, Action action)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    if (KOSound* sound = (KOSound*)toObjectOfType(L, 1, K_OBJECT3D_SOUND))
        action(sound);
    return 0;
}

// The screen size; false when there is no system context or the size is still 0.
bool screenSize(float* width, float* height)
{
    KSystemContext* system = systemContext();
    if (!system)
        return false;
    // Zero sizes are refused because getProjectedPoint divides by both values. The outputs are
    // written only on success.
    unsigned int w = 0, h = 0;
    system->getScreenSize(&w, &h);
    if (w == 0 || h == 0)
        return false;
    *width = (float)w;
    *height = (float)h;
    return true;
}

// A new GL texture bound to unit 0 with linear filtering, clamped, holding an empty image.
unsigned int createRenderTexture(KRenderingContext* render, unsigned int width, unsigned int height,
                                 K_TYPES type, K_TEX_FORMATS format)
{
    unsigned int textureId = 0;
    render->createTexture(&textureId);
    // The filter, wrap and image calls act on the bound texture, so the bind has to come first.
    // The texture is still bound on return; the caller unbinds it and takes over the id.
    render->bindTexture(textureId, 0);
    render->setTextureFilters(K_TEX_FILTER_LINEAR, K_TEX_FILTER_LINEAR);
    render->setTextureWrapS(K_WRAP_CLAMP);
    render->setTextureWrapT(K_WRAP_CLAMP);
    render->setTextureImage(0, width, height, type, format, nullptr);
    return textureId;
}

} // namespace

// Input

int isKeyPressed(lua_State* L)
{
    return inputQuery(L, "isKeyPressed", [](lua_State* L, KInputContext* c, const char* k) {
        lua_pushboolean(L, c->isKeyPressed(k));
    });
}

int onKeyDown(lua_State* L)
{
    return inputQuery(L, "onKeyDown", [](lua_State* L, KInputContext* c, const char* k) {
        lua_pushboolean(L, c->onKeyDown(k));
    });
}

int onKeyUp(lua_State* L)
{
    return inputQuery(L, "onKeyUp", [](lua_State* L, KInputContext* c, const char* k) {
        lua_pushboolean(L, c->onKeyUp(k));
    });
}

int getAxis(lua_State* L)
{
    return inputQuery(L, "getAxis", [](lua_State* L, KInputContext* c, const char* k) {
        lua_pushnumber(L, c->getAxis(k));
    });
}

int getProperty(lua_State* L)
{
    return inputQuery(L, "getProperty", [](lua_State* L, KInputContext* c, const char* k) {
        lua_pushinteger(L, c->getProperty(k));
    });
}

// The position comes back as a plain table {x, y} from pushFloats, so the vec3 operators are not
// available on it.
int getTouchPosition(lua_State* L)
{
    return touchQuery(L, "getTouchPosition", [](lua_State* L, KInputContext* c, unsigned int id) {
        KVector2 p = c->getTouchPosition(id);
        float values[2] = {p.x, p.y};
        pushFloats(L, values, 2);
    });
}

int getLastTouchPosition(lua_State* L)
{
    return touchQuery(L, "getLastTouchPosition", [](lua_State* L, KInputContext* c, unsigned int id) {
        KVector2 p = c->getLastTouchPosition(id);
        float values[2] = {p.x, p.y};
        pushFloats(L, values, 2);
    });
}

// Scripts see the phase as the integer value of the enum, so renumbering the enum would change
// what they compare with.
int getTouchPhase(lua_State* L)
{
    return touchQuery(L, "getTouchPhase", [](lua_State* L, KInputContext* c, unsigned int id) {
        lua_pushinteger(L, (int)c->getTouchPhase(id));
    });
}

// Sound

int playSound(lua_State* L)
{
    return soundAction(L, "playSound", [](KOSound* s) { s->play(); });
}

int pauseSound(lua_State* L)
{
    return soundAction(L, "pauseSound", [](KOSound* s) { s->pause(); });
}

int stopSound(lua_State* L)
{
    return soundAction(L, "stopSound", [](KOSound* s) { s->stop(); });
}

int getSoundGain(lua_State* L)
{
    return getNumber<KOSound>(L, "getSoundGain", K_OBJECT3D_SOUND, [](KOSound* s) { return s->getGain(); });
}

int setSoundGain(lua_State* L)
{
    return setNumber<KOSound>(L, "setSoundGain", K_OBJECT3D_SOUND, [](KOSound* s, float v) { s->setGain(v); });
}

int setSoundPitch(lua_State* L)
{
    return setNumber<KOSound>(L, "setSoundPitch", K_OBJECT3D_SOUND, [](KOSound* s, float v) { s->setPitch(v); });
}

int getSoundPitch(lua_State* L)
{
    return getNumber<KOSound>(L, "getSoundPitch", K_OBJECT3D_SOUND, [](KOSound* s) { return s->getPitch(); });
}

// Scenes and levels

int changeScene(lua_State* L)
{
    K_CHECK_ARGS(1, "changeScene");
    KLevel* level = KEngine::getInstance()->getLevel();
    // sceneByIndex serves as the range check here; its pointer is dropped, and the index is read
    // again because the level call takes a number.
    if (level && sceneByIndex(L, 1))
        level->changeCurrentScene((unsigned int)lua_tointeger(L, 1));
    return 0;
}

// Without a level the script gets nil, which keeps that case apart from a scene id of 0.
int getCurrentSceneId(lua_State* L)
{
    KLevel* level = KEngine::getInstance()->getLevel();
    if (!level)
        return 0;
    lua_pushinteger(L, (lua_Integer)level->getCurrentSceneId());
    return 1;
}

int getScenesNumber(lua_State* L)
{
    KLevel* level = KEngine::getInstance()->getLevel();
    if (!level)
        return 0;
    lua_pushinteger(L, (lua_Integer)level->getScenesNumber());
    return 1;
}

int doesLevelExist(lua_State* L)
{
    K_CHECK_ARGS(1, "doesLevelExist");
    const char* filename = lua_tostring(L, 1);
    if (!filename)
        return 0;
    // The result is the integer 1 or 0 and not a boolean. In Lua 0 counts as true, so scripts have
    // to compare it with 1.
    lua_pushinteger(L, KEngine::getInstance()->doesLevelExist(filename) ? 1 : 0);
    return 1;
}

int loadLevel(lua_State* L)
{
    K_CHECK_ARGS(1, "loadLevel");
    // The name is passed on as given; a script can call doesLevelExist first to learn whether the
    // level is there.
    if (const char* filename = lua_tostring(L, 1))
        KEngine::getInstance()->requestLoadLevel(filename);
    return 0;
}

// Lights

int getLightColor(lua_State* L)
{
    return getVector<KOLight>(L, "getLightColor", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getColor(); });
}

int getLightRadius(lua_State* L)
{
    return getNumber<KOLight>(L, "getLightRadius", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getRadius(); });
}

int getLightIntensity(lua_State* L)
{
    return getNumber<KOLight>(L, "getLightIntensity", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getIntensity(); });
}

int setLightColor(lua_State* L)
{
    return setVector<KOLight>(L, "setLightColor", K_OBJECT3D_LIGHT,
                              [](KOLight* l, const KVector3& v) { l->setColor(v); });
}

int setLightRadius(lua_State* L)
{
    return setNumber<KOLight>(L, "setLightRadius", K_OBJECT3D_LIGHT, [](KOLight* l, float v) { l->setRadius(v); });
}

int setLightIntensity(lua_State* L)
{
    return setNumber<KOLight>(L, "setLightIntensity", K_OBJECT3D_LIGHT,
                              [](KOLight* l, float v) { l->setIntensity(v); });
}

// The quality is an integer, whereas setNumber hands its setter a float, so the steps are written
// out here.
int setLightShadowQuality(lua_State* L)
{
    K_CHECK_ARGS(2, "setlightShadowQuality");
    if (KOLight* light = (KOLight*)toObjectOfType(L, 1, K_OBJECT3D_LIGHT))
        light->setShadowQuality((int)lua_tointeger(L, 2));
    return 0;
}

int setLightShadowBias(lua_State* L)
{
    return setNumber<KOLight>(L, "setlightShadowBias", K_OBJECT3D_LIGHT,
                              [](KOLight* l, float v) { l->setShadowBias(v); });
}

int setLightShadowBlur(lua_State* L)
{
    return setNumber<KOLight>(L, "setlightShadowBlur", K_OBJECT3D_LIGHT,
                              [](KOLight* l, float v) { l->setShadowBlur(v); });
}

int setLightSpotAngle(lua_State* L)
{
    return setNumber<KOLight>(L, "setlightSpotAngle", K_OBJECT3D_LIGHT,
                              [](KOLight* l, float v) { l->setSpotAngle(v); });
}

int setLightSpotExponent(lua_State* L)
{
    return setNumber<KOLight>(L, "setlightSpotExponent", K_OBJECT3D_LIGHT,
                              [](KOLight* l, float v) { l->setSpotExponent(v); });
}

int getLightShadowQuality(lua_State* L)
{
    K_CHECK_ARGS(1, "getlightShadowQuality");
    KOLight* light = (KOLight*)toObjectOfType(L, 1, K_OBJECT3D_LIGHT);
    if (!light)
        return 0;
    lua_pushinteger(L, light->getShadowQuality());
    return 1;
}

int getLightShadowBias(lua_State* L)
{
    return getNumber<KOLight>(L, "getlightShadowBias", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getShadowBias(); });
}

int getLightShadowBlur(lua_State* L)
{
    return getNumber<KOLight>(L, "getlightShadowBlur", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getShadowBlur(); });
}

int getLightSpotAngle(lua_State* L)
{
    return getNumber<KOLight>(L, "getlightSpotAngle", K_OBJECT3D_LIGHT, [](KOLight* l) { return l->getSpotAngle(); });
}

int getLightSpotExponent(lua_State* L)
{
    return getNumber<KOLight>(L, "getlightSpotExponent", K_OBJECT3D_LIGHT,
                              [](KOLight* l) { return l->getSpotExponent(); });
}

// Cameras

int changeCurrentCamera(lua_State* L)
{
    K_CHECK_ARGS(1, "changeCurrentCamera");
    int subject = 1;
    // subject becomes the stack position of the camera: changeCurrentCamera(cam) uses argument 1
    // and the current scene, while changeCurrentCamera(1, cam) uses argument 2 and the scene with
    // index 1.
    KScene* scene = sceneAndSubject(L, &subject);
    KOCamera* camera = (KOCamera*)toObjectOfType(L, subject, K_OBJECT3D_CAMERA);
    if (scene && camera)
        scene->setCurrentCamera(camera);
    return 0;
}

int getCameraClearColor(lua_State* L)
{
    return getVector<KOCamera>(L, "getCameraClearColor", K_OBJECT3D_CAMERA,
                               [](KOCamera* c) { return c->getClearColor(); });
}

int getCameraFov(lua_State* L)
{
    return getNumber<KOCamera>(L, "getCameraFov", K_OBJECT3D_CAMERA, [](KOCamera* c) { return c->getFov(); });
}

int getCameraNear(lua_State* L)
{
    return getNumber<KOCamera>(L, "getCameraNear", K_OBJECT3D_CAMERA, [](KOCamera* c) { return c->getClippingNear(); });
}

int getCameraFar(lua_State* L)
{
    return getNumber<KOCamera>(L, "getCameraFar", K_OBJECT3D_CAMERA, [](KOCamera* c) { return c->getClippingFar(); });
}

int getCameraFogDistance(lua_State* L)
{
    return getNumber<KOCamera>(L, "getCameraFogDistance", K_OBJECT3D_CAMERA,
                               [](KOCamera* c) { return c->getFogDistance(); });
}

int isCameraOrtho(lua_State* L)
{
    return getBoolean<KOCamera>(L, "isCameraOrtho", K_OBJECT3D_CAMERA, [](KOCamera* c) { return c->isOrtho(); });
}

int isCameraFogEnabled(lua_State* L)
{
    return getBoolean<KOCamera>(L, "isCameraFogEnabled", K_OBJECT3D_CAMERA, [](KOCamera* c) { return c->hasFog(); });
}

int setCameraClearColor(lua_State* L)
{
    return setVector<KOCamera>(L, "setCameraClearColor", K_OBJECT3D_CAMERA,
                               [](KOCamera* c, const KVector3& v) { c->setClearColor(v); });
}

int setCameraFov(lua_State* L)
{
    return setNumber<KOCamera>(L, "setCameraFov", K_OBJECT3D_CAMERA, [](KOCamera* c, float v) { c->setFov(v); });
}

int setCameraNear(lua_State* L)
{
    return setNumber<KOCamera>(L, "setCameraNear", K_OBJECT3D_CAMERA,
                               [](KOCamera* c, float v) { c->setClippingNear(v); });
}

int setCameraFar(lua_State* L)
{
    return setNumber<KOCamera>(L, "setCameraFar", K_OBJECT3D_CAMERA,
                               [](KOCamera* c, float v) { c->setClippingFar(v); });
}

int setCameraFogDistance(lua_State* L)
{
    return setNumber<KOCamera>(L, "setCameraFogDistance", K_OBJECT3D_CAMERA,
                               [](KOCamera* c, float v) { c->setFogDistance(v); });
}

int enableCameraOrtho(lua_State* L)
{
    return setBoolean<KOCamera>(L, "enableCameraOrtho", K_OBJECT3D_CAMERA,
                                [](KOCamera* c, bool v) { c->enableOrtho(v); });
}

int enableCameraFog(lua_State* L)
{
    return setBoolean<KOCamera>(L, "enableCameraFog", K_OBJECT3D_CAMERA, [](KOCamera* c, bool v) { c->enableFog(v); });
}

int enableCameraLayer(lua_State* L)
{
    K_CHECK_ARGS(2, "enableCameraLayer");
    KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA);
    // The layer is stored as the scene index plus 1, which leaves 0 free for the value
    // disableCameraLayer sets: scene 0 is stored as 1 and scene 2 as 3.
    if (camera && sceneByIndex(L, 2))
        camera->setSceneLayer((unsigned int)lua_tointeger(L, 2) + 1);
    return 0;
}

int disableCameraLayer(lua_State* L)
{
    K_CHECK_ARGS(1, "disableCameraLayer");
    if (KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA))
        camera->setSceneLayer(0);
    return 0;
}

// Takes camera, texture name, width and height, and gives the camera a colour and a depth texture
// of that size. The arguments are checked before anything is created, and both texture references
// are obtained before the camera is changed, so an early return leaves its render textures as they
// were.
int enableRenderToTexture(lua_State* L)
{
    K_CHECK_ARGS(4, "enableRenderToTexture");
    KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA);
    const char* textureName = lua_tostring(L, 2);
    KLevel* level = KEngine::getInstance()->getLevel();
    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (!camera || !textureName || !level || !render || !lua_isnumber(L, 3) || !lua_isnumber(L, 4))
        return 0;
    lua_Integer width = lua_tointeger(L, 3);
    lua_Integer height = lua_tointeger(L, 4);
    // Sizes have to be positive before they are cast to unsigned below, where -1 would turn into a
    // huge size.
    if (width <= 0 || height <= 0)
        return 0;

    KSystemContext* system = systemContext();
    // The texture name is resolved against the working directory when there is a system context;
    // otherwise it is used as it stands.
    std::string filename = system ? getGlobalFilename(std::string(system->getWorkingDirectory()), textureName)
                                  : std::string(textureName);
    KTextureRef* colorTexture = level->loadTexture(filename.c_str(), false, false);
    // The script names only the colour texture, so the depth texture is looked up under the
    // camera's own name.
    KTextureRef* depthTexture = level->loadTexture(camera->getName(), false, false);
    if (!colorTexture || !depthTexture)
        return 0;
    // Clearing comes first so that it acts on what the references held before; after setTextureId
    // it would act on the new textures.
    colorTexture->clear();
    depthTexture->clear();
    // The camera is given references and not ids, so this can happen before the GL textures exist;
    // the ids are filled in below.
    camera->setRenderColorTexture(colorTexture);
    camera->setRenderDepthTexture(depthTexture);

    unsigned int w = (unsigned int)width, h = (unsigned int)height;
    unsigned int colorId = createRenderTexture(render, w, h, K_UBYTE, K_TEX_FORMAT_RGBA);
    unsigned int depthId = createRenderTexture(render, w, h, K_UINT, K_TEX_FORMAT_DEPTH);
    // createRenderTexture leaves the depth texture bound to unit 0. Unbinding it keeps later
    // texture calls on that unit from changing it.
    render->bindTexture(0, 0);

    // Id and size are set together so that each reference describes the texture just created for
    // it.
    colorTexture->setTextureId(colorId);
    colorTexture->setWidth(w);
    colorTexture->setHeight(h);
    depthTexture->setTextureId(depthId);
    depthTexture->setWidth(w);
    depthTexture->setHeight(h);
    return 0;
}

int disableRenderToTexture(lua_State* L)
{
    K_CHECK_ARGS(1, "disableRenderToTexture");
    KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA);
    if (!camera)
        return 0;
    // The depth reference is fetched while the camera still has it, since the calls below detach
    // it. Only depth is cleared here; the colour reference is detached without being cleared.
    if (KTextureRef* depthTexture = camera->getRenderDepthTexture())
        depthTexture->clear();
    camera->setRenderColorTexture(nullptr);
    camera->setRenderDepthTexture(nullptr);
    return 0;
}

int getProjectedPoint(lua_State* L)
{
    K_CHECK_ARGS(2, "getProjectedPoint");
    KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA);
    KVector3 point;
    float w = 0.0f, h = 0.0f;
    if (!camera || !toVec3(L, 2, &point) || !screenSize(&w, &h))
        return 0;
    KVector3 p = camera->getProjectedPoint(point);
    // Pixels become fractions of the screen, with y flipped: on an 800 by 600 screen, (200, 150)
    // gives (0.25, 0.75). The z value passes through unchanged.
    pushVec3(L, KVector3(p.x / w, 1.0f - p.y / h, p.z));
    return 1;
}

int getUnProjectedPoint(lua_State* L)
{
    K_CHECK_ARGS(2, "getUnProjectedPoint");
    KOCamera* camera = (KOCamera*)toObjectOfType(L, 1, K_OBJECT3D_CAMERA);
    KVector3 point;
    float w = 0.0f, h = 0.0f;
    if (!camera || !toVec3(L, 2, &point) || !screenSize(&w, &h))
        return 0;
    // Undoes the scaling and flip of getProjectedPoint before asking the camera: on an 800 by 600
    // screen, (0.25, 0.75) becomes (200, 150) again.
    pushVec3(L, camera->getUnProjectedPoint(KVector3(point.x * w, (1.0f - point.y) * h, point.z)));
    return 1;
}

// Texts

int getText(lua_State* L)
{
    K_CHECK_ARGS(1, "getText");
    KOText* text = (KOText*)toObjectOfType(L, 1, K_OBJECT3D_TEXT);
    if (!text)
        return 0;
    // Lua makes its own copy of the string, so the script's value stays the same when the text
    // object changes later.
    lua_pushstring(L, text->getText());
    return 1;
}

int setText(lua_State* L)
{
    K_CHECK_ARGS(2, "setText");
    KOText* text = (KOText*)toObjectOfType(L, 1, K_OBJECT3D_TEXT);
    // A number is accepted as text, since lua_tostring turns it into a string. Types such as
    // tables or booleans give null and leave the text as it was.
    const char* string = lua_tostring(L, 2);
    if (text && string)
        text->setText(string);
    return 0;
}

int getTextColor(lua_State* L)
{
    K_CHECK_ARGS(1, "getTextColor");
    KOText* text = (KOText*)toObjectOfType(L, 1, K_OBJECT3D_TEXT);
    if (!text)
        return 0;
    const KVector4& color = text->getColor();
    // The four components go out as a plain table without a metatable, in the same x, y, z, w
    // order that setTextColor reads.
    float values[4] = {color.x, color.y, color.z, color.w};
    pushFloats(L, values, 4);
    return 1;
}

int setTextColor(lua_State* L)
{
    K_CHECK_ARGS(2, "setTextColor");
    KOText* text = (KOText*)toObjectOfType(L, 1, K_OBJECT3D_TEXT);
    if (!text)
        return 0;
    // These zeros are the colour that gets set when argument 2 is not a table of at least four
    // elements: {1, 0, 0} gives (0, 0, 0, 0). setVector, by contrast, keeps the old value in such
    // a case.
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    toFloats(L, 2, values, 4);
    text->setColor(KVector4(values[0], values[1], values[2], values[3]));
    return 0;
}

// System

int dofile(lua_State* L)
{
    K_CHECK_ARGS(1, "dofile");
    KScript* script = KScript::fromState(L);
    const char* path = lua_tostring(L, 1);
    if (!script || !path)
        return 0;
    // The path is resolved with the directory of the running script. The readability check and the
    // read both use this resolved name, so they concern the same file.
    std::string filename = getGlobalFilename(script->getScriptDirectory(), path);
    if (!KScriptSandbox::isReadable(filename))
        return 0;
    char* text = readTextFile(filename.c_str());
    if (!text)
        return 0;

    // A copy is kept because the directory changes while the file runs: nested dofile calls then
    // start from that file's own directory, and the caller's is put back at the end.
    std::string previous = script->getScriptDirectory();
    script->setScriptDirectory(getRepertory(filename));
    int top = lua_gettop(L);
    // The leading @ tells Lua that the chunk name is a file name, so messages about the chunk show
    // it as one.
    std::string chunkName = "@" + filename;
    if (KScriptSandbox::loadText(L, text, strlen(text), chunkName.c_str()) == 0)
    {
        // The file runs among the globals of the script that asked for it.
        if (script->isShared())
            KScriptSandbox::adoptCallerEnvironment(L);
        // The protected call keeps a script error from jumping past the cleanup below, which would
        // leak the buffer and leave the directory changed.
        lua_pcall(L, 0, 0, 0);
    }
    // Drops the error message that a failed load or call leaves on the stack, bringing it back to
    // the height it had before loading.
    lua_settop(L, top);
    // readTextFile hands over an array that this function owns and has to free, whether or not the
    // chunk loaded.
    delete[] text;
    script->setScriptDirectory(previous);
    return 0;
}

int centerCursor(lua_State* L)
{
    KSystemContext* system = systemContext();
    if (!system)
        return 0;
    unsigned int w = 0, h = 0;
    system->getScreenSize(&w, &h);
    // The centre is in whole pixels: a width of 801 gives 400, so the axis below becomes 400 /
    // 801, slightly under one half.
    unsigned int x = w / 2, y = h / 2;
    system->setCursorPosition((int)x, (int)y);
    if (KInputContext* context = input())
    {
        // The axes are set to agree with the new cursor position, as fractions of the screen. The
        // tests for 0 avoid a division by zero when the size is not known.
        context->setAxis("MOUSE_X", w ? (float)x / (float)w : 0.0f);
        context->setAxis("MOUSE_Y", h ? (float)y / (float)h : 0.0f);
    }
    return 0;
}

int hideCursor(lua_State* L)
{
    if (KSystemContext* system = systemContext())
        system->hideCursor();
    return 0;
}

int showCursor(lua_State* L)
{
    if (KSystemContext* system = systemContext())
        system->showCursor();
    return 0;
}

// Returns the screen width and height as {w, h}, not a ratio. It does not go through screenSize,
// so a size that is still 0 is returned as 0 instead of giving nil.
int getWindowScale(lua_State* L)
{
    KSystemContext* system = systemContext();
    if (!system)
        return 0;
    unsigned int w = 0, h = 0;
    system->getScreenSize(&w, &h);
    float values[2] = {(float)w, (float)h};
    pushFloats(L, values, 2);
    return 1;
}

int getSystemTick(lua_State* L)
{
    KSystemContext* system = systemContext();
    KScript* script = KScript::fromState(L);
    if (!system || !script)
        return 0;
    // Time counts from the script's own start tick, so scripts with different start ticks read
    // different values at the same moment.
    lua_pushnumber(L, (lua_Number)(system->getSystemTick() - script->getStartTick()));
    return 1;
}

int quit(lua_State* L)
{
    KEngine::getInstance()->quit();
    return 0;
}

} // namespace kscriptapi
