// The "Behaviors" page: frames generated from behaviour variables, edits reaching the variables,
// the rebuild after a string variable changes, "Remove" (also with a stale index) and the
// "Add Behavior" items.
#include "PanelsFixture.h"

#include "BehaviorPage.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "KBLua.h"
#include "KBehavior.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KString.h"
#include "KTools.h"
#include "KVector3.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cstring>

namespace
{
// A behaviour exposing one variable of each kind the page shows, and a texture reference.
class KindsBehavior : public KBehavior
{
public:
    explicit KindsBehavior(KObject3d* owner) : KBehavior(owner) {}
    const char* getName() override { return "TestKinds"; }
    // The copy starts with the default values; the current ones are not carried over.
    KBehavior* getCopy(KObject3d* owner) override { return new KindsBehavior(owner); }
    void update() override {}
    // Must agree with the cases 0 to 4 of getVariable().
    unsigned int getVariablesNumber() override { return 5; }
    // Each variable carries the address of a member, so an edit on the page writes straight into
    // the behaviour. That is why the tests can read the members after an edit, and why the
    // behaviour has to outlive any use of the pointer.
    KVariable getVariable(unsigned int id) override
    {
        switch (id)
        {
        case 0: return KVariable("enabled", &enabled, K_VARIABLE_BOOL);
        case 1: return KVariable("count", &count, K_VARIABLE_INT);
        // The kind the page does not support. It sits between two supported ones, so the tests can
        // see that the rows after it close up.
        case 2: return KVariable("texture", &texture, K_VARIABLE_TEXTURE_REF);
        case 3: return KVariable("speed", &speed, K_VARIABLE_FLOAT);
        case 4: return KVariable("direction", &direction, K_VARIABLE_VEC3);
        }
        // An id outside 0 to 4 gives an empty variable instead of a pointer to nothing known.
        return KVariable();
    }
    // The tests rely on these start values, for instance 1.5 for an untouched speed and 3 in the Z
    // field of direction.
    bool enabled = false;
    int count = 3;
    void* texture = nullptr;
    float speed = 1.5f;
    KVector3 direction = KVector3(1, 2, 3);
};

// Leaves the variable methods to KBehavior, which gives the page a frame with nothing but its
// "Remove" button.
class EmptyBehavior : public KBehavior
{
public:
    explicit EmptyBehavior(KObject3d* owner) : KBehavior(owner) {}
    const char* getName() override { return "TestEmpty"; }
    KBehavior* getCopy(KObject3d* owner) override { return new EmptyBehavior(owner); }
    void update() override {}
};

KBehavior* newKinds(KObject3d* owner) { return new KindsBehavior(owner); }
KBehavior* newEmpty(KObject3d* owner) { return new EmptyBehavior(owner); }

class BehaviorPageTest : public PanelsTest
{
protected:
    void SetUp() override
    {
        PanelsTest::SetUp();
        if (IsSkipped())
            return;
        KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
        manager->addBehavior("TestKinds", 0, newKinds);
        // Tied to lights, so adding it by name to a camera is refused, while TestKinds with 0 is
        // accepted there. Tests that call addBehavior() on the object itself go past this check.
        manager->addBehavior("TestEmpty", K_OBJECT3D_LIGHT, newEmpty);
    }

    static Fl_Scroll* page() { return EditorWindow::getInstance()->behaviorsScroll; }
    // The frames of the page, in order.
    static std::vector<Fl_Group*> frames()
    {
        // Collected anew on each call. A rebuild of the page replaces its widgets, so a list taken
        // earlier must not be used after one.
        std::vector<Fl_Group*> list;
        for (int i = 0; i < page()->children(); i++)
        {
            Fl_Widget* child = page()->child(i);
            // The owner's name line is a box, not a frame.
            if (child != &page()->scrollbar && child != &page()->hscrollbar && child->as_group())
                list.push_back((Fl_Group*)child);
        }
        return list;
    }
    // The first widget labelled label inside group (searched depth first).
    static Fl_Widget* find(Fl_Group* group, const char* label)
    {
        for (int i = 0; i < group->children(); i++)
        {
            // A widget may have no label, hence the null test. A child's own label is compared
            // before its children are searched, so "direction" yields the vector's group, in which
            // "X", "Y" or "Z" can then be looked up.
            Fl_Widget* child = group->child(i);
            if (child->label() && std::strcmp(child->label(), label) == 0)
                return child;
            if (Fl_Group* inner = child->as_group())
                if (Fl_Widget* found = find(inner, label))
                    return found;
        }
        // Callers cast the result to the widget type they expect, so a missing label has to be
        // caught before the pointer is used.
        return nullptr;
    }
};
}

