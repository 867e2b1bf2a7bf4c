// xmlLevelSave: writes a level file through KSafeFile (temporary file beside the target, renamed
// over it only after a complete, flushed write).
#include "KLevelFile.h"
#include "KXmlPrint.h"

#include "KBehavior.h"
#include "KFile.h"
#include "KFileTools.h"
#include "KFontRef.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KPhysicsConstraint.h"
#include "KPhysicsProperties.h"
#include "KSafeFile.h"
#include "KScene.h"
#include "KSoundRef.h"
#include "KTools.h"
#include "KVariable.h"
#include "KXmlBuffer.h"

#include <string>

namespace {

const char* const LOG_FILE = "common/kfilemanager/klevelsave";

// Indexed by the value of getCollisionShape(), so the order must match those values: shape 3 is
// saved as "Capsule". writeEntity checks for 0 to 6 before indexing, and that range has to change
// along with the table.
const char* const SHAPE_NAMES[7] = {"Box", "Sphere", "Cone", "Capsule", "Cylinder", "ConvexHull",
                                    "TriangleMesh"};
// Indexed by getAlign() in writeText, which checks for 0 to 2 first.
const char* const ALIGN_NAMES[3] = {"Left", "Right", "Center"};
// Indexed by getDataMode() in writeScene, under the same kind of range check.
const char* const DATA_NAMES[3] = {"Static", "Dynamic", "Stream"};

// An element whose attributes stand one per line: "<name ", then each attribute on its own
// line at tabs + 1, the last one closed by " />".
class AttributeLines
{
public:
    // The element is opened at once and stays open until end(), so nothing but its attributes may
    // go to the same buffer in between. An element at tabs 3 gets its attribute lines at 4.
    AttributeLines(KXmlBuffer* out, const char* name, unsigned int tabs) : m_out(out), m_tabs(tabs + 1)
    {
        xmlOpenAttributes(m_out, name, tabs);
        xmlWriteText(m_out, "\n");
    }
    // Starts the next attribute line; returns the buffer to print it to.
    KXmlBuffer* next()
    {
        // The break goes before every attribute except the first, whose line the constructor has
        // already started. That leaves the last attribute without a break after it, so end() can
        // close the element on the same line. Call next() only when an attribute really follows,
        // or an empty line is left behind.
        if (!m_first)
            xmlWriteText(m_out, "\n");
        m_first = false;
        xmlWriteTabs(m_out, m_tabs);
        return m_out;
    }
    // Must be called by hand after the last attribute: no destructor does it, and without it the
    // element would stay open in the file.
    void end() { xmlEndEmptyElement(m_out, "\n"); }

private:
    KXmlBuffer* m_out;
    unsigned int m_tabs;
    bool m_first = true;
};

// The components go out in x, y, z order as one attribute. No line break or separator is added
// here, so callers place those themselves.
void writeVector(KXmlBuffer* out, const char* name, const KVector3& v)
{
    float values[3] = {v.x, v.y, v.z};
    xmlWriteFloats(out, name, values, 3, nullptr);
}

// Walks the level and prints each part straight to the buffer, so the order of the calls is the
// layout of the file. None of the methods reports failure; xmlLevelSave learns of it from the
// buffer at the end.
class LevelWriter
{
public:
    LevelWriter(KXmlBuffer* out, const std::string& directory) : m_out(out), m_directory(directory) {}

