// The script API against a real scene: every function's argument-count check, then a table of
// calls with their results, no-result cases and messages, run in order on one world.
#include "ScriptWorld.h"

#include <gtest/gtest.h>

#include "KBFollow.h"
#include "KEngine.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KScene.h"

namespace {

// Runs Lua source strings on a ScriptWorld and compares their results, written out as text, and
// the error lines they log with expected strings. Two tables drive the first two tests: one gives
// the functions with their required argument counts, the other gives calls whose effects build on
// each other in a single shared world. The remaining tests each make a new world and check what a
// script call changes on the engine side, such as sound state, contacts, the cursor, level
// requests and handles of deleted objects.
struct ApiFunction
{
    // Used both to look up the Lua global and, unless reported is set, as the name expected in the
    // message. So vec3 is called as "vec3" but complains as "vec".
    const char* name;
    // The smallest count accepted, not the full count: getObject needs 1 but also takes a scene
    // number in front of the name. With 0 there is no message to provoke and the function is only
    // looked up.
    int minimum;
    // The name the argument-count message reports, when it differs.
    const char* reported;
};

// Registration order, with the count of required arguments.
const ApiFunction API[] = {
    {"vec3", 3, "vec"}, {"length", 1}, {"normalize", 1}, {"dot", 2}, {"cross", 2}, {"getScene", 1},
    {"getObject", 1}, {"objectExists", 1}, {"getClone", 1}, {"getParent", 1}, {"getChilds", 1},
    {"getCurrentCamera", 0}, {"rotate", 3}, {"translate", 2}, {"getPosition", 1}, {"getRotation", 1},
    {"getScale", 1}, {"setPosition", 2}, {"setRotation", 2}, {"setScale", 2}, {"isVisible", 1},
    {"activate", 1}, {"deactivate", 1}, {"isActive", 1}, {"getName", 1}, {"setParent", 2},
    {"enableShadow", 2}, {"isCastingShadow", 1}, {"getTransformedPosition", 1},
    {"getTransformedRotation", 1}, {"getTransformedScale", 1}, {"getInverseRotatedVector", 2},
    {"getRotatedVector", 2}, {"getInverseVector", 2}, {"getTransformedVector", 2}, {"updateMatrix", 1},
    {"getMatrix", 1}, {"getBehaviorVariable", 3}, {"setBehaviorVariable", 4}, {"getCurrentAnimation", 1},
    {"changeAnimation", 2}, {"isAnimationOver", 1}, {"getAnimationSpeed", 1}, {"setAnimationSpeed", 2},
    {"getCurrentFrame", 1}, {"setCurrentFrame", 2}, {"setGravity", 1}, {"getGravity", 0},
    {"addCentralForce", 2}, {"addTorque", 2}, {"getLinearDamping", 1}, {"setLinearDamping", 2},
    {"getAngularDamping", 1}, {"setAngularDamping", 2}, {"getMass", 1}, {"setMass", 2}, {"getFriction", 1},
    {"setFriction", 2}, {"getRestitution", 1}, {"setRestitution", 2}, {"getAngularFactor", 1},
    {"setAngularFactor", 2}, {"getLinearFactor", 1}, {"setLinearFactor", 2}, {"getCentralForce", 1},
    {"getTorque", 1}, {"isCollisionTest", 1}, {"isCollisionBetween", 2}, {"clearForces", 1},
    {"getNumCollisions", 1}, {"rayHit", 2}, {"setPhysicsQuality", 1}, {"setConstraintParent", 2},
    {"getConstraintParent", 1}, {"enableParentCollision", 2}, {"isKeyPressed", 1}, {"onKeyDown", 1},
    {"onKeyUp", 1}, {"getAxis", 1}, {"getProperty", 1}, {"getTouchPosition", 1},
    {"getLastTouchPosition", 1}, {"getTouchPhase", 1}, {"playSound", 1}, {"pauseSound", 1},
    {"stopSound", 1}, {"getSoundGain", 1}, {"setSoundGain", 2}, {"setSoundPitch", 2},
    {"getSoundPitch", 1}, {"changeScene", 1}, {"getCurrentSceneId", 0}, {"getScenesNumber", 0},
    {"doesLevelExist", 1}, {"loadLevel", 1}, {"getLightColor", 1}, {"getLightRadius", 1},
    {"getLightIntensity", 1}, {"setLightColor", 2}, {"setLightRadius", 2}, {"setLightIntensity", 2},
    {"setLightShadowQuality", 2, "setlightShadowQuality"}, {"setLightShadowBias", 2, "setlightShadowBias"},
    {"setLightShadowBlur", 2, "setlightShadowBlur"}, {"setLightSpotAngle", 2, "setlightSpotAngle"},
    {"setLightSpotExponent", 2, "setlightSpotExponent"}, {"getLightShadowQuality", 1, "getlightShadowQuality"},
    {"getLightShadowBias", 1, "getlightShadowBias"}, {"getLightShadowBlur", 1, "getlightShadowBlur"},
    {"getLightSpotAngle", 1, "getlightSpotAngle"}, {"getLightSpotExponent", 1, "getlightSpotExponent"},
    {"changeCurrentCamera", 1}, {"getCameraClearColor", 1}, {"getCameraFov", 1}, {"getCameraNear", 1},
    {"getCameraFar", 1}, {"getCameraFogDistance", 1}, {"isCameraOrtho", 1}, {"isCameraFogEnabled", 1},
    {"setCameraClearColor", 2}, {"setCameraFov", 2}, {"setCameraNear", 2}, {"setCameraFar", 2},
    {"setCameraFogDistance", 2}, {"enableCameraOrtho", 2}, {"enableCameraFog", 2}, {"enableCameraLayer", 2},
    {"disableCameraLayer", 1}, {"enableRenderToTexture", 4}, {"disableRenderToTexture", 1},
    {"getProjectedPoint", 2}, {"getUnProjectedPoint", 2}, {"getText", 1}, {"setText", 2},
    {"getTextColor", 1}, {"setTextColor", 2}, {"dofile", 1}, {"centerCursor", 0}, {"hideCursor", 0},
    {"showCursor", 0}, {"getWindowScale", 0}, {"getSystemTick", 0}, {"quit", 0},
};

// A row depends on the state left by the rows above it, so inserting, moving or removing one can
// break others further down. Several rows exist partly to restore state: the scale of plain goes
// back to 1 before it is rotated, and the camera leaves orthographic mode and returns to a field
// of view of 60 before points are projected. Gravity, mass, factors and light settings are read
// with their defaults first and changed afterwards.
struct Case
{
    // Names such as box, plain and hinge are globals of the world. To follow the numbers: box
    // stands at z 0.45, so making it the parent of plain turns position 0,20,0 into 0,20,-0.45,
    // and removing the parent brings 0,20,0 back. Later plain is at 1,2,3 and turned 90 degrees
    // about z, so a local step along x moves it along y to 1,3,3, while the next step without
    // 'local' goes along world x to 2,3,3. A ray from above meets box at 0.95, half a unit over
    // its centre.
    const char* code;
    // Several results are joined with commas, strings stand in single quotes and vectors carry a
    // leading v. A bare none means that the call returned nothing, whereas 'none' in quotes is a
    // string, as for the target of a new Follow behaviour. A call without a result at the end of a
    // return list adds nothing, so getName(light), getName(0) gives just 'Light'. Bad values
    // differ by function: setPosition with a one-element table changes nothing, setTextColor with
    // one sets four zeros, and a spot angle of 270 is limited to 180.
    const char* expected;
    // The one error line the call must log; null when it must log none.
    const char* error = nullptr;
};

// Run in order on one world; later cases see what earlier ones changed.
const Case CASES[] = {
    // Math
    {"return vec3(1, 2, 3)", "v{1,2,3}"},
    {"return vec3(1, 2)", "none", "Script: \"vec\" needs at least 3 parameter(s)!"},
    {"return length(vec3(3, 4, 0)), length(5)", "5, 0"},
    {"return normalize(vec3(0, 3, 4)), normalize(1)", "v{0,0.6,0.8}"},
    {"return dot(vec3(1, 2, 3), {4, 5, 6}), cross(vec3(1, 0, 0), vec3(0, 1, 0))", "32, v{0,0,1}"},
    {"return dot(vec3(1, 2, 3), {4, 5})", "none"},
    // Vector arguments are read at indices 1..3, whatever other keys the table holds.
    {"local t = {x = 9, 1, 2, 3}; return length(t) == length(vec3(1, 2, 3))", "true"},
    // Scenes and objects
    {"return getScene('Other')", "1"},
    {"return getScene('Nope')", "none", "Script: Scene \"Nope\" does not exist!"},
    {"return getScene(nil)", "none"},
    {"return getObject('Nope')", "none", "Script: Object \"Nope\" does not exist!"},
    {"return getObject(1, 'Box') == otherBox, getObject('Box') == box, otherBox ~= box", "true, true, true"},
    {"return getObject(5, 'Box')", "none"},
    {"return getObject(-1, 'Box')", "none"},
    {"return objectExists('Box'), objectExists('Nope'), objectExists(1, 'Camera')", "true, false, false"},
    {"return objectExists(2, 'Box')", "none"},
    {"return getName(getClone(plain))", "'Plain_clone10'"},
    {"local c = getClone(1, light); return getName(c), getLightRadius(c)", "'Light_clone3', 100"},
    {"return getClone(0)", "none"},
    {"return getParent(box), getChilds(box)", "0, {}"},
    {"return getParent(0)", "none"},
    {"setParent(plain, box); return getParent(plain) == box, r(getPosition(plain)), #getChilds(box)",
     "true, {0,20,-0.45}, 1"},
    {"setParent(plain, 0); return getParent(plain), r(getPosition(plain)), #getChilds(box)", "0, {0,20,0}, 0"},
    {"setParent(plain, 12345); return getParent(plain)", "0"},
    {"return getCurrentCamera() == camera, getName(getCurrentCamera(1))", "true, 'OtherCam'"},
    {"return getCurrentCamera(7)", "none"},
    {"changeCurrentCamera(camera2); return getCurrentCamera() == camera2", "true"},
    {"changeCurrentCamera(1, camera); return getName(getCurrentCamera(1))", "'OtherCam'"},
    {"changeCurrentCamera(camera); return getCurrentCamera() == camera", "true"},
    // Transforms
    {"setPosition(plain, vec3(1, 2, 3)); return getPosition(plain)", "v{1,2,3}"},
    {"setPosition(plain, 5); setPosition(plain, {1}); return getPosition(plain)", "v{1,2,3}"},
    {"setScale(plain, {2, 2, 2}); return getScale(plain)", "v{2,2,2}"},
    {"setScale(plain, vec3(1, 1, 1)); setRotation(plain, vec3(0, 0, 90)); return r(getRotation(plain))",
     "{0,0,90}"},
    {"updateMatrix(plain); translate(plain, vec3(1, 0, 0), 'local'); return r(getPosition(plain))", "{1,3,3}"},
    {"translate(plain, vec3(1, 0, 0)); return r(getPosition(plain))", "{2,3,3}"},
    {"rotate(plain, vec3(0, 0, 1), 90); return r(getRotation(plain))", "{0,0,180}"},
    {"rotate(plain, vec3(1, 0, 0), 90, 'local'); updateMatrix(plain); return r(getTransformedRotation(plain))",
     "{90,0,180}"},
    {"setRotation(plain, vec3(0, 0, 0)); updateMatrix(plain); return r(getTransformedPosition(plain))", "{2,3,3}"},
    {"return getTransformedPosition(box), getTransformedScale(box), r(getTransformedRotation(box))",
     "v{0,0,0.45}, v{1,1,1}, {0,0,0}"},
    {"return getRotatedVector(camera, vec3(1, 0, 0)), getInverseRotatedVector(camera, vec3(0, 1, 0))",
     "v{1,0,0}, v{0,1,0}"},
    {"return getInverseVector(camera, vec3(0, 0, 10)), getTransformedVector(camera, vec3(0, 0, 0))",
     "v{0,0,0}, v{0,0,10}"},
    {"return getTransformedVector(camera, 3)", "none"},
    {"return getMatrix(camera)", "{1,0,0,0,0,1,0,0,0,0,1,0,0,0,10,1}"},
    // Object state
    {"return isVisible(box), isActive(box)", "true, true"},
    {"deactivate(box); local a = isActive(box); activate(box); return a, isActive(box)", "false, true"},
    {"return getName(light), getName(0)", "'Light'"},
    {"enableShadow(light, 1); local a = isCastingShadow(light); enableShadow(light, nil); "
     "return a, isCastingShadow(light)",
     "true, false"},
    {"return isCastingShadow(box)", "none"},
    // Behaviour variables (camera2 carries a Follow behaviour)
    {"return getBehaviorVariable(camera2, 0, 'target'), getBehaviorVariable(camera2, 0, 'delay'), "
     "getBehaviorVariable(camera2, 0, 'offset'), getBehaviorVariable(camera2, 0, 'local')",
     "'none', 10, v{0,0,0}, false"},
    {"setBehaviorVariable(camera2, 0, 'target', 'Box'); setBehaviorVariable(camera2, 0, 'delay', 3); "
     "setBehaviorVariable(camera2, 0, 'offset', {1, 2, 3}); setBehaviorVariable(camera2, 0, 'local', 1); "
     "return getBehaviorVariable(camera2, 0, 'target'), getBehaviorVariable(camera2, 0, 'delay'), "
     "getBehaviorVariable(camera2, 0, 'offset'), getBehaviorVariable(camera2, 0, 'local')",
     "'Box', 3, v{1,2,3}, true"},
    {"setBehaviorVariable(camera2, 0, 'offset', {7}); setBehaviorVariable(camera2, 0, 'target', nil); "
     "return getBehaviorVariable(camera2, 0, 'offset'), getBehaviorVariable(camera2, 0, 'target')",
     "v{1,2,3}, 'Box'"},
    {"return getBehaviorVariable(camera2, 1, 'delay')", "none"},
    {"return getBehaviorVariable(camera2, -1, 'delay')", "none"},
    {"return getBehaviorVariable(camera2, 0, 'nope')", "none"},
    {"return getBehaviorVariable(camera2, 0, nil)", "none"},
    // Animation
    {"return getCurrentAnimation(box), isAnimationOver(box)", "0, true"},
    {"changeAnimation(box, 2); setAnimationSpeed(box, 2); setCurrentFrame(box, 5); "
     "return getCurrentAnimation(box), getAnimationSpeed(box), getCurrentFrame(box)",
     "2, 2, 5"},
    {"return getCurrentAnimation(light)", "none"},
    // Gravity
    {"return getGravity()", "v{0,0,-10}"},
    {"setGravity(vec3(0, 0, -5)); setGravity(1, vec3(1, 2, 3)); return getGravity(), getGravity(1)",
     "v{0,0,-5}, v{1,2,3}"},
    {"return getGravity(4)", "none"},
    // Physics: forces first, while the factors are 1
    {"addCentralForce(box, vec3(0, 0, 5)); addCentralForce(box, vec3(1, 0, 0), 'local'); "
     "return r(getCentralForce(box))",
     "{1,0,5}"},
    {"addTorque(box, vec3(0, 0, 1)); return r(getTorque(box))", "{0,0,1}"},
    {"clearForces(box); return r(getCentralForce(box)), r(getTorque(box))", "{0,0,0}, {0,0,0}"},
    {"addCentralForce(plain, vec3(0, 0, 5)); return getCentralForce(plain)", "none"},
    {"return getTorque(light)", "none"},
    {"return getMass(box), getFriction(box), getRestitution(box), getAngularFactor(box)", "1, 0.5, 0, 1"},
    {"return getLinearDamping(box), getAngularDamping(box), getLinearFactor(box)", "0.01, 0.01, v{1,1,1}"},
    {"setMass(box, 2); setFriction(box, 0.25); setRestitution(box, 0.5); setAngularFactor(box, 0.5); "
     "return getMass(box), getFriction(box), getRestitution(box), getAngularFactor(box)",
     "2, 0.25, 0.5, 0.5"},
    {"setLinearDamping(box, 0.5); setAngularDamping(box, 0.25); setLinearFactor(box, vec3(1, 0, 1)); "
     "return getLinearDamping(box), getAngularDamping(box), getLinearFactor(box)",
     "0.5, 0.25, v{1,0,1}"},
    {"setLinearFactor(box, 1); return getLinearFactor(box)", "v{1,0,1}"},
    {"setMass(plain, 3); return getMass(plain)", "none"},
    {"return getMass(light)", "none"},
    {"setPhysicsQuality(2); return getNumCollisions(plain)", "none"},
    {"return isCollisionTest(light)", "none"},
    {"local p, e = rayHit(vec3(0, 0, 10), vec3(0, 0, -10)); return r(p), e == box", "{0,0,0.95}, true"},
    {"return r(rayHit(vec3(4, 4, 10), vec3(4, 4, -10), ground))", "{4,4,0}"},
    {"return rayHit(vec3(0, 0, 10), vec3(0, 0, -10), ground)", "none"},
    {"return rayHit(vec3(100, 100, 10), vec3(100, 100, -10))", "none"},
    {"return rayHit(vec3(0, 0, 10), 3)", "none"},
    {"return getConstraintParent(hinge) == box", "true"},
    {"setConstraintParent(hinge, ground); return getConstraintParent(hinge) == ground", "true"},
    {"return getConstraintParent(box)", "none", "script: Can not get constraint parent: No constraint available!"},
    {"setConstraintParent(box, ground)", "none", "script: Can not set constraint parent: No constraint available!"},
    {"enableParentCollision(box, true)", "none", "script: Can not set constraint parent: No constraint available!"},
    // Input
    {"return isKeyPressed('SPACE'), onKeyDown('SPACE'), onKeyUp('SPACE'), onKeyUp('A'), isKeyPressed('B')",
     "true, true, false, true, false"},
    {"return isKeyPressed(nil)", "none"},
    {"return onKeyDown({})", "none"},
    {"return getAxis('MOUSE_X'), getProperty('JOY'), getProperty('NONE')", "0.25, 7, 0"},
    {"return getTouchPosition(0), getLastTouchPosition(0), getTouchPhase(0), getTouchPhase(3)",
     "{3,4}, {1,2}, 1, 4"},
    {"return getTouchPhase(-1)", "none"},
    // Sound
    {"return getSoundGain(sound), getSoundPitch(sound)", "1, 1"},
    {"setSoundGain(sound, 0.5); setSoundPitch(sound, 2); return getSoundGain(sound), getSoundPitch(sound)",
     "0.5, 2"},
    {"playSound(box); return getSoundGain(box)", "none"},
    // Scenes and levels
    {"return getCurrentSceneId(), getScenesNumber()", "0, 2"},
    {"changeScene(1); local a = getCurrentSceneId(); changeScene(0); changeScene(5); "
     "return a, getCurrentSceneId()",
     "1, 0"},
    {"return doesLevelExist('nope.level'), doesLevelExist('exists.level')", "0, 1"},
    {"return doesLevelExist(nil)", "none"},
    // Lights
    {"return getLightColor(light), getLightRadius(light), getLightIntensity(light)", "v{1,1,1}, 100, 1"},
    {"setLightColor(light, vec3(1, 0, 0)); setLightRadius(light, 50); setLightIntensity(light, 2); "
     "return getLightColor(light), getLightRadius(light), getLightIntensity(light)",
     "v{1,0,0}, 50, 2"},
    {"return getLightShadowQuality(light), getLightShadowBias(light), getLightShadowBlur(light), "
     "getLightSpotAngle(light), getLightSpotExponent(light)",
     "256, 1, 0, 180, 0"},
    {"setLightShadowQuality(light, 512); setLightShadowBias(light, 0.5); setLightShadowBlur(light, 2); "
     "setLightSpotAngle(light, 45); setLightSpotExponent(light, 0.5); "
     "return getLightShadowQuality(light), getLightShadowBias(light), getLightShadowBlur(light), "
     "getLightSpotAngle(light), getLightSpotExponent(light)",
     "512, 0.5, 2, 45, 0.5"},
    {"setLightSpotAngle(light, 270); setLightSpotExponent(light, -2); "
     "return getLightSpotAngle(light), getLightSpotExponent(light)",
     "180, 0"},
    {"return getLightRadius(box)", "none"},
    {"return getLightSpotAngle()", "none", "Script: \"getlightSpotAngle\" needs at least 1 parameter(s)!"},
    // Cameras
    {"return getCameraClearColor(camera), getCameraFov(camera), getCameraNear(camera), getCameraFar(camera), "
     "getCameraFogDistance(camera), isCameraOrtho(camera), isCameraFogEnabled(camera)",
     "v{0.2,0.3,0.4}, 60, 1, 1000, 0, false, false"},
    {"setCameraClearColor(camera, vec3(1, 1, 1)); setCameraFov(camera, 45); setCameraNear(camera, 0.5); "
     "setCameraFar(camera, 500); setCameraFogDistance(camera, 10); enableCameraOrtho(camera, true); "
     "enableCameraFog(camera, 1); "
     "return getCameraClearColor(camera), getCameraFov(camera), getCameraNear(camera), getCameraFar(camera), "
     "getCameraFogDistance(camera), isCameraOrtho(camera), isCameraFogEnabled(camera)",
     "v{1,1,1}, 45, 0.5, 500, 10, true, true"},
    {"enableCameraOrtho(camera, nil); enableCameraFog(camera, false); setCameraFov(camera, 60); "
     "return isCameraOrtho(camera), isCameraFogEnabled(camera)",
     "false, false"},
    {"return getCameraFov(light)", "none"},
    {"local p = getProjectedPoint(camera, vec3(0, 0, 0)); return r(p[1]), r(p[2])", "0.5, 0.5"},
    {"return r(getUnProjectedPoint(camera, getProjectedPoint(camera, vec3(1, 2, 0))))", "{1,2,0}"},
    {"return getProjectedPoint(light, vec3(0, 0, 0))", "none"},
    {"return getUnProjectedPoint(camera, 1)", "none"},
    // Texts
    {"return getText(text), getTextColor(text)", "'hello', {1,1,1,1}"},
    {"setText(text, 'bye'); setText(text, nil); setTextColor(text, {1, 0, 0, 0.5}); "
     "return getText(text), getTextColor(text)",
     "'bye', {1,0,0,0.5}"},
    {"setTextColor(text, {1}); return getTextColor(text)", "{0,0,0,0}"},
    {"return getText(box)", "none"},
    // System
    {"return getWindowScale()", "{800,600}"},
    {"return (pcall(function() return getWindowScale() + 1 end))", "false"},
    {"return getSystemTick()", "0"},
};

// Keeps the error level only, so that other log output does not disturb the comparisons. Each line
// gets its own newline, which makes a message logged twice differ from one logged once; no errors
// give an empty string.
std::string errorLines(const std::vector<KLogLine>& lines)
{
    std::string text;
    for (const KLogLine& line : lines)
        if (line.level == K_LOG_ERROR)
            text += line.text + "\n";
    return text;
}

} // namespace

