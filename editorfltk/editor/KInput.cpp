/*
 * Holds input as named values that event code writes and game code polls. The constructor creates
 * the built-in keys, axes and touch slots; the write calls look names up and change nothing when
 * the name or id is missing. Input arrives between two flush() calls, and flush() then ages key
 * states, zeroes the registered axes and ends the touches' phases. Polling for one-time events
 * such as onKeyDown must therefore happen after the events and before that flush.
 */
#include "KInput.h"

namespace
{
const char* const s_namedKeys[] = {
    "BACKSPACE", "TAB", "ESCAPE", "SPACE", "DELETE",
};
const char* const s_keysAfterDigits[] = {
    "ENTER", "UP", "DOWN", "LEFT", "RIGHT",
};
const char* const s_keysAfterFunction[] = {
    "RSHIFT", "LSHIFT", "RCONTROL", "LCONTROL", "RALT", "LALT",
    "MOUSE_BUTTON_LEFT", "MOUSE_BUTTON_MIDDLE", "MOUSE_BUTTON_RIGHT", "MOUSE_BUTTON_X1", "MOUSE_BUTTON_X2",
};
const char* const s_joyButtons[] = {
    "A", "B", "X", "Y", "BACK", "GUIDE", "START", "LEFTSTICK", "RIGHTSTICK",
    "LEFTSHOULDER", "RIGHTSHOULDER", "DPADUP", "DPADDOWN", "DPADLEFT", "DPADRIGHT",
};
const char* const s_joyAxes[] = {
    "LEFTX", "LEFTY", "RIGHTX", "RIGHTY", "TRIGGERLEFT", "TRIGGERRIGHT",
};
const unsigned int TOUCHES_NUMBER = 10;

// The states are kept as plain int in m_keys and getKeyState() hands them out unchanged, so none
// may take the value -1, which there means an unknown key.
enum KeyState
{
    KEY_IDLE = 0,
    KEY_PRESSED = 1,
    KEY_HELD = 2,
    KEY_RELEASED = 3
};
}

// Creation order does not matter for lookup, as the maps sort by name. Each temporary string lives
// until its create call returns, and the map keeps its own copy of the text.
KInput::KInput()
{
    for (char c = 'A'; c <= 'Z'; ++c)
        createKey(std::string(1, c).c_str());
    for (const char* name : s_namedKeys)
        createKey(name);
    for (char c = '0'; c <= '9'; ++c)
        createKey(std::string(1, c).c_str());
    for (const char* name : s_keysAfterDigits)
        createKey(name);
    for (int f = 1; f <= 12; ++f)
        createKey(("F" + std::to_string(f)).c_str());
    for (const char* name : s_keysAfterFunction)
        createKey(name);
    // Four pads with 15 buttons give 60 keys, from "JOY1_BUTTON_A" to "JOY4_BUTTON_DPADRIGHT".
    for (int joy = 1; joy <= 4; ++joy)
        for (const char* button : s_joyButtons)
            createKey(("JOY" + std::to_string(joy) + "_BUTTON_" + button).c_str());

    createAxis("MOUSE_X", false);
    createAxis("MOUSE_Y", false);
    createAxis("MOUSE_WHEEL", true);
    for (int joy = 1; joy <= 4; ++joy)
        for (const char* axis : s_joyAxes)
            createAxis(("JOY" + std::to_string(joy) + "_AXIS_" + axis).c_str(), false);

    // Only ids 0 to 9 get a slot. The touch calls use find(), so another id never adds one.
    for (unsigned int id = 0; id < TOUCHES_NUMBER; ++id)
        m_touches[id] = Touch();
}

void KInput::createKey(const char* name)
{
    // operator[] adds the key or, if it exists, sets it back to idle.
    if (name)
        m_keys[name] = KEY_IDLE;
}

void KInput::createAxis(const char* name, bool flush)
{
    if (!name)
        return;
    // A map node keeps its address when others are added, so the pointer to this value can be
    // stored for flush().
    float& value = m_axes[name];
    value = 0.0f;
    if (flush)
    {
        // Creating the same axis again must not register its pointer twice. An axis already
        // registered stays so, even if it is created again with flush false.
        for (float* axis : m_flushAxes)
            if (axis == &value)
                return;
        m_flushAxes.push_back(&value);
    }
}

void KInput::createProperty(const char* name)
{
    if (name)
        m_properties[name] = 0;
}

void KInput::downKey(const char* name)
{
    if (!name)
        return;
    auto it = m_keys.find(name);
    if (it != m_keys.end())
        it->second = KEY_PRESSED;
}

