/*
 * Shows the materials of one entity's mesh in a modal window and lets the user change, apply and
 * save them. create_window() builds the widgets, stores the entity's name and fills the fields;
 * afterwards everything is driven by static callbacks that receive the dialog as their data.
 * Values go from material to fields when a material is picked, and back only on Apply, while Save
 * writes the mesh in memory and does not read the fields. Closing the window deletes the dialog,
 * so it must be allocated with new.
 */
#include "MaterialEditDlg.h"

#include "DialogUi.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelWidgets.h"

#include "Editor.h"
#include "KEngine.h"
#include "KLog.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Value_Input.H>

#include <string>

using namespace PanelWidgets;

namespace
{
const char* const SOURCE = "editorfltk/fluid/mainwindow";

void logLine(int level, const char* function, const std::string& text)
{
    // The logger takes its text from this static member, so it has to be set right before the
    // log() call.
    KLog::m_string = text;
    KLog::log(level, function, SOURCE, __LINE__);
}

// The arrays hold red, green and blue in that order, matching x, y and z of the colour;
// readFields() relies on the same order.
void setFields(Fl_Value_Input* const fields[3], const KVector3& color)
{
    fields[0]->value(color.x);
    fields[1]->value(color.y);
    fields[2]->value(color.z);
}

KVector3 readFields(Fl_Value_Input* const fields[3])
{
    return KVector3((float)fields[0]->value(), (float)fields[1]->value(), (float)fields[2]->value());
}

// One colour group: three fields and its "Choose color" button.
Fl_Button* colorGroup(int x, int y, int fieldsY, int buttonY, const char* label, Fl_Value_Input* fields[3])
{
    Fl_Group* g = new Fl_Group(x, y, 165, 78, label);
    g->box(FL_EMBOSSED_FRAME);
    g->align(FL_ALIGN_TOP_LEFT);
    fields[0] = value(x + 6, fieldsY, 45, 21, "Red:", 0, 0, 0.1);
    fields[1] = value(x + 57, fieldsY, 45, 21, "Green:", 0, 0, 0.1);
    fields[2] = value(x + 111, fieldsY, 45, 21, "Blue:", 0, 0, 0.1);
    Fl_Button* button = colorButton(x + 6, buttonY, 96, 24);
    // Closes the group so that the next widget joins the window and not this frame.
    g->end();
    return button;
}
}

MaterialEditDlg::~MaterialEditDlg()
{
    // The window is null when create_window() failed or was not called. Otherwise its deletion is
    // deferred, because the destructor runs from a callback of a widget inside that window.
    if (window)
    {
        window->hide();
        Fl::delete_widget(window);
    }
}

Fl_Double_Window* MaterialEditDlg::create_window(const char* entityName)
{
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window = new Fl_Double_Window(370, 303, "Edit Materials");
    materialChoice = new Fl_Choice(15, 15, 162, 27);
    materialChoice->callback(material_changed, this);
    emitColor = colorGroup(15, 69, 93, 117, "Emit Color:", emit);
    diffuseColor = colorGroup(190, 69, 96, 120, "Diffuse Color:", diffuse);
    specularColor = colorGroup(15, 172, 196, 220, "Specular Color:", specular);
    opacity = new Fl_Value_Input(190, 171, 165, 24, "Opacity:");
    opacity->align(FL_ALIGN_TOP_LEFT);
    shininess = new Fl_Value_Input(190, 221, 165, 24, "Shininess:");
    shininess->align(FL_ALIGN_TOP_LEFT);
    applyButton = new Fl_Button(15, 263, 165, 27, "Apply");
    applyButton->callback(apply_callback, this);
    closeButton = new Fl_Button(190, 263, 75, 27, "Close");
    closeButton->callback(close_callback, this);
    saveButton = new Fl_Button(270, 263, 85, 27, "Save");
    saveButton->callback(save_callback, this);
    window->end();
    Fl_Group::current(current);
    window->set_modal();
    // The window's own close event takes the same path as the Close button, so either way the
    // dialog is deleted.
    window->callback(close_callback, this);
    for (Fl_Button* button : {emitColor, diffuseColor, specularColor})
        button->callback(choose_color_callback, this);

    // Building a std::string from a null pointer is undefined, so a null name becomes an empty
    // one.
    std::string name = entityName ? entityName : "";
    KScene* scene = ObjectPanels::currentScene();
    KObject3d* object = scene ? scene->getObjectByName(name.c_str()) : nullptr;
    if (!object || object->getType() != K_OBJECT3D_ENTITY)
    {
        if (!object)
            logLine(K_LOG_WARNING, "MaterialEditDlg::create_window", "Object with the name " + name + " does not exist!");
        // The window has not been shown and none of its callbacks is running, so it can be deleted
        // at once. Nulling the pointer keeps the destructor from deleting it again. The caller
        // must delete the dialog itself, as no window is left whose closing would do it.
        delete window;
        window = nullptr;
        return nullptr;
    }
    KMesh* mesh = static_cast<KOEntity*>(object)->getMesh();
    // Entries are named by index and added in order, so the choice's value is also the material's
    // index: three materials give "0", "1" and "2". Without a mesh the list stays empty.
    for (unsigned int i = 0; mesh && i < mesh->getMaterialsNumber(); i++)
        materialChoice->add(std::to_string(i).c_str());
    // FLTK counts the closing entry of a menu in size(), so one material gives 2 and an empty menu
    // gives 0.
    if (materialChoice->size() > 1)
        materialChoice->value(0);

    // Must be set before the next call, which finds the mesh through this name. That call is made
    // by hand because value(0) runs no callback.
    m_entityName = name;
    material_changed(materialChoice, this);
    return window;
}

