// Fixture of the property panel, scene tree, behaviour page and material editor tests: the shared
// main window (MainWindowTest) with an empty level, plus helpers that make objects of each type
// and small mesh files.
#pragma once

#include "MainWindowFixture.h"

#include "TestSupport.h"

#include <string>

class EditorWindow;
class KObject3d;
class KScene;

class PanelsTest : public MainWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static EditorWindow* w();
    static KScene* scene();
    // Writes an XML mesh with one material per diffuse red value (green 0.5, blue 0.25).
    static std::string writeMesh(const std::string& path, unsigned int materials);
    // A new object of the current scene with that name and type code (an entity gets a mesh
    // of two materials written into the scratch directory).
    KObject3d* make(int type, const char* name);
    // Makes object the editor's selection and shows it on the pages, as a click on it would.
    void showSelected(KObject3d* object);
    // Sets a value field and runs its callback, as typing and Enter would.
    static void type(class Fl_Value_Input* field, double value);
    // Lets FLTK finish its deferred widget deletions.
    static void settle();

    ktest::ScratchDir dir;
};
