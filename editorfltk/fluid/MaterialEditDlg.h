// MaterialEditDlg: the modal "Edit Materials" dialog of the entity panel. It lists the materials
// of the named entity's mesh, shows the chosen one's emit, diffuse and specular colours, opacity
// and shininess, writes the fields into the material on "Apply" (one undo step; the level's next
// save also writes the mesh file) and writes the whole mesh back to its file on "Save". The material is always looked up again from the entity's name, so the
// dialog never holds a pointer into the mesh.
//
// Ownership: one object per opening, made by the "Edit Materials" callback; it owns its window
// and deletes itself (and, deferred, the window) when the dialog is closed.
#pragma once

#include <string>

class Fl_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Value_Input;
class Fl_Widget;
class KMesh;
class KOEntity;

class MaterialEditDlg
{
public:
    MaterialEditDlg() = default;
    ~MaterialEditDlg();
    MaterialEditDlg(const MaterialEditDlg&) = delete;
    MaterialEditDlg& operator=(const MaterialEditDlg&) = delete;

    // Builds the dialog for the named entity of the current scene and fills it from material 0.
    // Null (nothing built) when no object has that name or it is not an entity.
    Fl_Double_Window* create_window(const char* entityName);

    // The widget callbacks; data is the dialog.
    static void material_changed(Fl_Widget* widget, void* data);
    static void apply_callback(Fl_Widget* widget, void* data);
    static void save_callback(Fl_Widget* widget, void* data);
    static void close_callback(Fl_Widget* widget, void* data);
    static void choose_color_callback(Fl_Widget* widget, void* data);

    // Writes entity's mesh, as it is in memory, over its mesh file (Editor::saveMeshFile); a
    // refusal or a failed write is alerted (false).
    static bool saveEntityMesh(KOEntity* entity);

    Fl_Double_Window* window = nullptr;
    Fl_Choice* materialChoice = nullptr;
    Fl_Value_Input* emit[3] = {};
    Fl_Value_Input* diffuse[3] = {};
    Fl_Value_Input* specular[3] = {};
    Fl_Button* emitColor = nullptr;
    Fl_Button* diffuseColor = nullptr;
    Fl_Button* specularColor = nullptr;
    Fl_Value_Input* opacity = nullptr;
    Fl_Value_Input* shininess = nullptr;
    Fl_Button* applyButton = nullptr;
    Fl_Button* closeButton = nullptr;
    Fl_Button* saveButton = nullptr;

    const std::string& getEntityName() const { return m_entityName; }

private:
    // The named entity of the current scene; null when gone.
    KOEntity* findEntity() const;
    // Its mesh; null (logged with function's name) when there is none.
    KMesh* findMesh(const char* function) const;

    std::string m_entityName;
};
