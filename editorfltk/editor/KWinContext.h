// KWinContext: the editor's system service. The drawing area is the viewport, the working
// directory the one EditorWindowState holds (the project directory once a project is open), the
// clock SDL's millisecond tick. Cursor control belongs to the FLTK window, so the cursor
// operations only print a warning. It has no state of its own.
#pragma once

#include "KSystemContext.h"

class KWinContext : public KSystemContext
{
public:
    ~KWinContext() override {}
    void getScreenSize(unsigned int* width, unsigned int* height) const override;
    void setCursorPosition(int x, int y) override;
    void hideCursor() override;
    void showCursor() override;
    const char* getWorkingDirectory() const override;
    unsigned int getSystemTick() const override;
};
