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
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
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
    HeldKeysGLBox() : GLBox(0, 0, 100, 100, "held keys") {}
    std::set<int> held;

protected:
    bool isKeyDown(int key) const override { return held.count(key) != 0; }
};

class GLBoxTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        box = EditorWindow::getInstance()->glbox;
        ASSERT_NE(box, nullptr);
        camera = editor->getCamera();
        camera->updateCurrentMatrices();
        EditorWindowState::getInstance()->rotationSpeed = 1.0f;
        EditorWindowState::getInstance()->translationSpeed = 1.0f;
        input = static_cast<KInput*>(editor->getInputContext());
        input->releaseAllKeys();
        input->flush();
    }

    static int mouse(GLBox* target, int event, int x, int y, int state, int button = 0)
    {
        Fl::e_x = x;
        Fl::e_y = y;
        Fl::e_state = state;
        if (button)
            Fl::e_keysym = FL_Button + button;
        return target->handle(event);
    }

    static int key(GLBox* target, int event, const char* text, int state = 0)
    {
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
    EXPECT_EQ(MouseState::getInstance()->dy, 10.0f);

    EditorWindowState::getInstance()->rotationSpeed = 2.0f;
    mouse(box, FL_DRAG, 80, 110, FL_BUTTON3);
    EXPECT_NEAR(camera->getEulerRotation().z - down.z, 10.0f, 1e-3f);
    mouse(box, FL_RELEASE, 80, 110, 0);
}

TEST_F(GLBoxTest, OneWheelNotchTowardsTheUserMovesOneUnitBack)
{
    KVector3 before = camera->getPosition();
    KVector3 forward = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f));
    Fl::e_dy = 1;
    EXPECT_EQ(box->handle(FL_MOUSEWHEEL), 1);
    KVector3 moved = camera->getPosition() - before;
    EXPECT_NEAR(moved.getLength(), 1.0f, 1e-4f);
    EXPECT_NEAR(moved.dotProduct(forward), -1.0f, 1e-4f);

    EditorWindowState::getInstance()->translationSpeed = 3.0f;
    Fl::e_dy = -2;
    box->handle(FL_MOUSEWHEEL);
    EXPECT_NEAR((camera->getPosition() - before).dotProduct(forward), 5.0f, 1e-3f);
    Fl::e_dy = 0;
}

TEST_F(GLBoxTest, ALeftPressSelectsTheObjectAndItsTreeItem)
{
    editor->addLight();
    KObject3d* light = editor->getLevel()->getCurrentScene()->getObjectByIndex(0);
    ASSERT_NE(light, nullptr);
    editor->clearSelection();
    refresh_lists();

    KVector3 window = camera->getProjectedPoint(light->getTransformedPosition());
    int height = EditorWindowState::getInstance()->viewportHeight;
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
    EXPECT_NEAR(moved.getLength(), 1.0f, 1e-4f);

    keys.held.clear();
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
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "s", FL_CTRL), 0); // the menu's Ctrl+S runs
    EXPECT_FALSE(input->isKeyPressed("S"));

    // A digit is reported but not claimed, so shortcuts still see it.
    keys.held.clear();
    EXPECT_EQ(key(&keys, FL_KEYDOWN, "1"), 0);
    EXPECT_TRUE(input->isKeyPressed("1"));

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
    KVector3 before = camera->getPosition();
    editor->tick();
    EXPECT_EQ(camera->getPosition(), before);

    EXPECT_EQ(keys.handle(FL_FOCUS), 1);
    EXPECT_TRUE(EditorWindowState::getInstance()->viewportHasFocus);
    Fl::focus(nullptr);
}

}