    void writeLevel(KLevel* level)
    {
        // The version attribute is passed as part of the element name, which is why the matching
        // close call gives the bare name "Korvane".
        xmlOpenElement(m_out, "Korvane version=\"3.0\"", 0, "\n\n");
        xmlOpenElement(m_out, "Level", 0, "\n\n");
        xmlOpenAttributes(m_out, "properties", 1);
        // This is the current scene's id, while the scenes below are walked by index. No Scene
        // element records an id of its own.
        xmlWriteInt(m_out, "currentScene", (int)level->getCurrentSceneId(), nullptr);
        xmlEndEmptyElement(m_out, "\n\n");
        for (unsigned int i = 0; i < level->getScenesNumber(); i++)
            writeScene(level->getSceneByIndex(i));
        xmlWriteText(m_out, "\n");
        xmlCloseElement(m_out, "Level", 0, "\n\n");
        xmlCloseElement(m_out, "Korvane", 0, nullptr);
    }

private:
    void writeScene(KScene* scene)
    {
        xmlOpenAttributes(m_out, "Scene", 1);
        xmlWriteString(m_out, "name", scene->getName(), nullptr);
        xmlEndStartTag(m_out, "\n\n");
        // The filename is tested for being empty, not for being null, so getScriptFilename() has
        // to return a valid string. A scene with no script gets no script element.
        if (scene->getScriptFilename()[0])
        {
            xmlOpenAttributes(m_out, "script", 2);
            xmlWriteFilename(m_out, "file", scene->getScriptFilename(), m_directory.c_str(), nullptr);
            xmlEndEmptyElement(m_out, "\n");
        }
        {
            AttributeLines properties(m_out, "properties", 2);
            int mode = scene->getDataMode();
            // A mode outside the table leaves the attribute out instead of reading past the array.
            // next() is called inside the condition so that a skipped attribute starts no line.
            if (mode >= 0 && mode <= 2)
                xmlWriteString(properties.next(), "data", DATA_NAMES[mode], nullptr);
            writeVector(properties.next(), "gravity", scene->getGravity());
            properties.end();
        }
        xmlWriteText(m_out, "\n");

        // Objects are grouped by kind, each group in the scene's index order. Parents are saved by
        // name, so a light may name an entity that appears only further down the file.
        for (unsigned int i = 0; i < scene->getLightsNumber(); i++)
            writeLight(scene->getLightByIndex(i));
        for (unsigned int i = 0; i < scene->getCamerasNumber(); i++)
            writeCamera(scene->getCameraByIndex(i));
        for (unsigned int i = 0; i < scene->getSoundsNumber(); i++)
            writeSound(scene->getSoundByIndex(i));
        for (unsigned int i = 0; i < scene->getEntitiesNumber(); i++)
            writeEntity(scene->getEntityByIndex(i));
        for (unsigned int i = 0; i < scene->getTextsNumber(); i++)
            writeText(scene->getTextByIndex(i));

        xmlWriteText(m_out, "\n");
        xmlCloseElement(m_out, "Scene", 1, "\n");
    }

    // Leaves the element open for the caller's content; closeObject must follow with the same
    // element name. A null or empty filename means no file attribute, which is how lights and
    // cameras use it.
    void openObject(const char* element, KObject3d* object, const char* filename)
    {
        xmlOpenAttributes(m_out, element, 2);
        xmlWriteString(m_out, "name", object->getName(), nullptr);
        if (filename && filename[0])
        {
            // Both attributes share one line here, so the space between them is written by hand.
            xmlWriteText(m_out, " ");
            xmlWriteFilename(m_out, "file", filename, m_directory.c_str(), nullptr);
        }
        xmlEndStartTag(m_out, "\n");
    }

    // The part shared by all five object kinds, written between openObject and closeObject.
    void writeCommon(KObject3d* object)
    {
        xmlOpenAttributes(m_out, "active", 3);
        xmlWriteBool(m_out, "value", object->isActive(), nullptr);
        xmlEndEmptyElement(m_out, "\n");

        AttributeLines transform(m_out, "transform", 3);
        // The link is stored as the parent's name. An object without a parent has no parent
        // attribute at all.
        if (KObject3d* parent = object->getParent())
            xmlWriteString(transform.next(), "parent", parent->getName(), nullptr);
        writeVector(transform.next(), "position", object->getPosition());
        writeVector(transform.next(), "rotation", object->getEulerRotation());
        writeVector(transform.next(), "scale", object->getScale());
        transform.end();
    }

    // Behaviours come last inside the object's element, so this must run after the object's other
    // child elements are written.
    void closeObject(const char* element, KObject3d* object)
    {
        writeBehaviors(object);
        xmlCloseElement(m_out, element, 2, "\n");
    }

