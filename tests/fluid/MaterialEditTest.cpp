// The material editor: its material list, discarding unapplied edits, Apply then Save writing
// the mesh file, Apply as one undo step saved with the level, and the refusal to overwrite a mesh that is not an XML mesh file.
#include "PanelsFixture.h"

#include "EditorWindow.h"
#include "EntityPanel.h"
#include "MaterialEditDlg.h"
#include "MenuCallbacks.h"
#include "PanelCallbacks.h"
#include "ObjectPanels.h"

#include "Editor.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Input.H>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reads the diffuse red of material index of a mesh file; -1 when unreadable.
float savedDiffuseRed(const std::string& path, unsigned int index)
{
    KMesh* mesh = KMesh::getNew();
    float red = -1.0f;
    if (xmlMeshLoad(path.c_str(), mesh) && mesh->getMaterial(index))
        red = mesh->getMaterial(index)->getDiffuse().x;
    mesh->destroy();
    return red;
}

}

TEST_F(PanelsTest, MaterialEditorListsAndShowsTheChosenMaterial)
{
    std::string path = writeMesh(dir.file("three.mesh"), 3);
    KOEntity* entity = scene()->addNewEntity(editor->getLevel()->loadMesh(path.c_str()));
    entity->setName("statue");
    entity->getMesh()->getMaterial(2)->setShininess(64);

    MaterialEditDlg* dialog = new MaterialEditDlg();
    ASSERT_NE(dialog->create_window("statue"), nullptr);
    ASSERT_EQ(dialog->materialChoice->size(), 4);
    EXPECT_STREQ(dialog->materialChoice->menu()[2].label(), "2");
    EXPECT_EQ(dialog->materialChoice->value(), 0);
    EXPECT_FLOAT_EQ((float)dialog->diffuse[0]->value(), 0.1f);

    dialog->materialChoice->value(2);
    dialog->materialChoice->do_callback();
    EXPECT_FLOAT_EQ((float)dialog->diffuse[0]->value(), 0.3f);
    EXPECT_EQ(dialog->shininess->value(), 64.0);

    // An edit not applied is discarded by choosing another material.
    dialog->diffuse[0]->value(0.9);
    dialog->materialChoice->value(1);
    dialog->materialChoice->do_callback();
    dialog->materialChoice->value(2);
    dialog->materialChoice->do_callback();
    EXPECT_FLOAT_EQ((float)dialog->diffuse[0]->value(), 0.3f);

    // The diffuse colour chooser starts from the diffuse fields and changes only them.
    struct Chooser : TestDialogUi
    {
        double startRed = -1;
        bool chooseColor(const std::string&, double* r, double* g, double* b) override
        {
            startRed = *r;
            *r = 0.5;
            *g = 0.5;
            *b = 0.5;
            return true;
        }
    } chooser;
    DialogUi* previous = w()->ui;
    w()->ui = &chooser;
    dialog->diffuseColor->do_callback();
    w()->ui = previous;
    EXPECT_FLOAT_EQ((float)chooser.startRed, 0.3f);
    EXPECT_EQ(dialog->diffuse[1]->value(), 0.5);
    EXPECT_FLOAT_EQ(entity->getMesh()->getMaterial(2)->getDiffuse().y, 0.5f);
    EXPECT_FLOAT_EQ((float)dialog->emit[0]->value(), 0.0f);

    dialog->closeButton->do_callback();
    settle();

    // Names that are no entity build nothing.
    make(K_OBJECT3D_LIGHT, "lamp");
    for (const char* name : {"lamp", "nobody"})
    {
        MaterialEditDlg other;
        EXPECT_EQ(other.create_window(name), nullptr) << name;
    }
    EXPECT_TRUE(logged(K_LOG_WARNING, "Object with the name nobody does not exist!"));
}

