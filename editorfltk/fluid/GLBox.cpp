/*
 * Feeds the viewport's mouse, wheel, focus and key events to the editor core and has it draw the
 * frames. A press sets m_drag, the drags that follow act by it and the release clears it; picking
 * and gizmo calls are given no pointer position, so MouseState is updated before them. Key presses
 * are offered to the gizmo drag, then to the view and tool keys, then to the engine's input
 * context. A changed selection reaches the tree and the pages through syncTreeToSelection(), and
 * drags refresh the shown numbers through commonTail().
 */
#include "GLBox.h"

#include <cstdio>
#include <cstdlib>

#include "DialogUi.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "SceneTree.h"

#include "Editor.h"
#include "EditorWindowState.h"
#include "MouseState.h"

#include "KEngine.h"
#include "KInputContext.h"
#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Tree.H>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
KInputContext* inputContext()
{
    return KEngine::getInstance()->getInputContext();
}

void redrawSpecialPage()
{
    if (Fl_Tabs* page = EditorWindow::getInstance()->specialPage)
        page->redraw();
}
}

GLBox::GLBox(int x, int y, int w, int h, const char* label) : Fl_Gl_Window(x, y, w, h, label)
{
    // The buffers have to be chosen before the window is shown, as FLTK creates the context to
    // match this mode.
    mode(FL_RGB | FL_ALPHA | FL_DOUBLE | FL_DEPTH | FL_STENCIL);
}

bool GLBox::isKeyDown(int key) const
{
    return Fl::get_key(key) != 0;
}

