// Helpers shared by the script API functions, and the vec3 metatable with its operators.
#include "KScriptApi.h"

#include <lua.hpp>

#include "KEngine.h"
#include "KLevel.h"
#include "KOEntity.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KScriptHandles.h"

namespace kscriptapi {

// Moves values between the Lua stack and the engine for the script API: handles become typed
// objects, tables become float arrays or vectors, and results go back as tables. Object lookups
// build on toObject, and most table reads on toFloats. registerVec3 has to run on a state before
// pushVec3, since otherwise no metatable is found and the pushed vectors have no operators.
// Arguments of the wrong type give false or null instead of raising a Lua error.
const char* const VEC3_METATABLE = "LUA_VEC3";

namespace {

// Reads three components of a table of at least three elements; false for anything else.
bool readOperand(lua_State* L, int idx, float* values)
{
    return toFloats(L, idx, values, 3);
}

// The left operand must be a table, while the right may also be a number applied to each
// component: {2, 4, 6} / 2 gives {1, 2, 3}. A right operand that is neither counts as 0.
template <class Op>
int vec3Operator(lua_State* L, Op op)
{
    float a[3];
    if (!readOperand(L, 1, a))
        return 0;
    float b[3];
    if (!readOperand(L, 2, b))
    {
        float value = (float)lua_tonumber(L, 2);
        b[0] = b[1] = b[2] = value;
    }
    pushVec3(L, KVector3(op(a[0], b[0]), op(a[1], b[1]), op(a[2], b[2])));
    return 1;
}

int vec3Add(lua_State* L) { return vec3Operator(L, [](float a, float b) { return a + b; }); }
int vec3Sub(lua_State* L) { return vec3Operator(L, [](float a, float b) { return a - b; }); }
int vec3Mul(lua_State* L) { return vec3Operator(L, [](float a, float b) { return a * b; }); }
int vec3Div(lua_State* L) { return vec3Operator(L, [](float a, float b) { return a / b; }); }

int vec3Unm(lua_State* L)
{
    // Missing components read as 0 here, so {1, 2} still negates to a full vector, where the
    // binary operators would give no result.
    float v[3] = {0.0f, 0.0f, 0.0f};
    if (lua_istable(L, 1))
    {
        for (int i = 0; i < 3; i++)
        {
            lua_rawgeti(L, 1, i + 1);
            v[i] = (float)lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
    }
    pushVec3(L, KVector3(-v[0], -v[1], -v[2]));
    return 1;
}

} // namespace

void registerVec3(lua_State* L)
{
    luaL_newmetatable(L, VEC3_METATABLE);
    const luaL_Reg operators[] = {
        {"__add", vec3Add}, {"__sub", vec3Sub}, {"__mul", vec3Mul},
        {"__div", vec3Div}, {"__unm", vec3Unm}, {nullptr, nullptr},
    };
    for (const luaL_Reg* op = operators; op->name; op++)
    {
        lua_pushcfunction(L, op->func);
        lua_setfield(L, -2, op->name);
    }
    // The metatable is its own __index; setfield consumes this copy, and the original stays for
    // the final pop.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

KObject3d* toObject(lua_State* L, int idx)
{
    return (KObject3d*)KScriptHandles::getObject((int)lua_tointeger(L, idx));
}

// The type check is what makes the callers' casts to a derived class valid.
KObject3d* toObjectOfType(lua_State* L, int idx, int type)
{
    KObject3d* object = toObject(L, idx);
    if (!object || object->getType() != type)
        return nullptr;
    return object;
}

// entity is optional and is written only when physics properties were found.
KPhysicsProperties* toPhysics(lua_State* L, int idx, KOEntity** entity)
{
    KOEntity* found = (KOEntity*)toObjectOfType(L, idx, K_OBJECT3D_ENTITY);
    if (!found || !found->getPhysicsProperties())
        return nullptr;
    if (entity)
        *entity = found;
    return found->getPhysicsProperties();
}

// idx may be negative, as each element is popped before the next read. Elements that are not
// numbers become 0, and values stays untouched on false.
bool toFloats(lua_State* L, int idx, float* values, unsigned int count)
{
    if (!lua_istable(L, idx) || lua_objlen(L, idx) < count)
        return false;
    for (unsigned int i = 0; i < count; i++)
    {
        lua_rawgeti(L, idx, (int)i + 1);
        values[i] = (float)lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    return true;
}

bool toVec3(lua_State* L, int idx, KVector3* vector)
{
    float values[3];
    if (!toFloats(L, idx, values, 3))
        return false;
    *vector = KVector3(values[0], values[1], values[2]);
    return true;
}

void pushVec3(lua_State* L, const KVector3& vector)
{
    lua_createtable(L, 3, 0);
    lua_pushnumber(L, vector.x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, vector.y);
    lua_rawseti(L, -2, 2);
    lua_pushnumber(L, vector.z);
    lua_rawseti(L, -2, 3);
    luaL_getmetatable(L, VEC3_METATABLE);
    lua_setmetatable(L, -2);
}

void pushFloats(lua_State* L, const float* values, unsigned int count)
{
    lua_createtable(L, (int)count, 0);
    for (unsigned int i = 0; i < count; i++)
    {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, (int)i + 1);
    }
}

void pushHandle(lua_State* L, void* object)
{
    lua_pushinteger(L, KScriptHandles::getHandle(object));
}

KScene* currentScene()
{
    KLevel* level = KEngine::getInstance()->getLevel();
    return level ? level->getCurrentScene() : nullptr;
}

// Indices start at 0; the negative test comes before the cast to unsigned.
KScene* sceneByIndex(lua_State* L, int idx)
{
    KLevel* level = KEngine::getInstance()->getLevel();
    if (!level || !lua_isnumber(L, idx))
        return nullptr;
    lua_Integer index = lua_tointeger(L, idx);
    if (index < 0 || index >= (lua_Integer)level->getScenesNumber())
        return nullptr;
    return level->getSceneByIndex((unsigned int)index);
}

// Two arguments mean scene index, then subject; any other count means the current scene with the
// subject first. subject receives a stack position, and the returned scene may be null.
KScene* sceneAndSubject(lua_State* L, int* subject)
{
    if (lua_gettop(L) == 2)
    {
        *subject = 2;
        return sceneByIndex(L, 1);
    }
    *subject = 1;
    return currentScene();
}

} // namespace kscriptapi
