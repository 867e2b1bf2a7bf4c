// KScene: one scene of a level: its name, script file, data mode and gravity, and every object in
// it. The scene owns its objects (created by the addNew* operations, freed by deleteObject, clearObjects
// and its destructor); it owns none of the resources they use (the level's data managers do).
//
// Objects are listed twice: once in creation order across all types (getObjectByIndex, the
// order names are looked up and unique names are made in) and once per type.
//
// At game time begin() prepares physics, runs the scene script and starts the sounds, update()
// runs one frame and end() takes it all down again. Outside a game run the scene is plain data
// the editor changes and draws.
#pragma once

#include "KString.h"
#include "KVector3.h"
#include "KQuaternion.h"

#include <map>
#include <string>
#include <unordered_set>
#include <vector>

class KObject3d;
class KOCamera;
class KOLight;
class KOEntity;
class KOSound;
class KOText;
class KMeshRef;
class KSoundRef;
class KFontRef;

// When the scene's meshes and sounds are read: a static scene's with the level, a dynamic or
// streamed scene's only when the scene becomes current (and they are freed again when a running
// game leaves it). The values are those of the level file.
enum K_DATA_MODES : int
{
    K_DATA_STATIC = 0,
    K_DATA_DYNAMIC = 1,
    K_DATA_STREAM = 2
};

class KScene
{
public:
    KScene();
    ~KScene();
    KScene(const KScene&) = delete;
    KScene& operator=(const KScene&) = delete;

    void setName(const char* name) { m_name.set(name); }
    // Never null.
    const char* getName() const { return m_name.getSafeString(); }
    // The scene's Lua script; relative names are taken against the engine's working directory.
    void setScriptFilename(const char* filename) { m_scriptFilename.set(filename); }
    // Never null ("" when the scene has no script).
    const char* getScriptFilename() const { return m_scriptFilename.getSafeString(); }
    void setDataMode(K_DATA_MODES mode) { m_dataMode = mode; }
    K_DATA_MODES getDataMode() const { return m_dataMode; }
    // The physics world's gravity while the scene runs; (0, 0, -10) by default. Setting it while
    // the scene runs also sets the physics world's gravity.
    void setGravity(const KVector3& gravity);
    const KVector3& getGravity() const { return m_gravity; }

    // New objects. Each is appended to the all-objects list and to its type's list and named ""
    // until the caller names it. A null resource gives an object without data.
    KOCamera* addNewCamera();
    KOLight* addNewLight();
    KOEntity* addNewEntity(KMeshRef* meshRef);
    KOSound* addNewSound(KSoundRef* soundRef);
    KOText* addNewText(KFontRef* fontRef);
    // Copies of an object through its copy constructor: its own data and a copy of each of its
    // behaviours, linked to the same parent (so it lies where the source lies), without children.
    // A copied entity's physics properties carry no physics context ids: it has no collision
    // object until prepareCollisionObject. The source may belong to another scene; a copied
    // parent link to an object of another scene is removed.
    KOCamera* addNewCamera(const KOCamera& camera);
    KOLight* addNewLight(const KOLight& light);
    KOEntity* addNewEntity(const KOEntity& entity);
    KOSound* addNewSound(const KOSound& sound);
    KOText* addNewText(const KOText& text);

    // Removes the object from the scene and frees it with its behaviours. Its children stay in the
    // scene, unlinked, keeping their place in the world; its collision object, shape and
    // constraint are deleted, and so are the constraints of other entities whose parent it was.
    // Does nothing for null or an object of another scene.
    void deleteObject(KObject3d* object);
    // deleteObject of each listed object in that order (nulls and objects of other scenes are
    // skipped), in time linear in the scene's size however many are listed.
    void deleteObjects(const std::vector<KObject3d*>& objects);
    // Frees every object.
    void clearObjects();

    // All objects, in creation order.
    unsigned int getObjectsNumber() const { return (unsigned int)m_objects.size(); }
    // Null when index is out of range (likewise for every by-index getter below).
    KObject3d* getObjectByIndex(unsigned int index) const;
    // The first object, in creation order, whose name is exactly name; null when none.
    KObject3d* getObjectByName(const char* name) const;
    // Index in the all-objects list; false when the object is not in the scene.
    bool getObjectIndex(const KObject3d* object, unsigned int* index) const;

    unsigned int getCamerasNumber() const { return (unsigned int)m_cameras.size(); }
    unsigned int getLightsNumber() const { return (unsigned int)m_lights.size(); }
    unsigned int getEntitiesNumber() const { return (unsigned int)m_entities.size(); }
    unsigned int getSoundsNumber() const { return (unsigned int)m_sounds.size(); }
    unsigned int getTextsNumber() const { return (unsigned int)m_texts.size(); }
    KOCamera* getCameraByIndex(unsigned int index) const;
    KOLight* getLightByIndex(unsigned int index) const;
    KOEntity* getEntityByIndex(unsigned int index) const;
    KOSound* getSoundByIndex(unsigned int index) const;
    KOText* getTextByIndex(unsigned int index) const;
    // The first object of that type with exactly that name; null when none.
    KOCamera* getCameraByName(const char* name) const;
    KOLight* getLightByName(const char* name) const;
    KOEntity* getEntityByName(const char* name) const;
    KOSound* getSoundByName(const char* name) const;
    KOText* getTextByName(const char* name) const;

