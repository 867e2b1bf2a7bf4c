// xmlLevelLoad: rebuilds a level from a level file (read with readTextFile, so packaged levels
// read too).
#include "KLevelFile.h"
#include "KXmlPrint.h"
#include "KXmlRead.h"

#include "KBehavior.h"
#include "KBehaviorCreator.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KFontRef.h"
#include "KLevel.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KScene.h"
#include "KSoundRef.h"
#include "KString.h"
#include "KTextureRef.h"
#include "KTools.h"
#include "KVariable.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The index of a name is the number passed to setCollisionShape, so the order here must match the
// shape numbers used there.
const char* const SHAPE_NAMES[7] = {"Box", "Sphere", "Cone", "Capsule", "Cylinder", "ConvexHull",
                                    "TriangleMesh"};
// The index is the value passed to setAlign, so the order matters.
const char* const ALIGN_NAMES[3] = {"Left", "Right", "Center"};
// The index is cast to K_DATA_MODES, so the order must follow that enum.
const char* const DATA_NAMES[3] = {"Static", "Dynamic", "Stream"};

// Collects printed XML in a string. pugixml may deliver one node in several pieces, so each piece
// is appended.
struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override { text.append((const char*)data, size); }
};

// A vector attribute whose missing components are 0.
bool readVector3(const pugi::xml_node& node, const char* name, KVector3* value)
{
    // Read into a local so that the caller's value changes only on success. With (5, 5, 5) before,
    // a file giving only x as 1 results in (1, 0, 0), while a missing attribute leaves (5, 5, 5).
    KVector3 v(0.0f, 0.0f, 0.0f);
    if (!xmlReadVector3(node, name, &v))
        return false;
    *value = v;
    return true;
}

// An empty function means that nobody listens, which also saves the counting walk in readLevel.
KLevelLoadProgress s_progress;

// The object elements of a scene, as readScene reads them.
const char* const OBJECT_ELEMENTS[] = {"Light", "Camera", "Sound", "Entity", "Text"};

// Builds the scenes of one level from its XML. readLevel creates each scene, and readScene creates
// the objects kind by kind; their readers use readCommon for the shared part and finish with
// readBehaviors. Parent names met on the way collect in m_pending and are linked once the scene's
// objects all exist. An instance serves one load, because its counters are not reset.
class LevelReader
{
public:
    LevelReader(KLevel* level, const std::string& directory) : m_level(level), m_directory(directory) {}

    void readLevel(const pugi::xml_node& levelNode)
    {
        // The total must be known before the first report, so the objects are counted ahead. This
        // walk has to visit the same elements as the reading loops, or the done and total figures
        // would not agree.
        if (s_progress)
            for (pugi::xml_node sceneNode = levelNode.child("Scene"); sceneNode; sceneNode = sceneNode.next_sibling())
                for (const char* element : OBJECT_ELEMENTS)
                    for (pugi::xml_node n = sceneNode.child(element); n; n = n.next_sibling(element))
                        m_total++;
        // Remains 0, the first scene, when the file names no current scene.
        int currentScene = 0;
        xmlReadInt(levelNode.child("properties"), "currentScene", &currentScene);

        int scenesAdded = 0;
        for (pugi::xml_node sceneNode = levelNode.child("Scene"); sceneNode;
             sceneNode = sceneNode.next_sibling())
        {
            // The walk takes every sibling, so stray text between scenes has to be passed over or
            // it would add an empty scene.
            if (sceneNode.type() != pugi::node_element)
                continue;
            KScene* scene = m_level->addNewScene();
            scenesAdded++;
            // scenesAdded already includes this scene, hence the + 1. With currentScene at 1, the
            // second scene arrives with scenesAdded at 2 and is the current one.
            readScene(sceneNode, scene, scenesAdded == currentScene + 1);
        }
        // Makes sure there is at least one scene before one is made current.
        if (m_level->getScenesNumber() == 0)
            m_level->addNewScene();
        // Done last, because the id refers to scenes that must have been added already.
        m_level->setCurrentSceneId((unsigned int)currentScene);
    }

private:
    // One more object read; tells the progress listener every LEVEL_LOAD_PROGRESS_STEP objects.
    void counted()
    {
        // The count goes up with or without a listener. With a step of 1000, a level of 2500
        // objects is reported at 1000 and 2000, and not at its end.
        if (++m_done % LEVEL_LOAD_PROGRESS_STEP == 0 && s_progress)
            s_progress(m_done, m_total);
    }

