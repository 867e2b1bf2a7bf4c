/*
 * Shows a modal window with a step, a file name and a bar while the caller works, and records
 * whether Cancel was pressed. The widgets are built by the first update() and then reused: hide()
 * only hides them, and the next update() opens the window again with the cancel flag cleared.
 * Clicks are handled in the Fl::check() at the end of update(), so the caller has to keep calling
 * it and then ask isCancelled().
 */
#include "ProgressWindow.h"

#include "EditorWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Progress.H>

namespace
{
const int WIDTH = 460;
const int HEIGHT = 130;
const auto PAINT_INTERVAL = std::chrono::milliseconds(50);
}

ProgressWindow::~ProgressWindow()
{
    // Deleting the window deletes the widgets in it too, as an FLTK group owns its children.
    delete m_window;
}

void ProgressWindow::cancelCallback(Fl_Widget*, void* data)
{
    ProgressWindow* self = static_cast<ProgressWindow*>(data);
    self->m_cancelled = true;
    self->m_cancel->deactivate();
    self->m_cancel->label("Cancelling...");
}

void ProgressWindow::build()
{
    Fl_Group* previous = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_window = new Fl_Double_Window(WIDTH, HEIGHT);
    m_step = new Fl_Box(10, 10, WIDTH - 20, 22);
    m_step->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    m_step->labelfont(FL_BOLD);
    m_file = new Fl_Box(10, 34, WIDTH - 20, 22);
    m_file->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    m_file->labelsize(12);
    m_bar = new Fl_Progress(10, 60, WIDTH - 20, 20);
    m_bar->minimum(0.0f);
    m_bar->maximum(1.0f);
    m_bar->selection_color(FL_BLUE);
    m_cancel = new Fl_Button(WIDTH - 130, HEIGHT - 38, 120, 28, "Cancel");
    m_cancel->callback(cancelCallback, this);
    m_window->end();
    // Closing the window is no way to stop the work: only Cancel is.
    m_window->callback([](Fl_Widget*, void*) {});
    Fl_Group::current(previous);
}

void ProgressWindow::update(const EditorUi::Progress& progress)
{
    const bool opening = !m_window || !m_window->shown();
    if (!m_window)
        build();
    const auto now = std::chrono::steady_clock::now();
    // An update less than 50 ms after the last paint is dropped whole, texts and fraction
    // included; the one that opens the window is never dropped.
    if (!opening && now - m_lastPaint < PAINT_INTERVAL)
        return;
    m_lastPaint = now;

    if (opening)
    {
        m_cancelled = false;
        m_cancel->activate();
        m_cancel->label("Cancel");
        if (Fl_Window* main = EditorWindow::getInstance()->mainWindow)
            m_window->position(main->x() + (main->w() - WIDTH) / 2, main->y() + main->h() / 3);
        m_window->set_modal();
    }
    m_window->copy_label(progress.title.c_str());
    m_step->copy_label(progress.step.c_str());
    m_file->copy_label(progress.file.c_str());
    // Kept within the bar's range: 1.3 shows as full, -0.2 as empty.
    m_bar->value(progress.fraction < 0.0 ? 0.0f : static_cast<float>(progress.fraction > 1.0 ? 1.0 : progress.fraction));
    if (progress.cancellable)
        m_cancel->show();
    else
        m_cancel->hide();
    if (opening)
        m_window->show();
    m_window->redraw();
    Fl::check();
}

void ProgressWindow::hide()
{
    if (m_window)
        m_window->hide();
}