    void writeLight(KOLight* light)
    {
        openObject("Light", light, nullptr);
        writeCommon(light);
        AttributeLines p(m_out, "properties", 3);
        xmlWriteFloat(p.next(), "radius", light->getRadius(), nullptr);
        writeVector(p.next(), "color", light->getColor());
        xmlWriteFloat(p.next(), "intensity", light->getIntensity(), nullptr);
        xmlWriteFloat(p.next(), "spotAngle", light->getSpotAngle(), nullptr);
        xmlWriteFloat(p.next(), "spotExponent", light->getSpotExponent(), nullptr);
        xmlWriteBool(p.next(), "shadow", light->isCastingShadow(), nullptr);
        // The three detail settings are saved only for a light that casts shadows. Otherwise the
        // file holds just the false "shadow" value, and the bias, blur and quality are not kept.
        if (light->isCastingShadow())
        {
            xmlWriteFloat(p.next(), "shadowBias", light->getShadowBias(), nullptr);
            xmlWriteFloat(p.next(), "shadowBlur", light->getShadowBlur(), nullptr);
            xmlWriteInt(p.next(), "shadowQuality", light->getShadowQuality(), nullptr);
        }
        p.end();
        closeObject("Light", light);
    }

    void writeCamera(KOCamera* camera)
    {
        openObject("Camera", camera, nullptr);
        writeCommon(camera);
        // Every setting is written whatever the switches say: fov also for an ortho camera,
        // fogDistance also with fog off, so switching a mode off does not lose its value in the
        // file.
        AttributeLines p(m_out, "properties", 3);
        writeVector(p.next(), "clearColor", camera->getClearColor());
        xmlWriteBool(p.next(), "ortho", camera->isOrtho(), nullptr);
        xmlWriteFloat(p.next(), "fov", camera->getFov(), nullptr);
        xmlWriteFloat(p.next(), "clippingNear", camera->getClippingNear(), nullptr);
        xmlWriteFloat(p.next(), "clippingFar", camera->getClippingFar(), nullptr);
        xmlWriteBool(p.next(), "fog", camera->hasFog(), nullptr);
        xmlWriteFloat(p.next(), "fogDistance", camera->getFogDistance(), nullptr);
        p.end();
        closeObject("Camera", camera);
    }

    void writeSound(KOSound* sound)
    {
        KSoundRef* ref = sound->getSoundRef();
        // A sound without a reference is still saved, only without its file attribute.
        openObject("Sound", sound, ref ? ref->getFilename() : nullptr);
        writeCommon(sound);
        AttributeLines p(m_out, "properties", 3);
        xmlWriteBool(p.next(), "loop", sound->isLooping(), nullptr);
        xmlWriteFloat(p.next(), "pitch", sound->getPitch(), nullptr);
        xmlWriteFloat(p.next(), "gain", sound->getGain(), nullptr);
        xmlWriteFloat(p.next(), "radius", sound->getRadius(), nullptr);
        xmlWriteFloat(p.next(), "rolloff", sound->getRolloff(), nullptr);
        xmlWriteBool(p.next(), "relative", sound->isRelative(), nullptr);
        p.end();
        closeObject("Sound", sound);
    }