    // Used for scene scripts, resources and texture variables. A LuaScript's scriptFile does not
    // pass through here; it is stored as written and resolved by KBLua.
    std::string absolute(const char* file) const { return getGlobalFilename(m_directory, std::string(file)); }

    void readScene(const pugi::xml_node& node, KScene* scene, bool isCurrent)
    {
        scene->setName(node.attribute("name").value());
        // Pending links belong to one scene, since parents are looked up among the objects of the
        // same scene only.
        m_pending.clear();

        pugi::xml_attribute script = node.child("script").attribute("file");
        if (script && script.value()[0])
            scene->setScriptFilename(absolute(script.value()).c_str());

        pugi::xml_node properties = node.child("properties");
        // A missing attribute reads as an empty string, which matches no mode name, so the scene
        // keeps the mode it was created with.
        const char* data = properties.attribute("data").value();
        for (int i = 0; i < 3; i++)
            if (strcmp(data, DATA_NAMES[i]) == 0)
                scene->setDataMode((K_DATA_MODES)i);
        KVector3 gravity;
        if (readVector3(properties, "gravity", &gravity))
            scene->setGravity(gravity);

        // Must follow setDataMode, whose result it reads back. A static scene or the current one
        // loads its sounds and meshes at once; a dynamic or streamed scene that is not current
        // asks for references without data.
        bool preload = scene->getDataMode() == K_DATA_STATIC || isCurrent;

        // Objects are created kind by kind, not in file order. counted runs in the loop step, so
        // an object is counted only after it has been read completely, behaviours included.
        for (pugi::xml_node n = node.child("Light"); n; n = n.next_sibling("Light"), counted())
            readLight(n, scene->addNewLight());
        for (pugi::xml_node n = node.child("Camera"); n; n = n.next_sibling("Camera"), counted())
            readCamera(n, scene->addNewCamera());
        for (pugi::xml_node n = node.child("Sound"); n; n = n.next_sibling("Sound"), counted())
            readSound(n, scene, preload);
        for (pugi::xml_node n = node.child("Entity"); n; n = n.next_sibling("Entity"), counted())
            readEntity(n, scene, preload);
        // Takes no preload flag: fonts are loaded whatever the data mode of the scene.
        for (pugi::xml_node n = node.child("Text"); n; n = n.next_sibling("Text"), counted())
            readText(n, scene);

        // The first object of each name, as getObjectByName finds it, without a search per link.
        std::unordered_map<std::string_view, KObject3d*> byName;
        // The map is built only when some object named a parent.
        if (!m_pending.empty())
        {
            byName.reserve(scene->getObjectsNumber());
            for (unsigned int i = 0; i < scene->getObjectsNumber(); i++)
            {
                KObject3d* object = scene->getObjectByIndex(i);
                // emplace keeps the existing entry, so of two objects named "Box" the one with the
                // lower index is the parent. The keys are views of the objects' own names, which
                // must not change while the map is in use.
                byName.emplace(std::string_view(object->getName()), object);
            }
        }
        for (const auto& link : m_pending)
        {
            // A name that no object of the scene carries leaves the child without a parent, and
            // the load goes on.
            auto parent = byName.find(std::string_view(link.second));
            if (parent != byName.end())
                link.first->linkTo(parent->second);
        }
        m_pending.clear();
    }

    // Reads what all object kinds share: name, active state and transform.
    void readCommon(const pugi::xml_node& node, KObject3d* object)
    {
        object->setName(node.attribute("name").value());
        bool active;
        if (xmlReadBool(node.child("active"), "value", &active))
            object->setActive(active);

        pugi::xml_node transform = node.child("transform");
        // Only noted here, because the parent may not exist yet: a Light can hang on an Entity,
        // and entities are read later.
        if (pugi::xml_attribute parent = transform.attribute("parent"))
            m_pending.emplace_back(object, std::string(parent.value()));
        // One variable serves all three reads, as each setter runs only when its own read
        // succeeded.
        KVector3 v;
        if (readVector3(transform, "position", &v))
            object->setPosition(v);
        if (readVector3(transform, "rotation", &v))
            object->setEulerRotation(v);
        if (readVector3(transform, "scale", &v))
            object->setScale(v);
    }

