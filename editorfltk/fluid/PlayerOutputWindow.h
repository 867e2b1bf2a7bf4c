// PlayerOutputWindow: the window that shows what the game player prints: an Fl_Double_Window of
// 915 x 210 holding one Fl_Text_Display that fills it and resizes with it, kept above the editor
// (non-modal) and placed over its lower part.
// The text buffer lives for the whole run; the window is built on demand and, when the user
// closes it, hidden and deleted (FLTK's deferred deletion). Text appended while no window exists
// only goes to the buffer, so closing the window while the player prints is safe.
//
// Ownership: the window (and the display it holds) belongs to FLTK once built; the buffer is
// this object's and is never freed before process exit.
#pragma once

#include <string>

class Fl_Double_Window;
class Fl_Text_Buffer;
class Fl_Text_Display;
class Fl_Widget;
class Fl_Window;

class PlayerOutputWindow
{
public:
    static PlayerOutputWindow* getInstance();

    // True while no window exists (at start and after the user closed it).
    bool isClosed() const { return m_closed; }
    // Builds and shows the window when it does not exist, titled title and placed over the lower
    // part of editor (may be null); attaches and empties the buffer.
    void open(const std::string& title, Fl_Window* editor);
    // Appends text; while the window exists the display follows the output to its last line.
    void append(const std::string& text);
    // The close box: hides the window and schedules its deletion.
    void close();

    Fl_Text_Buffer* getBuffer();
    // Null while no window exists.
    Fl_Double_Window* getWindow() const { return m_closed ? nullptr : m_window; }
    Fl_Text_Display* getDisplay() const { return m_closed ? nullptr : m_display; }

private:
    static const int WIDTH = 915;
    static const int HEIGHT = 210;

    PlayerOutputWindow() = default;
    static void closeCallback(Fl_Widget* widget, void* data);

    bool m_closed = true;
    Fl_Double_Window* m_window = nullptr;
    Fl_Text_Display* m_display = nullptr;
    Fl_Text_Buffer* m_buffer = nullptr;
};
