// KSDLInput: SDL events become the registry's key, button and axis names.
#include "KSDLInput.h"

#include <gtest/gtest.h>

namespace
{
// Feeds hand-built SDL events straight to handleEvent, without a window or SDL's event queue, and
// reads the result back through the state queries. Each test makes its own KSDLInput, so nothing
// carries over between tests. Keys, buttons and axes are asked for by name, touches by slot
// number. The order of calls matters: what lasts one frame, such as onKeyDown or the wheel, is
// read after handleEvent and before flush, which ends the frame.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
{
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.repeat = repeat;
    return event;
}
}

TEST(PlayerInput, SdlKeysMapToTheRegistryNames)
{
    const std::pair<SDL_Keycode, const char*> cases[] = {
        {SDLK_a, "A"},           {SDLK_z, "Z"},           {SDLK_0, "0"},         {SDLK_9, "9"},
        {SDLK_KP_0, "0"},        {SDLK_KP_7, "7"},        {SDLK_SPACE, "SPACE"}, {SDLK_RETURN, "ENTER"},
        {SDLK_KP_ENTER, "ENTER"}, {SDLK_BACKSPACE, "BACKSPACE"}, {SDLK_TAB, "TAB"}, {SDLK_ESCAPE, "ESCAPE"},
        {SDLK_DELETE, "DELETE"}, {SDLK_UP, "UP"},         {SDLK_DOWN, "DOWN"},   {SDLK_LEFT, "LEFT"},
        {SDLK_RIGHT, "RIGHT"},   {SDLK_F1, "F1"},         {SDLK_F12, "F12"},     {SDLK_LSHIFT, "LSHIFT"},
        {SDLK_RSHIFT, "RSHIFT"}, {SDLK_LCTRL, "LCONTROL"}, {SDLK_RCTRL, "RCONTROL"}, {SDLK_LALT, "LALT"},
        {SDLK_RALT, "RALT"},
    };
    // No event reaches this object, so every key is at rest and must read 0.
    KSDLInput input;
    for (const auto& c : cases)
    {
        ASSERT_NE(KSDLInput::getKeyName(c.first), nullptr) << c.second;
        EXPECT_STREQ(KSDLInput::getKeyName(c.first), c.second);
        // Every name is one the registry knows.
        EXPECT_EQ(input.getKeyState(c.second), 0) << c.second;
    }
    // A key without a name gives null, whereas the controller name functions give an empty string.
    for (SDL_Keycode unnamed : {SDLK_F13, SDLK_CAPSLOCK, SDLK_HOME, SDLK_COMMA})
        EXPECT_EQ(KSDLInput::getKeyName(unnamed), nullptr) << unnamed;
}

TEST(PlayerInput, KeyEventsFollowThePressHoldReleaseCycle)
{
    KSDLInput input;
    input.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE));
    EXPECT_TRUE(input.onKeyDown("SPACE"));
    EXPECT_TRUE(input.isKeyPressed("SPACE"));
    // Ends the frame of the press: from here the key counts as held, so onKeyDown turns false
    // while isKeyPressed stays true.
    input.flush();
    // A repeat while held changes nothing: it stays held, not pressed again.
    input.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_SPACE, 1));
    EXPECT_FALSE(input.onKeyDown("SPACE"));
    EXPECT_TRUE(input.isKeyPressed("SPACE"));
    input.handleEvent(keyEvent(SDL_KEYUP, SDLK_SPACE));
    // The release shows for one frame, in which the key already counts as not pressed; the next
    // flush brings it back to 0.
    EXPECT_TRUE(input.onKeyUp("SPACE"));
    EXPECT_FALSE(input.isKeyPressed("SPACE"));
    input.flush();
    EXPECT_EQ(input.getKeyState("SPACE"), 0);

    // Losing the window's focus releases what is held (no key-up would come).
    input.handleEvent(keyEvent(SDL_KEYDOWN, SDLK_w));
    // Makes W held rather than just pressed before the focus goes.
    input.flush();
    SDL_Event focus = {};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.handleEvent(focus);
    EXPECT_TRUE(input.onKeyUp("W"));
}

