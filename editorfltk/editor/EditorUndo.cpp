// Editor: the undo ring. Each snapshot is a whole level file in the run's undo directory; the
// counters walk a ring of undoRingSize slots.
#include "Editor.h"

#include "KLevelFile.h"

#include "KLevel.h"
#include "KLog.h"
#include "KScene.h"

namespace
{
const char* const SOURCE = "editorfltk/editor/EditorUndo";
}

std::string Editor::getSnapshotPath(int index) const
{
    return m_undoDirectory + "/" + std::to_string(index) + ".level";
}

void Editor::resetUndo()
{
    m_presentSlot = -1;
    m_undoIndex = 0;
    m_undoCount = 0;
    m_redoLimit = 0;
}

bool Editor::saveSnapshot()
{
    std::string path = getSnapshotPath(m_undoIndex);
    if (m_undoDirectory.empty() || !xmlLevelSave(m_level, path.c_str(), false))
    {
        // An unwritten slot must not be stepped onto by undo: the ring stays as it was.
        KLog::m_string = "Could not write the undo snapshot " + path;
        KLog::log(K_LOG_WARNING, "Editor::saveSnapshot", SOURCE, __LINE__);
        return false;
    }

    m_presentSlot = m_undoIndex;
    m_undoCount++;
    m_undoIndex++;
    if (m_undoIndex >= (int)m_undoRingSize)
        m_undoIndex = 0;
    if (m_undoCount > (int)m_undoRingSize)
        m_undoCount = (int)m_undoRingSize;
    m_redoLimit = m_undoCount;
    m_changedSinceSnapshot = true;
    markUnsavedChanges();
    return true;
}

static void stepBack(int* index, int* count, unsigned int ringSize)
{
    *index = *index == 0 ? (int)ringSize - 1 : *index - 1;
    (*count)--;
}

void Editor::undo()
{
    if (m_redoLimit == 0 || m_undoCount == 0)
        return;

    if (m_changedSinceSnapshot)
    {
        // The present state goes into the ring so that redo can come back to it.
        bool saved = saveSnapshot();
        m_changedSinceSnapshot = false;
        if (saved)
            stepBack(&m_undoIndex, &m_undoCount, m_undoRingSize);
    }
    stepBack(&m_undoIndex, &m_undoCount, m_undoRingSize);

    xmlLevelLoad(getSnapshotPath(m_undoIndex).c_str(), m_level, false);
    m_presentSlot = m_undoIndex;
    m_selection.clear();
    if (KScene* scene = m_level->getCurrentScene())
        scene->updateObjectsMatrices();
    markUnsavedChanges();
}

void Editor::redo()
{
    if (m_undoCount + 1 >= m_redoLimit)
        return;
    m_undoIndex++;
    if (m_undoIndex >= (int)m_undoRingSize)
        m_undoIndex = 0;
    m_undoCount++;

    xmlLevelLoad(getSnapshotPath(m_undoIndex).c_str(), m_level, false);
    m_presentSlot = m_undoIndex;
    m_selection.clear();
    if (KScene* scene = m_level->getCurrentScene())
        scene->updateObjectsMatrices();
    markUnsavedChanges();
}
