// KSDLInput: the player's input service: the registry of named keys, axes, properties and touches
// (KInput) fed from SDL events. Keys get the registry's names ("A" to "Z", "0" to "9", "SPACE",
// "ENTER", "LSHIFT", "F1" ...), mouse buttons "MOUSE_BUTTON_*", the pointer the axes "MOUSE_X" and
// "MOUSE_Y" as fractions of the window size (0 left or top, 1 right or bottom), the wheel
// "MOUSE_WHEEL" (notches this frame, positive away from the user), game controllers the
// "JOYn_BUTTON_*" keys and "JOYn_AXIS_*" axes (sticks -1 to 1, triggers 0 to 1) for up to four
// controllers numbered in the order they were connected, and fingers the ten touch slots in
// pixels.
//
// Ownership: the input owns the SDL game controllers it opened and closes them when destroyed.
#pragma once

#include "KInput.h"

#include <SDL2/SDL.h>

#include <map>

class KSDLInput : public KInput
{
public:
    static constexpr int CONTROLLERS_NUMBER = 4;

    KSDLInput() = default;
    ~KSDLInput() override;
    KSDLInput(const KSDLInput&) = delete;
    KSDLInput& operator=(const KSDLInput&) = delete;

    // The drawable size the pointer and finger positions are related to.
    void setScreenSize(unsigned int width, unsigned int height);

    // Reports the event to the registry; events that carry no input (and key repeats) are ignored.
    void handleEvent(const SDL_Event& event);

    // The registry name of an SDL key; null for keys the registry has no name for.
    static const char* getKeyName(SDL_Keycode key);
    // "MOUSE_BUTTON_LEFT" ...; null for other buttons.
    static const char* getMouseButtonName(Uint8 button);
    // "JOY1_BUTTON_A" ...; empty for a slot outside 1..4 or an unknown button.
    static std::string getControllerButtonName(int slot, int button);
    static std::string getControllerAxisName(int slot, int axis);

    // The slot (1..4) of a connected controller; 0 when the instance is not one of ours.
    int getControllerSlot(SDL_JoystickID instance) const;

private:
    void openController(int deviceIndex);
    void closeController(SDL_JoystickID instance);
    // The touch slot of a finger, taking a free one for a new finger; -1 when all are taken.
    int fingerSlot(SDL_FingerID finger, bool create);

    struct Controller
    {
        SDL_GameController* controller = nullptr;
        int slot = 0;
    };
    std::map<SDL_JoystickID, Controller> m_controllers;
    std::map<SDL_FingerID, int> m_fingers;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
};
