// The "Object" page and the five type panels: showing objects, field edits with their clamps,
// the physics check, the pivot fields, and "Name:" / "Parent:".
#include "PanelsFixture.h"

#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "PanelFieldCallbacks.h"
#include "MenuCallbacks.h"

#include "Editor.h"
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

#include <algorithm>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>

#include <cstdlib>

namespace
{
// Reads the pointer from the window on each call, because showing an object can replace the
// panels. The result is null for a panel that is not built and for an unknown type code.
Fl_Double_Window* panelOf(int type)
{
    EditorWindow* w = EditorWindow::getInstance();
    switch (type)
    {
    case K_OBJECT3D_ENTITY: return w->entityPanel;
    case K_OBJECT3D_LIGHT: return w->lightPanel;
    case K_OBJECT3D_CAMERA: return w->cameraPanel;
    case K_OBJECT3D_TEXT: return w->textPanel;
    case K_OBJECT3D_SOUND: return w->soundPanel;
    }
    return nullptr;
}
}

// Shows one object of each type in turn and checks after each that its own panel is the only one
// of the five that exists.
TEST_F(PanelsTest, EachTypeShowsItsObjectInItsOwnPanelOnly)
{
    const int types[] = {K_OBJECT3D_ENTITY, K_OBJECT3D_LIGHT, K_OBJECT3D_CAMERA, K_OBJECT3D_TEXT, K_OBJECT3D_SOUND};
    // FLTK adds new widgets to the current group, so the group that is open now is kept for
    // comparison after each panel is built.
    Fl_Group* open = Fl_Group::current();
    for (int type : types)
    {
        SCOPED_TRACE(type);
        KObject3d* object = make(type, ("object" + std::to_string(type)).c_str());
        // The three coordinates differ, so a field filled from the wrong axis would be noticed.
        object->setPosition(KVector3(1, 2, 3));
        object->setScale(KVector3(2, 2, 2));
        show_object(object, true);
        for (int other : types)
            EXPECT_EQ(panelOf(other) != nullptr, other == type) << other;
        EXPECT_STREQ(w()->nameInput->value(), object->getName());
        EXPECT_STREQ(w()->parentInput->value(), "none");
        EXPECT_EQ(w()->positionY->value(), 2.0);
        EXPECT_EQ(w()->scaleZ->value(), 2.0);
        // Building a panel leaves no group open for later widgets to fall into.
        EXPECT_EQ(Fl_Group::current(), open);
        // The replaced panel's deferred deletion is completed before the next type is shown.
        settle();
    }
    // The loop named each object "object" plus its type code, so this lookup depends on the entity
    // code being 4. The entity panel was dropped when the later types were shown and has to be
    // built again.
    KOEntity* entity = scene()->getEntityByName("object4");
    show_object(entity, true);
    EXPECT_STREQ(w()->entityMesh->value(), entity->getMeshRef()->getFilename());
    // The panel sits on the "Special" page at x + 3 (the entity panel also y + 3).
    EXPECT_EQ(w()->entityPanel->x(), 690);
    EXPECT_EQ(w()->entityPanel->y(), 78);
    EXPECT_EQ(w()->entityPanel->w(), 261);
}

