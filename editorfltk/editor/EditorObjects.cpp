// Editor: adding, duplicating and deleting objects, unique names, and parent links that keep an
// object's place in the world.
#include "Editor.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KObject3d.h"
#include "KScene.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace
{
// Position, Euler rotation and scale of a matrix without shear.
void setTransformFromMatrix(KObject3d* object, const KMatrix4x4& matrix)
{
    // Each part is read from the matrix itself, so what the object held before does not matter.
    object->setPosition(matrix.getTranslationPart());
    object->setEulerRotation(matrix.getEulerAngles());
    // The length a unit axis has after the matrix turns it is the scale along that axis: a matrix
    // that stretches X by 2 gives a vector of length 2. A length is zero or more, so no negative
    // scale comes out of this.
    object->setScale(KVector3(matrix.getRotatedVector3(KVector3(1.0f, 0.0f, 0.0f)).getLength(),
                              matrix.getRotatedVector3(KVector3(0.0f, 1.0f, 0.0f)).getLength(),
                              matrix.getRotatedVector3(KVector3(0.0f, 0.0f, 1.0f)).getLength()));
    object->updateMatrix();
}

// Depth (0 for a root) of each listed object, each ancestor counted once however many listed
// objects share it, so a long chain costs its length and not its length squared.
std::unordered_map<const KObject3d*, unsigned int> depthsOf(const std::vector<KObject3d*>& objects)
{
    // Holds the result and also marks which objects have been visited already.
    std::unordered_map<const KObject3d*, unsigned int> depths;
    std::vector<const KObject3d*> chain;
    for (const KObject3d* object : objects)
    {
        chain.clear();
        const KObject3d* o = object;
        // Climbs from the object towards its root and stops early at an ancestor whose depth is
        // already known. An object already in the map leaves the chain empty, so nothing is
        // written for it.
        for (; o && depths.find(o) == depths.end(); o = o->getParent())
            chain.push_back(o);
        // A null o means the climb passed the root, so the topmost object in the chain gets 0;
        // otherwise it sits one below the known ancestor.
        unsigned int depth = o ? depths[o] + 1 : 0;
        // The chain runs from child to root, so it is filled from its end. With A over B over C,
        // listing C gives A 0, B 1, C 2; listing D, another child of B, then stops at B and gives
        // D 2.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it, ++depth)
            depths[*it] = depth;
    }
    return depths;
}

// The names of a scene's objects, for making new names unique without searching the scene for
// each candidate: makeUnique keeps name when no object has it (an empty name never collides),
// else takes base + 1, base + 2, ... up to the first free one. Names made are added, and the
// count reached for a base is remembered (the names below it stay taken), so naming many copies
// costs one pass over the scene in all.
class UniqueNames
{
public:
    // Reads the names once. Objects added or renamed later are unknown here unless their names
    // went through makeUnique, so one instance should serve one uninterrupted operation.
    explicit UniqueNames(KScene* scene)
    {
        m_names.reserve(scene->getObjectsNumber());
        for (unsigned int i = 0; i < scene->getObjectsNumber(); i++)
            m_names.insert(scene->getObjectByIndex(i)->getName());
    }

    // The name is both input and output: the caller passes its first wish and gets back the one to
    // use. The base matters only when that wish is taken.
    void makeUnique(const std::string& base, std::string* name)
    {
        if (!name->empty() && m_names.count(*name))
        {
            // Starts at 0 for a base not seen before, and being a reference it keeps the number
            // reached for the next call.
            int& count = m_counts[base];
            do
                *name = base + std::to_string(++count);
            while (m_names.count(*name));
        }
        // Reserves the name right away, so a second request for it in the same operation gets
        // another number even before an object carries it.
        m_names.insert(*name);
    }

private:
    std::unordered_set<std::string> m_names;
    std::unordered_map<std::string, int> m_counts;
};

// Serves as the fallback name and as the filter of duplicateSelection: null means that objects of
// this type are not copied. Its cases must match those of copyObjectInto.
const char* nameBaseOf(int type)
{
    switch (type)
    {
    case K_OBJECT3D_ENTITY:
        return "Entity";
    case K_OBJECT3D_LIGHT:
        return "Light";
    case K_OBJECT3D_CAMERA:
        return "Camera";
    case K_OBJECT3D_SOUND:
        return "Sound";
    case K_OBJECT3D_TEXT:
        return "Text";
    default:
        return nullptr;
    }
}
}

