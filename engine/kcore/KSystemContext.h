// KSystemContext: the engine's abstract system service: the size of the drawing area, the cursor,
// the working directory and a millisecond clock. KWinContext implements it for the editor, where
// the cursor belongs to the editor's window and the cursor operations only warn. The declaration
// order of the operations is part of the interface and must not change.
#pragma once

class KSystemContext
{
public:
    virtual ~KSystemContext() {}

    // Size in pixels of the area the engine draws into; 0 by 0 before it has been shown.
    virtual void getScreenSize(unsigned int* width, unsigned int* height) const = 0;
    // Position in pixels from the top left of the drawing area.
    virtual void setCursorPosition(int x, int y) = 0;
    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;
    // The directory relative file names of the game are resolved against (the project's
    // directory once a project is open). Never null; owned by the context and valid until the
    // working directory next changes.
    virtual const char* getWorkingDirectory() const = 0;
    // Milliseconds since an arbitrary start; wraps around after about 49 days, so compare ticks
    // by unsigned difference.
    virtual unsigned int getSystemTick() const = 0;
};
