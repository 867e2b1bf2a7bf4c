// The "Object" page's callbacks: the Position, Rotation and Scale fields, and "Name:" and
// "Parent:", which act on the object the panels show.
#include "PanelCallbacks.h"

#include "EditorWindow.h"
#include "ObjectPanels.h"

#include "Editor.h"
#include "KLog.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Input.H>

#include <string>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";

// A field that does not exist counts as 0, and the widgets' double values are narrowed to float.
KVector3 fieldsVector(Fl_Value_Input* x, Fl_Value_Input* y, Fl_Value_Input* z)
{
    return KVector3(x ? (float)x->value() : 0.0f, y ? (float)y->value() : 0.0f, z ? (float)z->value() : 0.0f);
}

// KLog::log takes no text of its own, so the message has to be in KLog::m_string before the call.
void logLine(int level, const char* function, const std::string& text)
{
    KLog::m_string = text;
    KLog::log(level, function, SOURCE, __LINE__);
}
}

void edit_object_callback(Fl_Widget* widget, void* data)
{
    EditorWindow* w = EditorWindow::getInstance();
    std::string name = ObjectPanels::editedName();
    if (name.empty())
    {
        logLine(K_LOG_WARNING, "edit_object_callback", "No object selected! Can not edit!");
        return;
    }
    KObject3d* object = ObjectPanels::editedObject();
    if (!object)
    {
        logLine(K_LOG_ERROR, "edit_object_callback", "Object " + name + " does not exist!");
        return;
    }
    // data holds the character itself in the pointer's bits, not an address, so it is cast back to
    // an integer and narrowed.
    switch ((char)(fl_intptr_t)data)
    {
    case 'r':
        object->setEulerRotation(fieldsVector(w->rotationX, w->rotationY, w->rotationZ));
        break;
    case 's':
        object->setScale(fieldsVector(w->scaleX, w->scaleY, w->scaleZ));
        break;
    case 't':
        object->setPosition(fieldsVector(w->positionX, w->positionY, w->positionZ));
        break;
    default:
        ObjectPanels::redrawViewport();
        return;
    }
    object->updateMatrix();
    // The undo key includes the widget, so a change of Position X and then of Position Y gives two
    // steps, while repeated changes of X merge.
    ObjectPanels::recordEdit("transform", widget, object->getName());
    ObjectPanels::redrawViewport();
}

// The target comes from shownObject() and not from the text of "Name:", because that field may
// already hold a new name which the scene does not know yet.
void edit_name_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    Editor* editor = Editor::getExisting();
    KScene* scene = ObjectPanels::currentScene();
    KObject3d* object = ObjectPanels::shownObject();
    if (!editor || !scene || !object || !w->nameInput || !w->parentInput)
        return;

    // Compared before setName, which replaces the old name.
    bool renamed = std::string(object->getName()) != (w->nameInput->value() ? w->nameInput->value() : "");
    object->setName(w->nameInput->value());
    // Stores the new name with the pointer; otherwise shownObject() would see a mismatch and the
    // next callback would do nothing.
    ObjectPanels::setShownObject(object);

    std::string parentText = w->parentInput->value() ? w->parentInput->value() : "";
    bool none = parentText.empty() || parentText == "none";
    bool relinked = false;
    // An object that has a parent can be unlinked here, by an empty field or "none"; other text
    // leaves its link alone.
    if (KObject3d* parent = object->getParent())
    {
        if (none)
        {
            editor->unlinkObject(parent, object);
            relinked = true;
        }
    }
    else if (!none)
    {
        KObject3d* parent = scene->getObjectByName(parentText.c_str());
        // Stays empty when the link is allowed. A loop is refused: if A is the parent of B, typing
        // B as the parent of A makes parent->hasAncestor(object) true.
        std::string error;
        if (!parent)
            error = "Can't set parent: Parent object not found!";
        else if (parent == object || parent->hasAncestor(object))
            error = "Can't set parent: The parent is the object itself or one of its descendants!";
        if (error.empty())
        {
            editor->linkObjects(parent, object);
            relinked = true;
        }
        else
        {
            logLine(K_LOG_ERROR, "edit_name_callback", error);
            ObjectPanels::alert(error);
            w->parentInput->value("none");
        }
    }
    // A new link keeps the object in place by changing its local transform: show those values,
    // or the next field edit would write the old ones and move the object.
    if (relinked)
        show_object(object, false);
    // A new link is recorded by the link itself, together with the new name.
    else if (renamed)
        editor->recordChange();
    refresh_lists();
}
