// Script API: scene gravity and the physics of entities with physics properties, through the
// engine's physics context.
#include "KScriptApi.h"

#include <lua.hpp>

#include <cstring>

#include "KEngine.h"
#include "KLog.h"
#include "KOEntity.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsContext.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KScript.h"

namespace kscriptapi {

namespace {

// Source name passed to KLog::log by constraintOrLog.
const char* const LOG_FILE = "common/kscript/kscript";

#define K_CHECK_ARGS(minimum, name)                     \
    if (!KScript::isFunctionOk(minimum, L, name))       \
        return 0;

// Fetched anew for each call instead of being kept. Callers test the result for null, since the
// engine may have no physics context.
KPhysicsContext* physics()
{
    return KEngine::getInstance()->getPhysicsContext();
}

// The entity's constraint; logs message and gives null when it has none.
KPhysicsConstraint* constraintOrLog(KPhysicsProperties* properties, const char* function, const char* message)
{
    // The line number that gets logged is the one in this helper, whoever called it; the function
    // name passed in is what tells the callers apart in the log.
    KPhysicsConstraint* constraint = properties->getConstraint();
    if (!constraint)
    {
        KLog::m_string = message;
        KLog::log(K_LOG_ERROR, function, LOG_FILE, __LINE__);
    }
    return constraint;
}

const char* const NO_CONSTRAINT_SET = "script: Can not set constraint parent: No constraint available!";
const char* const NO_CONSTRAINT_GET = "script: Can not get constraint parent: No constraint available!";

// Common frame of the getters of one number. The value is read from the entity's properties, not
// from the physics context, so these getters work without a context.
template <class Getter>
int getPhysicsValue(lua_State* L, const char* name, Getter getter)
{
    if (!KScript::isFunctionOk(1, L, name))
        return 0;
    KPhysicsProperties* properties = toPhysics(L, 1);
    if (!properties)
        return 0;
    lua_pushnumber(L, getter(properties));
    return 1;
}

// Stores the number in the properties, then hands it on to the context for the collision object.
template <class Setter>
int setPhysicsValue(lua_State* L, const char* name, Setter setter)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    KPhysicsProperties* properties = toPhysics(L, 1);
    if (!properties)
        return 0;
    // The context may be null here. Each setter stores the value first and tests the context
    // afterwards, so without physics the property still changes.
    setter(properties, (float)lua_tonumber(L, 2), physics());
    return 0;
}

// Common frame of addCentralForce and addTorque. Nothing is stored in the properties, so unlike
// the setters it needs a physics context to have an effect.
template <class Adder>
int addForce(lua_State* L, const char* name, Adder adder)
{
    if (!KScript::isFunctionOk(2, L, name))
        return 0;
    KOEntity* entity = nullptr;
    KPhysicsProperties* properties = toPhysics(L, 1, &entity);
    KVector3 force;
    KPhysicsContext* context = physics();
    if (!properties || !context || !toVec3(L, 2, &force))
        return 0;
    // The optional third argument "local" means that the vector is given along the entity's own
    // axes; it is then turned by the entity's matrix before being handed on. Without it the vector
    // is used as given.
    const char* mode = lua_gettop(L) >= 3 ? lua_tostring(L, 3) : nullptr;
    if (mode && strcmp(mode, "local") == 0)
        force = entity->getMatrix()->getRotatedVector3(force);
    adder(context, properties->getCollisionObjectId(), force);
    return 0;
}

} // namespace

int setGravity(lua_State* L)
{
    // Gravity belongs to a scene. One argument sets it for the current scene; with two, the first
    // is the scene index and the second the vector.
    K_CHECK_ARGS(1, "setGravity");
    int subject = 1;
    KScene* scene = sceneAndSubject(L, &subject);
    KVector3 gravity;
    if (scene && toVec3(L, subject, &gravity))
        scene->setGravity(gravity);
    return 0;
}

int getGravity(lua_State* L)
{
    K_CHECK_ARGS(0, "getGravity");
    // An index that is given but out of range gives no result; the current scene is used just for
    // a call without arguments.
    KScene* scene = lua_gettop(L) >= 1 ? sceneByIndex(L, 1) : currentScene();
    if (!scene)
        return 0;
    pushVec3(L, scene->getGravity());
    return 1;
}

