// The viewport widget driven with synthetic FLTK events (Fl::e_x, e_state, e_text, ...) sent to
// its handle(): camera navigation, selection by a left press, letters reaching the input context
// for the timer to poll, focus changes, and keys it leaves to the menus.
#include "MainWindowFixture.h"

#include "EditorWindow.h"
#include "GLBox.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "EditorWindowState.h"
#include "KInput.h"
#include "MouseState.h"

#include "KLevel.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tree.H>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{

// A viewport whose "physically held" letters the test decides (an X server under Xvfb has none).
class HeldKeysGLBox : public GLBox
{
public:
    // The tests send events straight to handle() and don't show this widget, so its size plays no
    // part in them.
    HeldKeysGLBox() : GLBox(0, 0, 100, 100, "held keys") {}
    // Lower-case key codes that count as held. Set it before sending a key event: letters missing
    // from it are released while the event is handled.
    std::set<int> held;

protected:
    bool isKeyDown(int key) const override { return held.count(key) != 0; }
};

// Adds the main window's viewport, its camera and the editor's input context to the base fixture.
// The three pointers are borrowed and looked up again before each test; the tests change shared
// singletons, so SetUp() puts the speeds and keys back to known values.
class GLBoxTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A skip or a failed ASSERT in the base SetUp() only returns from that function, so
        // without this check the code below would run with no usable editor.
        if (IsSkipped() || HasFatalFailure())
            return;
        box = EditorWindow::getInstance()->glbox;
        ASSERT_NE(box, nullptr);
        camera = editor->getCamera();
        // The tests project points and rotate vectors at once, without waiting for a redraw to
        // bring the matrices up to date.
        camera->updateCurrentMatrices();
        // At speed 1 a 10 pixel drag turns 5 degrees and a held letter moves one unit per tick.
        // Some tests raise these values, and the state object outlives them.
        EditorWindowState::getInstance()->rotationSpeed = 1.0f;
        EditorWindowState::getInstance()->translationSpeed = 1.0f;
        // The fixed-step tests below: the user set the Translation field.
        EditorWindowState::getInstance()->translationSpeedSetByUser = true;
        // The cast is unchecked: the editor's input context has to be a KInput. Keys left pressed
        // by an earlier test are dropped here, or the next tick() would move the camera.
        input = static_cast<KInput*>(editor->getInputContext());
        input->releaseAllKeys();
        input->flush();
    }

    // Fills FLTK's static event fields and calls handle() directly, bypassing the event queue. The
    // fields keep their values afterwards. With button 0 the keysym stays as it was, which suits
    // drags.
    static int mouse(GLBox* target, int event, int x, int y, int state, int button = 0)
    {
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_state = state;
        // Fl::event_button() is the keysym minus FL_Button, so the button number has to be stored
        // this way.
        if (button)
            Fl::e_keysym = FL_Button + button;
        return target->handle(event);
    }

    // Sends a key event whose keysym is the lower-case first character of text. An empty text
    // gives keysym 0; for keys without text, such as Home, the caller sets Fl::e_keysym and calls
    // handle() itself.
    static int key(GLBox* target, int event, const char* text, int state = 0)
    {
        // Static because Fl::e_text keeps pointing here after the call returns. At most 7
        // characters fit.
        static char buffer[8];
        std::snprintf(buffer, sizeof(buffer), "%s", text);
        Fl::e_text = buffer;
        Fl::e_length = (int)std::strlen(buffer);
        Fl::e_keysym = buffer[0] ? std::tolower((unsigned char)buffer[0]) : 0;
        Fl::e_state = state;
        return target->handle(event);
    }

    GLBox* box = nullptr;
    KOCamera* camera = nullptr;
    KInput* input = nullptr;
};