// Checks the layout in three steps: the outer bounds, the reach of the scroll bar, then the width
// of each label placed above its widget.
TEST_F(PanelsTest, TheEntityPanelFitsTheWindowScrollsToItsLastFieldAndCutsNoLabel)
{
    KObject3d* entity = make(K_OBJECT3D_ENTITY, "tall");
    show_object(entity, true);
    settle();
    Fl_Window* panel = w()->entityPanel;
    Fl_Scroll* scroll = w()->entityScroll;
    ASSERT_NE(panel, nullptr);
    EXPECT_LE(panel->y() + panel->h(), w()->mainWindow->h()) << "the panel ends inside the window";
    // The panel is a window of its own, so the scroll's coordinates count from the panel's corner.
    // They compare directly with the panel's height, while the check against the main window must
    // add the panel's x.
    EXPECT_LE(scroll->y() + scroll->h(), panel->h());
    EXPECT_LE(panel->x() + scroll->x() + scroll->w(), w()->mainWindow->w()) << "the scroll bar is inside the window";
    // The scroll bar is up, and scrolled to its end the pivot fields are inside the visible part.
    settle();
    EXPECT_TRUE(scroll->scrollbar.visible());
    // The larger of the two bounds is the far end, whichever way round the scroll bar holds them.
    scroll->scroll_to(0, std::max((int)scroll->scrollbar.maximum(), (int)scroll->scrollbar.minimum()));
    settle();
    // Scrolling moves the children themselves, so their y can be compared with the scroll's own
    // box without adding an offset.
    for (Fl_Widget* field : {(Fl_Widget*)w()->entityAngularFactor, (Fl_Widget*)w()->entityPivotZ})
    {
        EXPECT_GE(field->y(), scroll->y()) << field->label();
        EXPECT_LE(field->y() + field->h(), scroll->y() + scroll->h()) << field->label();
    }
    scroll->scroll_to(0, 0);
    // Every label above a field fits in the width it has.
    EXPECT_STREQ(w()->entityAngularFactor->label(), "Angular Factor:");
    // An explicit stack walks the whole widget tree, nested groups included. The order of visits
    // does not matter because each label is checked by itself.
    std::vector<Fl_Widget*> pending = {scroll};
    while (!pending.empty())
    {
        Fl_Widget* widget = pending.back();
        pending.pop_back();
        if (Fl_Group* group = widget->as_group())
            for (int i = 0; i < group->children(); ++i)
                pending.push_back(group->child(i));
        // The children are already on the stack here, so skipping a group without a label does not
        // skip what is inside it. The null test also keeps fl_measure() from getting no text.
        if (!widget->label() || !(widget->align() & FL_ALIGN_TOP))
            continue;
        // A width of zero on entry tells fl_measure() not to wrap, so it reports the full length
        // of the line. It measures in the current font, which must therefore be set to the label's
        // font first.
        int width = 0, height = 0;
        fl_font(widget->labelfont(), widget->labelsize());
        fl_measure(widget->label(), width, height, 0);
        // The room runs from the widget's left edge to the scroll's right edge, less the strip
        // that the scroll bar covers.
        int room = scroll->x() + scroll->w() - Fl::scrollbar_size() - widget->x();
        EXPECT_LE(width, room) << widget->label();
    }
    settle();
}

// Covers both orders: a panel built before its page is opened, and one built while the page is
// already up.
TEST_F(PanelsTest, APanelBuiltWhileAnotherPageIsUpStaysUnmappedUntilSpecialIsShown)
{
    // A mapped panel window would cover the "Object" page with its stale pixels.
    w()->tabs->value(w()->objectPage);
    const int types[] = {K_OBJECT3D_ENTITY, K_OBJECT3D_LIGHT, K_OBJECT3D_CAMERA, K_OBJECT3D_TEXT, K_OBJECT3D_SOUND};
    for (int type : types)
    {
        SCOPED_TRACE(type);
        show_object(make(type, ("hidden" + std::to_string(type)).c_str()), true);
        settle();
        ASSERT_NE(panelOf(type), nullptr);
        // shown() tells whether the window has been mapped, visible_r() whether it and all its
        // parents are visible. Both are checked, since a panel could be mapped while its page is
        // hidden.
        EXPECT_FALSE(panelOf(type)->shown());
        EXPECT_FALSE(panelOf(type)->visible_r());
    }
    // The sound came last in the loop, so its panel is the one still present when the page opens.
    w()->tabs->value(w()->specialPage);
    settle();
    EXPECT_TRUE(panelOf(K_OBJECT3D_SOUND)->shown());
    EXPECT_TRUE(panelOf(K_OBJECT3D_SOUND)->visible_r());

    // Built while "Special" is up, a panel is shown at once.
    show_object(make(K_OBJECT3D_LIGHT, "shownLight"), true);
    settle();
    EXPECT_TRUE(w()->lightPanel->shown());
}

