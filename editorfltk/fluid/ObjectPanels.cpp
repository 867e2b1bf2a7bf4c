/*
 * Carries data from the selected object to the property pages and gives the field callbacks their
 * lookups. show_selection picks the first selected object or empties the pages; show_object swaps
 * in the type panel that fits and fills the fields. Two statics remember the shown object and its
 * name: a full show, a rename and clear_pages update them, and shownObject() checks them against
 * the current scene before it hands the pointer out. In the other direction, the type panels'
 * callbacks find their object by the text of "Name:", and recordEdit turns a value change into an
 * undo step.
 */
#include "ObjectPanels.h"

#include "BehaviorPage.h"
#include "CameraPanel.h"
#include "DialogUi.h"
#include "EditorWindow.h"
#include "EntityPanel.h"
#include "LightPanel.h"
#include "SoundPanel.h"
#include "TextPanel.h"

#include "Editor.h"
#include "KLevel.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KScene.h"

#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <cstdio>

namespace
{
KObject3d* s_shownObject = nullptr;
std::string s_shownName;
}

KScene* ObjectPanels::currentScene()
{
    Editor* editor = Editor::getExisting();
    if (!editor || !editor->getLevel())
        return nullptr;
    return editor->getLevel()->getCurrentScene();
}

// The pointer leads into the input's own buffer, so it is good until the field's text changes;
// copy it to keep it.
const char* ObjectPanels::editedName()
{
    Fl_Input* input = EditorWindow::getInstance()->nameInput;
    return (input && input->value()) ? input->value() : "";
}

KObject3d* ObjectPanels::editedObject()
{
    KScene* scene = currentScene();
    return scene ? scene->getObjectByName(editedName()) : nullptr;
}

void ObjectPanels::redrawViewport()
{
    Editor* editor = Editor::getExisting();
    if (editor && editor->getUi())
        editor->getUi()->redrawViewport();
}

// Builds the merge key from three parts joined by colons: a light named Lamp gives "light:", the
// widget's address and ":Lamp". A null what or objectName becomes an empty part.
void ObjectPanels::recordEdit(const char* what, const void* field, const char* objectName)
{
    Editor* editor = Editor::getExisting();
    if (!editor)
        return;
    char address[32];
    std::snprintf(address, sizeof(address), "%p", field);
    editor->recordChange(std::string(what ? what : "") + ":" + address + ":" + (objectName ? objectName : ""));
}

void ObjectPanels::alert(const std::string& text)
{
    EditorWindow* window = EditorWindow::getInstance();
    if (window->ui)
        window->ui->alert(text);
    else if (Editor::getExisting() && Editor::getExisting()->getUi())
        Editor::getExisting()->getUi()->alert(text);
}

KObject3d* ObjectPanels::shownObject()
{
    KScene* scene = currentScene();
    unsigned int index = 0;
    // The index itself is not used, just whether the scene holds the object. The remembered
    // pointer may belong to an object already deleted, so the scene is asked before getName() is
    // called on it.
    if (!s_shownObject || !scene || !scene->getObjectIndex(s_shownObject, &index))
        return nullptr;
    // A new object could sit at the address of a deleted one; the name check turns it away unless
    // the names match too.
    if (s_shownName != s_shownObject->getName())
        return nullptr;
    return s_shownObject;
}

void ObjectPanels::forgetShownObject()
{
    s_shownObject = nullptr;
    s_shownName.clear();
}

void ObjectPanels::setShownObject(KObject3d* object)
{
    s_shownObject = object;
    s_shownName = object ? object->getName() : "";
}

void ObjectPanels::destroyPanelsExcept(int objectType)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (objectType != K_OBJECT3D_ENTITY)
        EntityPanel::destroy(w);
    if (objectType != K_OBJECT3D_LIGHT)
        LightPanel::destroy(w);
    if (objectType != K_OBJECT3D_CAMERA)
        CameraPanel::destroy(w);
    if (objectType != K_OBJECT3D_TEXT)
        TextPanel::destroy(w);
    if (objectType != K_OBJECT3D_SOUND)
        SoundPanel::destroy(w);
}