int addCentralForce(lua_State* L)
{
    return addForce(L, "addCentralForce", [](KPhysicsContext* c, unsigned int id, const KVector3& v) {
        c->addObjectCentralForce(id, v);
    });
}

int addTorque(lua_State* L)
{
    return addForce(L, "addTorque", [](KPhysicsContext* c, unsigned int id, const KVector3& v) {
        c->addObjectTorque(id, v);
    });
}

int getLinearDamping(lua_State* L)
{
    return getPhysicsValue(L, "getLinearDamping", [](KPhysicsProperties* p) { return p->getLinearDamping(); });
}

int setLinearDamping(lua_State* L)
{
    return setPhysicsValue(L, "setLinearDamping", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        // The context takes both damping values in one call, so the new one is stored first and
        // both are then read back from the properties. With linear 0.1 and angular 0.5, setting
        // linear to 0.3 sends 0.3 and 0.5, and the angular value survives.
        p->setLinearDamping(v);
        if (c)
            c->setObjectDamping(p->getCollisionObjectId(), p->getLinearDamping(), p->getAngularDamping());
    });
}

int getAngularDamping(lua_State* L)
{
    return getPhysicsValue(L, "getAngularDamping", [](KPhysicsProperties* p) { return p->getAngularDamping(); });
}

int setAngularDamping(lua_State* L)
{
    return setPhysicsValue(L, "setAngularDamping", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        // The mirror of setLinearDamping: the linear value sent along is the one already stored in
        // the properties.
        p->setAngularDamping(v);
        if (c)
            c->setObjectDamping(p->getCollisionObjectId(), p->getLinearDamping(), p->getAngularDamping());
    });
}

int getMass(lua_State* L)
{
    return getPhysicsValue(L, "getMass", [](KPhysicsProperties* p) { return p->getMass(); });
}

int setMass(lua_State* L)
{
    return setPhysicsValue(L, "setMass", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        // The properties keep the value for getMass, and the context applies it to the collision
        // object. Leaving out either call would let the two disagree; the same holds for the
        // setters below.
        p->setMass(v);
        if (c)
            c->setObjectMass(p->getCollisionObjectId(), v);
    });
}

int getFriction(lua_State* L)
{
    return getPhysicsValue(L, "getFriction", [](KPhysicsProperties* p) { return p->getFriction(); });
}

int setFriction(lua_State* L)
{
    return setPhysicsValue(L, "setFriction", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        p->setFriction(v);
        if (c)
            c->setObjectFriction(p->getCollisionObjectId(), v);
    });
}

int getRestitution(lua_State* L)
{
    return getPhysicsValue(L, "getRestitution", [](KPhysicsProperties* p) { return p->getRestitution(); });
}

int setRestitution(lua_State* L)
{
    return setPhysicsValue(L, "setRestitution", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        p->setRestitution(v);
        if (c)
            c->setObjectRestitution(p->getCollisionObjectId(), v);
    });
}

int getAngularFactor(lua_State* L)
{
    // The angular factor is a single number, while the linear factor further down is a vector and
    // therefore does not fit the number templates.
    return getPhysicsValue(L, "getAngularFactor", [](KPhysicsProperties* p) { return p->getAngularFactor(); });
}

int setAngularFactor(lua_State* L)
{
    return setPhysicsValue(L, "setAngularFactor", [](KPhysicsProperties* p, float v, KPhysicsContext* c) {
        p->setAngularFactor(v);
        if (c)
            c->setObjectAngularFactor(p->getCollisionObjectId(), v);
    });
}

int getLinearFactor(lua_State* L)
{
    K_CHECK_ARGS(1, "getLinearFactor");
    KPhysicsProperties* properties = toPhysics(L, 1);
    if (!properties)
        return 0;
    pushVec3(L, properties->getLinearFactor());
    return 1;
}