TEST_F(PanelsTest, MaterialApplyThenSaveWritesTheMeshFile)
{
    std::string path = writeMesh(dir.file("two.mesh"), 2);
    KOEntity* entity = scene()->addNewEntity(editor->getLevel()->loadMesh(path.c_str()));
    entity->setName("crate");
    show_object(entity, true);
    ASSERT_NE(w()->entityEditMaterials, nullptr);

    MaterialEditDlg* dialog = new MaterialEditDlg();
    ASSERT_NE(dialog->create_window("crate"), nullptr);
    dialog->materialChoice->value(1);
    dialog->materialChoice->do_callback();

    // Typed but not applied: "Save" writes the mesh unchanged.
    dialog->diffuse[0]->value(0.75);
    dialog->saveButton->do_callback();
    EXPECT_FLOAT_EQ(savedDiffuseRed(path, 1), 0.2f);

    dialog->opacity->value(0.5);
    dialog->applyButton->do_callback();
    EXPECT_FLOAT_EQ(entity->getMesh()->getMaterial(1)->getDiffuse().x, 0.75f);
    EXPECT_FLOAT_EQ(entity->getMesh()->getMaterial(1)->getOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(savedDiffuseRed(path, 1), 0.2f);
    dialog->saveButton->do_callback();
    EXPECT_FLOAT_EQ(savedDiffuseRed(path, 1), 0.75f);
    EXPECT_FLOAT_EQ(savedDiffuseRed(path, 0), 0.1f);
    EXPECT_TRUE(ui()->alerts.empty());
    dialog->window->do_callback();
    settle();

    // "Edit Materials" opens the modal dialog on the entity named in "Name:"; its close box ends it.
    w()->entityEditMaterials->do_callback();
    Fl_Window* opened = Fl::modal();
    ASSERT_NE(opened, nullptr);
    EXPECT_STREQ(opened->label(), "Edit Materials");
    // A top-level window, not a child of a page the panels left open.
    EXPECT_EQ(opened->parent(), nullptr);
    opened->do_callback();
    settle();
    EXPECT_EQ(Fl::modal(), nullptr);
}

TEST_F(PanelsTest, MaterialApplyMarksTheLevelIsUndoneAndSavedWithTheLevel)
{
    std::string path = writeMesh(dir.file("crate.mesh"), 1);
    ASSERT_TRUE(editor->addEntity(path.c_str()));
    KOEntity* entity = (KOEntity*)editor->getSelection()[0];
    // Undo replaces the entity; the mesh stays.
    KMesh* mesh = entity->getMesh();
    std::string level = dir.file("crate.level");
    w()->levelFile = level;
    editor->setLevelFile(level);
    ASSERT_TRUE(save_level(false));
    ASSERT_FALSE(editor->hasUnsavedChanges());

    MaterialEditDlg* dialog = new MaterialEditDlg();
    ASSERT_NE(dialog->create_window(entity->getName()), nullptr);
    dialog->diffuse[0]->value(0.75);
    dialog->applyButton->do_callback();
    EXPECT_EQ(editor->getTitle().substr(editor->getTitle().size() - 2), " *");
    // Closing the dialog without its own Save keeps the applied colour for the level's save.
    dialog->window->do_callback();
    settle();

    undo_callback(nullptr, nullptr);
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getDiffuse().x, 0.1f);
    redo_callback(nullptr, nullptr);
    EXPECT_FLOAT_EQ(mesh->getMaterial(0)->getDiffuse().x, 0.75f);

    // Ctrl+S writes the mesh file too, through a safe save beside it.
    save_level_callback(nullptr, nullptr);
    EXPECT_FLOAT_EQ(savedDiffuseRed(path, 0), 0.75f);
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_TRUE(ui()->alerts.empty());
    // Reopening the level shows the applied colour.
    ASSERT_TRUE(editor->loadLevel(level.c_str()));
    EXPECT_FLOAT_EQ(scene()->getEntityByIndex(0)->getMesh()->getMaterial(0)->getDiffuse().x, 0.75f);
}

TEST_F(PanelsTest, MaterialSaveRefusesMeshesThatAreNoXmlMeshFile)
{
    std::string obj = dir.file("box.obj");
    const std::string source = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    ASSERT_TRUE(ktest::writeFile(obj, source));
    KMeshRef* ref = editor->getLevel()->createMesh(obj.c_str());
    ref->getMesh()->allocMaterials(1);
    ref->getMesh()->addNewMaterial();
    KOEntity* entity = scene()->addNewEntity(ref);
    entity->setName("imported");

    MaterialEditDlg* dialog = new MaterialEditDlg();
    ASSERT_NE(dialog->create_window("imported"), nullptr);
    dialog->saveButton->do_callback();
    EXPECT_EQ(ktest::readFile(obj), source);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_NE(ui()->alerts[0].find(obj), std::string::npos);
    delete dialog;

}

TEST_F(PanelsTest, MaterialSaveThatCannotWriteAlertsWithTheFileName)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "directory permissions do not stop root";
    std::string locked = dir.file("locked");
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    std::string path = writeMesh(locked + "/m.mesh", 1);
    KOEntity* entity = scene()->addNewEntity(editor->getLevel()->loadMesh(path.c_str()));
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    EXPECT_FALSE(MaterialEditDlg::saveEntityMesh(entity));
    chmod(locked.c_str(), 0755);
    ASSERT_EQ(ui()->alerts.size(), 1u);
    EXPECT_EQ(ui()->alerts[0], "Could not save the mesh file " + path + "!");
}