TEST_F(GLBoxTest, RightDragsTurnTheCameraByHalfADegreePerPixel)
{
    KVector3 start = camera->getEulerRotation();
    EXPECT_EQ(mouse(box, FL_PUSH, 100, 100, FL_BUTTON3, FL_RIGHT_MOUSE), 1);
    mouse(box, FL_DRAG, 90, 100, FL_BUTTON3);
    KVector3 left = camera->getEulerRotation();
    EXPECT_NEAR(left.z - start.z, 5.0f, 1e-3f);
    EXPECT_NEAR(left.x - start.x, 0.0f, 1e-3f);

    mouse(box, FL_DRAG, 90, 110, FL_BUTTON3); // dragging down tilts the view down
    KVector3 down = camera->getEulerRotation();
    EXPECT_NEAR(down.x - left.x, -5.0f, 1e-3f);
    EXPECT_NEAR(down.z - left.z, 0.0f, 1e-3f);
    EXPECT_EQ(box->getLastMouseX(), 90);
    // The change since the previous drag event, 110 - 100, not a running total.
    EXPECT_EQ(MouseState::getInstance()->dy, 10.0f);

    EditorWindowState::getInstance()->rotationSpeed = 2.0f;
    mouse(box, FL_DRAG, 80, 110, FL_BUTTON3);
    // Ten pixels again, from 90 to 80, but at speed 2: 10 * 0.5 * 2 = 10 degrees.
    EXPECT_NEAR(camera->getEulerRotation().z - down.z, 10.0f, 1e-3f);
    mouse(box, FL_RELEASE, 80, 110, 0);
}

TEST_F(GLBoxTest, OneCtrlWheelNotchTowardsTheUserMovesOneUnitBack)
{
    KVector3 before = camera->getPosition();
    // The camera looks along its own negative z axis, so rotating that axis gives the view
    // direction in the world.
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    Fl::e_dy = 1;
    Fl::e_state = FL_CTRL;
    EXPECT_EQ(box->handle(FL_MOUSEWHEEL), 1);
    KVector3 moved = camera->getPosition() - before;
    EXPECT_NEAR(moved.getLength(), 1.0f, 1e-4f);
    // A length of 1 together with a dot product of -1 leaves no room for sideways movement.
    EXPECT_NEAR(moved.dotProduct(forward), -1.0f, 1e-4f);

    EditorWindowState::getInstance()->translationSpeed = 3.0f;
    Fl::e_dy = -2;
    box->handle(FL_MOUSEWHEEL);
    // Still measured from the first position: one unit back, then two notches of 3 units forward,
    // -1 + 6 = 5.
    EXPECT_NEAR((camera->getPosition() - before).dotProduct(forward), 5.0f, 1e-3f);
    // The event fields are static, so the notch and Ctrl would otherwise stay set for later
    // events.
    Fl::e_dy = 0;
    Fl::e_state = 0;
}

TEST_F(GLBoxTest, MiddleAndAltDragsOrbitAndPanThePlainWheelZoomsToTheCursor)
{
    editor->clearSelection();
    int w = EditorWindowState::getInstance()->viewportWidth;
    int h = EditorWindowState::getInstance()->viewportHeight;
    // Taken once, before the view is reset. The pan check below relies on resetView() giving this
    // same direction, rotation (40, 0, 0).
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));

    // Orbit (middle drag, or Alt + left drag): the distance to the pivot stays, the heading turns.
    for (int button : {FL_MIDDLE_MOUSE, FL_LEFT_MOUSE})
    {
        editor->resetView();
        int state = button == FL_MIDDLE_MOUSE ? FL_BUTTON2 : (FL_BUTTON1 | FL_ALT);
        mouse(box, FL_PUSH, w / 2, h / 2, state, button);
        // Read between press and drag, so that distance and heading describe the state the orbit
        // starts from.
        KVector3 pivot = editor->getNavigationPivot();
        float distance = (camera->getPosition() - pivot).getLength();
        float heading = camera->getEulerRotation().z;
        mouse(box, FL_DRAG, w / 2 - 20, h / 2, state);
        mouse(box, FL_RELEASE, w / 2 - 20, h / 2, 0);
        // Twenty pixels to the left at half a degree each.
        EXPECT_NEAR(camera->getEulerRotation().z - heading, 10.0f, 1e-3f) << button;
        EXPECT_NEAR((camera->getPosition() - pivot).getLength(), distance, 1e-2f) << button;
        EXPECT_TRUE(editor->getSelection().empty()) << "a navigation press selects nothing";
    }

    // Pan (Shift + middle, Alt + Shift + left): the view direction stays, the camera moves.
    for (int state : {FL_BUTTON2 | FL_SHIFT, FL_BUTTON1 | FL_ALT | FL_SHIFT})
    {
        editor->resetView();
        KVector3 before = camera->getPosition();
        int button = (state & FL_BUTTON2) ? FL_MIDDLE_MOUSE : FL_LEFT_MOUSE;
        mouse(box, FL_PUSH, w / 2, h / 2, state, button);
        mouse(box, FL_DRAG, w / 2 + 30, h / 2, state);
        mouse(box, FL_RELEASE, w / 2 + 30, h / 2, 0);
        KVector3 moved = camera->getPosition() - before;
        EXPECT_LT(moved.x, -1.0f) << "the scene follows the cursor to the right";
        // A pan stays in the plane of the view, so nothing of the movement may lie along the view
        // direction.
        EXPECT_NEAR(moved.dotProduct(forward), 0.0f, 1e-3f);
        EXPECT_EQ(camera->getEulerRotation(), KVector3(40.0f, 0.0f, 0.0f));
    }

    // Plain wheel: 10% of the way to the ground point under the cursor.
    editor->resetView();
    Fl::e_x = w / 2;
    Fl::e_y = h / 2;
    Fl::e_dy = -1;
    Fl::e_state = 0;
    KVector3 start, end;
    // getMouseRay() takes no coordinates; the cursor has to be put into MouseState first so that
    // the expected ray passes through the same pixel as the wheel event.
    MouseState::getInstance()->update((float)w / 2, (float)h / 2);
    editor->getMouseRay(&start, &end);
    KVector3 direction = (end - start).getNormalized();
    // Solves start.z + t * direction.z = 0 for the ground plane z = 0. With start.z = 50 and
    // direction.z = -0.5, t is 100 and one notch should move the camera 10 units.
    float toGround = -start.z / direction.z;
    KVector3 before = camera->getPosition();
    EXPECT_EQ(box->handle(FL_MOUSEWHEEL), 1);
    EXPECT_NEAR((camera->getPosition() - before).getLength(), toGround * 0.1f, toGround * 1e-3f);
    Fl::e_dy = 0;
    editor->resetView();
}