// One world serves the whole loop. That works because the calls are made with too few arguments
// and are expected to stop at the count check before they act on anything.
TEST(ScriptApi, RegistersTheWholeApiInOrderAndChecksArgumentCounts)
{
    ScriptWorld world;
    // Fixes the number of rows, so a row lost or added by accident is noticed; a deliberate change
    // to the table has to change this number too.
    ASSERT_EQ(sizeof(API) / sizeof(API[0]), 143u);
    for (const ApiFunction& function : API)
    {
        SCOPED_TRACE(function.name);
        // Asks for the type without calling the function. A name that was not registered is nil in
        // Lua and would give 'nil' here.
        EXPECT_EQ(world.run(std::string("return type(") + function.name + ")"), "'function'");
        // Functions without required arguments are not called at all in this test, which also
        // keeps quit from ending the engine in the middle of the loop.
        if (function.minimum == 0)
            continue;
        // One argument fewer than needed: the message, and no result.
        std::string args;
        // Writes one zero fewer than the minimum: 4 gives "0, 0, 0", and 1 leaves the string
        // empty, so the function is called with no arguments.
        for (int i = 1; i < function.minimum; i++)
            args += i > 1 ? ", 0" : "0";
        EXPECT_EQ(world.run(std::string("return ") + function.name + "(" + args + ")"), "none");
        // For vec3 this gives: Script: "vec" needs at least 3 parameter(s)!
        std::string expected = std::string("Script: \"") + (function.reported ? function.reported : function.name) +
                               "\" needs at least " + std::to_string(function.minimum) + " parameter(s)!\n";
        // The log is taken once for each function, so the comparison must see this call's message
        // alone; a second error from the same call would fail it too.
        EXPECT_EQ(errorLines(world.takeLog()), expected);
    }
}

