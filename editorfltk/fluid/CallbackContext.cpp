/*
 * Gives menu and tool-bar callbacks their way to the editor, the dialogs, the log and the redraws.
 * Targets are looked up again on each call, so a viewport, tree or dialog interface that is null
 * at that moment is skipped or replaced by the fallback.
 */
#include "CallbackContext.h"

#include "DialogUi.h"
#include "EditorWindow.h"
#include "PanelCallbacks.h"

#include "Editor.h"

#include "KLog.h"

#include <FL/Fl_Gl_Window.H>
#include <FL/Fl_Tree.H>

namespace
{
// Without a window the answers are the EditorUi defaults: logged, "no", cancelled.
class LoggingUi : public DialogUi
{
public:
    std::string chooseFile(const std::string&, const std::string&, const std::string&, bool) override
    {
        return std::string();
    }
};
}

Editor* CallbackContext::editor()
{
    return Editor::getExisting();
}

DialogUi* CallbackContext::ui()
{
    static LoggingUi fallback;
    DialogUi* ui = EditorWindow::getInstance()->ui;
    return ui ? ui : &fallback;
}

void CallbackContext::log(int level, const char* function, const char* source, int line, const std::string& text)
{
    // The text travels through KLog's static string, so it must be set before log() is called.
    KLog::m_string = text;
    KLog::log(level, function, source, line);
}

void CallbackContext::refresh()
{
    refresh_lists();
}

void CallbackContext::redrawViewport()
{
    if (Fl_Gl_Window* viewport = EditorWindow::getInstance()->viewport)
        viewport->redraw();
}

void CallbackContext::redrawTree()
{
    if (Fl_Tree* tree = EditorWindow::getInstance()->sceneTree)
        tree->redraw();
}
