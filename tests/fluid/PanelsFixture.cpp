/*
 * Gives each panel test a clean set of panels and supplies the steps the tests share. make() puts
 * a named object into the current scene, showSelected() selects and shows it, and type() drives a
 * field through its callback. Both set-up and tear-down wrap those of MainWindowTest, and panel
 * deletions are finished before the base class tears down.
 */
#include "PanelsFixture.h"

#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "SceneDialogs.h"

#include "Editor.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KOSound.h"
#include "KOText.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Value_Input.H>

void PanelsTest::SetUp()
{
    MainWindowTest::SetUp();
    // A skip in the base set-up returns only from that function, so it has to be tested here
    // before the panels are touched.
    if (IsSkipped())
        return;
    ObjectPanels::forgetShownObject();
}

void PanelsTest::TearDown()
{
    SceneDialogs::setRunner(nullptr);
    ObjectPanels::destroyPanelsExcept(0);
    ObjectPanels::forgetShownObject();
    settle();
    MainWindowTest::TearDown();
}

EditorWindow* PanelsTest::w()
{
    return EditorWindow::getInstance();
}

KScene* PanelsTest::scene()
{
    return Editor::getExisting()->getLevel()->getCurrentScene();
}

std::string PanelsTest::writeMesh(const std::string& path, unsigned int materials)
{
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(materials);
    // Two materials get the red values 0.1 and 0.2, which tells them apart.
    for (unsigned int i = 0; i < materials; i++)
        mesh->addNewMaterial()->setDiffuse(KVector3(0.1f * (float)(i + 1), 0.5f, 0.25f));
    bool saved = xmlMeshSave(path.c_str(), mesh);
    mesh->destroy();
    EXPECT_TRUE(saved) << path;
    return path;
}

void PanelsTest::showSelected(KObject3d* object)
{
    editor->setSelection({object});
    show_selection();
}

KObject3d* PanelsTest::make(int type, const char* name)
{
    KObject3d* object = nullptr;
    switch (type)
    {
    case K_OBJECT3D_ENTITY:
    {
        std::string path = writeMesh(dir.file(std::string(name) + ".mesh"), 2);
        object = scene()->addNewEntity(editor->getLevel()->loadMesh(path.c_str()));
        break;
    }
    case K_OBJECT3D_LIGHT:
        object = scene()->addNewLight();
        break;
    case K_OBJECT3D_CAMERA:
        object = scene()->addNewCamera();
        break;
    case K_OBJECT3D_TEXT:
        object = scene()->addNewText(nullptr);
        break;
    case K_OBJECT3D_SOUND:
        object = scene()->addNewSound(nullptr);
        break;
    }
    // An unknown type code leaves object null, and null is returned.
    if (object)
        object->setName(name);
    return object;
}

void PanelsTest::type(Fl_Value_Input* field, double value)
{
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(field, nullptr);
    // Setting the value from code does not run the callback, so it is called explicitly.
    field->value(value);
    field->do_callback();
}

void PanelsTest::settle()
{
    Fl::check();
}