TEST(ScriptApi, TableOfCallsAgainstARealScene)
{
    KTEST_REQUIRE_TESTDATA();
    ScriptWorld world;
    // Gives camera2 a behaviour at index 0 for the behaviour rows; index 1 stays free, and its row
    // expects no result.
    world.camera2->addBehavior(new KBFollow(world.camera2));
    // No frame is drawn in this test, so the viewport and matrices that the projection rows depend
    // on are set by hand. The origin lies straight ahead of the camera and must project to 0.5,
    // 0.5.
    world.camera->setCurrentViewport(0, 0, 800, 600);
    world.camera->updateCurrentMatrices();
    // The doesLevelExist rows ask only whether the file is there, so a bare root element is
    // enough.
    ktest::writeFile(world.dir.file("exists.level"), "<Korvane/>");
    // With the value 1 a key counts as pressed and as just gone down, and with 3 as just released.
    // B is left unset and must read as not pressed.
    world.input.keys["SPACE"] = 1;
    world.input.keys["A"] = 3;
    world.input.axes["MOUSE_X"] = 0.25f;
    world.input.properties["JOY"] = 7;
    // Two steps are needed to give the touch a past: it begins at 1,2 and moves to 3,4, so the row
    // expects 3,4 as the position and 1,2 as the last one. Touch 3 is never begun, and its phase
    // must read 4.
    world.input.beginTouch(0, KVector2(1.0f, 2.0f));
    world.input.updateTouch(0, KVector2(3.0f, 4.0f));

    // EXPECT lets the loop go on after a failure. Since rows share state, one broken row can bring
    // down later ones, so look at the first failure reported.
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(world.run(c.code), c.expected);
        // A row without an error text demands an empty log, so a call that returns the right value
        // but also complains still fails.
        EXPECT_EQ(errorLines(world.takeLog()), c.error ? std::string(c.error) + "\n" : std::string());
    }

    // Effects only the engine side shows.
    EXPECT_TRUE(world.box->hasShadow());
    // The table turns shadows on and off for the light; here the flag is read from the entity
    // itself, and false rather than nil is passed.
    world.run("enableShadow(box, false)");
    EXPECT_FALSE(world.box->hasShadow());
    // The rows switch the main scene to camera2 and back, and also try to give scene 1 a camera of
    // this scene. The pointer shows that the main scene ended with its own camera.
    EXPECT_EQ(world.main->getCurrentCamera(), world.camera);
}