// Passing false to show_object() refreshes the number fields but leaves the text and the name as
// they were. The object is changed behind the panel's back to make the two cases differ.
TEST_F(PanelsTest, ValuesOnlyRefreshKeepsChecksTextAndName)
{
    KOText* text = static_cast<KOText*>(make(K_OBJECT3D_TEXT, "caption"));
    text->setText("hello");
    text->setSize(24);
    show_object(text, true);
    // The text buffer hands out a fresh copy that the caller must free, here and after the second
    // refresh.
    char* shown = w()->textBuffer->text();
    EXPECT_STREQ(shown, "hello");
    std::free(shown);

    text->setText("changed");
    text->setSize(30);
    text->setName("renamed");
    show_object(text, false);
    shown = w()->textBuffer->text();
    EXPECT_STREQ(shown, "hello");
    std::free(shown);
    EXPECT_STREQ(w()->nameInput->value(), "caption");
    // The size follows the object from 24 to 30, which proves that the refresh did run.
    EXPECT_EQ(w()->textSize->value(), 30.0);
}

// Follows one light through its fields. The "Spot" check and the angle field work together:
// unchecked stands for 180 degrees, and checked takes the angle from the field.
TEST_F(PanelsTest, LightFieldsAreClampedAndTruncated)
{
    KOLight* light = static_cast<KOLight*>(make(K_OBJECT3D_LIGHT, "lamp"));
    show_object(light, true);
    EXPECT_EQ(light->getSpotAngle(), 180.0f);
    EXPECT_EQ(w()->lightSpot->value(), 0);

    // Both fields are set before the callback runs, because it reads the check and the angle
    // together. The 200 is cut to 180, while the later 30 is within range and is stored as it is.
    w()->lightSpot->value(1);
    w()->lightSpotAngle->value(200);
    w()->lightSpot->do_callback();
    EXPECT_EQ(light->getSpotAngle(), 180.0f);
    w()->lightSpotAngle->value(30);
    w()->lightSpot->do_callback();
    EXPECT_EQ(light->getSpotAngle(), 30.0f);

    // The exponent has an upper limit of 1, so 3 is stored as 1.
    type(w()->lightSpotExponent, 3);
    EXPECT_EQ(light->getSpotExponent(), 1.0f);
    // The fraction is dropped, not rounded: 511.9 gives 511, where rounding would give 512.
    type(w()->lightShadowQuality, 511.9);
    EXPECT_EQ(light->getShadowQuality(), 511);
    type(w()->lightRadius, 42);
    EXPECT_EQ(light->getRadius(), 42.0f);
    // The edits of the other fields in between have left the spot angle at 30.
    EXPECT_EQ(light->getSpotAngle(), 30.0f);

    // Unchecking resets the object to 180 and also rewrites the angle field, so the old 30 does
    // not linger there.
    w()->lightSpot->value(0);
    w()->lightSpot->do_callback();
    EXPECT_EQ(light->getSpotAngle(), 180.0f);
    EXPECT_EQ(w()->lightSpotAngle->value(), 180.0);

    w()->lightShadows->value(1);
    w()->lightShadows->do_callback();
    EXPECT_TRUE(light->isCastingShadow());

    // A selected light with a spot below 180 shows "Spot" checked.
    show_object(light, true);
    EXPECT_EQ(w()->lightSpot->value(), 0);
    // The check is derived from the angle when the light is shown, so changing the object alone is
    // enough to turn it on.
    light->setSpotAngle(45);
    show_object(light, true);
    EXPECT_EQ(w()->lightSpot->value(), 1);
}

// Field edits find their light through the name in "Name:", not through a remembered pointer. A
// name that matches no light leaves the shown one with its radius of 100 and logs a warning.
TEST_F(PanelsTest, EditsOfAMissingLightChangeNothing)
{
    KOLight* light = static_cast<KOLight*>(make(K_OBJECT3D_LIGHT, "lamp"));
    show_object(light, true);
    w()->nameInput->value("gone");
    type(w()->lightRadius, 5);
    EXPECT_EQ(light->getRadius(), 100.0f);
    EXPECT_TRUE(logged(K_LOG_WARNING, "Light with the name 'gone' does not exist!"));
}

