/*
 * Translates SDL events into the engine's named keys, axes and touches. handleEvent is the entry
 * point: it looks up a name for the key, button or axis and passes it to downKey, upKey or
 * setAxis, while fingers go to the touch calls by slot number. Two maps carry state between
 * events: m_controllers ties an SDL instance to its open controller and slot, and m_fingers ties a
 * finger to its touch slot. Mouse and touch positions depend on the size given to setScreenSize.
 */
#include "KSDLInput.h"

#include <cstring>

namespace
{
// Same order as SDL_GameControllerButton and SDL_GameControllerAxis.
const char* const s_controllerButtons[] = {
    "A", "B", "X", "Y", "BACK", "GUIDE", "START", "LEFTSTICK", "RIGHTSTICK",
    "LEFTSHOULDER", "RIGHTSHOULDER", "DPADUP", "DPADDOWN", "DPADLEFT", "DPADRIGHT",
};
const char* const s_controllerAxes[] = {
    "LEFTX", "LEFTY", "RIGHTX", "RIGHTY", "TRIGGERLEFT", "TRIGGERRIGHT",
};
// Fingers tracked at once; a further one is ignored until a slot is free and it touches down
// again.
const int TOUCH_SLOTS = 10;

const char* const s_letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                 "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const char* const s_digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
const char* const s_functionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

// Maps a pixel position to a share of the window, so 512 of 1024 gives 0.5. A size of 0 gives 0
// instead of a division by zero.
float fraction(float position, unsigned int size)
{
    return size > 0 ? position / (float)size : 0.0f;
}
}

// Closes the controllers still connected, so this object has to be destroyed before SDL's
// controller subsystem is shut down.
KSDLInput::~KSDLInput()
{
    for (auto& entry : m_controllers)
        SDL_GameControllerClose(entry.second.controller);
}

void KSDLInput::setScreenSize(unsigned int width, unsigned int height)
{
    m_width = width;
    m_height = height;
}

// Names a key by its SDL keycode, which follows the keyboard layout rather than the key's
// position. The range tests rely on SDL numbering these keys consecutively. Keys without a name
// give null, and handleEvent drops them.
const char* KSDLInput::getKeyName(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return s_letters[key - SDLK_a];
    if (key >= SDLK_0 && key <= SDLK_9)
        return s_digits[key - SDLK_0];
    // The digit table starts at "0", hence the + 1: SDLK_KP_5 is 4 past SDLK_KP_1 and gives entry
    // 5. SDL numbers keypad 0 after 9, so it is handled in the switch. Keypad digits share their
    // names with the top row.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return s_digits[key - SDLK_KP_1 + 1];
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return s_functionKeys[key - SDLK_F1];
    switch (key)
    {
    case SDLK_KP_0: return "0";
    case SDLK_BACKSPACE: return "BACKSPACE";
    case SDLK_TAB: return "TAB";
    case SDLK_ESCAPE: return "ESCAPE";
    case SDLK_SPACE: return "SPACE";
    case SDLK_DELETE: return "DELETE";
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return "ENTER";
    case SDLK_UP: return "UP";
    case SDLK_DOWN: return "DOWN";
    case SDLK_LEFT: return "LEFT";
    case SDLK_RIGHT: return "RIGHT";
    case SDLK_RSHIFT: return "RSHIFT";
    case SDLK_LSHIFT: return "LSHIFT";
    case SDLK_RCTRL: return "RCONTROL";
    case SDLK_LCTRL: return "LCONTROL";
    case SDLK_RALT: return "RALT";
    case SDLK_LALT: return "LALT";
    default: return nullptr;
    }
}

const char* KSDLInput::getMouseButtonName(Uint8 button)
{
    switch (button)
    {
    case SDL_BUTTON_LEFT: return "MOUSE_BUTTON_LEFT";
    case SDL_BUTTON_MIDDLE: return "MOUSE_BUTTON_MIDDLE";
    case SDL_BUTTON_RIGHT: return "MOUSE_BUTTON_RIGHT";
    case SDL_BUTTON_X1: return "MOUSE_BUTTON_X1";
    case SDL_BUTTON_X2: return "MOUSE_BUTTON_X2";
    default: return nullptr;
    }
}

// Slots count from 1, so slot 2 with button 0 gives "JOY2_BUTTON_A". Slot 0, which
// getControllerSlot returns for an unknown controller, and buttons past the end of the table give
// an empty name, which handleEvent takes as a sign to ignore the event.
std::string KSDLInput::getControllerButtonName(int slot, int button)
{
    const int count = (int)(sizeof(s_controllerButtons) / sizeof(s_controllerButtons[0]));
    if (slot < 1 || slot > CONTROLLERS_NUMBER || button < 0 || button >= count)
        return std::string();
    return "JOY" + std::to_string(slot) + "_BUTTON_" + s_controllerButtons[button];
}

std::string KSDLInput::getControllerAxisName(int slot, int axis)
{
    const int count = (int)(sizeof(s_controllerAxes) / sizeof(s_controllerAxes[0]));
    if (slot < 1 || slot > CONTROLLERS_NUMBER || axis < 0 || axis >= count)
        return std::string();
    return "JOY" + std::to_string(slot) + "_AXIS_" + s_controllerAxes[axis];
}

int KSDLInput::getControllerSlot(SDL_JoystickID instance) const
{
    auto it = m_controllers.find(instance);
    return it == m_controllers.end() ? 0 : it->second.slot;
}

