// The script API of KScript: one Lua C function per global name of KScriptApiList.h, and the
// helpers they share to read handles, vectors and scene indices from the Lua stack and to push
// vec3 results. The functions own nothing; they work on the engine's level, services and objects.
//
// Conventions: every function first checks its argument count with KScript::isFunctionOk; an
// argument it cannot use (handle 0 or of a dead object, wrong object type, no physics properties,
// a value that is not a vector, a scene index out of range, a missing service) ends it with no
// result and no change.
#pragma once

#include "KVector3.h"

struct lua_State;
class KObject3d;
class KOEntity;
class KPhysicsProperties;
class KScene;

namespace kscriptapi {

// Name of the vec3 metatable in the Lua registry.
extern const char* const VEC3_METATABLE;

// Creates the vec3 metatable with its operators in L's registry.
void registerVec3(lua_State* L);

// The live object of the handle at idx (1-based Lua index); null for 0 or a dead handle.
KObject3d* toObject(lua_State* L, int idx);
// The same, only when the object's getType is type.
KObject3d* toObjectOfType(lua_State* L, int idx, int type);
// The entity at idx together with its physics properties; null when either is missing.
KPhysicsProperties* toPhysics(lua_State* L, int idx, KOEntity** entity = nullptr);

// Reads count numbers of the table at idx, at indices 1..count; false (values untouched) when
// the value is not a table of at least count elements.
bool toFloats(lua_State* L, int idx, float* values, unsigned int count);
bool toVec3(lua_State* L, int idx, KVector3* vector);

void pushVec3(lua_State* L, const KVector3& vector);
// A plain table of count numbers at indices 1..count (no vec3 metatable).
void pushFloats(lua_State* L, const float* values, unsigned int count);
void pushHandle(lua_State* L, void* object);

// The current scene of the engine's level; null without a level or scene.
KScene* currentScene();
// The scene with that index in the engine's level; null when out of range.
KScene* sceneByIndex(lua_State* L, int idx);
// For the functions taking "[scene,] subject": the scene named by the first argument when the
// call has exactly two, else the current scene; *subject receives the subject's index.
KScene* sceneAndSubject(lua_State* L, int* subject);

#define K_SCRIPT_API(name) int name(lua_State* L);
#include "KScriptApiList.h"
#undef K_SCRIPT_API

} // namespace kscriptapi