void KInput::upKey(const char* name)
{
    if (!name)
        return;
    auto it = m_keys.find(name);
    if (it != m_keys.end())
        it->second = KEY_RELEASED;
}

void KInput::setAxis(const char* name, float value)
{
    if (!name)
        return;
    auto it = m_axes.find(name);
    if (it != m_axes.end())
        it->second = value;
}

void KInput::setProperty(const char* name, int value)
{
    if (!name)
        return;
    auto it = m_properties.find(name);
    if (it != m_properties.end())
        it->second = value;
}

int KInput::getKeyState(const char* name) const
{
    // A std::string must not be built from a null pointer, so null is answered before find()
    // converts the name.
    if (!name)
        return -1;
    auto it = m_keys.find(name);
    return it == m_keys.end() ? -1 : it->second;
}

bool KInput::isKeyPressed(const char* name) const
{
    // An unknown key gives -1, which matches neither state, so the answer is false.
    int state = getKeyState(name);
    return state == KEY_PRESSED || state == KEY_HELD;
}

bool KInput::onKeyDown(const char* name) const
{
    // True only until the next flush() turns pressed into held; isKeyPressed() stays true after
    // that.
    return getKeyState(name) == KEY_PRESSED;
}

bool KInput::onKeyUp(const char* name) const
{
    return getKeyState(name) == KEY_RELEASED;
}

float KInput::getAxis(const char* name) const
{
    if (!name)
        return 0.0f;
    auto it = m_axes.find(name);
    return it == m_axes.end() ? 0.0f : it->second;
}

int KInput::getProperty(const char* name) const
{
    if (!name)
        return 0;
    auto it = m_properties.find(name);
    return it == m_properties.end() ? 0 : it->second;
}

void KInput::beginTouch(unsigned int touchId, const KVector2& touchPoint)
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end())
        return;
    // Both positions start at the same point, so a new touch shows no movement.
    it->second.position = touchPoint;
    it->second.lastPosition = touchPoint;
    it->second.phase = K_TOUCH_BEGAN;
}

void KInput::moveTouch(unsigned int touchId, const KVector2& touchPoint, int phase)
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end())
        return;
    // The old position must be saved before it is overwritten; position minus lastPosition is then
    // the movement of this event.
    it->second.lastPosition = it->second.position;
    it->second.position = touchPoint;
    it->second.phase = phase;
}

void KInput::updateTouch(unsigned int touchId, const KVector2& touchPoint)
{
    moveTouch(touchId, touchPoint, K_TOUCH_MOVED);
}

void KInput::endTouch(unsigned int touchId, const KVector2& touchPoint)
{
    moveTouch(touchId, touchPoint, K_TOUCH_ENDED);
}

void KInput::cancelTouch(unsigned int touchId, const KVector2& touchPoint)
{
    moveTouch(touchId, touchPoint, K_TOUCH_CANCELLED);
}

KVector2 KInput::getTouchPosition(unsigned int touchId) const
{
    auto it = m_touches.find(touchId);
    // A slot without a running phase reads as the origin, the same answer as an unknown id.
    if (it == m_touches.end() || it->second.phase == K_TOUCH_NONE)
        return KVector2(0.0f, 0.0f);
    return it->second.position;
}

KVector2 KInput::getLastTouchPosition(unsigned int touchId) const
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end() || it->second.phase == K_TOUCH_NONE)
        return KVector2(0.0f, 0.0f);
    return it->second.lastPosition;
}

K_TOUCH_PHASE KInput::getTouchPhase(unsigned int touchId) const
{
    auto it = m_touches.find(touchId);
    if (it == m_touches.end())
        return K_TOUCH_NONE;
    return (K_TOUCH_PHASE)it->second.phase;
}

// Moves each key one step. For example downKey("A") stores 1, flush makes it 2, upKey stores 3 and
// the next flush makes it 0. Held and idle keys stay as they are.
void KInput::flush()
{
    for (auto& key : m_keys)
    {
        if (key.second == KEY_PRESSED)
            key.second = KEY_HELD;
        else if (key.second == KEY_RELEASED)
            key.second = KEY_IDLE;
    }
    for (float* axis : m_flushAxes)
        *axis = 0.0f;
    for (auto& touch : m_touches)
    {
        touch.second.phase = K_TOUCH_NONE;
        touch.second.position = KVector2(0.0f, 0.0f);
    }
}

void KInput::releaseAllKeys()
{
    // Idle keys are left alone, so onKeyUp() reports only keys that were down. The next flush()
    // takes the released ones to idle.
    for (auto& key : m_keys)
        if (key.second == KEY_PRESSED || key.second == KEY_HELD)
            key.second = KEY_RELEASED;
}