    // A setter is called only for an attribute that is present, so the light keeps its own default
    // for the others. The other readers work the same way.
    void readLight(const pugi::xml_node& node, KOLight* light)
    {
        readCommon(node, light);
        pugi::xml_node p = node.child("properties");
        float f;
        KVector3 v;
        if (xmlReadFloat(p, "radius", &f))
            light->setRadius(f);
        if (readVector3(p, "color", &v))
            light->setColor(v);
        if (xmlReadFloat(p, "intensity", &f))
            light->setIntensity(f);
        if (xmlReadFloat(p, "spotAngle", &f))
            light->setSpotAngle(f);
        if (xmlReadFloat(p, "spotExponent", &f))
            light->setSpotExponent(f);
        bool shadow;
        if (xmlReadBool(p, "shadow", &shadow))
        {
            light->castShadow(shadow);
            // Bias, blur and quality are applied only to a light that casts shadows; otherwise
            // they are ignored even if the file has them.
            if (shadow)
            {
                int quality;
                if (xmlReadFloat(p, "shadowBias", &f))
                    light->setShadowBias(f);
                if (xmlReadFloat(p, "shadowBlur", &f))
                    light->setShadowBlur(f);
                if (xmlReadInt(p, "shadowQuality", &quality))
                    light->setShadowQuality(quality);
            }
        }
        // Behaviours come last, so they are created on an object whose own parameters are already
        // set.
        readBehaviors(node, light);
    }

    void readCamera(const pugi::xml_node& node, KOCamera* camera)
    {
        readCommon(node, camera);
        pugi::xml_node p = node.child("properties");
        float f;
        bool b;
        KVector3 v;
        // The locals f, b and v have no starting value; each is used only after a read that
        // returned true.
        if (readVector3(p, "clearColor", &v))
            camera->setClearColor(v);
        if (xmlReadBool(p, "ortho", &b))
            camera->enableOrtho(b);
        if (xmlReadFloat(p, "fov", &f))
            camera->setFov(f);
        if (xmlReadFloat(p, "clippingNear", &f))
            camera->setClippingNear(f);
        if (xmlReadFloat(p, "clippingFar", &f))
            camera->setClippingFar(f);
        if (xmlReadBool(p, "fog", &b))
            camera->enableFog(b);
        if (xmlReadFloat(p, "fogDistance", &f))
            camera->setFogDistance(f);
        readBehaviors(node, camera);
    }

    void readSound(const pugi::xml_node& node, KScene* scene, bool preload)
    {
        // Stays null when the element has no file attribute, and the sound is then created without
        // a reference.
        KSoundRef* ref = nullptr;
        if (pugi::xml_attribute file = node.attribute("file"))
        {
            std::string path = absolute(file.value());
            // The path is absolute at this point, while the message below prints the name as the
            // level file has it.
            ref = m_level->loadSound(path.c_str(), preload);
            if (!ref)
            {
                fprintf(stderr, "ERROR loading sound : sound %s doesn't exist\n", file.value());
                // A reference without data keeps the file name, so the next save writes it back.
                ref = m_level->loadSound(path.c_str(), false);
            }
        }
        // The object must exist before readCommon, which sets its name and may note it as a child
        // in m_pending.
        KOSound* sound = scene->addNewSound(ref);
        readCommon(node, sound);
        pugi::xml_node p = node.child("properties");
        float f;
        bool b;
        if (xmlReadBool(p, "loop", &b))
            sound->setLooping(b);
        if (xmlReadFloat(p, "pitch", &f))
            sound->setPitch(f);
        if (xmlReadFloat(p, "gain", &f))
            sound->setGain(f);
        if (xmlReadFloat(p, "radius", &f))
            sound->setRadius(f);
        if (xmlReadFloat(p, "rolloff", &f))
            sound->setRolloff(f);
        if (xmlReadBool(p, "relative", &b))
            sound->setRelative(b);
        readBehaviors(node, sound);
    }