int setLinearFactor(lua_State* L)
{
    K_CHECK_ARGS(2, "setLinearFactor");
    KPhysicsProperties* properties = toPhysics(L, 1);
    KVector3 factor;
    if (!properties || !toVec3(L, 2, &factor))
        return 0;
    // Follows the order of the number setters: the property is stored even without a physics
    // context, and an argument that is not a vector changes nothing.
    properties->setLinearFactor(factor);
    if (KPhysicsContext* context = physics())
        context->setObjectLinearFactor(properties->getCollisionObjectId(), factor);
    return 0;
}

int getCentralForce(lua_State* L)
{
    K_CHECK_ARGS(1, "getCentralForce");
    KPhysicsProperties* properties = toPhysics(L, 1);
    // The force is asked from the physics context, since addForce stores nothing in the
    // properties. Without a context there is no result, rather than a zero vector.
    KPhysicsContext* context = physics();
    if (!properties || !context)
        return 0;
    KVector3 force;
    context->getObjectCentralForce(properties->getCollisionObjectId(), &force);
    pushVec3(L, force);
    return 1;
}

int getTorque(lua_State* L)
{
    K_CHECK_ARGS(1, "getTorque");
    KPhysicsProperties* properties = toPhysics(L, 1);
    KPhysicsContext* context = physics();
    if (!properties || !context)
        return 0;
    KVector3 torque;
    context->getObjectTorque(properties->getCollisionObjectId(), &torque);
    pushVec3(L, torque);
    return 1;
}

int isCollisionTest(lua_State* L)
{
    K_CHECK_ARGS(1, "isCollisionTest");
    KPhysicsProperties* properties = toPhysics(L, 1);
    KPhysicsContext* context = physics();
    if (!properties || !context)
        return 0;
    // A null buffer with size 0 asks just for the number of collisions; anything other than 0
    // becomes true.
    lua_pushboolean(L, context->getObjectCollisions(properties->getCollisionObjectId(), nullptr, 0) != 0);
    return 1;
}

int isCollisionBetween(lua_State* L)
{
    K_CHECK_ARGS(2, "isCollisionBetween");
    KPhysicsProperties* a = toPhysics(L, 1);
    KPhysicsProperties* b = toPhysics(L, 2);
    KPhysicsContext* context = physics();
    // Both entities need physics properties; if one lacks them the script gets no result instead
    // of false.
    if (!a || !b || !context)
        return 0;
    lua_pushboolean(L, context->isObjectsCollision(a->getCollisionObjectId(), b->getCollisionObjectId()));
    return 1;
}

int clearForces(lua_State* L)
{
    K_CHECK_ARGS(1, "clearForces");
    KPhysicsProperties* properties = toPhysics(L, 1);
    KPhysicsContext* context = physics();
    if (properties && context)
        context->clearObjectForces(properties->getCollisionObjectId());
    return 0;
}

int getNumCollisions(lua_State* L)
{
    K_CHECK_ARGS(1, "getNumCollisions");
    KPhysicsProperties* properties = toPhysics(L, 1);
    KPhysicsContext* context = physics();
    if (!properties || !context)
        return 0;
    // The same counting query as in isCollisionTest, here returning the number itself.
    lua_pushinteger(L, (lua_Integer)context->getObjectCollisions(properties->getCollisionObjectId(), nullptr, 0));
    return 1;
}