TEST(PlayerInput, MouseButtonsPointerAndWheel)
{
    KSDLInput input;
    // Unequal sides expose a swapped width and height: x 50 of 200 is 0.25 and y 75 of 100 is
    // 0.75.
    input.setScreenSize(200, 100);
    const std::pair<Uint8, const char*> buttons[] = {{SDL_BUTTON_LEFT, "MOUSE_BUTTON_LEFT"},
                                                     {SDL_BUTTON_MIDDLE, "MOUSE_BUTTON_MIDDLE"},
                                                     {SDL_BUTTON_RIGHT, "MOUSE_BUTTON_RIGHT"},
                                                     {SDL_BUTTON_X1, "MOUSE_BUTTON_X1"},
                                                     {SDL_BUTTON_X2, "MOUSE_BUTTON_X2"}};
    for (const auto& b : buttons)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = b.first;
        input.handleEvent(event);
        EXPECT_TRUE(input.onKeyDown(b.second)) << b.second;
        // No flush comes between press and release, so the release must replace the press within
        // the same frame.
        event.type = SDL_MOUSEBUTTONUP;
        input.handleEvent(event);
        EXPECT_TRUE(input.onKeyUp(b.second)) << b.second;
    }

    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 50;
    motion.motion.y = 75;
    input.handleEvent(motion);
    EXPECT_FLOAT_EQ(input.getAxis("MOUSE_X"), 0.25f);
    EXPECT_FLOAT_EQ(input.getAxis("MOUSE_Y"), 0.75f);

    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 2;
    input.handleEvent(wheel);
    // Wheel steps add up within a frame, and a flipped direction reverses the sign: 2 + 1 = 3,
    // where ignoring the flip would give 1.
    wheel.wheel.y = -1;
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    input.handleEvent(wheel);
    EXPECT_FLOAT_EQ(input.getAxis("MOUSE_WHEEL"), 3.0f);
    input.flush();
    // The wheel is a movement and starts each frame at zero; the pointer is a position and
    // outlasts the flush.
    EXPECT_FLOAT_EQ(input.getAxis("MOUSE_WHEEL"), 0.0f);
    EXPECT_FLOAT_EQ(input.getAxis("MOUSE_X"), 0.25f);
}

TEST(PlayerInput, ControllerNamesAreThoseOfTheRegistry)
{
    KSDLInput input;
    for (int slot = 1; slot <= 4; slot++)
    {
        // Relies on SDL numbering these buttons without gaps; MISC1 comes after DPAD_RIGHT and has
        // no name here.
        for (int button = SDL_CONTROLLER_BUTTON_A; button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; button++)
        {
            std::string name = KSDLInput::getControllerButtonName(slot, button);
            EXPECT_EQ(input.getKeyState(name.c_str()), 0) << name;
        }
        // The prefix is ten characters long, as in JOY1_AXIS_, because slots have one digit.
        for (int axis = SDL_CONTROLLER_AXIS_LEFTX; axis <= SDL_CONTROLLER_AXIS_TRIGGERRIGHT; axis++)
            EXPECT_EQ(KSDLInput::getControllerAxisName(slot, axis).substr(0, 10), "JOY" + std::to_string(slot) + "_AXIS_");
    }
    EXPECT_EQ(KSDLInput::getControllerButtonName(2, SDL_CONTROLLER_BUTTON_DPAD_UP), "JOY2_BUTTON_DPADUP");
    EXPECT_EQ(KSDLInput::getControllerButtonName(1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "JOY1_BUTTON_LEFTSHOULDER");
    EXPECT_EQ(KSDLInput::getControllerAxisName(4, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), "JOY4_AXIS_TRIGGERRIGHT");
    EXPECT_EQ(KSDLInput::getControllerButtonName(5, SDL_CONTROLLER_BUTTON_A), "");
    EXPECT_EQ(KSDLInput::getControllerButtonName(1, SDL_CONTROLLER_BUTTON_MISC1), "");

    // Events of a controller that was never connected are ignored.
    SDL_Event event = {};
    event.type = SDL_CONTROLLERBUTTONDOWN;
    // No device-added event introduced id 7, so it must not fall back to the first slot.
    event.cbutton.which = 7;
    event.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    input.handleEvent(event);
    EXPECT_EQ(input.getKeyState("JOY1_BUTTON_A"), 0);
}

TEST(PlayerInput, FingersTakeTouchSlots)
{
    KSDLInput input;
    input.setScreenSize(100, 50);
    SDL_Event event = {};
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 42;
    // SDL gives finger positions as fractions of the window: 0.5 of 100 by 50 is (50, 25).
    event.tfinger.x = 0.5f;
    event.tfinger.y = 0.5f;
    input.handleEvent(event);
    EXPECT_EQ(input.getTouchPhase(0), K_TOUCH_BEGAN);
    EXPECT_FLOAT_EQ(input.getTouchPosition(0).x, 50.0f);
    EXPECT_FLOAT_EQ(input.getTouchPosition(0).y, 25.0f);
    event.type = SDL_FINGERMOTION;
    event.tfinger.x = 0.6f;
    input.handleEvent(event);
    EXPECT_EQ(input.getTouchPhase(0), K_TOUCH_MOVED);
    // The finger is now at x 60, while the last position keeps the 50 it came from.
    EXPECT_FLOAT_EQ(input.getLastTouchPosition(0).x, 50.0f);
    event.type = SDL_FINGERUP;
    input.handleEvent(event);
    EXPECT_EQ(input.getTouchPhase(0), K_TOUCH_ENDED);
    // A motion of a finger that is not down is ignored.
    input.flush();
    // The flush has emptied slot 0, so finger 43 would show up there if a motion alone could claim
    // a slot.
    event.type = SDL_FINGERMOTION;
    event.tfinger.fingerId = 43;
    input.handleEvent(event);
    EXPECT_EQ(input.getTouchPhase(0), K_TOUCH_NONE);
}
