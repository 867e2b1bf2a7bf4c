#include "PlayerOutputWindow.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <algorithm>

PlayerOutputWindow* PlayerOutputWindow::getInstance()
{
    static PlayerOutputWindow instance;
    return &instance;
}

Fl_Text_Buffer* PlayerOutputWindow::getBuffer()
{
    if (!m_buffer)
        m_buffer = new Fl_Text_Buffer();
    return m_buffer;
}

void PlayerOutputWindow::open(const std::string& title, Fl_Window* editor)
{
    if (m_closed)
    {
        // A top-level window: it must not fall into a group left open by other code.
        Fl_Group* previous = Fl_Group::current();
        Fl_Group::current(nullptr);
        m_window = new Fl_Double_Window(WIDTH, HEIGHT);
        m_display = new Fl_Text_Display(0, 0, WIDTH, HEIGHT);
        m_window->resizable(m_window);
        m_window->end();
        Fl_Group::current(previous);
        m_window->callback(closeCallback, this);
        // Non-modal: stays above the editor's windows instead of disappearing behind the editor
        // as soon as the user clicks there.
        m_window->set_non_modal();
        if (editor && editor->shown())
            m_window->position(editor->x() + std::max(0, (editor->w() - WIDTH) / 2),
                               editor->y() + std::max(0, editor->h() - HEIGHT - 20));
        m_window->copy_label(title.c_str());
        m_window->show();
        m_closed = false;
    }
    m_window->copy_label(title.c_str());
    m_display->buffer(getBuffer());
    getBuffer()->text("");
}

void PlayerOutputWindow::append(const std::string& text)
{
    Fl_Text_Buffer* buffer = getBuffer();
    buffer->append(text.c_str());
    if (m_closed)
        return;
    // Keep the newest line in view.
    m_display->insert_position(buffer->length());
    m_display->show_insert_position();
    m_display->redraw();
}

void PlayerOutputWindow::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // The display detaches itself from the buffer when FLTK deletes it.
    m_window->hide();
    Fl::delete_widget(m_window);
    m_window = nullptr;
    m_display = nullptr;
}

void PlayerOutputWindow::closeCallback(Fl_Widget*, void* data)
{
    static_cast<PlayerOutputWindow*>(data)->close();
}
