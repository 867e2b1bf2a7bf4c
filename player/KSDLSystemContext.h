// KSDLSystemContext: the player's system service over SDL2: the drawable size of the game window,
// cursor hiding, showing and moving inside that window, the project directory as working
// directory, and a millisecond clock.
//
// The clock is SDL_GetTicks while playing; a headless run switches it to a fixed clock that the
// player advances by whole game frames, so scripts that read the time see exactly 1000/60 ms per
// update however fast the frames are drawn. The context does not own the window.
#pragma once

#include "KSystemContext.h"

#include <string>

struct SDL_Window;

class KSDLSystemContext : public KSystemContext
{
public:
    KSDLSystemContext() = default;

    // The window the size and cursor operations act on; null makes the size 0 by 0 and the cursor
    // operations do nothing.
    void setWindow(SDL_Window* window) { m_window = window; }
    void setWorkingDirectory(const std::string& directory) { m_workingDirectory = directory; }

    // Fixed clock: getSystemTick returns the ticks set here instead of SDL's.
    void useFixedClock(bool fixed) { m_fixedClock = fixed; }
    void setFixedTick(unsigned int tick) { m_fixedTick = tick; }
    bool isFixedClock() const { return m_fixedClock; }

    void getScreenSize(unsigned int* width, unsigned int* height) const override;
    void setCursorPosition(int x, int y) override;
    void hideCursor() override;
    void showCursor() override;
    const char* getWorkingDirectory() const override { return m_workingDirectory.c_str(); }
    unsigned int getSystemTick() const override;

private:
    SDL_Window* m_window = nullptr;
    std::string m_workingDirectory;
    bool m_fixedClock = false;
    unsigned int m_fixedTick = 0;
};