TEST_F(GLBoxTest, FHomeAndTheKeypadFrameAndSwitchViews)
{
    Fl::focus(box);
    editor->addLight();
    // The new light is left selected, which is why the next line finds it at index 0 and F frames
    // it.
    KObject3d* light = editor->getSelection()[0];
    light->setPosition(KVector3(500.0f, 0.0f, 0.0f));
    light->updateMatrix();
    EXPECT_EQ(key(box, FL_KEYDOWN, "f"), 1);
    // F has moved the camera; projecting with the old matrices would give the light's former
    // place.
    camera->updateCurrentMatrices();
    KVector3 window = camera->getProjectedPoint(light->getTransformedPosition());
    const int* viewport = camera->getCurrentViewport();
    EXPECT_NEAR(window.x, viewport[2] * 0.5f, 1.0f) << "the light is in the middle of the view";

    // The order matters: keypad 5 only turns the orthographic view off, so its expected direction
    // is the one keypad 3 left behind.
    struct Case
    {
        int key;
        bool ortho;
        KVector3 forward;
    } cases[] = {
        {FL_KP + '7', true, KVector3(0.0f, 0.0f, -1.0f)},
        {FL_KP + '1', true, KVector3(0.0f, 1.0f, 0.0f)},
        {FL_KP + '3', true, KVector3(-1.0f, 0.0f, 0.0f)},
        {FL_KP + '5', false, KVector3(-1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        // Resets text and modifiers by sending an event with keysym 0; the key under test follows
        // in the next two lines.
        key(box, FL_KEYDOWN, "");
        Fl::e_keysym = c.key;
        EXPECT_EQ(box->handle(FL_KEYDOWN), 1);
        EXPECT_EQ(camera->isOrtho(), c.ortho) << c.key;
        KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR((forward - c.forward).getLength(), 0.0f, 1e-4f) << c.key;
    }
    Fl::e_keysym = FL_Home;
    EXPECT_EQ(box->handle(FL_KEYDOWN), 1);
    Fl::focus(nullptr);
    editor->deleteSelection();
    editor->resetView();
}

TEST_F(GLBoxTest, ALeftPressSelectsTheObjectAndItsTreeItem)
{
    editor->addLight();
    KObject3d* light = editor->getLevel()->getCurrentScene()->getObjectByIndex(0);
    ASSERT_NE(light, nullptr);
    // Adding the light selected it, so the selection is emptied to make sure the press is what
    // selects it.
    editor->clearSelection();
    refresh_lists();

    KVector3 window = camera->getProjectedPoint(light->getTransformedPosition());
    int height = EditorWindowState::getInstance()->viewportHeight;
    // Projected y counts from the bottom and FLTK's from the top: with a height of 600, a
    // projected y of 200 is row 400.
    mouse(box, FL_PUSH, (int)window.x, height - (int)window.y, FL_BUTTON1, FL_LEFT_MOUSE);
    mouse(box, FL_RELEASE, (int)window.x, height - (int)window.y, 0);
    ASSERT_EQ(editor->getSelection(), std::vector<KObject3d*>{light});
    Fl_Tree_Item* item = EditorWindow::getInstance()->sceneTree->first_selected_item();
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->label(), light->getName());

    // A press on empty space empties both.
    mouse(box, FL_PUSH, 5, 5, FL_BUTTON1, FL_LEFT_MOUSE);
    mouse(box, FL_RELEASE, 5, 5, 0);
    EXPECT_TRUE(editor->getSelection().empty());
    EXPECT_EQ(EditorWindow::getInstance()->sceneTree->first_selected_item(), nullptr);
}

TEST_F(GLBoxTest, HeldLettersArePolledByTheTick)
{
    HeldKeysGLBox keys;
    Fl::focus(&keys);
    KVector3 right = camera->getUniformRotatedVector(KVector3(1.0f, 0.0f, 0.0f));
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));

    keys.held = {'w'};
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "w"), 1);
    keys.held = {'w', 'a'};
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "a"), 1);
    KVector3 before = camera->getPosition();
    editor->tick();
    KVector3 moved = camera->getPosition() - before;
    // Each key adds its own full unit, so W and A together move about 1.41 units, not a diagonal
    // of length 1.
    EXPECT_NEAR(moved.dotProduct(forward), 1.0f, 1e-4f);
    EXPECT_NEAR(moved.dotProduct(right), -1.0f, 1e-4f);

    // W and S together: forward only. Letter synchronisation released A.
    keys.held = {'w', 's'};
    key(&keys, FL_KEYDOWN, "s");
    EXPECT_FALSE(input->isKeyPressed("A"));
    before = camera->getPosition();
    editor->tick();
    moved = camera->getPosition() - before;
    EXPECT_NEAR(moved.dotProduct(forward), 1.0f, 1e-4f);
    // If A were still pressed, the length would be about 1.41.
    EXPECT_NEAR(moved.getLength(), 1.0f, 1e-4f);

    keys.held.clear();
    // Only the S release is sent, yet W goes up too, because letters are compared with the held
    // set and not just with the event.
    EXPECT_EQ(key(&keys, FL_KEYUP, "s"), 1);
    EXPECT_FALSE(input->isKeyPressed("W"));
    EXPECT_FALSE(input->isKeyPressed("S"));
    Fl::focus(nullptr);
}

