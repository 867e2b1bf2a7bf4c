/*
 * Forwards size and cursor requests to SDL for the window set earlier, and reads the time from SDL
 * or from the tick the player stores.
 */
#include "KSDLSystemContext.h"

#include <SDL2/SDL.h>

void KSDLSystemContext::getScreenSize(unsigned int* width, unsigned int* height) const
{
    int w = 0;
    int h = 0;
    if (m_window)
        SDL_GL_GetDrawableSize(m_window, &w, &h);
    // Either output may be null, so a caller can ask for one dimension alone.
    if (width)
        *width = w > 0 ? (unsigned int)w : 0;
    if (height)
        *height = h > 0 ? (unsigned int)h : 0;
}

void KSDLSystemContext::setCursorPosition(int x, int y)
{
    if (m_window)
        SDL_WarpMouseInWindow(m_window, x, y);
}

void KSDLSystemContext::hideCursor()
{
    if (m_window)
        SDL_ShowCursor(SDL_DISABLE);
}

void KSDLSystemContext::showCursor()
{
    if (m_window)
        SDL_ShowCursor(SDL_ENABLE);
}

unsigned int KSDLSystemContext::getSystemTick() const
{
    return m_fixedClock ? m_fixedTick : (unsigned int)SDL_GetTicks();
}