// Unchecking physics discards the properties, and checking it again creates new ones instead of
// bringing the old ones back.
TEST_F(PanelsTest, PhysicsUncheckedThenCheckedGivesFreshDefaults)
{
    KOEntity* entity = static_cast<KOEntity*>(make(K_OBJECT3D_ENTITY, "crate"));
    KPhysicsProperties* physics = entity->createPhysicsProperties();
    // Mass 5 and shape 1 both differ from the defaults of 0, so values that survived the round
    // trip would be noticed.
    physics->setMass(5);
    physics->setCollisionShape(1);
    show_object(entity, true);
    EXPECT_EQ(w()->entityPhysics->value(), 1);
    EXPECT_EQ(w()->entityMass->value(), 5.0);
    EXPECT_EQ(w()->entityShape->value(), 1);

    type(w()->entityFriction, 0.9);
    // 0.9 has no exact binary form, so the double in the field and the stored float are compared
    // with a tolerance.
    EXPECT_FLOAT_EQ(entity->getPhysicsProperties()->getFriction(), 0.9f);
    // The shape index goes both into the widget and into the callback's user data, as a menu
    // choice would deliver it.
    w()->entityShape->value(4);
    entity_shape_callback(w()->entityShape, (void*)(fl_intptr_t)4);
    EXPECT_EQ(entity->getPhysicsProperties()->getCollisionShape(), 4);

    w()->entityPhysics->value(0);
    w()->entityPhysics->do_callback();
    EXPECT_EQ(entity->getPhysicsProperties(), nullptr);

    w()->entityPhysics->value(1);
    w()->entityPhysics->do_callback();
    // The pointer is fetched again, since the object behind the earlier one was removed by
    // unchecking.
    ASSERT_NE(entity->getPhysicsProperties(), nullptr);
    EXPECT_EQ(entity->getPhysicsProperties()->getMass(), 0.0f);
    EXPECT_EQ(entity->getPhysicsProperties()->getFriction(), 0.5f);
    EXPECT_EQ(entity->getPhysicsProperties()->getCollisionShape(), 0);
    // The fields now show those defaults, so another field edit keeps them.
    EXPECT_EQ(w()->entityMass->value(), 0.0);
    type(w()->entityRestitution, 0.3);
    EXPECT_EQ(entity->getPhysicsProperties()->getMass(), 0.0f);

    w()->entityInvisible->value(1);
    w()->entityInvisible->do_callback();
    EXPECT_TRUE(entity->isInvisible());
}

// Goes through three states: physics without a constraint, physics with one, and no physics at
// all. Only the second has a pivot to edit.
TEST_F(PanelsTest, PivotFieldsAreGreyedWithoutAConstraint)
{
    KOEntity* loose = static_cast<KOEntity*>(make(K_OBJECT3D_ENTITY, "loose"));
    loose->createPhysicsProperties();
    KOEntity* jointed = static_cast<KOEntity*>(make(K_OBJECT3D_ENTITY, "jointed"));
    // The distinct values 1, 2 and 3 show that the Y field takes 2 and not a neighbour's value.
    jointed->createPhysicsProperties()->createConstraint()->setPivot(KVector3(1, 2, 3));

    show_object(loose, true);
    EXPECT_FALSE(w()->entityPivotX->active());
    EXPECT_FALSE(w()->entityPivotZ->active());

    show_object(jointed, true);
    EXPECT_TRUE(w()->entityPivotX->active());
    EXPECT_EQ(w()->entityPivotY->value(), 2.0);
    type(w()->entityPivotZ, 7);
    EXPECT_EQ(jointed->getPhysicsProperties()->getConstraint()->getPivot().z, 7.0f);

    KOEntity* plain = static_cast<KOEntity*>(make(K_OBJECT3D_ENTITY, "plain"));
    // The previous entity left the pivot fields active, so this also checks that they are greyed
    // again.
    show_object(plain, true);
    EXPECT_EQ(w()->entityPhysics->value(), 0);
    EXPECT_FALSE(w()->entityPivotY->active());
}