TEST_F(GLBoxTest, CtrlLettersAndOtherWidgetsKeysAreLeftAlone)
{
    HeldKeysGLBox keys;
    Fl::focus(&keys);
    keys.held = {'s'};
    // Returning 0 tells FLTK that the event was not used, so it can go on to the shortcuts.
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "s", FL_CTRL), 0); // the menu's Ctrl+S runs
    EXPECT_FALSE(input->isKeyPressed("S"));

    // A digit is reported but not claimed, so shortcuts still see it.
    keys.held.clear();
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "1"), 0);
    EXPECT_TRUE(input->isKeyPressed("1"));

    // W is held and the event reaches this widget, but another one has the focus, so the letter
    // must not reach the input context.
    Fl::focus(EditorWindow::getInstance()->sceneTree);
    keys.held = {'w'};
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "w"), 0);
    EXPECT_EQ(key(&keys, FL_KEYUP, "w"), 0);
    EXPECT_FALSE(input->isKeyPressed("W"));
    Fl::focus(nullptr);
}

TEST_F(GLBoxTest, LosingTheFocusReleasesHeldKeys)
{
    HeldKeysGLBox keys;
    Fl::focus(&keys);
    keys.held = {'w'};
    key(&keys, FL_KEYDOWN, "w");
    ASSERT_TRUE(input->isKeyPressed("W"));

    EXPECT_EQ(keys.handle(FL_UNFOCUS), 1);
    EXPECT_FALSE(EditorWindowState::getInstance()->viewportHasFocus);
    EXPECT_FALSE(input->isKeyPressed("W"));
    // A W left pressed would move the camera one unit in this tick.
    KVector3 before = camera->getPosition();
    editor->tick();
    EXPECT_EQ(camera->getPosition(), before);

    EXPECT_EQ(keys.handle(FL_FOCUS), 1);
    EXPECT_TRUE(EditorWindowState::getInstance()->viewportHasFocus);
    Fl::focus(nullptr);
}


