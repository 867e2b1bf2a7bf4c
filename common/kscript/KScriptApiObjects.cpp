// Script API: vector math, scene and object access, transforms, object state, behaviour
// variables and entity animation.
#include "KScriptApi.h"

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "KBehavior.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KObject3d.h"
#include "KPhysicsContext.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KScript.h"
#include "KString.h"
#include "KVector2.h"
#include "KVector4.h"

namespace kscriptapi {

namespace {

// Source name passed to KLog::log by the lookups that report a missing scene or object.
const char* const LOG_FILE = "common/kscript/kscript";

// Returns from the enclosing function when arguments are missing, so it has to be a statement of
// its own in a function whose lua_State is called L. isFunctionOk has logged the shortage by then,
// and the script receives no result.
#define K_CHECK_ARGS(minimum, name)                     \
    if (!KScript::isFunctionOk(minimum, L, name))       \
        return 0;

// Local position, rotation and scale that give the matrix m.
void setTransformFromMatrix(KObject3d* object, const KMatrix4x4& m)
{
    // Position and angles come straight from the matrix. The scale is measured: a unit vector
    // along an axis is sent through the matrix, and the length of what comes out is the scale of
    // that axis. If (1,0,0) comes out as (0,2,0), the x scale is 2, whatever the rotation.
    object->setPosition(m.getTranslationPart());
    object->setEulerRotation(m.getEulerAngles());
    KVector3 x = m.getRotatedVector3(KVector3(1.0f, 0.0f, 0.0f));
    KVector3 y = m.getRotatedVector3(KVector3(0.0f, 1.0f, 0.0f));
    KVector3 z = m.getRotatedVector3(KVector3(0.0f, 0.0f, 1.0f));
    object->setScale(KVector3(x.getLength(), y.getLength(), z.getLength()));
}

// Tells whether the optional mode argument at idx is exactly "local", in lower case. An absent
// argument, another string or a value with no string form counts as not local, so callers fall
// back to their default space.
bool isLocal(lua_State* L, int idx)
{
    const char* mode = lua_gettop(L) >= idx ? lua_tostring(L, idx) : nullptr;
    return mode && strcmp(mode, "local") == 0;
}

// The variable of the behaviour at (object, index) named name; false when any of them is missing.
bool findBehaviorVariable(lua_State* L, KVariable* variable)
{
    // Reads the first three arguments of the calling script function: object handle, behaviour
    // index counted from 0, variable name. The lua_isnumber test matters because lua_tointeger
    // turns a non-number into 0, which would select the first behaviour.
    KObject3d* object = toObject(L, 1);
    const char* name = lua_tostring(L, 3);
    if (!object || !name || !lua_isnumber(L, 2))
        return false;
    lua_Integer index = lua_tointeger(L, 2);
    // The comparison is made in the signed type before the cast below; an index of -1 cast to
    // unsigned first would become a huge number.
    if (index < 0 || index >= (lua_Integer)object->getBehaviorsNumber())
        return false;
    KBehavior* behavior = object->getBehavior((unsigned int)index);
    if (!behavior)
        return false;
    unsigned int count = behavior->getVariablesNumber();
    for (unsigned int i = 0; i < count; i++)
    {
        // Variables without a storage pointer are passed over, which is why the two callers
        // dereference getPointer without testing it. On duplicate names the first match wins.
        KVariable candidate = behavior->getVariable(i);
        if (candidate.getPointer() && strcmp(candidate.getName(), name) == 0)
        {
            *variable = candidate;
            return true;
        }
    }
    return false;
}

KOEntity* toEntity(lua_State* L, int idx)
{
    // The downcast depends on the type test in toObjectOfType; a live object of another type gives
    // null here.
    return (KOEntity*)toObjectOfType(L, idx, K_OBJECT3D_ENTITY);
}

} // namespace

// Math

int vec3(lua_State* L)
{
    // Arguments that are not numbers are read as 0 by lua_tonumber, so ("a", 2, 3) gives the
    // vector (0, 2, 3). Numeric strings are converted.
    K_CHECK_ARGS(3, "vec");
    pushVec3(L, KVector3((float)lua_tonumber(L, 1), (float)lua_tonumber(L, 2), (float)lua_tonumber(L, 3)));
    return 1;
}

int length(lua_State* L)
{
    // Unlike the vector functions below, this one still returns a number when the argument is not
    // a vector: 0.
    K_CHECK_ARGS(1, "length");
    KVector3 v;
    lua_pushnumber(L, toVec3(L, 1, &v) ? v.getLength() : 0.0f);
    return 1;
}

int normalize(lua_State* L)
{
    K_CHECK_ARGS(1, "normalize");
    KVector3 v;
    if (!toVec3(L, 1, &v))
        return 0;
    pushVec3(L, v.getNormalized());
    return 1;
}

int dot(lua_State* L)
{
    K_CHECK_ARGS(2, "dot");
    KVector3 a, b;
    if (!toVec3(L, 1, &a) || !toVec3(L, 2, &b))
        return 0;
    lua_pushnumber(L, a.dotProduct(b));
    return 1;
}

int cross(lua_State* L)
{
    // Operand order decides the direction of the result: swapping the two vectors negates it.
    K_CHECK_ARGS(2, "cross");
    KVector3 a, b;
    if (!toVec3(L, 1, &a) || !toVec3(L, 2, &b))
        return 0;
    pushVec3(L, a.crossProduct(b));
    return 1;
}

// Scene access

int getScene(lua_State* L)
{
    // Turns a scene name into the index that other functions accept as their optional scene
    // argument. An unknown name is logged and gives no result, which a script sees as nil in an
    // assignment.
    K_CHECK_ARGS(1, "getScene");
    KLevel* level = KEngine::getInstance()->getLevel();
    const char* name = lua_tostring(L, 1);
    if (!level || !name)
        return 0;
    unsigned int index = 0;
    if (!level->getSceneIndexByName(name, &index))
    {
        // KLog::log takes no text; the message has to be in KLog::m_string before the call.
        KLog::m_string = std::string("Script: Scene \"") + name + "\" does not exist!";
        KLog::log(K_LOG_ERROR, "getScene", LOG_FILE, __LINE__);
        return 0;
    }
    lua_pushinteger(L, (lua_Integer)index);
    return 1;
}

int getObject(lua_State* L)
{
    // With one argument the name is looked up in the current scene; with two, the first is a scene
    // index and the second the name. sceneAndSubject sets subject to the stack position of the
    // name accordingly.
    K_CHECK_ARGS(1, "getObject");
    int subject = 1;
    KScene* scene = sceneAndSubject(L, &subject);
    const char* name = lua_tostring(L, subject);
    if (!scene || !name)
        return 0;
    KObject3d* object = scene->getObjectByName(name);
    if (!object)
    {
        KLog::m_string = std::string("Script: Object \"") + name + "\" does not exist!";
        KLog::log(K_LOG_ERROR, "getObject", LOG_FILE, __LINE__);
        return 0;
    }
    pushHandle(L, object);
    return 1;
}

int objectExists(lua_State* L)
{
    // The same lookup as getObject, but a missing object is an ordinary answer here: it gives
    // false and logs nothing. No result at all means that the scene or the name could not be used.
    K_CHECK_ARGS(1, "objectExists");
    int subject = 1;
    KScene* scene = sceneAndSubject(L, &subject);
    const char* name = lua_tostring(L, subject);
    if (!scene || !name)
        return 0;
    lua_pushboolean(L, scene->getObjectByName(name) != nullptr);
    return 1;
}

int getClone(lua_State* L)
{
    // The scene argument chooses where the copy is added, and the source object may come from
    // another scene. The source is found by handle, not by name.
    K_CHECK_ARGS(1, "getClone");
    int subject = 1;
    KScene* scene = sceneAndSubject(L, &subject);
    KObject3d* object = toObject(L, subject);
    if (!scene || !object)
        return 0;

    // Stays null for a type without a case below, which leads to the handle 0.
    KObject3d* copy = nullptr;
    switch (object->getType())
    {
    case K_OBJECT3D_CAMERA:
        copy = scene->addNewCamera(*(KOCamera*)object);
        break;
    case K_OBJECT3D_LIGHT:
        copy = scene->addNewLight(*(KOLight*)object);
        break;
    case K_OBJECT3D_ENTITY:
    {
        KOEntity* entity = scene->addNewEntity(*(KOEntity*)object);
        // An entity needs this extra step after being added, to have its collision object prepared
        // in the scene that received it.
        scene->prepareCollisionObject(entity);
        copy = entity;
        break;
    }
    case K_OBJECT3D_SOUND:
        copy = scene->addNewSound(*(KOSound*)object);
        break;
    case K_OBJECT3D_TEXT:
        copy = scene->addNewText(*(KOText*)object);
        break;
    default:
        break;
    }
    if (!copy)
    {
        // A valid source that gave no copy returns the handle 0, which toObject reads as null.
        // That differs from an unusable argument, which returns nothing.
        lua_pushinteger(L, 0);
        return 1;
    }
    char name[512];
    // The number is the scene's object count read after the copy was added: for a source called
    // "Crate" and a count of 12 the name is "Crate_clone12". snprintf cuts the text to 511
    // characters plus the terminator, so a long source name can lose the suffix.
    snprintf(name, sizeof(name), "%s_clone%u", object->getName(), scene->getObjectsNumber());
    copy->setName(name);
    pushHandle(L, copy);
    return 1;
}

int getParent(lua_State* L)
{
    K_CHECK_ARGS(1, "getParent");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // An object without a parent still yields one result, made by pushHandle from the null
    // pointer.
    pushHandle(L, object->getParent());
    return 1;
}

int getChilds(lua_State* L)
{
    K_CHECK_ARGS(1, "getChilds");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // The result is a Lua array, so child 0 is stored at index 1, child 1 at index 2. An object
    // without children gives an empty table, which a script can tell from the missing result of a
    // dead handle.
    unsigned int count = object->getChildsNumber();
    lua_createtable(L, (int)count, 0);
    for (unsigned int i = 0; i < count; i++)
    {
        pushHandle(L, object->getChild(i));
        // The table lies just below the handle pushed last, hence -2. lua_rawseti pops the handle,
        // leaving the table on top for the next round and for the return.
        lua_rawseti(L, -2, (int)i + 1);
    }
    return 1;
}

int getCurrentCamera(lua_State* L)
{
    K_CHECK_ARGS(0, "getCurrentCamera");
    // The scene index is optional, so the minimum is 0 arguments. An index that is given but out
    // of range ends the call without a result; it does not fall back to the current scene.
    KScene* scene = lua_gettop(L) >= 1 ? sceneByIndex(L, 1) : currentScene();
    if (!scene)
        return 0;
    KOCamera* camera = scene->getCurrentCamera();
    if (!camera)
        return 0;
    pushHandle(L, camera);
    return 1;
}

// Transform

int rotate(lua_State* L)
{
    // Arguments are object, axis, angle and an optional mode. Without "local" the axis is taken as
    // a global direction.
    K_CHECK_ARGS(3, "rotate");
    KObject3d* object = toObject(L, 1);
    KVector3 axis;
    if (!object || !toVec3(L, 2, &axis))
        return 0;
    float angle = (float)lua_tonumber(L, 3);
    // addAxisAngleRotation is given an axis in the object's own space, so a global axis is first
    // turned back through the object's matrix. For an unscaled object turned 90 degrees
    // counterclockwise about z, the global axis (1,0,0) becomes (0,-1,0).
    if (!isLocal(L, 4))
        axis = object->getMatrix()->getInverseRotatedVector3(axis);
    object->addAxisAngleRotation(axis, angle);
    return 0;
}

int translate(lua_State* L)
{
    K_CHECK_ARGS(2, "translate");
    KObject3d* object = toObject(L, 1);
    KVector3 v;
    if (!object || !toVec3(L, 2, &v))
        return 0;
    // The conversion is the reverse of the one in rotate: the position is not expressed along the
    // object's own axes, so here the local vector is the one that has to be turned. For an
    // unscaled object turned 90 degrees counterclockwise about z, a local (1,0,0) moves it by
    // (0,1,0).
    if (isLocal(L, 3))
        v = object->getMatrix()->getRotatedVector3(v);
    object->setPosition(object->getPosition() + v);
    return 0;
}

int getPosition(lua_State* L)
{
    K_CHECK_ARGS(1, "getPosition");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // This is the object's own stored position, which setParent makes relative to the parent for a
    // linked object. getTransformedPosition is the counterpart that asks the object for the
    // transformed value.
    pushVec3(L, object->getPosition());
    return 1;
}

int getRotation(lua_State* L)
{
    K_CHECK_ARGS(1, "getRotation");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // The vec3 carries Euler angles, the form that setRotation takes back.
    pushVec3(L, object->getEulerRotation());
    return 1;
}

int getScale(lua_State* L)
{
    K_CHECK_ARGS(1, "getScale");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    pushVec3(L, object->getScale());
    return 1;
}

int setPosition(lua_State* L)
{
    // Replaces the stored position outright, where translate adds to it. An unusable handle or
    // vector leaves the object as it was.
    K_CHECK_ARGS(2, "setPosition");
    KObject3d* object = toObject(L, 1);
    KVector3 v;
    if (object && toVec3(L, 2, &v))
        object->setPosition(v);
    return 0;
}

int setRotation(lua_State* L)
{
    K_CHECK_ARGS(2, "setRotation");
    KObject3d* object = toObject(L, 1);
    KVector3 v;
    if (object && toVec3(L, 2, &v))
        object->setEulerRotation(v);
    return 0;
}

int setScale(lua_State* L)
{
    K_CHECK_ARGS(2, "setScale");
    KObject3d* object = toObject(L, 1);
    KVector3 v;
    if (object && toVec3(L, 2, &v))
        object->setScale(v);
    return 0;
}

// Object state

int isVisible(lua_State* L)
{
    K_CHECK_ARGS(1, "isVisible");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    lua_pushboolean(L, object->isVisible());
    return 1;
}

namespace {

// Shared by activate and deactivate. The flag is set for an object of whatever type; an entity
// with physics properties also has its collision object switched, so that scene and simulation
// agree.
void changeActive(KObject3d* object, bool active)
{
    // Repeating the current state stops here, so the physics context is not told again about an
    // object that did not change.
    if (object->isActive() == active)
        return;
    object->setActive(active);
    if (object->getType() != K_OBJECT3D_ENTITY)
        return;
    KPhysicsProperties* properties = ((KOEntity*)object)->getPhysicsProperties();
    KPhysicsContext* physics = KEngine::getInstance()->getPhysicsContext();
    // The flag has been changed by now; without physics properties or a physics context there is
    // merely nothing more to switch.
    if (!properties || !physics)
        return;
    if (active)
        physics->activateObject(properties->getCollisionObjectId());
    else
        physics->deactivateObject(properties->getCollisionObjectId());
}

} // namespace

int activate(lua_State* L)
{
    K_CHECK_ARGS(1, "activate");
    if (KObject3d* object = toObject(L, 1))
        changeActive(object, true);
    return 0;
}

int deactivate(lua_State* L)
{
    K_CHECK_ARGS(1, "deactivate");
    if (KObject3d* object = toObject(L, 1))
        changeActive(object, false);
    return 0;
}

int isActive(lua_State* L)
{
    K_CHECK_ARGS(1, "isActive");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    lua_pushboolean(L, object->isActive());
    return 1;
}

int getName(lua_State* L)
{
    K_CHECK_ARGS(1, "getName");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // lua_pushstring makes Lua's own copy, so the script's string stays valid after the object is
    // renamed or deleted.
    lua_pushstring(L, object->getName());
    return 1;
}

int setParent(lua_State* L)
{
    // Links the object to a parent, or unlinks it for 0, and rewrites its local transform so that
    // it keeps its place in the world.
    K_CHECK_ARGS(2, "setParent");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // lua_tointeger also gives 0 for nil and other non-numbers, so these unlink too. The handle of
    // a dead object is not 0: it takes the other branch, finds no parent and leaves the existing
    // link alone.
    if (lua_tointeger(L, 2) == 0)
    {
        object->unLink();
        // Without a parent, local and world transform are the same, so the world matrix is taken
        // over directly.
        setTransformFromMatrix(object, *object->getMatrix());
    }
    else
    {
        KObject3d* parent = toObject(L, 2);
        // A refused link returns before the transform is touched.
        if (!parent || !object->linkTo(parent))
            return 0;
        // The local transform is the inverse of the parent's matrix times the object's matrix.
        // With an unrotated, unscaled parent at x = 10 and the object at x = 12, the new local x
        // is 2; unlinking later brings back 12.
        setTransformFromMatrix(object, parent->getMatrix()->getInverse() * (*object->getMatrix()));
    }
    // Has to come last: the lines above derive the local transform from the matrix of the old
    // placement, and this call then rebuilds the matrix from the new values.
    object->updateMatrix();
    return 0;
}

int enableShadow(lua_State* L)
{
    K_CHECK_ARGS(2, "enableShadow");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // Lua truth applies: nil and false switch the shadow off, while a number, 0 included, switches
    // it on. Object types other than light and entity are ignored.
    bool flag = lua_toboolean(L, 2) != 0;
    if (object->getType() == K_OBJECT3D_LIGHT)
        ((KOLight*)object)->castShadow(flag);
    else if (object->getType() == K_OBJECT3D_ENTITY)
        ((KOEntity*)object)->enableShadow(flag);
    return 0;
}

int isCastingShadow(lua_State* L)
{
    K_CHECK_ARGS(1, "isCastingShadow");
    // Answers for lights alone; an entity gives no result, although enableShadow accepts one.
    KOLight* light = (KOLight*)toObjectOfType(L, 1, K_OBJECT3D_LIGHT);
    if (!light)
        return 0;
    lua_pushboolean(L, light->isCastingShadow());
    return 1;
}

// World transform

int getTransformedPosition(lua_State* L)
{
    K_CHECK_ARGS(1, "getTransformedPosition");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    pushVec3(L, object->getTransformedPosition());
    return 1;
}

int getTransformedRotation(lua_State* L)
{
    K_CHECK_ARGS(1, "getTransformedRotation");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    pushVec3(L, object->getTransformedRotation());
    return 1;
}

int getTransformedScale(lua_State* L)
{
    K_CHECK_ARGS(1, "getTransformedScale");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    pushVec3(L, object->getTransformedScale());
    return 1;
}

namespace {

// Common frame of the four vector conversions below: it checks the arguments, reads object and
// vector, and pushes what op returns as a vec3. The name is passed in so that an argument error is
// logged under the script function that was called.
template <class Op>
int objectVectorOperation(lua_State* L, const char* name, Op op)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    KObject3d* object = toObject(L, 1);
    KVector3 v;
    if (!object || !toVec3(L, 2, &v))
        return 0;
    pushVec3(L, op(object, v));
    return 1;
}

} // namespace

