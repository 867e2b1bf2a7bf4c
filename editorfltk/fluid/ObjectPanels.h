// ObjectPanels: the property pages' shared logic. It shows an object on the "Object" page and in
// the type panel of the "Special" page (building the panel that fits the object's type and
// destroying the others), remembers which object the panels show, and answers the lookups every
// field callback makes: the current scene, the object named in "Name:", the viewport redraw.
//
// Ownership: the widgets belong to the main window's pages (EditorWindow points at them); the
// engine objects belong to their scene. The shown object is remembered by pointer and name and
// only used after checking that the current scene still holds it under that name.
#pragma once

#include <string>

class KObject3d;
class KScene;

// Shows object on the pages (values only unless fullRefresh); null does nothing.
void show_object(KObject3d* object, bool fullRefresh);
// The pages follow the editor's selection: they show its first object, or nothing when the
// selection is empty. Without rebuildShown, an object shown already only gets its values again.
void show_selection(bool rebuildShown = true);
// Empties the pages: no name, no parent, no type panel, no behaviours.
void clear_pages();

class ObjectPanels
{
public:
    // The level's current scene; null before the editor exists.
    static KScene* currentScene();
    // Text of "Name:"; "" when the field does not exist.
    static const char* editedName();
    // The current scene's first object with the name of "Name:"; null when none.
    static KObject3d* editedObject();
    static void redrawViewport();
    // Records a field edit of the named object as one undo step; consecutive edits of the same
    // field (what, the widget or its role) of the same object merge into one step.
    static void recordEdit(const char* what, const void* field, const char* objectName);
    static void alert(const std::string& text);

    // The object last shown by show_object when the current scene still holds it and it still
    // has the name it was shown with; null otherwise.
    static KObject3d* shownObject();
    static void forgetShownObject();
    static void setShownObject(KObject3d* object);

    // Destroys every type panel but the one of objectType (a K_OBJECT3D_TYPE code; 0 keeps none).
    static void destroyPanelsExcept(int objectType);
};