    void readEntity(const pugi::xml_node& node, KScene* scene, bool preload)
    {
        KMeshRef* ref = nullptr;
        if (pugi::xml_attribute file = node.attribute("file"))
        {
            std::string path = absolute(file.value());
            // When the data cannot be loaded, the second call asks for the reference alone. The
            // entity then still carries its mesh name, as sounds do.
            ref = m_level->loadMesh(path.c_str(), preload);
            if (!ref)
                ref = m_level->loadMesh(path.c_str(), false);
        }
        KOEntity* entity = scene->addNewEntity(ref);
        readCommon(node, entity);

        pugi::xml_node box = node.child("BoundingBox");
        // Written directly into the entity's box, after the mesh reference was given. A missing
        // min or max leaves that corner as the entity has it.
        readVector3(box, "min", &entity->getBoundingBox()->min);
        readVector3(box, "max", &entity->getBoundingBox()->max);
        int anim;
        if (xmlReadInt(node.child("anim"), "id", &anim))
            entity->changeAnimation(anim);
        bool invisible;
        if (xmlReadBool(node.child("properties"), "invisible", &invisible))
            entity->setInvisible(invisible);

        // The presence of this element is what gives an entity physics; without it no properties
        // are created.
        if (pugi::xml_node physicsNode = node.child("physics"))
        {
            KPhysicsProperties* physics = entity->createPhysicsProperties();
            const char* shape = physicsNode.attribute("shape").value();
            // An unknown or missing shape name matches nothing, and the shape set by
            // createPhysicsProperties remains.
            for (int i = 0; i < 7; i++)
                if (strcmp(shape, SHAPE_NAMES[i]) == 0)
                    physics->setCollisionShape(i);
            bool b;
            float f;
            KVector3 v;
            if (xmlReadBool(physicsNode, "ghost", &b))
                physics->setGhost(b);
            if (xmlReadFloat(physicsNode, "mass", &f))
                physics->setMass(f);
            if (xmlReadFloat(physicsNode, "friction", &f))
                physics->setFriction(f);
            if (xmlReadFloat(physicsNode, "restitution", &f))
                physics->setRestitution(f);
            if (xmlReadFloat(physicsNode, "linearDamping", &f))
                physics->setLinearDamping(f);
            if (xmlReadFloat(physicsNode, "angularDamping", &f))
                physics->setAngularDamping(f);
            if (xmlReadFloat(physicsNode, "angularFactor", &f))
                physics->setAngularFactor(f);
            if (readVector3(physicsNode, "linearFactor", &v))
                physics->setLinearFactor(v);

            // The constraint element stands beside physics and not inside it, but it is read only
            // here because the physics properties create the constraint. An entity without physics
            // has its constraint element ignored.
            if (pugi::xml_node c = node.child("constraint"))
            {
                KPhysicsConstraint* constraint = physics->createConstraint();
                // Kept as a name, so unlike a transform parent it needs no place in m_pending.
                if (pugi::xml_attribute parent = c.attribute("parent"))
                    constraint->setParentName(parent.value());
                if (readVector3(c, "pivot", &v))
                    constraint->setPivot(v);
                if (readVector3(c, "lowerLinearLimit", &v))
                    constraint->setLowerLinearLimit(v);
                if (readVector3(c, "upperLinearLimit", &v))
                    constraint->setUpperLinearLimit(v);
                if (readVector3(c, "lowerAngularLimit", &v))
                    constraint->setLowerAngularLimit(v);
                if (readVector3(c, "upperAngularLimit", &v))
                    constraint->setUpperAngularLimit(v);
                if (xmlReadBool(c, "disableParentCollision", &b))
                    constraint->setDisableParentCollision(b);
            }
        }
        readBehaviors(node, entity);
    }

    void readText(const pugi::xml_node& node, KScene* scene)
    {
        KFontRef* ref = nullptr;
        if (pugi::xml_attribute file = node.attribute("file"))
        {
            std::string path = absolute(file.value());
            ref = m_level->loadFont(path.c_str());
            if (!ref)
            {
                fprintf(stderr, "ERROR loading text : font %s doesn't exist\n", file.value());
                // loadFont has no flag to ask for a reference without data, so the reference is
                // built by hand here.
                ref = keepFontName(path.c_str());
            }
        }
        KOText* text = scene->addNewText(ref);
        readCommon(node, text);
        pugi::xml_node p = node.child("properties");
        float f;
        if (xmlReadFloat(p, "size", &f))
            text->setSize(f);
        const char* align = p.attribute("align").value();
        for (int i = 0; i < 3; i++)
            if (strcmp(align, ALIGN_NAMES[i]) == 0)
                text->setAlign(i);
        // Missing components stay at 1 here, in contrast to readVector3, which fills them with 0.
        KVector4 color(1.0f, 1.0f, 1.0f, 1.0f);
        if (xmlReadVector4(p, "color", &color))
            text->setColor(color);

        // The text is one CDATA section, or several adjacent ones when it held "]]>".
        pugi::xml_node data = node.child("textData").first_child();
        // Without a text node setText is not called, and the object keeps the text it was created
        // with.
        if (data && (data.type() == pugi::node_cdata || data.type() == pugi::node_pcdata))
        {
            std::string value;
            // Joins neighbouring sections until a node of another type. A text "a]]>b", stored for
            // example as "a]]" and ">b", comes back whole.
            for (; data && (data.type() == pugi::node_cdata || data.type() == pugi::node_pcdata);
                 data = data.next_sibling())
                value.append(data.value());
            text->setText(value.c_str());
        }
        readBehaviors(node, text);
    }