void show_object(KObject3d* object, bool fullRefresh)
{
    if (!object)
        return;
    EditorWindow* w = EditorWindow::getInstance();

    KVector3 position = object->getPosition();
    KVector3 rotation = object->getEulerRotation();
    KVector3 scale = object->getScale();

    if (fullRefresh)
        create_behavior_ui(object);

    int type = object->getType();
    ObjectPanels::destroyPanelsExcept(type);
    // static_cast checks nothing, so getType() has to agree with the object's real class.
    switch (type)
    {
    case K_OBJECT3D_ENTITY:
        EntityPanel::build(w);
        EntityPanel::show(w, static_cast<KOEntity*>(object), fullRefresh);
        break;
    case K_OBJECT3D_LIGHT:
        LightPanel::build(w);
        LightPanel::show(w, static_cast<KOLight*>(object), fullRefresh);
        break;
    case K_OBJECT3D_CAMERA:
        CameraPanel::build(w);
        CameraPanel::show(w, static_cast<KOCamera*>(object), fullRefresh);
        break;
    case K_OBJECT3D_TEXT:
        TextPanel::build(w);
        TextPanel::show(w, static_cast<KOText*>(object), fullRefresh);
        break;
    case K_OBJECT3D_SOUND:
        SoundPanel::build(w);
        SoundPanel::show(w, static_cast<KOSound*>(object), fullRefresh);
        break;
    default:
        break;
    }

    // A values-only refresh skips this and so keeps the text of "Name:", by which the field
    // callbacks find their object.
    if (fullRefresh)
    {
        if (w->parentInput)
            w->parentInput->value(object->getParent() ? object->getParent()->getName() : "none");
        if (w->nameInput)
            w->nameInput->value(object->getName());
        ObjectPanels::setShownObject(object);
    }

    // Both arrays are walked by one index, so their orders must match.
    Fl_Value_Input* fields[9] = {w->positionX, w->positionY, w->positionZ, w->rotationX, w->rotationY,
                                 w->rotationZ, w->scaleX,    w->scaleY,    w->scaleZ};
    float values[9] = {position.x, position.y, position.z, rotation.x, rotation.y,
                       rotation.z, scale.x,    scale.y,    scale.z};
    // value() does not run a field's callback, so filling the fields records no edit.
    for (int i = 0; i < 9; i++)
        if (fields[i])
            fields[i]->value(values[i]);

    // The panels restore the current group themselves; ending the page here would leave its
    // parent open for whatever widget is created next.
    if (w->specialPage)
        w->specialPage->redraw();
    ObjectPanels::redrawViewport();
}

// shownObject() returns null when the remembered object was renamed or is not in the current
// scene, so the comparison then asks for a full refresh even with rebuildShown false.
void show_selection(bool rebuildShown)
{
    Editor* editor = Editor::getExisting();
    KObject3d* first = (editor && !editor->getSelection().empty()) ? editor->getSelection()[0] : nullptr;
    if (!first)
        clear_pages();
    else
        show_object(first, rebuildShown || first != ObjectPanels::shownObject());
}

void clear_pages()
{
    EditorWindow* w = EditorWindow::getInstance();
    // From here shownObject() is null, so edit_name_callback returns without acting on the emptied
    // fields.
    ObjectPanels::forgetShownObject();
    ObjectPanels::destroyPanelsExcept(0);
    clear_behavior_ui();
    if (w->nameInput)
        w->nameInput->value("");
    if (w->parentInput)
        w->parentInput->value("");
    Fl_Value_Input* fields[9] = {w->positionX, w->positionY, w->positionZ, w->rotationX, w->rotationY,
                                 w->rotationZ, w->scaleX,    w->scaleY,    w->scaleZ};
    // Indexes 0 to 5 are position and rotation, shown as 0; 6 to 8 are scale, shown as 1.
    for (int i = 0; i < 9; i++)
        if (fields[i])
            fields[i]->value(i < 6 ? 0.0 : 1.0);
    if (w->specialPage)
        w->specialPage->redraw();
}