TEST(ScriptApi, SoundObjectsPlayOnTheNullDevice)
{
    KTEST_REQUIRE_TESTDATA();
    ScriptWorld world;
    // Without a loaded sound the state checks below would say nothing about playback, so the test
    // stops here.
    ASSERT_NE(world.soundObject->getSoundRef(), nullptr);
    world.run("playSound(sound)");
    EXPECT_TRUE(world.soundObject->isPlaying());
    world.run("pauseSound(sound)");
    // Paused is a state of its own, entered from playing; stopping afterwards must clear both
    // flags, not just the one for playing.
    EXPECT_TRUE(world.soundObject->isPaused());
    world.run("stopSound(sound)");
    EXPECT_FALSE(world.soundObject->isPlaying());
    EXPECT_FALSE(world.soundObject->isPaused());
}

TEST(ScriptApi, CollisionsAfterStepping)
{
    ScriptWorld world;
    // Asked before any simulation step, and both objects have a body, so the answer is a plain
    // false and not a missing result.
    EXPECT_EQ(world.run("return isCollisionBetween(box, hinge)"), "false");
    // Contacts come from the simulation, so the questions about box and ground make sense only
    // after it has been stepped.
    for (int i = 0; i < 3; i++)
        world.physics.updateSimulation();
    EXPECT_EQ(world.run("return isCollisionTest(box), getNumCollisions(box), isCollisionBetween(box, ground)"),
              "true, 1, true");
    EXPECT_EQ(world.run("return isCollisionTest(hinge), getNumCollisions(hinge)"), "false, 0");
    // plain has no physics body. That gives no result at all, unlike hinge above, which has one
    // that touches nothing and answers false and 0.
    EXPECT_EQ(world.run("return isCollisionBetween(box, plain)"), "none");
}