    // A font file no loader accepts still gets a reference (with an empty font) so that its name
    // is written back at the next save.
    KFontRef* keepFontName(const char* path)
    {
        // The null stands for the font that could not be loaded; only the path matters here.
        KFontRef* ref = KFontRef::getNew(nullptr, path);
        ref->updateTime();
        // Registered with the level's font manager, so the level holds this reference along with
        // those of its loaded fonts.
        m_level->getFontManager()->addRef(ref);
        return ref;
    }

    // An unknown behaviour in the level writer's own layout, indented as behaviours are (three
    // tabs), so saving writes it back as it would write a known one: the element's attributes
    // on its line, each child's attributes one per line; a child holding elements or text of
    // its own on one line as it was.
    static std::string formatUnresolvedBehavior(const pugi::xml_node& behavior)
    {
        auto attribute = [](std::string* out, const pugi::xml_attribute& a) {
            out->append(a.name());
            out->append("=\"");
            // The parser has already decoded the value, so it must be encoded again; a quote or an
            // ampersand would otherwise break the markup.
            xmlEncodeString(out, a.value());
            out->push_back('"');
        };
        // Builds the text by hand because pugixml's own printing would not give this layout. A
        // behaviour with one properties child holding a and b becomes an opening line, a line with
        // "<properties", one line for each attribute and a closing line.
        std::string text = "\t\t\t<";
        text.append(behavior.name());
        for (pugi::xml_attribute a = behavior.first_attribute(); a; a = a.next_attribute())
        {
            text.push_back(' ');
            attribute(&text, a);
        }
        // Without children the element closes on its own line, and no separate end tag is needed.
        if (!behavior.first_child())
            return text + " />";
        text.append(">\n");
        for (pugi::xml_node child = behavior.first_child(); child; child = child.next_sibling())
        {
            if (child.type() != pugi::node_element)
                continue;
            if (child.first_child())
            {
                StringWriter raw;
                // The raw format adds no indentation or line breaks, which keeps the child on a
                // single line.
                child.print(raw, "", pugi::format_raw);
                text.append("\t\t\t\t" + raw.text + "\n");
                continue;
            }
            text.append("\t\t\t\t<");
            text.append(child.name());
            text.append(" \n");
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute())
            {
                text.append("\t\t\t\t\t");
                attribute(&text, a);
                // The break goes between attributes and not after the last one, so the closing "
                // />" ends up on the last attribute's line.
                if (a.next_attribute())
                    text.push_back('\n');
            }
            text.append(" />\n");
        }
        text.append("\t\t\t</");
        text.append(behavior.name());
        text.push_back('>');
        return text;
    }

    // Creates the object's behaviours in file order and fills their variables from the properties
    // element.
    void readBehaviors(const pugi::xml_node& node, KObject3d* object)
    {
        KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
        for (pugi::xml_node b = node.child("Behavior"); b; b = b.next_sibling("Behavior"))
        {
            const char* name = b.attribute("name").value();
            KBehaviorCreator* creator = manager->getBehaviorByName(name);
            // A creator that returns null is handled like an unregistered type, so the element is
            // kept in that case too.
            KBehavior* behavior = creator ? creator->getNewBehavior(object) : nullptr;
            if (!behavior)
            {
                fprintf(stderr, "Warning : unable to load behavior \"%s\"\n", name);
                // Stored at this point of the loop, which gives it its place between the
                // behaviours added before and after it.
                object->addUnresolvedBehavior(formatUnresolvedBehavior(b));
                continue;
            }
            // Added before its variables are read, so a behaviour without a properties element
            // still belongs to the object.
            object->addBehavior(behavior);
            pugi::xml_node properties = b.child("properties");
            if (!properties)
                continue;
            // For a behaviour such as LuaScript, this call runs the script to find its variables,
            // so the count holds only for the moment.
            unsigned int count = behavior->getVariablesNumber();
            for (unsigned int i = 0; i < count; i++)
            {
                KVariable variable = behavior->getVariable(i);
                // Setting a string can make more variables appear. A LuaScript starts with only
                // "scriptFile", count 1; once that is set, the new count runs the script, and with
                // two public variables it becomes 3, so the loop goes on to ids 1 and 2. Values
                // set in earlier rounds survive, because KBLua keeps variables whose name and kind
                // are unchanged.
                if (readVariable(properties, variable))
                    count = behavior->getVariablesNumber();
            }
        }
    }

    // Returns true when a string was set (the behaviour's variable list may have changed).
    bool readVariable(const pugi::xml_node& properties, const KVariable& variable)
    {
        void* pointer = variable.getPointer();
        const char* name = variable.getName();
        pugi::xml_attribute attribute = properties.attribute(name);
        // A variable the file does not mention keeps the behaviour's value, and a descriptor
        // without a pointer has nowhere to write.
        if (!pointer || !attribute)
            return false;
        switch (variable.getType())
        {
        case K_VARIABLE_BOOL:
            xmlReadBool(properties, name, (bool*)pointer);
            return false;
        case K_VARIABLE_INT:
            xmlReadInt(properties, name, (int*)pointer);
            return false;
        case K_VARIABLE_UINT:
            xmlReadUInt(properties, name, (unsigned int*)pointer);
            return false;
        case K_VARIABLE_FLOAT:
            xmlReadFloat(properties, name, (float*)pointer);
            return false;
        case K_VARIABLE_STRING:
            ((KString*)pointer)->set(attribute.value());
            return true;
        case K_VARIABLE_VEC2:
            xmlReadVector2(properties, name, (KVector2*)pointer);
            return false;
        case K_VARIABLE_VEC3:
            xmlReadVector3(properties, name, (KVector3*)pointer);
            return false;
        case K_VARIABLE_VEC4:
            xmlReadVector4(properties, name, (KVector4*)pointer);
            return false;
        // The attribute holds a path relative to the level file. The reference that loadTexture
        // returns is stored in the behaviour's own pointer.
        case K_VARIABLE_TEXTURE_REF:
            *(KTextureRef**)pointer = m_level->loadTexture(absolute(attribute.value()).c_str(), true, true);
            return false;
        // Types without a case, such as K_VARIABLE_QUAT, are passed over and keep the value the
        // behaviour gave them.
        default:
            return false;
        }
    }

    KLevel* m_level;
    std::string m_directory;
    // Each child with the name of the parent it wants, filled by readCommon and used up at the end
    // of readScene.
    std::vector<std::pair<KObject3d*, std::string>> m_pending;
    size_t m_done = 0;
    // Remains 0 when no listener is set, as nothing is counted ahead then.
    size_t m_total = 0;
};

} // namespace