// The casts rely on getType telling the real class of the object. A type outside the switch gives
// null, which the caller has to check.
KObject3d* Editor::copyObjectInto(KScene* scene, KObject3d* object)
{
    switch (object->getType())
    {
    case K_OBJECT3D_ENTITY: return scene->addNewEntity(*static_cast<KOEntity*>(object));
    case K_OBJECT3D_LIGHT: return scene->addNewLight(*static_cast<KOLight*>(object));
    case K_OBJECT3D_CAMERA: return scene->addNewCamera(*static_cast<KOCamera*>(object));
    case K_OBJECT3D_SOUND: return scene->addNewSound(*static_cast<KOSound*>(object));
    case K_OBJECT3D_TEXT: return scene->addNewText(*static_cast<KOText*>(object));
    default: return nullptr;
    }
}

void Editor::setWorldTransform(KObject3d* object, const KMatrix4x4& matrix)
{
    setTransformFromMatrix(object, matrix);
}

// Leaves the name as it is when there is no scene or an argument is null. Each call reads the
// names of the whole scene, so a loop over many objects should keep one UniqueNames instead, as
// duplicateSelection does.
void Editor::makeUniqueName(const char* base, std::string* name)
{
    KScene* scene = m_level->getCurrentScene();
    if (!scene || !base || !name)
        return;
    UniqueNames names(scene);
    names.makeUnique(base, name);
}

// The mesh is loaded before the scene is touched, so a failed load leaves no object, no selection
// change and no undo step.
bool Editor::addEntity(const char* meshPath)
{
    KScene* scene = m_level->getCurrentScene();
    if (!meshPath || !scene)
        return false;
    KMeshRef* mesh = m_level->loadMesh(meshPath, true);
    if (!mesh)
        return false;
    // "Entity0" is kept while it is free; once taken, counting starts at "Entity1". The name is
    // chosen before the object is added, so the new object can not collide with itself.
    std::string name = "Entity0";
    makeUniqueName("Entity", &name);
    KOEntity* entity = scene->addNewEntity(mesh);
    entity->setName(name.c_str());
    entity->setPosition(getPlacementPoint());
    entity->updateMatrix();
    // Replaces the whole selection by the new object, before the change is recorded.
    m_selection.assign(1, entity);
    recordChange();
    return true;
}

void Editor::addLight()
{
    KScene* scene = m_level->getCurrentScene();
    if (!scene)
        return;
    std::string name = "Light0";
    makeUniqueName("Light", &name);
    KOLight* light = scene->addNewLight();
    light->setName(name.c_str());
    light->setPosition(getPlacementPoint());
    light->setRadius(1000.0f);
    light->updateMatrix();
    m_selection.assign(1, light);
    recordChange();
}

void Editor::addCamera()
{
    KScene* scene = m_level->getCurrentScene();
    if (!scene)
        return;
    std::string name = "Camera0";
    makeUniqueName("Camera", &name);
    KOCamera* camera = scene->addNewCamera();
    camera->setName(name.c_str());
    camera->setPosition(getPlacementPoint());
    camera->setEulerRotation(KVector3(90.0f, 0.0f, 0.0f));
    camera->updateMatrix();
    m_selection.assign(1, camera);
    recordChange();
}