KOEntity* MaterialEditDlg::findEntity() const
{
    KScene* scene = ObjectPanels::currentScene();
    return scene ? scene->getEntityByName(m_entityName.c_str()) : nullptr;
}

KMesh* MaterialEditDlg::findMesh(const char* function) const
{
    KOEntity* entity = findEntity();
    KMesh* mesh = entity ? entity->getMesh() : nullptr;
    if (!mesh)
        logLine(K_LOG_ERROR, function, "mesh == NULL! This should not happen!");
    return mesh;
}

void MaterialEditDlg::material_changed(Fl_Widget*, void* data)
{
    MaterialEditDlg* dialog = (MaterialEditDlg*)data;
    KMesh* mesh = dialog->findMesh("MaterialEditDlg::material_changed");
    if (!mesh)
        return;
    int index = dialog->materialChoice->value();
    // With nothing selected the value is -1, which as an unsigned index would become 4294967295,
    // so it is tested before the cast.
    KMaterial* material = index >= 0 ? mesh->getMaterial((unsigned int)index) : nullptr;
    if (!material)
        return;
    setFields(dialog->emit, material->getEmit());
    setFields(dialog->diffuse, material->getDiffuse());
    setFields(dialog->specular, material->getSpecular());
    dialog->shininess->value(material->getShininess());
    dialog->opacity->value(material->getOpacity());
}

void MaterialEditDlg::apply_callback(Fl_Widget*, void* data)
{
    MaterialEditDlg* dialog = (MaterialEditDlg*)data;
    Editor* editor = Editor::getExisting();
    KMesh* mesh = dialog->findMesh("MaterialEditDlg::apply_callback");
    int index = dialog->materialChoice->value();
    if (!editor || !mesh || index < 0)
        return;
    // All fields are collected first and handed over in one call, whichever of them the user
    // changed.
    MaterialValues values;
    values.emit = readFields(dialog->emit);
    values.diffuse = readFields(dialog->diffuse);
    values.specular = readFields(dialog->specular);
    values.shininess = (float)dialog->shininess->value();
    values.opacity = (float)dialog->opacity->value();
    // One undo step, and the level's next save writes the mesh file too.
    if (editor->applyMaterial(dialog->findEntity(), (unsigned int)index, values))
        ObjectPanels::redrawViewport();
}

bool MaterialEditDlg::saveEntityMesh(KOEntity* entity)
{
    Editor* editor = Editor::getExisting();
    KMeshRef* ref = entity ? entity->getMeshRef() : nullptr;
    // A null entity gives a null ref, and the test of ref comes first, so entity->getMesh() is not
    // reached through a null pointer.
    if (!editor || !ref || !entity->getMesh())
    {
        logLine(K_LOG_ERROR, "MaterialEditDlg::save_callback", "mesh == NULL! This should not happen!");
        return false;
    }
    std::string error;
    if (!editor->saveMeshFile(ref, &error))
    {
        ObjectPanels::alert(error);
        return false;
    }
    return true;
}

void MaterialEditDlg::save_callback(Fl_Widget*, void* data)
{
    MaterialEditDlg* dialog = (MaterialEditDlg*)data;
    // Field edits that were not applied are not in the saved file. The result can be ignored
    // because saveEntityMesh() reports failures itself.
    saveEntityMesh(dialog->findEntity());
}

void MaterialEditDlg::close_callback(Fl_Widget*, void* data)
{
    // The dialog is gone after this line, so nothing may use data afterwards.
    delete (MaterialEditDlg*)data;
}

void MaterialEditDlg::choose_color_callback(Fl_Widget* widget, void* data)
{
    MaterialEditDlg* dialog = (MaterialEditDlg*)data;
    DialogUi* ui = EditorWindow::getInstance()->ui;
    // One callback serves three buttons, and the widget that fired picks the fields; anything
    // other than the emit or diffuse button means specular.
    Fl_Value_Input** fields = widget == dialog->emitColor
                                  ? dialog->emit
                                  : (widget == dialog->diffuseColor ? dialog->diffuse : dialog->specular);
    if (!ui)
        return;
    // The chooser works on copies, so cancelling leaves the fields as they were. An accepted
    // colour changes only the fields; the material follows on Apply.
    double r = fields[0]->value(), g = fields[1]->value(), b = fields[2]->value();
    if (!ui->chooseColor("Choose a color", &r, &g, &b))
        return;
    fields[0]->value(r);
    fields[1]->value(g);
    fields[2]->value(b);
}