TEST(ScriptApi, EnableParentCollisionReadsBooleansByTruthAndNumbersByZero)
{
    ScriptWorld world;
    // The flag is read from the constraint because the script API has a function to set it but
    // none to read it.
    KPhysicsConstraint* constraint = world.hinge->getPhysicsProperties()->getConstraint();
    const struct
    {
        // Lua source text that is pasted into the call, so '0' with its quotes is a string. Lua
        // itself treats that string as true, yet here it must disable the collision, as nil does.
        const char* value;
        // The opposite sense of the script argument: enabling the collision must leave this false.
        bool disabled;
    } cases[] = {{"true", false}, {"false", true}, {"0", true}, {"1", false}, {"nil", true}, {"'0'", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Starts from the opposite of the expected state, so a call that did nothing would fail
        // the check.
        constraint->setDisableParentCollision(!c.disabled);
        world.run(std::string("enableParentCollision(hinge, ") + c.value + ")");
        EXPECT_EQ(constraint->isParentCollisionDisabled(), c.disabled);
    }
}

TEST(ScriptApi, ActivationTakesPhysicsBodiesOutOfTheWorld)
{
    ScriptWorld world;
    world.run("deactivate(box)");
    EXPECT_FALSE(world.box->isActive());
    // The third argument limits the ray to box, so neither the ground nor another body can answer
    // in its place. The ray passes straight through where box stands.
    EXPECT_EQ(world.run("return rayHit(vec3(0, 0, 10), vec3(0, 0, -10), box)"), "none");
    world.run("activate(box)");
    // The simulation is not stepped in between, so box must be hit at the same height as in the
    // table, 0.95.
    EXPECT_EQ(world.run("return r(rayHit(vec3(0, 0, 10), vec3(0, 0, -10), box))"), "{0,0,0.95}");
}

TEST(ScriptApi, CursorWindowTickLevelAndQuit)
{
    ScriptWorld world;
    world.run("centerCursor()");
    // Half of the 800 by 600 window. The mouse axes must follow to the same centre, given there as
    // a fraction of the window.
    EXPECT_EQ(world.system.cursorX, 400);
    EXPECT_EQ(world.system.cursorY, 300);
    EXPECT_FLOAT_EQ(world.input.axes["MOUSE_X"], 0.5f);
    EXPECT_FLOAT_EQ(world.input.axes["MOUSE_Y"], 0.5f);
    world.run("hideCursor()");
    EXPECT_FALSE(world.system.cursorVisible);
    world.run("showCursor()");
    EXPECT_TRUE(world.system.cursorVisible);

    // The world's clock moves only when the test moves it, so the script must see exactly these
    // 250 ticks.
    world.system.tick += 250;
    EXPECT_EQ(world.run("return getSystemTick()"), "250");

    world.run("loadLevel('next.level')");
    // loadLevel only leaves a request with the engine; the level file does not have to exist for
    // this check.
    EXPECT_STREQ(KEngine::getInstance()->getRequestedLevel(), "next.level");
    // The engine is a shared instance, so the request is withdrawn before the test goes on.
    KEngine::getInstance()->requestLoadLevel(nullptr);

    world.run("enableCameraLayer(camera, 1)");
    // Layers are kept as a bit mask: layer 1 is 1 << 1 = 2.
    EXPECT_EQ(world.camera->getSceneLayer(), 2u);
    world.run("enableCameraLayer(camera, 9)");
    // Layer 9 is refused and the earlier mask stays as it was; it is neither cleared nor limited
    // to the highest layer.
    EXPECT_EQ(world.camera->getSceneLayer(), 2u);
    world.run("disableCameraLayer(camera)");
    EXPECT_EQ(world.camera->getSceneLayer(), 0u);

    // Comes last because it makes the engine inactive.
    world.run("quit()");
    EXPECT_FALSE(KEngine::getInstance()->isActive());
}

TEST(ScriptApi, AHandleOfADeletedObjectDesignatesNothing)
{
    ScriptWorld world;
    // keep is assigned without local, which makes it a Lua global that survives into the later run
    // calls.
    EXPECT_EQ(world.run("keep = getObject('Plain'); return getName(keep)"), "'Plain'");
    world.main->deleteObject(world.plain);
    // The object is gone, so the world's own pointer is cleared to keep anything from using it
    // later.
    world.plain = nullptr;
    // New objects may reuse the freed memory; the old handle must still designate nothing.
    for (int i = 0; i < 8; i++)
        world.main->addNewEntity(nullptr)->setName("Fresh");
    // Readers of different kinds, returning a name, a vector, a parent and a list, must all give
    // no result for the old handle, even if a new object now lies at the same address.
    for (const char* call : {"getName(keep)", "getPosition(keep)", "getParent(keep)", "getChilds(keep)"})
        EXPECT_EQ(world.run(std::string("return ") + call), "none") << call;
    // A write through the old handle must pass without stopping the script, since the return after
    // it still has to run; cloning then gives no result.
    EXPECT_EQ(world.run("setPosition(keep, vec3(1, 2, 3)); return getClone(keep)"), "none");
    // A new object must get a handle that differs from the old one, or scripts holding keep would
    // suddenly be addressing a stranger.
    EXPECT_EQ(world.run("return getObject('Fresh') ~= keep"), "true");
}