// The sound is first brought into the project and then loaded from the path that gives, not from
// soundPath. An empty path means that failed, and the scene is left alone; message is handed on
// for the reason.
bool Editor::addSound(const char* soundPath, std::string* message)
{
    KScene* scene = m_level->getCurrentScene();
    if (!soundPath || !scene)
        return false;
    const std::string path = bringIntoProject(soundPath, "sounds", message);
    if (path.empty())
        return false;
    KSoundRef* sound = m_level->loadSound(path.c_str(), true);
    if (!sound)
        return false;
    std::string name = "Sound0";
    makeUniqueName("Sound", &name);
    KOSound* object = scene->addNewSound(sound);
    object->setName(name.c_str());
    object->setPosition(getPlacementPoint());
    object->updateMatrix();
    m_selection.assign(1, object);
    recordChange();
    return true;
}

// Follows the same order as addSound: bring the file in, load it, and only then add an object, so
// each early return leaves the scene as it was.
bool Editor::addText(const char* fontPath, std::string* message)
{
    KScene* scene = m_level->getCurrentScene();
    if (!fontPath || !scene)
        return false;
    const std::string path = bringIntoProject(fontPath, "fonts", message);
    if (path.empty())
        return false;
    KFontRef* font = m_level->loadFont(path.c_str());
    if (!font)
        return false;
    std::string name = "Text0";
    makeUniqueName("Text", &name);
    KOText* text = scene->addNewText(font);
    text->setName(name.c_str());
    text->setPosition(getPlacementPoint());
    text->setText("Text");
    text->setEulerRotation(KVector3(180.0f, 0.0f, 0.0f));
    text->updateMatrix();
    m_selection.assign(1, text);
    recordChange();
    return true;
}

void Editor::duplicateSelection()
{
    KScene* scene = m_level->getCurrentScene();
    if (m_selection.empty() || !scene)
        return;

    // The copies are found again by index: those from this one on are new. This relies on the
    // scene appending objects at its end.
    unsigned int first = scene->getObjectsNumber();
    UniqueNames names(scene);
    for (KObject3d* object : m_selection)
    {
        int type = object->getType();
        if (!nameBaseOf(type))
            continue;
        // "Crate" and "Crate1" both give the next free "Crate<n>".
        std::string base = object->getName();
        // Strips the trailing digits: "Crate12" gives "Crate", while "123" leaves nothing and
        // falls back to the name of its type, such as "Entity".
        while (!base.empty() && base.back() >= '0' && base.back() <= '9')
            base.pop_back();
        if (base.empty())
            base = nameBaseOf(type);
        // With "Crate" and "Crate1" both selected, the first copy finds "Crate1" taken and becomes
        // "Crate2"; the second continues from the remembered count and becomes "Crate3".
        std::string name = base + "1";
        names.makeUnique(base, &name);
        KObject3d* copy = copyObjectInto(scene, object);
        if (!copy)
            continue;
        copy->setName(name.c_str());
        // One grid step along X, so the copy does not hide its original.
        KVector3 world = object->getTransformedPosition() + KVector3(m_snap.gridStep, 0.0f, 0.0f);
        // The position of a child is relative to its parent, so the world point is converted
        // first; without a parent the two are the same.
        if (KObject3d* parent = copy->getParent())
            copy->setPosition(parent->getInversePosition(world));
        else
            copy->setPosition(world);
        copy->updateMatrix();
    }

    // The copies become the selection, ready to be moved. If nothing could be copied, the
    // selection ends up empty and no undo step is recorded.
    m_selection.clear();
    for (unsigned int i = first; i < scene->getObjectsNumber(); ++i)
        m_selection.push_back(scene->getObjectByIndex(i));
    if (!m_selection.empty())
        recordChange();
}