void GLBox::draw()
{
    Editor* editor = Editor::getInstance();
    if (m_inFirstDraw)
    {
        // The project the first draw opens shows its progress, which lets FLTK draw again before
        // the level is read: no frame of a half-read level (and no "first frame" report).
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (!m_initialised)
    {
        // The first draw may open the command-line project: its alerts need the window's dialogs.
        if (!editor->getUi())
            editor->setUi(EditorWindow::getInstance()->ui);
        m_inFirstDraw = true;
        editor->firstDraw();
        EditorWindow::getInstance()->adoptCommandLineProject();
        m_inFirstDraw = false;
        m_initialised = true;
    }
    EditorWindowState* state = EditorWindowState::getInstance();
    state->viewportWidth = w();
    state->viewportHeight = h();
    KEngine::getInstance()->updateRequests();
    editor->drawFrame();
    // Fl_Gl_Window swaps the buffers after draw().

    // Start-up timing (the cold-start benchmark): KORVANE_REPORT_FIRST_FRAME makes the first
    // finished frame print one line on standard output.
    if (!m_firstFrameReported)
    {
        m_firstFrameReported = true;
        if (getenv("KORVANE_REPORT_FIRST_FRAME"))
        {
            // glFinish() waits until the frame's commands are done, so the line is not printed
            // early; the flush gets it out at once when the output is a pipe.
            glFinish();
            printf("first frame drawn\n");
            fflush(stdout);
        }
    }
}

void GLBox::selectUnderMouse()
{
    Editor* editor = Editor::getInstance();
    // The scene is null when no level is open and is passed on as such. Ctrl is tested before
    // Shift, so Ctrl + Shift removes, the same order handle() uses for the box mode.
    KScene* scene = editor->getLevel() ? editor->getLevel()->getCurrentScene() : nullptr;
    if (Fl::event_state(FL_CTRL))
        editor->selectObjectsRemoving(scene);
    else
        editor->selectObjects(scene, Fl::event_state(FL_SHIFT) != 0);
    syncTreeToSelection();
}

void GLBox::syncTreeToSelection()
{
    // The tree and the pages follow the new selection (the page kept when its object stays first).
    SceneTree::showSelection(EditorWindow::getInstance()->sceneTree);
    show_selection(false);
    redraw();
    redrawSpecialPage();
}

void GLBox::synchroniseLetters()
{
    KInputContext* input = inputContext();
    if (!input)
        return;
    // Polls the 26 letters instead of trusting the one event: a W released while another widget
    // had the focus is not handled here, and the next key event lifts it.
    for (char c = 'A'; c <= 'Z'; ++c)
    {
        char name[2] = {c, 0};
        // FLTK names letter keys by their lower-case character.
        if (isKeyDown(std::tolower((unsigned char)c)))
            input->downKey(name);
        else
            input->upKey(name);
    }
}

int GLBox::commonTail(int event)
{
    // A drag changes the shown object: its numbers on the pages follow.
    if (event == FL_DRAG || event == FL_RELEASE)
        if (KObject3d* shown = ObjectPanels::shownObject())
        {
            show_object(shown, false);
            redrawSpecialPage();
        }
    return Fl_Gl_Window::handle(event);
}

bool GLBox::handleViewKey(int key, char letter)
{
    Editor* editor = Editor::getInstance();
    switch (key)
    {
    case FL_Home: editor->frameScene(); return true;
    // FL_KP + '7' is the keypad key; the 7 of the top row has another code and does not switch the
    // view.
    case FL_KP + '7': editor->setViewPreset(Editor::VIEW_TOP); return true;
    case FL_KP + '1': editor->setViewPreset(Editor::VIEW_FRONT); return true;
    case FL_KP + '3': editor->setViewPreset(Editor::VIEW_RIGHT); return true;
    case FL_KP + '5': editor->toggleOrthographic(); return true;
    default: break;
    }
    if (letter == 'f')
    {
        editor->frameSelection();
        return true;
    }
    // G / R / T pick the tool (W and E stay the fly keys).
    const char codes[3][2] = {{'g', 't'}, {'r', 'r'}, {'t', 's'}};
    // The position in codes also picks the button, so both arrays keep one order: T matches the
    // third pair, sends 's' and sets scaleButton. The loop variable must stay a reference, or the
    // pointer difference below has no meaning.
    for (const auto& code : codes)
        if (letter == code[0])
        {
            editor->setTransformModeByCode(code[1]);
            EditorWindow* window = EditorWindow::getInstance();
            Fl_Round_Button* buttons[3] = {window->translateButton, window->rotateButton, window->scaleButton};
            // setonly() switches the group's other radio buttons off but runs no callback, so the
            // mode is set by the call above.
            if (Fl_Round_Button* button = buttons[&code - codes])
                button->setonly();
            return true;
        }
    return false;
}

bool GLBox::handleDragKey(int key, const char* text)
{
    Editor* editor = Editor::getInstance();
    if (!editor->isTransformDragging())
        return false;
    if (key == FL_Escape)
    {
        editor->cancelTransformDrag();
        return true;
    }
    if (key == FL_Enter || key == FL_KP_Enter)
    {
        editor->applyTypedOffset();
        return true;
    }
    if (key == FL_BackSpace)
        return editor->typeDragCharacter('\b');
    // Takes text of exactly one byte, so a key without text and a character of several UTF-8 bytes
    // are left unused.
    return text && text[0] && !text[1] && editor->typeDragCharacter(text[0]);
}

int GLBox::handle(int event)
{
    switch (event)
    {
    case FL_PUSH:
    {
        take_focus();
        m_lastMouseX = Fl::event_x();
        m_lastMouseY = Fl::event_y();
        MouseState::getInstance()->update((float)m_lastMouseX, (float)m_lastMouseY);
        int button = Fl::event_button();
        bool shift = Fl::event_state(FL_SHIFT) != 0;
        bool alt = Fl::event_state(FL_ALT) != 0;
        m_drag = DRAG_NONE;
        if (button == FL_MIDDLE_MOUSE || (button == FL_LEFT_MOUSE && alt))
        {
            m_drag = shift ? DRAG_PAN : DRAG_ORBIT;
            Editor::getInstance()->beginNavigationDrag();
        }
        else if (button == FL_LEFT_MOUSE)
        {
            // The pages rebuilt for a new selection may move FLTK's pointer bookkeeping: keep the press.
            int pressX = m_lastMouseX, pressY = m_lastMouseY;
            // Fixed at the press: letting go of Shift during the drag does not change what the box
            // does.
            const int mode = Fl::event_state(FL_CTRL)    ? Editor::BOX_REMOVE
                             : Fl::event_state(FL_SHIFT) ? Editor::BOX_ADD
                                                         : Editor::BOX_REPLACE;
            selectUnderMouse();
            if (Editor::getInstance()->wasLastPressOnNothing())
            {
                m_drag = DRAG_BOX;
                m_boxStartX = pressX;
                m_boxStartY = pressY;
                m_boxMoved = false;
                m_boxMode = mode;
            }
        }
        // A press must be accepted with 1, or FLTK does not send the drags and the release here.
        return 1;
    }

    case FL_RELEASE:
    {
        Editor* editor = Editor::getInstance();
        // A box that did not pass the jitter limit is a plain click, and selectUnderMouse()
        // already dealt with that at the press.
        if (m_drag == DRAG_BOX && m_boxMoved)
        {
            editor->hideSelectionRectangle();
            KScene* scene = editor->getLevel() ? editor->getLevel()->getCurrentScene() : nullptr;
            editor->selectInRectangle(scene, KVector2((float)m_boxStartX, (float)m_boxStartY),
                                      KVector2((float)Fl::event_x(), (float)Fl::event_y()),
                                      (Editor::BoxSelectMode)m_boxMode);
            syncTreeToSelection();

        }
        // Runs for each left release, whatever m_drag was, so it also follows a box select or an
        // Alt orbit in which no gizmo was dragged.
        if (Fl::event_button() == FL_LEFT_MOUSE)
            editor->endTransformDrag();
        m_drag = DRAG_NONE;
        redraw();
        return commonTail(event);
    }

    case FL_DRAG:
    {
        Editor* editor = Editor::getInstance();
        int x = Fl::event_x();
        int y = Fl::event_y();
        // The deltas are measured against the previous event, so the last position is replaced
        // after these calls. From x 100 to 104, orbit and turn get -4 and pan gets 4.
        if (m_drag == DRAG_ORBIT)
            editor->orbitCamera((float)(m_lastMouseX - x), (float)(m_lastMouseY - y));
        else if (m_drag == DRAG_PAN)
            editor->panCamera((float)(x - m_lastMouseX), (float)(y - m_lastMouseY));
        else if (Fl::event_state(FL_BUTTON3))
            editor->rotateCamera((float)(m_lastMouseX - x), (float)(m_lastMouseY - y));
        MouseState::getInstance()->update((float)x, (float)y);
        m_lastMouseX = x;
        m_lastMouseY = y;
        if (m_drag == DRAG_BOX)
        {
            // A few pixels of jitter still count as a click.
            if (std::abs(x - m_boxStartX) > 3 || std::abs(y - m_boxStartY) > 3)
                m_boxMoved = true;
            // m_boxMoved stays set when the pointer comes back near the start, so the rectangle
            // keeps following it. From a press at x 100, 103 is still a click and 104 starts the
            // box.
            if (m_boxMoved)
                editor->showSelectionRectangle(KVector2((float)m_boxStartX, (float)m_boxStartY),
                                               KVector2((float)x, (float)y));
        }
        else if (m_drag == DRAG_NONE && Fl::event_state(FL_BUTTON1))
        {
            // Read at each drag step, so pressing or releasing Ctrl takes effect in the middle of
            // a drag.
            editor->setSnapInverted(Fl::event_state(FL_CTRL) != 0);
            editor->transformSelection();
        }
        redraw();
        return commonTail(event);
    }

    case FL_MOVE:
        m_lastMouseX = Fl::event_x();
        m_lastMouseY = Fl::event_y();
        MouseState::getInstance()->update((float)m_lastMouseX, (float)m_lastMouseY);
        return commonTail(event);

    case FL_MOUSEWHEEL:
        MouseState::getInstance()->update((float)Fl::event_x(), (float)Fl::event_y());
        if (Fl::event_state(FL_CTRL))
            Editor::getInstance()->moveCameraByWheel((float)Fl::event_dy());
        else
            Editor::getInstance()->zoomAtCursor((float)Fl::event_dy());
        redraw();
        return 1;

    case FL_FOCUS:
    case FL_UNFOCUS:
        // Focus events may come before the first draw has built the editor; without an existing
        // editor the flag is stored directly.
        if (Editor* editor = Editor::getExisting())
            editor->setViewportFocus(event == FL_FOCUS);
        else
            EditorWindowState::getInstance()->viewportHasFocus = event == FL_FOCUS;
        return 1;

    case FL_KEYDOWN:
    {
        // Ctrl+letter belongs to the menu shortcuts.
        if (Fl::focus() != this || Fl::event_state(FL_CTRL))
            return 0;
        const char* text = Fl::event_text();
        unsigned char first = (text && Fl::event_length() > 0) ? (unsigned char)text[0] : 0;
        // Comes before the view keys, so during a gizmo drag a keypad 7 is offered as a digit of
        // the offset before it can switch to the top view.
        if (handleDragKey(Fl::event_key(), text))
        {
            redraw();
            return 1;
        }
        if (handleViewKey(Fl::event_key(), (char)std::tolower(first)))
        {
            redraw();
            return 1;
        }
        if (std::isalpha(first))
            Editor::getInstance()->noteKeyPress((char)std::toupper(first));
        if (first)
        {
            char name[2] = {(char)std::toupper(first), 0};
            if (KInputContext* input = inputContext())
                input->downKey(name);
        }
        synchroniseLetters();
        Fl_Gl_Window::handle(event);
        // Letters count as used; for other keys 0 lets FLTK offer them on, for example as
        // shortcuts, although the input context may already have been told.
        return std::isalpha(first) ? 1 : 0;
    }

    case FL_KEYUP:
        if (Fl::focus() != this)
            return 0;
        synchroniseLetters();
        Fl_Gl_Window::handle(event);
        return 1;

    default:
        return commonTail(event);
    }
}