    void writeEntity(KOEntity* entity)
    {
        KMeshRef* ref = entity->getMeshRef();
        openObject("Entity", entity, ref ? ref->getFilename() : nullptr);

        const KBox3d* box = entity->getBoundingBox();
        // The box and the animation id are short enough for one line each, so they print to the
        // buffer directly instead of through AttributeLines, with the separating space added by
        // hand.
        xmlOpenAttributes(m_out, "BoundingBox", 3);
        writeVector(m_out, "min", box->min);
        xmlWriteText(m_out, " ");
        writeVector(m_out, "max", box->max);
        xmlEndEmptyElement(m_out, "\n");
        xmlOpenAttributes(m_out, "anim", 3);
        xmlWriteInt(m_out, "id", entity->getAnimationId(), nullptr);
        xmlEndEmptyElement(m_out, "\n");

        writeCommon(entity);
        {
            AttributeLines p(m_out, "properties", 3);
            xmlWriteBool(p.next(), "invisible", entity->isInvisible(), nullptr);
            p.end();
        }
        // An entity without physics properties gets neither a physics nor a constraint element.
        if (KPhysicsProperties* physics = entity->getPhysicsProperties())
        {
            AttributeLines p(m_out, "physics", 3);
            int shape = physics->getCollisionShape();
            if (shape >= 0 && shape <= 6)
                xmlWriteString(p.next(), "shape", SHAPE_NAMES[shape], nullptr);
            xmlWriteBool(p.next(), "ghost", physics->isGhost(), nullptr);
            xmlWriteFloat(p.next(), "mass", physics->getMass(), nullptr);
            xmlWriteFloat(p.next(), "friction", physics->getFriction(), nullptr);
            xmlWriteFloat(p.next(), "restitution", physics->getRestitution(), nullptr);
            xmlWriteFloat(p.next(), "linearDamping", physics->getLinearDamping(), nullptr);
            xmlWriteFloat(p.next(), "angularDamping", physics->getAngularDamping(), nullptr);
            xmlWriteFloat(p.next(), "angularFactor", physics->getAngularFactor(), nullptr);
            writeVector(p.next(), "linearFactor", physics->getLinearFactor());
            p.end();
            // The constraint is a sibling of the physics element, at the same depth, not a child.
            // p.end() therefore has to come before this element is opened.
            if (KPhysicsConstraint* constraint = physics->getConstraint())
            {
                AttributeLines c(m_out, "constraint", 3);
                xmlWriteString(c.next(), "parent", constraint->getParentName(), nullptr);
                writeVector(c.next(), "pivot", constraint->getPivot());
                writeVector(c.next(), "lowerLinearLimit", constraint->getLowerLinearLimit());
                writeVector(c.next(), "upperLinearLimit", constraint->getUpperLinearLimit());
                writeVector(c.next(), "lowerAngularLimit", constraint->getLowerAngularLimit());
                writeVector(c.next(), "upperAngularLimit", constraint->getUpperAngularLimit());
                xmlWriteBool(c.next(), "disableParentCollision", constraint->isParentCollisionDisabled(),
                             nullptr);
                c.end();
            }
        }
        closeObject("Entity", entity);
    }

    void writeText(KOText* text)
    {
        KFontRef* ref = text->getFontRef();
        openObject("Text", text, ref ? ref->getFilename() : nullptr);
        writeCommon(text);
        {
            AttributeLines p(m_out, "properties", 3);
            xmlWriteFloat(p.next(), "size", text->getSize(), nullptr);
            int align = text->getAlign();
            if (align >= 0 && align <= 2)
                xmlWriteString(p.next(), "align", ALIGN_NAMES[align], nullptr);
            // Text colour has four components, saved in x, y, z, w order, so it cannot go through
            // writeVector, which a light's colour uses.
            const KVector4& color = text->getColor();
            float values[4] = {color.x, color.y, color.z, color.w};
            xmlWriteFloats(p.next(), "color", values, 4, nullptr);
            p.end();
        }
        xmlOpenElement(m_out, "textData", 3, "\n");
        // The indentation and the line break after the text stand outside the CDATA section, which
        // holds the text alone.
        xmlWriteTabs(m_out, 4);
        writeCData(text->getText());
        xmlWriteText(m_out, "\n");
        xmlCloseElement(m_out, "textData", 3, "\n");
        closeObject("Text", text);
    }

    // A "]]>" inside the text would end the section early: it is split as "]]" + ">" across two
    // adjacent sections, which read back as the one text.
    void writeCData(const char* text)
    {
        m_out->append("<![CDATA[");
        // Start of the stretch not yet written. Text is copied in whole stretches, and only a
        // "]]>" cuts one short.
        const char* run = text;
        for (const char* c = text; *c; c++)
        {
            // Each character is read only if the one before it matched, so the test never looks
            // past the terminating null.
            if (c[0] == ']' && c[1] == ']' && c[2] == '>')
            {
                m_out->append(run, (size_t)(c - run));
                // For the text "a]]>b" the first section ends up holding "a]]" and the second
                // ">b", so neither contains the full end mark.
                m_out->append("]]]]><![CDATA[>");
                // Moves to the ">" and lets the loop's own step pass it. With a match at index 1,
                // c becomes 3, run becomes 4, and scanning goes on at 4.
                c += 2;
                run = c + 1;
            }
        }
        // The rest after the last split, or the whole text if there was none. It may be empty, and
        // an empty text gives an empty section.
        m_out->append(run);
        m_out->append("]]>");
    }