int getInverseRotatedVector(lua_State* L)
{
    return objectVectorOperation(L, "getInverseRotatedVector",
                                 [](KObject3d* o, const KVector3& v) { return o->getInverseRotatedVector(v); });
}

int getRotatedVector(lua_State* L)
{
    return objectVectorOperation(L, "getRotatedVector",
                                 [](KObject3d* o, const KVector3& v) { return o->getRotatedVector(v); });
}

int getInverseVector(lua_State* L)
{
    // Uses the object's getInversePosition; the other three conversions call a method with their
    // own name.
    return objectVectorOperation(L, "getInverseVector",
                                 [](KObject3d* o, const KVector3& v) { return o->getInversePosition(v); });
}

int getTransformedVector(lua_State* L)
{
    return objectVectorOperation(L, "getTransformedVector",
                                 [](KObject3d* o, const KVector3& v) { return o->getTransformedVector(v); });
}

int updateMatrix(lua_State* L)
{
    // Lets a script have the matrix recomputed after changing a transform, before it uses
    // functions that read the matrix.
    K_CHECK_ARGS(1, "updateMatrix");
    if (KObject3d* object = toObject(L, 1))
        object->updateMatrix();
    return 0;
}

int getMatrix(lua_State* L)
{
    K_CHECK_ARGS(1, "getMatrix");
    KObject3d* object = toObject(L, 1);
    if (!object)
        return 0;
    // The script gets a plain table with the 16 entries at indices 1 to 16, in the order in which
    // the matrix stores them. It is a copy, so writing to it does not move the object.
    pushFloats(L, object->getMatrix()->entries, 16);
    return 1;
}

