/*
 * Turns the editor core's requests into FLTK dialogs, a progress window and calls on the main
 * window's widgets. The questions map the number of the pressed button to an answer, and a closed
 * box falls to No, Cancel or Later. Progress is shown, polled for cancelling and hidden through
 * one shared window object. Title and viewport requests look their widget up in EditorWindow on
 * each call and do nothing while the pointer is null.
 */
#include "FltkEditorUi.h"

#include "EditorWindow.h"
#include "PanelCallbacks.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_ask.H>

void FltkEditorUi::alert(const std::string& text)
{
    EditorUi::alert(text);
    // The text is passed as an argument, not as the format: a path such as "50%done.level" would
    // otherwise be read as a conversion.
    fl_alert("%s", text.c_str());
}

void FltkEditorUi::message(const std::string& text)
{
    fl_message("%s", text.c_str());
}

bool FltkEditorUi::ask(const std::string& question)
{
    // fl_choice returns the index of the pressed button, 0 for the close box and Escape.
    return fl_choice("%s", "No", "Yes", nullptr, question.c_str()) == 1;
}

EditorUi::SaveChoice FltkEditorUi::askSaveChanges(const std::string& question)
{
    // fl_choice's second button is its Enter button; the close box and Escape answer 0.
    switch (fl_choice("%s", "Cancel", "Save", "Don't Save", question.c_str()))
    {
    case 1:
        return SaveChoice::Save;
    case 2:
        return SaveChoice::DontSave;
    default:
        return SaveChoice::Cancel;
    }
}

EditorUi::RecoverChoice FltkEditorUi::askRecover(const std::string& question)
{
    // No first button: only the close box and Escape answer 0.
    switch (fl_choice("%s", nullptr, "Recover", "Discard", question.c_str()))
    {
    case 1:
        return RecoverChoice::Recover;
    case 2:
        return RecoverChoice::Discard;
    default:
        return RecoverChoice::Later;
    }
}

std::string FltkEditorUi::chooseFile(const std::string& title, const std::string& filter,
                                     const std::string& directory, bool save)
{
    Fl_Native_File_Chooser chooser;
    chooser.title(title.c_str());
    chooser.filter(filter.c_str());
    if (!directory.empty())
        chooser.directory(directory.c_str());
    chooser.type(save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE : Fl_Native_File_Chooser::BROWSE_FILE);
    if (save)
        chooser.options(Fl_Native_File_Chooser::SAVEAS_CONFIRM);
    // 0 chosen, 1 cancelled, -1 failed.
    if (chooser.show() != 0 || !chooser.filename() || !chooser.filename()[0])
        return std::string();
    // filename() points into the chooser, which ends with this method; the std::string returned
    // here is a copy made before that.
    return chooser.filename();
}

void FltkEditorUi::showProgress(const Progress& progress)
{
    m_progress.update(progress);
}

bool FltkEditorUi::isProgressCancelled()
{
    return m_progress.isCancelled();
}

void FltkEditorUi::hideProgress()
{
    m_progress.hide();
}

void FltkEditorUi::setTitle(const std::string& title)
{
    EditorWindow* window = EditorWindow::getInstance();
    if (!window->mainWindow)
        return;
    window->mainWindow->copy_label(title.c_str());
}

void FltkEditorUi::redrawViewport()
{
    if (Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport)
        viewport->redraw();
}

bool FltkEditorUi::makeViewportCurrent()
{
    Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport;
    // make_current() would create a context itself when there is none, so that is left to the
    // first draw. After false the caller must not issue GL calls, as the viewport's context was
    // not made current.
    if (!viewport || !viewport->shown() || !viewport->context())
        return false;
    viewport->make_current();
    return true;
}

void FltkEditorUi::rebuildSceneTree()
{
    refresh_lists();
}