TEST_F(BehaviorPageTest, FramesFollowTheVariablesWithTheirOffsetsAndHeights)
{
    KObject3d* camera = make(K_OBJECT3D_CAMERA, "eye");
    KindsBehavior* kinds = new KindsBehavior(camera);
    camera->addBehavior(kinds);
    camera->addBehavior(new EmptyBehavior(camera));
    show_object(camera, true);

    std::vector<Fl_Group*> list = frames();
    ASSERT_EQ(list.size(), 2u);
    // FLTK positions are relative to the window, not to the parent group, so the page's own
    // position is part of each expected value.
    const int sx = page()->x(), sy = page()->y();
    // Bool, int and float rows of 47, the vector group of 60; the texture reference is skipped.
    EXPECT_STREQ(list[0]->label(), "TestKinds");
    EXPECT_EQ(list[0]->x(), sx + 4);
    EXPECT_EQ(list[0]->y(), sy + 22 + 20); // below the owner's name
    EXPECT_EQ(list[0]->w(), 218);
    // 141 for three rows, 60 for the vector and 27 for "Remove" make 228. The frame starts 42
    // below the page's top and so ends at 270; the next starts at 22 + 201 + 47 + 20 = 290,
    // leaving a gap of 20.
    EXPECT_EQ(list[0]->h(), 3 * 47 + 60 + 27);
    EXPECT_TRUE(logged(K_LOG_WARNING, "Behavior variable type not yet supported!"));
    EXPECT_EQ(find(list[0], "texture"), nullptr);
    Fl_Widget* remove = find(list[0], "Remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->y(), list[0]->y() + 3 * 47 + 60);
    // Speed has id 3 but is the third row shown, so its offset is 2 * 47 + 20 = 114. Had the
    // texture reference taken up a row, it would be 161.
    EXPECT_EQ(find(list[0], "speed")->y(), list[0]->y() + 2 * 47 + 20);
    Fl_Widget* z = find((Fl_Group*)find(list[0], "direction"), "Z");
    ASSERT_NE(z, nullptr);
    // Third field of the vector: 7 + 2 * 65 = 137 from the frame's left edge.
    EXPECT_EQ(z->x(), list[0]->x() + 7 + 2 * 65);
    EXPECT_EQ(((Fl_Value_Input*)z)->value(), 3.0);

    // A behaviour without variables: height 27, "Remove" at its top.
    EXPECT_EQ(list[1]->y(), sy + 22 + (3 * 47 + 60) + 47 + 20);
    EXPECT_EQ(list[1]->h(), 27);
    EXPECT_EQ(find(list[1], "Remove")->y(), list[1]->y());
    EXPECT_EQ(list[1]->children(), 1);
}

TEST_F(BehaviorPageTest, EditsReachTheirOwnBehaviourOfTwoOfOneType)
{
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    // Both have the same type and name, so an edit can reach the right one only by its place in
    // the object's list.
    KindsBehavior* first = new KindsBehavior(light);
    KindsBehavior* second = new KindsBehavior(light);
    light->addBehavior(first);
    light->addBehavior(second);
    editor->setSelection({light});
    show_selection();
    std::vector<Fl_Group*> list = frames();
    ASSERT_EQ(list.size(), 2u);

    // Each frame edits its own behaviour, each edit one undo step.
    int undo = editor->getUndoCount();
    Fl_Value_Input* speed = (Fl_Value_Input*)find(list[1], "speed");
    type(speed, 9.25);
    EXPECT_EQ(first->speed, 1.5f);
    EXPECT_EQ(second->speed, 9.25f);
    // Still uses the list taken before the first edit: changing a number must not rebuild the
    // page, or these pointers would be dead.
    type((Fl_Value_Input*)find(list[0], "speed"), 4);
    EXPECT_EQ(first->speed, 4.0f);
    EXPECT_EQ(second->speed, 9.25f);
    // One step for each of the two speed edits above.
    EXPECT_EQ(editor->getUndoCount(), undo + 2);

    Fl_Value_Input* count = (Fl_Value_Input*)find(list[0], "count");
    // Fractions are cut towards zero, so 2.7 becomes 2 and -2.7 becomes -2, where rounding down
    // would give -3.
    type(count, 2.7);
    EXPECT_EQ(first->count, 2);
    type(count, -2.7);
    EXPECT_EQ(first->count, -2);

    Fl_Check_Button* enabled = (Fl_Check_Button*)find(list[0], "enabled");
    enabled->value(1);
    // Setting value() from code does not run an FLTK callback, so it is called by hand, as a click
    // would do.
    enabled->do_callback();
    EXPECT_TRUE(first->enabled);

    Fl_Value_Input* y = (Fl_Value_Input*)find((Fl_Group*)find(list[0], "direction"), "Y");
    type(y, -4);
    EXPECT_EQ(first->direction.y, -4.0f);
    // Editing one component must leave the others alone; x keeps its start value.
    EXPECT_EQ(first->direction.x, 1.0f);

    // The next rebuild shows the stored integer.
    refresh_lists();
    // The typed -2.7 has given way to the stored -2. The widget is looked up again because the old
    // one may be gone.
    EXPECT_EQ(((Fl_Value_Input*)find(frames()[0], "count"))->value(), -2.0);
}

TEST_F(BehaviorPageTest, LuaScriptVariablesAppearWhenTheScriptFileIsSet)
{
    std::string script = dir.file("mover.lua");
    ASSERT_TRUE(ktest::writeFile(script, "public = { speed = 2.5, label = \"hi\" }\n"));
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    KBLua* lua = new KBLua(light);
    light->addBehavior(lua);
    show_object(light, true);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_STREQ(frames()[0]->label(), "LuaScript");
    // Without a script the file name is the sole row: 47 + 27 = 74.
    EXPECT_EQ(frames()[0]->h(), 47 + 27);

    Fl_Input* file = (Fl_Input*)find(frames()[0], "scriptFile");
    ASSERT_NE(file, nullptr);
    file->value(script.c_str());
    // This callback rebuilds the page, so file must not be used afterwards; the checks below start
    // again from frames().
    file->do_callback();
    // No project is made in this test, and the full path is kept as typed.
    EXPECT_STREQ(lua->getScriptFile(), script.c_str());
    // The page was rebuilt with the script's public variables.
    ASSERT_EQ(frames().size(), 1u);
    // Rows for scriptFile, speed and label: 3 * 47 + 27 = 168.
    EXPECT_EQ(frames()[0]->h(), 3 * 47 + 27);
    Fl_Value_Input* speed = (Fl_Value_Input*)find(frames()[0], "speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->value(), 2.5);
    // Here "label" is the name of a script variable, shown as the caption of its text field.
    ASSERT_NE(find(frames()[0], "label"), nullptr);
    EXPECT_STREQ(((Fl_Input*)find(frames()[0], "label"))->value(), "hi");

    type(speed, 7);
    bool found = false;
    // Searched by name, because Lua gives no fixed order for the keys of a table.
    for (unsigned int i = 0; i < lua->getVariablesNumber(); i++)
    {
        KVariable variable = lua->getVariable(i);
        if (std::strcmp(variable.getName(), "speed") == 0)
        {
            found = true;
            EXPECT_EQ(*(float*)variable.getPointer(), 7.0f);
        }
    }
    EXPECT_TRUE(found);
    settle();
}

// A script typed in from outside the open project is copied into its scripts/ folder and the
// variable names the copy relative to the project; the page shows the script's variables.
TEST_F(BehaviorPageTest, ScriptFileFromOutsideTheProjectIsBroughtIntoScripts)
{
    ktest::ScratchDir project;
    // The project has to be open before the path is typed, as it decides what counts as outside.
    // The script lies in dir, a different scratch folder.
    makeProject(project.path(), "game");
    std::string script = dir.file("mover.lua");
    ASSERT_TRUE(ktest::writeFile(script, "public = { speed = 2.5 }\n"));
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    KBLua* lua = new KBLua(light);
    light->addBehavior(lua);
    show_object(light, true);
    Fl_Input* file = (Fl_Input*)find(frames()[0], "scriptFile");
    ASSERT_NE(file, nullptr);
    file->value(script.c_str());
    file->do_callback();
    EXPECT_STREQ(lua->getScriptFile(), "scripts/mover.lua");
    EXPECT_EQ(ktest::readFile(project.file("scripts/mover.lua")), ktest::readFile(script));
    // The variable shows up, so the script was also loaded through its new relative path.
    EXPECT_NE(find(frames()[0], "speed"), nullptr);

    // Named inside the project, it is kept as typed.
    file = (Fl_Input*)find(frames()[0], "scriptFile");
    // The field was fetched again after the first callback, which had rebuilt the page.
    file->value("scripts/mover.lua");
    file->do_callback();
    EXPECT_STREQ(lua->getScriptFile(), "scripts/mover.lua");
    // This is the numbered name a needless second copy would have got.
    EXPECT_FALSE(isFileExist(project.file("scripts/mover_1.lua").c_str()));
}

TEST_F(BehaviorPageTest, ASecondLuaScriptGetsItsOwnScriptFile)
{
    std::string spin = dir.file("spin.lua");
    std::string main = dir.file("main.lua");
    ASSERT_TRUE(ktest::writeFile(spin, "public = { turn = 3 }\n"));
    ASSERT_TRUE(ktest::writeFile(main, "public = { jump = 1 }\n"));
    KObject3d* crate = make(K_OBJECT3D_LIGHT, "Crate");
    KBLua* first = new KBLua(crate);
    // Set before the page is shown, so the first frame already has the row "turn" when the second
    // script is added.
    first->setScriptFile(spin.c_str());
    crate->addBehavior(first);
    showSelected(crate);
    ASSERT_NE(find(frames()[0], "turn"), nullptr);

    // The menu callback gets the behaviour's name as its user data and does not need the widget
    // here.
    add_behavior_menu_callback(nullptr, (void*)"LuaScript");
    ASSERT_EQ(crate->getBehaviorsNumber(), 2u);
    ASSERT_EQ(frames().size(), 2u);
    // A new behaviour goes to the end of the list, so its frame is the second. Both frames have a
    // "scriptFile" field, and only the frame tells them apart.
    Fl_Input* file = (Fl_Input*)find(frames()[1], "scriptFile");
    ASSERT_NE(file, nullptr);
    file->value(main.c_str());
    file->do_callback();

    EXPECT_STREQ(first->getScriptFile(), spin.c_str());
    EXPECT_STREQ(((KBLua*)crate->getBehavior(1))->getScriptFile(), main.c_str());
    ASSERT_EQ(frames().size(), 2u);
    // Each frame shows the variables of its own script after the rebuild, so neither file was
    // written to the other behaviour.
    EXPECT_NE(find(frames()[0], "turn"), nullptr);
    EXPECT_NE(find(frames()[1], "jump"), nullptr);
    settle();
}

TEST_F(BehaviorPageTest, ThePageNamesItsObjectTargetsAreAChoiceAndFilesAreBrowsed)
{
    ktest::ScratchDir project;
    makeProject(project.path(), "game");
    // FLTK's menu add() reads a slash as a submenu and a leading underscore as a divider. This
    // name has both, so it survives only if the items are built without that parsing.
    KObject3d* other = make(K_OBJECT3D_CAMERA, "_a/b c_d");
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
    KBehavior* lookAt = manager->getBehaviorByName("LookAt")->getNewBehavior(light);
    light->addBehavior(lookAt);
    KBLua* lua = new KBLua(light);
    light->addBehavior(lua);
    show_object(light, true);

    // The owner's name above the frames.
    bool named = false;
    for (int i = 0; i < page()->children(); i++)
        if (page()->child(i)->label() && std::string(page()->child(i)->label()) == "Object: lamp")
            named = true;
    EXPECT_TRUE(named);

    // "target": none and every other object's name, exactly as named; picking one stores it.
    Fl_Input_Choice* target = (Fl_Input_Choice*)find(frames()[0], "target");
    ASSERT_NE(target, nullptr);
    // The list ends at an item with a null label, and the pointer itself may be null when there
    // are no items.
    const Fl_Menu_Item* items = target->menubutton()->menu();
    std::vector<std::string> labels;
    for (int i = 0; items && items[i].label(); i++)
        labels.push_back(items[i].label());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "none"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), other->getName()), labels.end());
    EXPECT_EQ(std::find(labels.begin(), labels.end(), "lamp"), labels.end()) << "not itself";
    // Sets the text without running the callback, so the callback follows on its own line.
    target->value(other->getName());
    target->do_callback();
    EXPECT_STREQ(lookAt->getVariable(0).getName(), "target");
    // The target is stored as the object's name in a KString, not as a pointer to the object.
    EXPECT_STREQ(((KString*)lookAt->getVariable(0).getPointer())->getSafeString(), other->getName());

    // "scriptFile": the browse button opens the chooser in the project and stores a relative path;
    // a script from outside is copied into scripts/ first.
    std::string outside = dir.file("spin.lua");
    ASSERT_TRUE(ktest::writeFile(outside, "public = { turn = 1 }\n"));
    ASSERT_TRUE(ktest::writeFile(project.file("scripts/inside.lua"), "public = { x = 1 }\n"));
    struct Case
    {
        std::string chosen;
        const char* stored;
    } cases[] = {{outside, "scripts/spin.lua"}, {project.file("scripts/inside.lua"), "scripts/inside.lua"}};
    for (const Case& c : cases)
    {
        // Looked up in each round, because storing a script path rebuilds the frames and with them
        // this button.
        Fl_Widget* browse = find(frames()[1], "...");
        ASSERT_NE(browse, nullptr);
        ui()->chosenPaths.push_back(c.chosen);
        ui()->choosers.clear();
        browse->do_callback();
        ASSERT_EQ(ui()->choosers.size(), 1u);
        EXPECT_EQ(ui()->choosers[0].directory, editor->getProjectDirectory());
        EXPECT_EQ(ui()->choosers[0].filter, "*.lua");
        EXPECT_STREQ(lua->getScriptFile(), c.stored);
        // The rebuilt field shows the stored relative path, not the full path that was chosen.
        EXPECT_STREQ(((Fl_Input*)find(frames()[1], "scriptFile"))->value(), c.stored);
    }
    EXPECT_TRUE(isFileExist(project.file("scripts/spin.lua").c_str()));
    // Cancelling the chooser changes nothing.
    find(frames()[1], "...")->do_callback();
    // No answer was queued for this chooser, which counts as a cancel, so the path of the second
    // case stays.
    EXPECT_STREQ(lua->getScriptFile(), "scripts/inside.lua");
    settle();
}