void Editor::deleteSelection()
{
    KScene* scene = m_level->getCurrentScene();
    if (!scene || m_selection.empty())
    {
        m_selection.clear();
        return;
    }
    // Deepest first: each object is deleted while its selected ancestors still hold it in place.
    std::vector<KObject3d*> order = m_selection;
    // Measured before anything is deleted, while the parent links are still whole.
    std::unordered_map<const KObject3d*, unsigned int> depths = depthsOf(order);
    // Sorts root A, child B and grandchild C into C, B, A. The sort is stable, so objects of equal
    // depth keep the order in which they were selected.
    std::stable_sort(order.begin(), order.end(),
                     [&depths](const KObject3d* a, const KObject3d* b) { return depths[a] > depths[b]; });
    // Emptied before the objects go, so the selection does not hold pointers to deleted objects.
    m_selection.clear();
    scene->deleteObjects(order);
    recordChange();
}

void Editor::linkObjects(KObject3d* parent, KObject3d* child)
{
    if (!parent || !child)
        return;
    // A refused link ends here, with the child's transform untouched and no undo step.
    if (!child->linkTo(parent))
        return;
    // Expresses the child's world matrix in the space of its parent, so it stays where it is: with
    // no rotation or scale, a parent at X 10 and a child at X 15 give a local X of 5.
    KMatrix4x4 local = parent->getMatrix()->getInverse() * (*child->getMatrix());
    setTransformFromMatrix(child, local);
    recordChange();
}

// The parent serves only as a check that there is a link to undo.
void Editor::unlinkObject(KObject3d* currentParent, KObject3d* object)
{
    if (!currentParent || !object)
        return;
    object->unLink();
    // The matrix still holds the place the object had under its parent. Making it the object's own
    // transform keeps that place: a local X of 5 under a parent at X 10 becomes 15.
    KMatrix4x4 world = *object->getMatrix();
    setTransformFromMatrix(object, world);
    recordChange();
}

bool Editor::applyMaterial(KOEntity* entity, unsigned int index, const MaterialValues& values)
{
    KMeshRef* ref = entity ? entity->getMeshRef() : nullptr;
    KMesh* mesh = ref ? ref->getMesh() : nullptr;
    if (!mesh || index >= mesh->getMaterialsNumber())
        return false;
    m_materialEdits.noteMesh(ref);
    // Reads the values of all materials, replaces one and writes the set back, so the other
    // materials keep theirs. The change lands in the mesh, not in the entity.
    MaterialEdits::MeshValues all = MaterialEdits::read(mesh);
    all[index] = values;
    MaterialEdits::write(mesh, all);
    recordChange();
    return true;
}

bool Editor::saveMeshFile(KMeshRef* ref, std::string* error)
{
    KMesh* mesh = ref ? ref->getMesh() : nullptr;
    if (!mesh)
    {
        if (error)
            *error = "There is no mesh to save.";
        return false;
    }
    std::string path = KEngine::getInstance()->getFullFilename(ref->getFilename());

    // Only a file the XML mesh reader accepts is ours to rewrite.
    KMesh* probe = KMesh::getNew();
    // Reads the file on disk into a throwaway mesh, so the edited one in memory is not overwritten
    // by the test.
    bool isXmlMesh = xmlMeshLoad(path.c_str(), probe);
    probe->destroy();
    std::string text;
    if (!isXmlMesh)
        text = "Can not save the materials: " + path + " is not a Korvane XML mesh file, so it is left unchanged.";
    else if (!xmlMeshSave(path.c_str(), mesh))
        text = "Could not save the mesh file " + path + "!";
    // An empty text stands for success; both kinds of failure are logged and reported here.
    if (!text.empty())
    {
        KLOG(K_LOG_ERROR, "Editor::saveMeshFile", "editorfltk/editor/EditorObjects", "%s", text.c_str());
        if (error)
            *error = text;
        return false;
    }
    // The file now holds what is in memory: no reload of it is needed.
    ref->updateTime();
    // Reached only after a successful write, so a mesh that failed is not marked as saved.
    m_materialEdits.markSaved(ref);
    return true;
}
