// ProgressWindow: the window long work shows above the main window (FltkEditorUi's progress):
// the step, the file at hand, a bar, and Cancel when the work can stop. update() repaints and lets
// FLTK handle the Cancel button at most every 50 ms, so reporting every file costs next to nothing.
//
// Ownership: the object owns its window (created on the first update, deleted with the object).
#pragma once

#include "EditorUi.h"

#include <chrono>
#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Double_Window;
class Fl_Progress;
class Fl_Widget;

class ProgressWindow
{
public:
    ProgressWindow() = default;
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void update(const EditorUi::Progress& progress);
    // True once Cancel was pressed since the window last opened.
    bool isCancelled() const { return m_cancelled; }
    void hide();

    // The window while it is shown; null otherwise.
    Fl_Double_Window* getWindow() const { return m_window; }

private:
    static void cancelCallback(Fl_Widget* widget, void* data);
    void build();

    Fl_Double_Window* m_window = nullptr;
    Fl_Box* m_step = nullptr;
    Fl_Box* m_file = nullptr;
    Fl_Progress* m_bar = nullptr;
    Fl_Button* m_cancel = nullptr;
    bool m_cancelled = false;
    std::chrono::steady_clock::time_point m_lastPaint;
};