// Behaviour variables

int getBehaviorVariable(lua_State* L)
{
    K_CHECK_ARGS(3, "getBehaviorVariable");
    KVariable variable;
    if (!findBehaviorVariable(L, &variable))
        return 0;
    // findBehaviorVariable guarantees a non-null pointer. The type tag says what it points to, so
    // each cast below must match its tag.
    void* value = variable.getPointer();
    switch (variable.getType())
    {
    case K_VARIABLE_BOOL:
        lua_pushboolean(L, *(bool*)value);
        return 1;
    case K_VARIABLE_INT:
        lua_pushinteger(L, *(int*)value);
        return 1;
    case K_VARIABLE_UINT:
        // Pushed as a double, which holds 4294967295 exactly; lua_Integer is signed and may be 32
        // bits wide, where that value would turn negative.
        lua_pushnumber(L, *(unsigned int*)value);
        return 1;
    case K_VARIABLE_FLOAT:
        lua_pushnumber(L, *(float*)value);
        return 1;
    case K_VARIABLE_STRING:
        lua_pushstring(L, ((KString*)value)->getSafeString());
        return 1;
    case K_VARIABLE_VEC2:
    {
        const KVector2* v = (const KVector2*)value;
        // Two- and four-component vectors go out as plain tables without the vec3 operators; the
        // three-component case uses pushVec3 and has them.
        float values[2] = {v->x, v->y};
        pushFloats(L, values, 2);
        return 1;
    }
    case K_VARIABLE_VEC3:
        pushVec3(L, *(KVector3*)value);
        return 1;
    case K_VARIABLE_VEC4:
    {
        const KVector4* v = (const KVector4*)value;
        float values[4] = {v->x, v->y, v->z, v->w};
        pushFloats(L, values, 4);
        return 1;
    }
    default:
        return 0;
    }
}