    // The camera the game views the scene through: the camera at the current camera index, which
    // is 0 (the first camera) until set. Null when the scene has no camera.
    KOCamera* getCurrentCamera() const;
    // An index past the last camera is kept; getCurrentCamera then falls back to the first camera.
    void setCurrentCameraId(unsigned int id) { m_currentCamera = id; }
    unsigned int getCurrentCameraId() const { return m_currentCamera; }
    // Makes camera current when it is one of the scene's cameras; false otherwise.
    bool setCurrentCamera(const KOCamera* camera);

    // Recomputes every object's world matrix, each parent before its children.
    void updateObjectsMatrices();
    // Draws the scene through the engine's renderer (nothing when there is none). The camera must
    // already be enabled.
    void draw(KOCamera* camera);
    // Calls draw() on every behaviour of every active object.
    void drawObjectsBehaviors();
    // Calls update() on every active object (which runs its behaviours); objects added while this
    // runs are updated from the next frame on.
    void updateObjects();

    // Physics. All do nothing without a physics context.
    // (Re)builds the entity's collision shape from its physics properties and bounding box (scaled
    // by the entity's world scale) and stores its id in the properties; false when the entity has
    // no physics properties, an unknown shape code, or a convex hull or triangle mesh without mesh
    // data. From the scaled box (sides X, Y, Z): box of half the sides; sphere of half the longest
    // side; cone and cylinder of radius half the longer of X and Y and height Z; capsule of that
    // radius whose caps fit in Z. Cones, capsules and cylinders are stood along Z, and a shape
    // whose box is not centred on the entity's origin sits at the box centre: both make a compound
    // shape holding the primitive. A convex hull spans the vertices of every submesh; a triangle
    // mesh is one per submesh (a compound when there are several).
    bool prepareCollisionShape(KOEntity* entity);
    // (Re)creates the entity's collision object (ghost or rigid body) at its world transform with
    // its physics values; deletes an existing one first. False when no object was made.
    bool prepareCollisionObject(KOEntity* entity);
    // (Re)creates the entity's constraint to the entity of this scene named by the constraint's
    // parent name, with its pivot and limits. False when the entity has no constraint, the parent is
    // not found or either has no collision object.
    bool prepareConstraints(KOEntity* entity);
    // Builds a fresh physics world for the scene: world bounds from the entities' boxes, the
    // scene's gravity, then every entity's collision object and then every constraint.
    void preparePhysics();
    // Deletes every constraint, collision object and shape of the scene's entities and clears
    // their ids; the world itself stays.
    void clearPhysics();

    // Game time; the engine's services are used as they are set (any may be missing).
    // begin(): matrices updated, physics world prepared, the scene script run on the engine's script
    //   context (a scene without script stops the context's script), every active sound object
    //   with sound data played.
    // update(): one frame: the script's "onSceneUpdate", then update() of every active object
    //   (behaviours, animation, sound positions), then physics (ghosts and bodies that game code
    //   moved are placed, the world steps, dynamic bodies are read back into their entities),
    //   then every matrix. A scene change asked for during the frame is performed at its end.
    // end(): sounds stopped, physics cleared, the script stopped.
    // update and end do nothing unless the scene was begun. Destroying a running scene ends it.
    void begin();
    void update();
    void end();
    bool isRunning() const { return m_isRunning; }
    // True while update() runs (scripts and behaviours of the scene may be executing).
    bool isUpdating() const { return m_isUpdating; }
    // Frames run by update() since begin().
    unsigned long getCurrentFrame() const { return m_currentFrame; }

private:
    template <class T> T* appendObject(T* object, std::vector<T*>* list);
    // A fresh pair of walk marks (see KObject3d::setWalkMark): the returned value and one more.
    unsigned int nextWalkMarks();
    void deleteEntityPhysics(KOEntity* entity);
    void deleteConstraintsOnParent(KOEntity* parent);
    void syncPhysicsBefore();
    void syncPhysicsAfter();

    KString m_name;
    KString m_scriptFilename;
    K_DATA_MODES m_dataMode = K_DATA_STATIC;
    KVector3 m_gravity;

    std::vector<KObject3d*> m_objects;
    // The same objects, for membership tests without a search of the list.
    std::unordered_set<const KObject3d*> m_members;
    std::vector<KOCamera*> m_cameras;
    std::vector<KOLight*> m_lights;
    std::vector<KOEntity*> m_entities;
    std::vector<KOSound*> m_sounds;
    std::vector<KOText*> m_texts;
    unsigned int m_currentCamera = 0;
    // Scratch lists of the matrix pass, kept to spare allocations per frame.
    std::vector<KObject3d*> m_walkStack;
    std::vector<KObject3d*> m_walkLinked;

    bool m_isRunning = false;
    bool m_isUpdating = false;
    unsigned long m_currentFrame = 0;

    // Shapes inside an entity's compound shape (its properties hold the compound's id).
    std::map<const KOEntity*, std::vector<unsigned int>> m_childShapes;

    // World transform each physics entity had when it was last written to or read from its
    // collision object; a difference before a step means game code moved the entity.
    struct PhysicsPose
    {
        KVector3 position;
        KQuaternion rotation;
    };
    std::map<const KOEntity*, PhysicsPose> m_physicsPoses;
};