// Takes a device index, which can shift as devices come and go, and files the controller under its
// instance id, which stays the same while it is connected and is what later events carry.
void KSDLInput::openController(int deviceIndex)
{
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A repeated added event for an open controller stops here, so it keeps its slot and is not
    // opened twice.
    if (instance < 0 || m_controllers.count(instance))
        return;
    int slot = 0;
    // Finds the lowest free slot: if controllers hold 1 and 2 and the first is unplugged, the next
    // one to arrive becomes 1 and the other stays 2. When all slots are taken the new controller
    // is not opened.
    for (int candidate = 1; candidate <= CONTROLLERS_NUMBER && !slot; candidate++)
    {
        bool taken = false;
        for (const auto& entry : m_controllers)
            taken = taken || entry.second.slot == candidate;
        if (!taken)
            slot = candidate;
    }
    if (!slot)
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller)
        return;
    m_controllers[instance] = Controller{controller, slot};
}

// Returns the controller's keys and axes to rest before closing it. The map entry goes last,
// because the slot and the handle are read from it; erasing it frees the slot for another
// controller.
void KSDLInput::closeController(SDL_JoystickID instance)
{
    auto it = m_controllers.find(instance);
    if (it == m_controllers.end())
        return;
    // A controller pulled out while a button is held sends no button-up.
    int slot = it->second.slot;
    for (int button = 0; button < (int)(sizeof(s_controllerButtons) / sizeof(s_controllerButtons[0])); button++)
    {
        std::string name = getControllerButtonName(slot, button);
        if (isKeyPressed(name.c_str()))
            upKey(name.c_str());
    }
    // A stick or trigger held off centre at removal would otherwise keep its last value.
    for (int axis = 0; axis < (int)(sizeof(s_controllerAxes) / sizeof(s_controllerAxes[0])); axis++)
        setAxis(getControllerAxisName(slot, axis).c_str(), 0.0f);
    SDL_GameControllerClose(it->second.controller);
    m_controllers.erase(it);
}

// Gives the finger's touch slot, or -1 when it has none. With create set, an unknown finger takes
// the lowest free slot: if fingers hold 0 and 1 and the first lifts, the next one down gets 0.
int KSDLInput::fingerSlot(SDL_FingerID finger, bool create)
{
    auto it = m_fingers.find(finger);
    if (it != m_fingers.end())
        return it->second;
    if (!create)
        return -1;
    for (int slot = 0; slot < TOUCH_SLOTS; slot++)
    {
        bool taken = false;
        for (const auto& entry : m_fingers)
            taken = taken || entry.second == slot;
        if (!taken)
        {
            m_fingers[finger] = slot;
            return slot;
        }
    }
    return -1;
}

void KSDLInput::handleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // Held keys repeat key-down events; the registry's held state covers them.
        if (event.key.repeat)
            return;
        const char* name = getKeyName(event.key.keysym.sym);
        if (!name)
            return;
        if (event.type == SDL_KEYDOWN)
            downKey(name);
        else
            upKey(name);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const char* name = getMouseButtonName(event.button.button);
        if (!name)
            return;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            downKey(name);
        else
            upKey(name);
        return;
    }
    case SDL_MOUSEMOTION:
        setAxis("MOUSE_X", fraction((float)event.motion.x, m_width));
        setAxis("MOUSE_Y", fraction((float)event.motion.y, m_height));
        return;
    case SDL_MOUSEWHEEL:
    {
        // SDL reverses the sign when the system scrolls in the flipped direction; negating it
        // again gives the same sign for the same wheel movement on either setting.
        float notches = (float)event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // Adds to the axis instead of replacing it, so that several wheel events handled in a row
        // all count: 1 and then 2 make 3.
        setAxis("MOUSE_WHEEL", getAxis("MOUSE_WHEEL") + notches);
        return;
    }
    // which is a device index in the added event but an instance id in the removed one, so the two
    // calls take different kinds of number.
    case SDL_CONTROLLERDEVICEADDED:
        openController(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        closeController(event.cdevice.which);
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    {
        std::string name = getControllerButtonName(getControllerSlot(event.cbutton.which), event.cbutton.button);
        if (name.empty())
            return;
        if (event.type == SDL_CONTROLLERBUTTONDOWN)
            downKey(name.c_str());
        else
            upKey(name.c_str());
        return;
    }
    case SDL_CONTROLLERAXISMOTION:
    {
        std::string name = getControllerAxisName(getControllerSlot(event.caxis.which), event.caxis.axis);
        if (name.empty())
            return;
        // SDL's range is lopsided, -32768 to 32767: the lowest value would come out just below -1,
        // so it is clamped.
        float value = (float)event.caxis.value / 32767.0f;
        setAxis(name.c_str(), value < -1.0f ? -1.0f : value);
        return;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // Only a finger going down may claim a slot. Motion and lift events of a finger that got
        // none give -1 and are dropped.
        int slot = fingerSlot(event.tfinger.fingerId, event.type == SDL_FINGERDOWN);
        if (slot < 0)
            return;
        // SDL reports fingers as fractions of the window, so they are scaled up to pixels: 0.25
        // across 1024 gives 256. The mouse axes go the other way, from pixels to fractions.
        KVector2 point(event.tfinger.x * (float)m_width, event.tfinger.y * (float)m_height);
        if (event.type == SDL_FINGERDOWN)
            beginTouch((unsigned int)slot, point);
        else if (event.type == SDL_FINGERMOTION)
            updateTouch((unsigned int)slot, point);
        else
        {
            endTouch((unsigned int)slot, point);
            // Frees the slot once the touch has ended; without this, ten touches would use up all
            // the slots.
            m_fingers.erase(event.tfinger.fingerId);
        }
        return;
    }
    case SDL_WINDOWEVENT:
        // Key-ups go to the window that has the focus: keys held now would stay down forever.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            releaseAllKeys();
        return;
    default:
        return;
    }
}
