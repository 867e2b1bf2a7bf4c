// Editor: the undo history. Each slot of the ring holds one whole level file of a state the level
// went through; the slot of undoIndex holds the present state, undoCount older states lie before
// it and redoCount newer ones after it. A change is recorded once it is complete, so every
// recorded change is exactly one step, and a click that only selects records nothing.
#include "Editor.h"

#include "KLevelFile.h"

#include "KLevel.h"
#include "KLog.h"
#include "KObject3d.h"
#include "KScene.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace
{
const char* const SOURCE = "editorfltk/editor/EditorUndo";

int nextSlot(int index, unsigned int ringSize)
{
    return index + 1 >= (int)ringSize ? 0 : index + 1;
}

int previousSlot(int index, unsigned int ringSize)
{
    return index == 0 ? (int)ringSize - 1 : index - 1;
}
}

std::string Editor::getSnapshotPath(int index) const
{
    return m_undoDirectory + "/" + std::to_string(index) + ".level";
}

bool Editor::writeSnapshot(int index)
{
    std::string path = getSnapshotPath(index);
    if (m_undoDirectory.empty() || !xmlLevelSave(m_level, path.c_str(), false))
    {
        KLOG(K_LOG_WARNING, "Editor::writeSnapshot", SOURCE, "Could not write the undo snapshot %s", path.c_str());
        return false;
    }
    m_materialEdits.record(index);
    m_slotStates[index] = ++m_stateSerial;
    return true;
}

void Editor::resetUndo()
{
    m_undoIndex = 0;
    m_undoCount = 0;
    m_redoCount = 0;
    m_mergeKey.clear();
    m_dragMoved = false;
    m_materialEdits.clear();
    // The history starts at the present level; without its snapshot undo has nothing to go to.
    if (!writeSnapshot(0))
        m_slotStates[0] = ++m_stateSerial;
    m_savedState = m_slotStates[0];
    m_unrecordedChange = false;
    refreshTitle();
}

bool Editor::recordChange(const std::string& mergeKey)
{
    bool merge = !mergeKey.empty() && mergeKey == m_mergeKey && m_redoCount == 0 && m_undoCount > 0;
    int slot = merge ? m_undoIndex : nextSlot(m_undoIndex, m_undoRingSize);
    bool written = writeSnapshot(slot);
    if (written)
    {
        if (!merge)
        {
            m_undoIndex = slot;
            // The present state takes one slot: at most undoRingSize - 1 steps back.
            m_undoCount = std::min(m_undoCount + 1, (int)m_undoRingSize - 1);
            m_redoCount = 0;
        }
        m_mergeKey = mergeKey;
        m_unrecordedChange = false;
    }
    else
    {
        // The ring stays as it was: undo goes back to the last state really recorded.
        m_mergeKey.clear();
        m_unrecordedChange = true;
    }
    refreshTitle();
    return written;
}

bool Editor::hasUnsavedChanges() const
{
    return m_unrecordedChange || m_slotStates[m_undoIndex] != m_savedState;
}

void Editor::markUnsavedChanges()
{
    // Serial numbers start at 1: no state matches 0.
    m_savedState = 0;
    refreshTitle();
}

void Editor::markLevelSaved()
{
    m_savedState = m_slotStates[m_undoIndex];
    m_unrecordedChange = false;
}

void Editor::refreshTitle()
{
    updateTitle(hasUnsavedChanges() ? " *" : nullptr);
    updateRunState();
}

void Editor::loadSnapshot(int index)
{
    // The objects are replaced: remember the selection by name and find it again afterwards.
    std::vector<std::string> selected;
    for (KObject3d* object : m_selection)
        selected.push_back(object->getName());
    m_selection.clear();
    m_pickedAxis = 0;
    m_dragMoved = false;
    m_mergeKey.clear();
    m_unrecordedChange = false;

    xmlLevelLoad(getSnapshotPath(index).c_str(), m_level, false);
    m_materialEdits.restore(index);
    if (KScene* scene = m_level->getCurrentScene())
    {
        scene->updateObjectsMatrices();
        if (!selected.empty())
        {
            // The first object of each name, as a look-up by name finds it; one pass either way.
            std::unordered_map<std::string_view, KObject3d*> byName;
            byName.reserve(scene->getObjectsNumber());
            for (unsigned int i = 0; i < scene->getObjectsNumber(); i++)
            {
                KObject3d* object = scene->getObjectByIndex(i);
                byName.emplace(std::string_view(object->getName()), object);
            }
            std::unordered_set<KObject3d*> taken;
            for (const std::string& name : selected)
            {
                auto found = byName.find(name);
                if (found != byName.end() && taken.insert(found->second).second)
                    m_selection.push_back(found->second);
            }
        }
    }
    refreshTitle();
}

void Editor::undo()
{
    if (m_undoCount == 0)
        return;
    m_undoIndex = previousSlot(m_undoIndex, m_undoRingSize);
    m_undoCount--;
    m_redoCount++;
    loadSnapshot(m_undoIndex);
}

void Editor::redo()
{
    if (m_redoCount == 0)
        return;
    m_undoIndex = nextSlot(m_undoIndex, m_undoRingSize);
    m_redoCount--;
    m_undoCount++;
    loadSnapshot(m_undoIndex);
}