TEST_F(BehaviorPageTest, RemoveDeletesItsBehaviourAndRefusesAStaleIndex)
{
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    for (int i = 0; i < 3; i++)
        light->addBehavior(new KindsBehavior(light));
    // Kept to tell the behaviours apart: all three look alike, and finding this one at index 0
    // later proves that the first was removed.
    KBehavior* second = light->getBehavior(1);
    showSelected(light);
    int undo = editor->getUndoCount();
    find(frames()[0], "Remove")->do_callback();
    ASSERT_EQ(light->getBehaviorsNumber(), 2u);
    EXPECT_EQ(light->getBehavior(0), second);
    EXPECT_EQ(frames().size(), 2u);
    EXPECT_EQ(editor->getUndoCount(), undo + 1);

    // The page is stale once a behaviour goes behind its back; the last frame's index is gone.
    Fl_Widget* lastRemove = find(frames()[1], "Remove");
    // Deleted on the object directly, so the page is not told and still shows two frames.
    light->deleteBehavior(1);
    // The button stands for index 1 while one behaviour is left. The call must delete nothing and
    // add no undo step, yet bring the page up to date with one frame.
    lastRemove->do_callback();
    EXPECT_EQ(light->getBehaviorsNumber(), 1u);
    EXPECT_EQ(light->getBehavior(0), second);
    EXPECT_EQ(editor->getUndoCount(), undo + 1);
    EXPECT_EQ(frames().size(), 1u);
    settle();
}