// Edits a few fields of three object types in turn and reads the results back from the objects.
// The values 0.75 and 0.5 are exact in binary, so they can be compared without a tolerance.
TEST_F(PanelsTest, CameraTextAndSoundFieldsReachTheirObjects)
{
    KOCamera* camera = static_cast<KOCamera*>(make(K_OBJECT3D_CAMERA, "eye"));
    show_object(camera, true);
    type(w()->cameraFov, 75);
    type(w()->cameraClearGreen, 0.75);
    w()->cameraOrtho->value(1);
    w()->cameraOrtho->do_callback();
    EXPECT_EQ(camera->getFov(), 75.0f);
    EXPECT_EQ(camera->getClearColor().y, 0.75f);
    EXPECT_TRUE(camera->isOrtho());

    KOSound* sound = static_cast<KOSound*>(make(K_OBJECT3D_SOUND, "noise"));
    show_object(sound, true);
    // Showing the sound has removed the camera panel and set its pointer to null, so the camera's
    // fields must not be used from here on.
    EXPECT_EQ(w()->cameraPanel, nullptr);
    type(w()->soundGain, 0.5);
    w()->soundLoop->value(1);
    w()->soundLoop->do_callback();
    EXPECT_EQ(sound->getGain(), 0.5f);
    EXPECT_TRUE(sound->isLooping());

    KOText* text = static_cast<KOText*>(make(K_OBJECT3D_TEXT, "words"));
    show_object(text, true);
    // The text goes into the buffer first, and the callback of the alpha field follows. After it,
    // the object holds both the new text and the new alpha.
    w()->textBuffer->text("two\nlines");
    type(w()->textAlpha, 0.5);
    EXPECT_STREQ(text->getText(), "two\nlines");
    EXPECT_EQ(text->getColor().w, 0.5f);
    // No font is loaded: "Font:" is empty, so loading fails and is alerted.
    EXPECT_EQ(ui()->alerts, std::vector<std::string>{"Could not load font!"});
    // The alignment is taken from the user data, so no widget is needed.
    text_alignment_callback(nullptr, (void*)(fl_intptr_t)K_ALIGN_CENTER);
    EXPECT_EQ(text->getAlign(), (int)K_ALIGN_CENTER);
}

// Loads a font through the chooser, then calls text_load_font() directly with the same file and
// with one that is not a font.
TEST_F(PanelsTest, FindFontLoadsTheChosenFontOnce)
{
    KTEST_REQUIRE_TESTDATA();
    KOText* text = static_cast<KOText*>(make(K_OBJECT3D_TEXT, "words"));
    show_object(text, true);
    std::string font = ktest::testdata("fonts/DejaVuSans.ttf");
    // The chooser's answer must be in place before the callback asks for it.
    ui()->chosenPaths = {font};
    text_find_font_callback(nullptr, nullptr);
    ASSERT_NE(text->getFontRef(), nullptr);
    EXPECT_STREQ(w()->textFont->value(), font.c_str());
    // The size is asserted before the element is read, so a chooser that never opened fails the
    // test instead of reading past the end.
    ASSERT_EQ(ui()->choosers.size(), 1u);
    EXPECT_EQ(ui()->choosers[0].title, "Choose font");
    EXPECT_EQ(ui()->choosers[0].filter, "*.ttf");

    // The font the text already uses is not loaded again.
    EXPECT_TRUE(text_load_font(font.c_str(), text));
    EXPECT_FALSE(text_load_font(ktest::testdata("fonts/not_a_font.ttf").c_str(), text));
    // The failed load has left the earlier font in place.
    EXPECT_EQ(text->getFontRef()->getFilename(), font);
}

