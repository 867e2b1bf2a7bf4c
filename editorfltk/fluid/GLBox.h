// GLBox: the OpenGL viewport of the main window. It only adapts FLTK events to the editor core:
// right drags fly-turn the camera, middle or Alt + left drags orbit, Shift + middle or Alt + Shift
// + left drags pan, a left drag from empty space draws a box select (Shift adds, Ctrl removes),
// G / R / T pick the tool, Escape cancels a gizmo drag and typed numbers set its offset, the wheel zooms to the cursor (Ctrl + wheel: the fixed step), a left press
// selects or grabs the gizmo, left drags transform the selection, letters reach the engine's input
// context (the editor's timer polls them), F / Home / keypad 7 1 3 5 frame and switch views, and
// focus changes reach the editor. Each draw lets the engine perform a requested
// level change and then has the editor draw its frame. It keeps the scene tree and the "Special"
// page in step with the selection.
//
// Ownership: the widget belongs to its FLTK parent; the editor, its camera and selection belong to
// the editor core. The editor is built on the first draw, with this widget's context current.
#pragma once

#include <epoxy/gl.h>

#include <FL/Fl_Gl_Window.H>

class GLBox : public Fl_Gl_Window
{
public:
    GLBox(int x, int y, int w, int h, const char* label = nullptr);

    void draw() override;
    int handle(int event) override;

    bool isInitialised() const { return m_initialised; }
    int getLastMouseX() const { return m_lastMouseX; }
    int getLastMouseY() const { return m_lastMouseY; }

protected:
    // Whether the key (an FLTK key code) is physically down now.
    virtual bool isKeyDown(int key) const;

private:
    void selectUnderMouse();
    void synchroniseLetters();
    int commonTail(int event);
    // Keys the viewport acts on itself; true when used.
    bool handleViewKey(int key, char letter);
    // Escape, Enter and typed numbers while a gizmo drag runs; true when used.
    bool handleDragKey(int key, const char* text);
    // The scene tree's selected items follow the editor's selection.
    void syncTreeToSelection();

    // What the current mouse drag does.
    enum DragKind
    {
        DRAG_NONE,
        DRAG_ORBIT,
        DRAG_PAN,
        DRAG_BOX
    };
    DragKind m_drag = DRAG_NONE;
    // Box select: where the drag started, how it changes the selection, whether it moved yet.
    int m_boxStartX = 0;
    int m_boxStartY = 0;
    int m_boxMode = 0;
    bool m_boxMoved = false;

    bool m_initialised = false;
    bool m_firstFrameReported = false;
    // True while the first draw opens the command-line project (a nested draw then draws nothing).
    bool m_inFirstDraw = false;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
};
