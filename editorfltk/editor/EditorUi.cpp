/*
 * Stands in for a real window by writing each text to the log and answering questions at once
 * without waiting for anyone.
 */
#include "EditorUi.h"

#include "KLog.h"

void EditorUi::alert(const std::string& text)
{
    // KLog::log is given no text, so it is stored here first; the two choice questions pass theirs
    // through "%s" instead, which keeps percent signs literal.
    KLog::m_string = text;
    KLog::log(K_LOG_ERROR, "EditorUi::alert", "editorfltk/editor/EditorUi", __LINE__);
}

void EditorUi::message(const std::string& text)
{
    KLog::m_string = text;
    KLog::log(K_LOG_INFO, "EditorUi::message", "editorfltk/editor/EditorUi", __LINE__);
}

bool EditorUi::ask(const std::string& question)
{
    KLog::m_string = question;
    KLog::log(K_LOG_INFO, "EditorUi::ask", "editorfltk/editor/EditorUi", __LINE__);
    return false;
}

EditorUi::SaveChoice EditorUi::askSaveChanges(const std::string& question)
{
    KLOG(K_LOG_INFO, "EditorUi::askSaveChanges", "editorfltk/editor/EditorUi", "%s", question.c_str());
    return SaveChoice::Cancel;
}

EditorUi::RecoverChoice EditorUi::askRecover(const std::string& question)
{
    KLOG(K_LOG_INFO, "EditorUi::askRecover", "editorfltk/editor/EditorUi", "%s", question.c_str());
    return RecoverChoice::Later;
}