TEST_F(GLBoxTest, ADragFromEmptySpaceBoxSelectsAClickDeselectsAndKeysPickToolsAndCancel)
{
    editor->resetView();
    camera->updateCurrentMatrices();
    KScene* scene = editor->getLevel()->getCurrentScene();
    KObject3d* a = scene->addNewLight();
    KObject3d* b = scene->addNewLight();
    a->setName("boxA");
    b->setName("boxB");
    refresh_lists();
    a->setPosition(KVector3(-30.0f, 0.0f, 0.0f));
    b->setPosition(KVector3(30.0f, 0.0f, 0.0f));
    a->updateMatrix();
    b->updateMatrix();
    int height = EditorWindowState::getInstance()->viewportHeight;
    // Returns the object's pixel in widget coordinates, with y flipped to count from the top.
    auto at = [&](KObject3d* object) {
        KVector3 window = camera->getProjectedPoint(object->getTransformedPosition());
        return std::pair<int, int>((int)window.x, height - (int)window.y);
    };
    // From empty space above-left of a to below-right of b.
    auto pa = at(a), pb = at(b);
    editor->clearSelection();
    mouse(box, FL_PUSH, pa.first - 40, pa.second - 40, FL_BUTTON1, FL_LEFT_MOUSE);
    mouse(box, FL_DRAG, pb.first + 40, pb.second + 40, FL_BUTTON1);
    mouse(box, FL_RELEASE, pb.first + 40, pb.second + 40, 0, FL_LEFT_MOUSE);
    // Vector comparison also checks the order, a before b.
    EXPECT_EQ(editor->getSelection(), (std::vector<KObject3d*>{a, b}));

    // Ctrl + drag around a removes it; a click on empty space deselects.
    mouse(box, FL_PUSH, pa.first - 20, pa.second - 20, FL_BUTTON1 | FL_CTRL, FL_LEFT_MOUSE);
    mouse(box, FL_DRAG, pa.first + 20, pa.second + 20, FL_BUTTON1 | FL_CTRL);
    // The mouse button is gone from the state, but Ctrl is still held at the release.
    mouse(box, FL_RELEASE, pa.first + 20, pa.second + 20, FL_CTRL, FL_LEFT_MOUSE);
    EXPECT_EQ(editor->getSelection(), (std::vector<KObject3d*>{b}));
    mouse(box, FL_PUSH, 5, 5, FL_BUTTON1, FL_LEFT_MOUSE);
    // One pixel of movement between press and release still counts as a click.
    mouse(box, FL_RELEASE, 6, 5, 0, FL_LEFT_MOUSE);
    EXPECT_TRUE(editor->getSelection().empty());

    // G / R / T pick the tools and their buttons.
    Fl::focus(box);
    const struct
    {
        const char* key;
        // G comes last on purpose for what follows: the translate button is checked next, and the
        // drag further down needs the translate tool.
        TransformMode mode;
    } keys[] = {{"r", TRANSFORM_ROTATE}, {"t", TRANSFORM_SCALE}, {"g", TRANSFORM_TRANSLATE}};
    for (const auto& k : keys)
    {
        EXPECT_EQ(key(box, FL_KEYDOWN, k.key), 1);
        EXPECT_EQ(editor->getTransformMode(), k.mode) << k.key;
    }
    EXPECT_EQ(EditorWindow::getInstance()->translateButton->value(), 1);

    // Escape while dragging the free handle of a: it goes back, and Escape is used up.
    editor->setSelection({a});
    // Puts the handle on a, so that the press at a's pixel grabs it and doesn't start a box
    // selection.
    editor->setSelectionCenter(a->getTransformedPosition());
    KVector3 start = a->getPosition();
    int undo = editor->getUndoCount();
    mouse(box, FL_PUSH, pa.first, pa.second, FL_BUTTON1, FL_LEFT_MOUSE);
    ASSERT_TRUE(editor->isTransformDragging());
    mouse(box, FL_DRAG, pa.first + 30, pa.second, FL_BUTTON1);
    EXPECT_NE(a->getPosition(), start);
    Fl::e_keysym = FL_Escape;
    EXPECT_EQ(box->handle(FL_KEYDOWN), 1);
    EXPECT_EQ(a->getPosition(), start);
    // A cancelled drag must leave no undo step behind.
    EXPECT_EQ(editor->getUndoCount(), undo);
    mouse(box, FL_RELEASE, pa.first + 30, pa.second, 0, FL_LEFT_MOUSE);
    Fl::focus(nullptr);
    // Emptied before the objects are deleted, so that the selection holds no pointer to a deleted
    // light.
    editor->clearSelection();
    scene->deleteObject(a);
    scene->deleteObject(b);
}

}