TEST_F(BehaviorPageTest, AddBehaviorChecksTheObjectAndTheType)
{
    // With the name field empty no object is found. The type asked for is valid, so the message
    // can come only from the missing object.
    w()->nameInput->value("");
    add_behavior_menu_callback(nullptr, (void*)"TestKinds");
    EXPECT_TRUE(logged(K_LOG_ERROR, "Can't add behavior: Object does not exist!"));

    KObject3d* camera = make(K_OBJECT3D_CAMERA, "eye");
    show_object(camera, true);
    // Now the object exists and the type is the one thing wrong.
    add_behavior_menu_callback(nullptr, (void*)"NoSuchBehavior");
    EXPECT_TRUE(logged(K_LOG_ERROR, "Can't add behavior: Behavior does not exist!"));
    add_behavior_menu_callback(nullptr, (void*)"TestEmpty");
    // TestEmpty is registered for lights, so the camera must stay without a behaviour.
    EXPECT_EQ(camera->getBehaviorsNumber(), 0u);
    // Comparing the whole list also shows that the two earlier failures went to the log without an
    // alert.
    EXPECT_EQ(ui()->alerts,
              std::vector<std::string>{"Could not add behavior: Behavior is from a different type than the object!"});

    // The item's own name copy goes with the menu rebuild the add triggers.
    std::string name = "TestKinds";
    add_behavior_menu_callback(nullptr, (void*)name.c_str());
    ASSERT_EQ(camera->getBehaviorsNumber(), 1u);
    EXPECT_STREQ(camera->getBehavior(0)->getName(), "TestKinds");
    EXPECT_EQ(frames().size(), 1u);
    EXPECT_TRUE(logged(K_LOG_INFO, "Adding behavior to object"));
    // The item must still be found by its full path after the menu was rebuilt.
    EXPECT_NE(w()->menuBar->find_item("Add/Add Behavior/TestKinds"), nullptr);
}

