// Editor: the run state kept in the undo directory, and the recovery of the work of editors that
// are gone (crashed, killed, or the machine lost power) at the next start.
#include "Editor.h"

#include "EditorUi.h"
#include "UndoDirectory.h"

#include "KLog.h"
#include "KTools.h"

#include <ctime>
#include <unistd.h>

namespace
{
const char* const SOURCE = "editorfltk/editor/EditorRecovery";

std::string localTime(time_t time)
{
    char text[64];
    struct tm parts;
    if (!localtime_r(&time, &parts) || strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts) == 0)
        return "an unknown time";
    return text;
}

// How the question names the level of a run.
std::string levelOfRun(const RunState& state)
{
    if (!state.levelFile.empty())
        return "\"" + state.levelFile + "\"";
    if (!state.projectFile.empty())
        return "the new level of \"" + state.projectFile + "\"";
    return "a new level";
}
}

void Editor::updateRunState()
{
    if (!m_undoFolder || m_undoFolder->getPath().empty())
        return;
    RunState state;
    state.processId = getpid();
    state.projectFile = m_projectFile;
    state.levelFile = m_levelFile;
    // The slot of the present state always holds it (the history starts with a snapshot).
    state.snapshot = std::to_string(m_undoIndex) + ".level";
    state.unsaved = hasUnsavedChanges();
    m_undoFolder->writeState(state);
}

bool Editor::recoverAbandonedWork(const std::string& temporaryDirectory)
{
    EditorUi fallback;
    EditorUi* ui = m_ui ? m_ui : &fallback;
    bool recovered = false;
    for (std::unique_ptr<UndoDirectory>& folder : UndoDirectory::takeAbandoned(temporaryDirectory))
    {
        RunState state = folder->getState();
        std::string snapshot = folder->getSnapshotPath();
        if (!state.unsaved || snapshot.empty() || !isFileExist(snapshot.c_str()))
        {
            // Nothing that a level file does not hold already.
            folder->remove();
            continue;
        }
        // One recovered level at a time: the others wait for the next start.
        if (recovered)
            continue;

        std::string question = "Recover the unsaved changes of " + levelOfRun(state) + " from " +
                               localTime(folder->getSnapshotTime()) + "?";
        EditorUi::RecoverChoice choice = ui->askRecover(question);
        if (choice == EditorUi::RecoverChoice::Discard)
        {
            folder->remove();
            continue;
        }
        if (choice != EditorUi::RecoverChoice::Recover)
            continue;

        if (!state.projectFile.empty() && !openProject(state.projectFile.c_str()))
            KLOG(K_LOG_WARNING, "Editor::recoverAbandonedWork", SOURCE,
                 "Could not open the project %s of the recovered level", state.projectFile.c_str());
        if (!loadLevel(snapshot.c_str()))
        {
            ui->alert("Could not recover the unsaved changes of " + levelOfRun(state) + " from \"" + snapshot + "\"");
            continue;
        }
        // The level keeps its own file (untouched until the user saves) and its changes count as
        // unsaved; this run's undo directory holds them from now on, then the old one can go.
        m_levelFile = state.levelFile;
        markUnsavedChanges();
        folder->remove();
        KLOG(K_LOG_INFO, "Editor::recoverAbandonedWork", SOURCE, "Recovered the unsaved changes of %s",
             levelOfRun(state).c_str());
        recovered = true;
    }
    return recovered;
}