    // Unknown behaviours whose place is place (or, with andLater, any later place): the text the
    // reader made, already in this writer's layout.
    void writeUnresolvedBehaviors(KObject3d* object, unsigned int place, bool andLater)
    {
        for (unsigned int i = 0; i < object->getUnresolvedBehaviorsNumber(); i++)
        {
            unsigned int at = object->getUnresolvedBehaviorPlace(i);
            // With two known behaviours and unknown ones at places 0 and 5, the first is written
            // before behaviour 0. The second matches no index, so it is picked up by the final
            // call, where andLater is true and 5 is above 2.
            if (at == place || (andLater && at > place))
            {
                xmlWriteText(m_out, object->getUnresolvedBehavior(i));
                xmlWriteText(m_out, "\n");
            }
        }
    }

    // Known and unknown behaviours are merged so that each keeps its position. A place is the
    // index of the known behaviour to write it before: with known A and B and an unknown X at
    // place 1, the order is A, X, B.
    void writeBehaviors(KObject3d* object)
    {
        unsigned int behaviors = object->getBehaviorsNumber();
        for (unsigned int i = 0; i < behaviors; i++)
        {
            writeUnresolvedBehaviors(object, i, false);
            KBehavior* behavior = object->getBehavior(i);
            xmlOpenAttributes(m_out, "Behavior", 3);
            xmlWriteString(m_out, "name", behavior->getName(), nullptr);
            xmlEndStartTag(m_out, "\n");
            xmlOpenAttributes(m_out, "properties", 4);
            xmlWriteText(m_out, "\n");
            unsigned int count = behavior->getVariablesNumber();
            for (unsigned int v = 0; v < count; v++)
            {
                KVariable variable = behavior->getVariable(v);
                // Variables of null type are left out silently, whereas an invalid name is logged.
                // Neither stops the save or makes it return false.
                if (variable.getType() == K_VARIABLE_NULL)
                    continue;
                // A name that is no attribute name would make the whole file unreadable.
                if (!xmlIsValidName(variable.getName()))
                {
                    KLOG(K_LOG_WARNING, "xmlLevelSave", LOG_FILE,
                         "behavior \"%s\" of \"%s\": variable \"%s\" is not a valid XML name, not saved",
                         behavior->getName(), object->getName(), variable.getName());
                    continue;
                }
                xmlWriteTabs(m_out, 5);
                // Every variable but the last index ends with a line break, so the end of the
                // element follows on the last one's line. With three variables, 0 and 1 get the
                // break and 2 does not.
                xmlWriteVariable(m_out, variable, m_directory.c_str(), (v + 1 < count) ? "\n" : nullptr);
            }
            xmlEndEmptyElement(m_out, "\n");
            xmlCloseElement(m_out, "Behavior", 3, "\n");
        }
        // Writes everything at or beyond the number of known behaviours. Together with the exact
        // matches in the loop, each unknown behaviour is written once. For an object with no known
        // behaviours, this call writes them all.
        writeUnresolvedBehaviors(object, behaviors, true);
    }

    // Not owned: the buffer belongs to xmlLevelSave and has to outlive the writer.
    KXmlBuffer* m_out;
    std::string m_directory;
};

} // namespace

// Returns true only if the file was opened, written in full and put in place. A null level or path
// returns false before any file is touched.
bool xmlLevelSave(KLevel* level, const char* path, bool durable)
{
    if (!level || !path)
        return false;
    KSafeFile safe;
    safe.setDurable(durable);
    if (!safe.open(path, "wt"))
        return false;
    // Declared after safe, whose file it writes to, so it is destroyed first, while safe still
    // exists.
    KXmlBuffer out(safe.getFile());
    // The directory comes from the target path, not from the temporary file. The writer passes it
    // along with every filename it saves.
    LevelWriter writer(&out, getRepertory(std::string(path)));
    // writeLevel returns nothing, so success is judged by the flush() that follows. The flush must
    // come before commit() so that buffered text reaches the file, and a false result from it
    // skips the commit, leaving the existing target untouched.
    writer.writeLevel(level);
    // A failed write leaves the temporary file to the KSafeFile destructor, which removes it.
    return out.flush() && safe.commit();
}