int setBehaviorVariable(lua_State* L)
{
    // Writes straight into the behaviour's own storage through the variable's pointer. Scalar
    // cases store whatever Lua converts the argument to, so a non-number becomes 0; string and
    // vector cases leave the old value when the argument does not fit.
    K_CHECK_ARGS(4, "setBehaviorVariable");
    KVariable variable;
    if (!findBehaviorVariable(L, &variable))
        return 0;
    void* value = variable.getPointer();
    // Sized for the largest vector case; the smaller ones use the first two or three elements.
    float values[4];
    switch (variable.getType())
    {
    // Follows Lua truth, so the number 0 stores true.
    case K_VARIABLE_BOOL:
        *(bool*)value = lua_toboolean(L, 4) != 0;
        break;
    case K_VARIABLE_INT:
        *(int*)value = (int)lua_tointeger(L, 4);
        break;
    case K_VARIABLE_UINT:
        *(unsigned int*)value = (unsigned int)lua_tointeger(L, 4);
        break;
    case K_VARIABLE_FLOAT:
        *(float*)value = (float)lua_tonumber(L, 4);
        break;
    case K_VARIABLE_STRING:
        // A number is accepted as well, since lua_tostring converts it to text. Other types give
        // null and keep the old string.
        if (const char* text = lua_tostring(L, 4))
            ((KString*)value)->set(text);
        break;
    case K_VARIABLE_VEC2:
        // toFloats needs at least two elements and ignores further ones, so a vec3 can be assigned
        // to a two-component variable.
        if (toFloats(L, 4, values, 2))
            *(KVector2*)value = KVector2(values[0], values[1]);
        break;
    case K_VARIABLE_VEC3:
        if (toFloats(L, 4, values, 3))
            *(KVector3*)value = KVector3(values[0], values[1], values[2]);
        break;
    case K_VARIABLE_VEC4:
        if (toFloats(L, 4, values, 4))
            *(KVector4*)value = KVector4(values[0], values[1], values[2], values[3]);
        break;
    default:
        break;
    }
    return 0;
}