bool xmlLevelLoad(const char* path, KLevel* level, bool clearAll)
{
    if (!path || !level)
        return false;
    // The text must outlive the document, which is parsed in place.
    std::unique_ptr<char[]> text(readTextFile(path));
    if (!text)
        return false;
    pugi::xml_document document;
    if (!document.load_buffer_inplace(text.get(), strlen(text.get()), pugi::parse_default, pugi::encoding_utf8))
        return false;
    pugi::xml_node root = document.document_element();
    if (!root || strcmp(root.name(), "Korvane") != 0)
        return false;
    pugi::xml_node levelNode = root.child("Level");
    // The last test before anything is changed. After it the load returns true, even if single
    // resources or behaviours could not be resolved.
    if (!levelNode || !levelNode.child("Scene"))
        return false;

    // The level being built becomes the engine's level while it is read, so code reached from the
    // readers that asks the engine for its level gets this one. The previous level is put back
    // afterwards.
    KEngine* engine = KEngine::getInstance();
    KLevel* previous = engine->getLevel();
    if (clearAll)
        level->clear();
    else
        level->clearScenes();
    engine->setLevel(level);
    // Names in the file are resolved against this directory, so a level moved together with its
    // resources still finds them.
    LevelReader reader(level, getRepertory(std::string(path)));
    reader.readLevel(levelNode);
    engine->setLevel(previous);
    return true;
}

void xmlSetLevelLoadProgress(const KLevelLoadProgress& progress)
{
    // The function object is copied and serves later loads until it is replaced. Whatever it
    // captured by reference has to live that long.
    s_progress = progress;
}

// The target must really be a KLevel, since the cast is not checked. A null target is refused by
// xmlLevelLoad.
bool xmlLevelLoadEntry(const char* filename, void* level)
{
    return xmlLevelLoad(filename, (KLevel*)level, true);
}