int rayHit(lua_State* L)
{
    // Casts a ray between two points. Without a third argument it returns the hit point and, when
    // it can be found, the entity that was hit; with an entity as third argument it returns the
    // point if that entity is the one hit, else nothing.
    K_CHECK_ARGS(2, "rayHit");
    KVector3 start, end;
    KPhysicsContext* context = physics();
    if (!context || !toVec3(L, 1, &start) || !toVec3(L, 2, &end))
        return 0;

    KPhysicsProperties* wanted = nullptr;
    if (lua_gettop(L) >= 3)
    {
        // A third argument that is not an entity with physics properties ends the call. Ignoring
        // it would turn a filtered query into an unfiltered one and report hits on other objects.
        wanted = toPhysics(L, 3);
        if (!wanted)
            return 0;
    }

    // An id of 0 stands for no known object, both as the starting value and in the tests below.
    unsigned int objectId = 0;
    KVector3 point;
    if (!context->isRayHit(start, end, &objectId, &point, nullptr))
        return 0;
    if (wanted)
    {
        // The filter is applied to the one hit that isRayHit reports. If the ray is reported to
        // hit another object, the call gives nothing, even when the wanted entity also lies on the
        // ray.
        if (objectId == 0 || objectId != wanted->getCollisionObjectId())
            return 0;
        pushVec3(L, point);
        return 1;
    }

    // The point goes on the stack first, so the later returns differ just in their count: 1 for
    // the point alone, 2 for the point followed by the handle.
    pushVec3(L, point);
    KScene* scene = currentScene();
    if (!scene || objectId == 0)
        return 1;
    // The physics context knows collision object ids, not entities, so the owner is searched by id
    // among the entities of the current scene. A hit on something outside that scene returns the
    // point alone.
    unsigned int count = scene->getEntitiesNumber();
    for (unsigned int i = 0; i < count; i++)
    {
        KOEntity* entity = scene->getEntityByIndex(i);
        KPhysicsProperties* properties = entity ? entity->getPhysicsProperties() : nullptr;
        if (properties && properties->getCollisionObjectId() == objectId)
        {
            pushHandle(L, entity);
            return 2;
        }
    }
    return 1;
}

int setPhysicsQuality(lua_State* L)
{
    K_CHECK_ARGS(1, "setPhysicsQuality");
    // The argument is passed on as an integer; a non-number arrives as 0.
    if (KPhysicsContext* context = physics())
        context->setSimulationQuality((int)lua_tointeger(L, 1));
    return 0;
}

int setConstraintParent(lua_State* L)
{
    K_CHECK_ARGS(2, "setConstraintParent");
    KOEntity* entity = nullptr;
    KPhysicsProperties* properties = toPhysics(L, 1, &entity);
    // The parent has to be an entity but, unlike the first argument, may lack physics properties.
    KOEntity* parent = (KOEntity*)toObjectOfType(L, 2, K_OBJECT3D_ENTITY);
    if (!properties || !parent)
        return 0;
    KPhysicsConstraint* constraint = constraintOrLog(properties, "setConstraintParent", NO_CONSTRAINT_SET);
    if (!constraint)
        return 0;
    // The link is kept as the parent's name, not as a pointer. It has to be set before
    // prepareConstraints, which sets up the entity's constraint. Without a current scene just the
    // name changes.
    constraint->setParentName(parent->getName());
    if (KScene* scene = currentScene())
        scene->prepareConstraints(entity);
    return 0;
}

int getConstraintParent(lua_State* L)
{
    K_CHECK_ARGS(1, "getConstraintParent");
    KPhysicsProperties* properties = toPhysics(L, 1);
    if (!properties)
        return 0;
    KPhysicsConstraint* constraint = constraintOrLog(properties, "getConstraintParent", NO_CONSTRAINT_GET);
    if (!constraint)
        return 0;
    KScene* scene = currentScene();
    // The stored name is resolved in the current scene at each call. Without a scene, a null
    // pointer goes to pushHandle, and the script still receives one result.
    pushHandle(L, scene ? scene->getObjectByName(constraint->getParentName()) : nullptr);
    return 1;
}

int enableParentCollision(lua_State* L)
{
    K_CHECK_ARGS(2, "enableParentCollision");
    KPhysicsProperties* properties = toPhysics(L, 1);
    if (!properties)
        return 0;
    KPhysicsConstraint* constraint = constraintOrLog(properties, "enableParentCollision", NO_CONSTRAINT_SET);
    if (!constraint)
        return 0;
    // A boolean says whether collision with the parent is enabled; a number 0 disables it.
    bool disable = lua_isboolean(L, 2) ? !lua_toboolean(L, 2) : lua_tointeger(L, 2) == 0;
    // The constraint stores the opposite of what the script passes. Both true and 1 give disable =
    // false, and both false and 0 give disable = true; nil is no boolean and reads as 0, so it
    // disables the collision as well.
    constraint->setDisableParentCollision(disable);
    return 0;
}

} // namespace kscriptapi