// Animation

int getCurrentAnimation(lua_State* L)
{
    K_CHECK_ARGS(1, "getCurrentAnimation");
    KOEntity* entity = toEntity(L, 1);
    if (!entity)
        return 0;
    lua_pushinteger(L, entity->getAnimationId());
    return 1;
}

int changeAnimation(lua_State* L)
{
    // The second argument is the animation id, in the numbering that getCurrentAnimation returns.
    K_CHECK_ARGS(2, "changeAnimation");
    if (KOEntity* entity = toEntity(L, 1))
        entity->changeAnimation((int)lua_tointeger(L, 2));
    return 0;
}

int isAnimationOver(lua_State* L)
{
    K_CHECK_ARGS(1, "isAnimationOver");
    KOEntity* entity = toEntity(L, 1);
    if (!entity)
        return 0;
    lua_pushboolean(L, entity->isAnimationOver());
    return 1;
}

int getAnimationSpeed(lua_State* L)
{
    K_CHECK_ARGS(1, "getAnimationSpeed");
    KOEntity* entity = toEntity(L, 1);
    if (!entity)
        return 0;
    lua_pushnumber(L, entity->getAnimationSpeed());
    return 1;
}

int setAnimationSpeed(lua_State* L)
{
    // A speed that is not a number is read as 0.
    K_CHECK_ARGS(2, "setAnimationSpeed");
    if (KOEntity* entity = toEntity(L, 1))
        entity->setAnimationSpeed((float)lua_tonumber(L, 2));
    return 0;
}

int getCurrentFrame(lua_State* L)
{
    K_CHECK_ARGS(1, "getCurrentFrame");
    KOEntity* entity = toEntity(L, 1);
    if (!entity)
        return 0;
    lua_pushnumber(L, entity->getCurrentFrame());
    return 1;
}

int setCurrentFrame(lua_State* L)
{
    // The frame is a float, so a fractional value is passed on without rounding.
    K_CHECK_ARGS(2, "setCurrentFrame");
    if (KOEntity* entity = toEntity(L, 1))
        entity->setCurrentFrame((float)lua_tonumber(L, 2));
    return 0;
}

} // namespace kscriptapi
