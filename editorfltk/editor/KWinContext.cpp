/*
 * Answers the engine's system queries from the shared EditorWindowState and from SDL. Nothing is
 * cached here, so each query sees the present viewport size and working directory.
 */
#include "KWinContext.h"

#include "EditorWindowState.h"

#include <SDL2/SDL.h>

#include <cstdio>

void KWinContext::getScreenSize(unsigned int* width, unsigned int* height) const
{
    EditorWindowState* state = EditorWindowState::getInstance();
    // Either pointer may be null when the caller wants one value. A negative size becomes 0, since
    // the cast to unsigned would turn it into a huge number.
    if (width)
        *width = state->viewportWidth > 0 ? (unsigned int)state->viewportWidth : 0;
    if (height)
        *height = state->viewportHeight > 0 ? (unsigned int)state->viewportHeight : 0;
}

void KWinContext::setCursorPosition(int x, int y)
{
    EditorWindowState::getInstance();
    std::printf("--> Warning: Can't set cursor position! This has to be done in the FLTK window!\n");
}

void KWinContext::hideCursor()
{
    EditorWindowState::getInstance();
    std::printf("--> Warning: Can't hide cursor! This has to be done in the FLTK window!\n");
}

void KWinContext::showCursor()
{
    EditorWindowState::getInstance();
    std::printf("--> Warning: Can't show cursor! This has to be done in the FLTK window!\n");
}

const char* KWinContext::getWorkingDirectory() const
{
    // The pointer refers to the string inside the shared state and is good only until that string
    // changes.
    return EditorWindowState::getInstance()->workingDirectory.c_str();
}

unsigned int KWinContext::getSystemTick() const
{
    EditorWindowState::getInstance();
    return SDL_GetTicks();
}