// Covers the three results of looking up "Name:": an empty name gives a warning, a known one moves
// the object, and an unknown one gives an error.
TEST_F(PanelsTest, ObjectFieldsNeedANameAndMoveTheNamedObject)
{
    KOLight* light = static_cast<KOLight*>(make(K_OBJECT3D_LIGHT, "lamp"));
    w()->nameInput->value("");
    type(w()->positionX, 4);
    EXPECT_TRUE(logged(K_LOG_WARNING, "No object selected! Can not edit!"));
    EXPECT_EQ(light->getPosition().x, 0.0f);

    show_object(light, true);
    w()->positionX->value(4);
    // The user data selects what is written: 't' for the position and 'r' for the rotation.
    edit_object_callback(w()->positionX, (void*)(fl_intptr_t)'t');
    w()->rotationZ->value(90);
    edit_object_callback(w()->rotationZ, (void*)(fl_intptr_t)'r');
    EXPECT_EQ(light->getPosition().x, 4.0f);
    EXPECT_NEAR(light->getEulerRotation().z, 90.0f, 1e-3);
    // The transformed position is already right although the test has not called updateMatrix()
    // itself.
    EXPECT_NEAR(light->getTransformedPosition().x, 4.0f, 1e-5);

    w()->nameInput->value("nobody");
    edit_object_callback(w()->positionX, (void*)(fl_intptr_t)'t');
    EXPECT_TRUE(logged(K_LOG_ERROR, "Object nobody does not exist!"));
}

// One callback serves both fields: it applies the name and the parent together, whichever of the
// two widgets it is given.
TEST_F(PanelsTest, NameAndParentActOnTheShownObject)
{
    KObject3d* a = make(K_OBJECT3D_LIGHT, "a");
    KObject3d* b = make(K_OBJECT3D_CAMERA, "b");
    // The viewport selects b; the panels show a.
    editor->clearSelection();
    editor->toggleSelection(b);
    showSelected(a);
    w()->nameInput->value("renamed");
    w()->parentInput->value("b");
    edit_name_callback(w()->nameInput, nullptr);
    EXPECT_STREQ(a->getName(), "renamed");
    EXPECT_STREQ(b->getName(), "b");
    EXPECT_EQ(a->getParent(), b);

    // A parent that matches nothing is refused and "Parent:" reads "none" again.
    KObject3d* c = make(K_OBJECT3D_SOUND, "c");
    showSelected(c);
    w()->parentInput->value("missing");
    edit_name_callback(w()->parentInput, nullptr);
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_STREQ(w()->parentInput->value(), "none");
    EXPECT_TRUE(logged(K_LOG_ERROR, "Can't set parent: Parent object not found!"));

    // Renaming with "Parent:" naming another object keeps the old parent; "none" unlinks.
    showSelected(a);
    w()->parentInput->value("c");
    edit_name_callback(w()->parentInput, nullptr);
    EXPECT_EQ(a->getParent(), b);
    w()->parentInput->value("none");
    edit_name_callback(w()->parentInput, nullptr);
    EXPECT_EQ(a->getParent(), nullptr);
}