TEST_F(BehaviorPageTest, RefreshClearsThePageWhenTheShownObjectIsGone)
{
    KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
    light->addBehavior(new KindsBehavior(light));
    show_object(light, true);
    ASSERT_EQ(frames().size(), 1u);
    // The page is not told, so until the refresh its frames belong to an object that is gone;
    // light must not be used from here on.
    scene()->deleteObject(light);
    refresh_lists();
    EXPECT_TRUE(frames().empty());
    settle();
}

TEST_F(BehaviorPageTest, AScriptThatFailsShowsItsErrorUnderItsBehaviour)
{
    const struct
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"public = {speed = 1}\nfunction f(\n", "broken.lua:3: <name> or '...' expected near '<eof>'"},
        {"public = {speed = 1}\nlocal x = nil + 1\n", "broken.lua:2: attempt to perform arithmetic on a nil value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string script = dir.file("broken.lua");
        ASSERT_TRUE(ktest::writeFile(script, c.text));
        KObject3d* light = make(K_OBJECT3D_LIGHT, "lamp");
        KBLua* lua = new KBLua(light);
        // The script is set and fails before the page is shown, so the error has to be kept with
        // the behaviour until its frame is built.
        lua->setScriptFile(script.c_str());
        light->addBehavior(lua);
        show_object(light, true);

        ASSERT_EQ(frames().size(), 1u);
        Fl_Group* frame = frames()[0];
        Fl_Widget* message = nullptr;
        // find() wants an exact label, but this one has more text around the expected part, such
        // as the folder of the script, so it is searched for as a substring.
        for (int i = 0; i < frame->children(); i++)
            if (frame->child(i)->label() && std::strstr(frame->child(i)->label(), c.error))
                message = frame->child(i);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->labelcolor(), FL_RED);
        // Between the variables and "Remove", inside the frame.
        Fl_Widget* remove = find(frame, "Remove");
        EXPECT_GT(message->y(), find(frame, "scriptFile")->y());
        // The message's own height counts here: "Remove" must start below its last line, and the
        // frame must have grown enough to hold both.
        EXPECT_GE(remove->y(), message->y() + message->h());
        EXPECT_LE(remove->y() + remove->h(), frame->y() + frame->h());
        // The log has the same line.
        EXPECT_TRUE(logged(K_LOG_ERROR, std::string("Lua Script: \n") + message->label() + "\n"));
        // Takes the failed script away before the next round writes other text to the same file.
        light->deleteBehavior(0);
    }
    settle();
}