// Linking must keep the object where it is in the world, so its local position changes and the
// fields have to show the new numbers.
TEST_F(PanelsTest, LinkingAndUnlinkingShowTheNewLocalTransform)
{
    KObject3d* parent = make(K_OBJECT3D_ENTITY, "crate");
    parent->setPosition(KVector3(10, 20, 0));
    // Both matrices are brought up to date before linking, so that the local position is worked
    // out from the positions just set.
    parent->updateMatrix();
    KObject3d* child = make(K_OBJECT3D_LIGHT, "ball");
    child->setPosition(KVector3(40, 0, 30));
    child->updateMatrix();
    showSelected(child);

    w()->parentInput->value("crate");
    edit_name_callback(w()->parentInput, nullptr);
    ASSERT_EQ(child->getParent(), parent);
    // The local position is the world position less the parent's: 40 - 10 = 30 and 0 - 20 = -20.
    EXPECT_NEAR(w()->positionX->value(), 30.0, 1e-4);
    EXPECT_NEAR(w()->positionY->value(), -20.0, 1e-4);
    // An edit of one field writes the shown values, so the object stays where it was.
    type(w()->positionZ, 31);
    // The parent's update carries the typed z down to the child before its transformed position is
    // read.
    parent->updateMatrix();
    EXPECT_NEAR(child->getTransformedPosition().x, 40.0f, 1e-4);
    EXPECT_NEAR(child->getTransformedPosition().y, 0.0f, 1e-4);

    w()->parentInput->value("none");
    edit_name_callback(w()->parentInput, nullptr);
    ASSERT_EQ(child->getParent(), nullptr);
    // Unlinking turns the local values back into world ones: 30 + 10 = 40, and z stays 31 because
    // the parent's z is 0.
    EXPECT_NEAR(w()->positionX->value(), 40.0, 1e-4);
    EXPECT_NEAR(w()->positionZ->value(), 31.0, 1e-4);
}

// Either choice would close a loop in the parent chain, so the link is refused with an alert and
// "Parent:" goes back to "none".
TEST_F(PanelsTest, AParentThatIsTheObjectOrItsDescendantIsRefused)
{
    KObject3d* top = make(K_OBJECT3D_ENTITY, "top");
    KObject3d* middle = make(K_OBJECT3D_LIGHT, "middle");
    KObject3d* bottom = make(K_OBJECT3D_CAMERA, "bottom");
    // The parent comes first and the child second, which builds the chain top, middle, bottom. As
    // bottom is two levels down, a check of direct children alone would not find it.
    editor->linkObjects(top, middle);
    editor->linkObjects(middle, bottom);

    for (const char* parent : {"top", "bottom"})
    {
        SCOPED_TRACE(parent);
        // Alerts pile up across the rounds, so they are cleared to let each round expect exactly
        // one.
        ui()->alerts.clear();
        showSelected(top);
        w()->parentInput->value(parent);
        edit_name_callback(w()->parentInput, nullptr);
        EXPECT_EQ(top->getParent(), nullptr);
        EXPECT_STREQ(w()->parentInput->value(), "none");
        ASSERT_EQ(ui()->alerts.size(), 1u);
        EXPECT_EQ(ui()->alerts[0], "Can't set parent: The parent is the object itself or one of its descendants!");
    }
    // The refusals have left the existing links alone.
    EXPECT_EQ(bottom->getParent(), middle);
}

// After an undo the fields must be refilled from the restored object. Otherwise the next edit
// would write the undone values back.
TEST_F(PanelsTest, UndoShowsTheRestoredObjectNotTheValuesOfTheReplacedOne)
{
    KObject3d* light = make(K_OBJECT3D_LIGHT, "Lamp");
    light->setPosition(KVector3(1, 2, 3));
    Editor* editor = Editor::getInstance();
    editor->setSelection({light});
    // Undo needs this recorded state to return to, so the test stops if nothing was recorded.
    ASSERT_TRUE(editor->recordChange()); // the lamp as it was made
    show_selection();
    type(w()->positionX, 37);
    ASSERT_FLOAT_EQ(light->getPosition().x, 37.0f);

    // Undo reloads the level: the lamp is a new object now, back at x = 1.
    undo_callback(nullptr, nullptr);
    // The old pointer must not be used after the undo, so the object is looked up again by name.
    KObject3d* restored = scene()->getObjectByName("Lamp");
    ASSERT_NE(restored, nullptr);
    EXPECT_FLOAT_EQ(restored->getPosition().x, 1.0f);
    EXPECT_DOUBLE_EQ(w()->positionX->value(), 1.0);
    EXPECT_DOUBLE_EQ(w()->positionY->value(), 2.0);

    // An edit of one field writes the shown values, which are the restored ones.
    type(w()->positionZ, 9);
    // Had "X" still shown 37, this edit of z would have moved the lamp to (37, 2, 9).
    EXPECT_EQ(restored->getPosition(), KVector3(1, 2, 9));
}
