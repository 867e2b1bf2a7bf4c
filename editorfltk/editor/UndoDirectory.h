// UndoDirectory: one editor run's folder "<temporary directory>/ktemp<n>" for its undo snapshots,
// and what a later run needs to give its work back after a crash, a kill or a power cut: the
// file "lock", locked with flock for as long as the run lasts (it holds the process id), and the
// file "state" (RunState: project, level file, the snapshot of the present level, unsaved or not).
//
// A run's folder is made under a hidden name and renamed into place already locked, so a
// "ktemp<n>" whose lock is free (or that has no lock file) belongs to a run that is gone. Another
// run that takes such a folder over (takeAbandoned) holds its lock until it removes it, so two
// editors starting at once never both offer it, and no editor ever offers a running one's.
//
// Ownership: the object holds the lock until remove() or its destruction; destruction releases
// the lock and leaves the folder (a crash leaves it the same way).
#pragma once

#include "RunState.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class UndoDirectory
{
public:
    UndoDirectory() = default;
    ~UndoDirectory();
    UndoDirectory(const UndoDirectory&) = delete;
    UndoDirectory& operator=(const UndoDirectory&) = delete;

    // Claims the first free "<temporaryDirectory>/ktemp<n>" (n = 1, 2, ...; mode 0700) for this
    // run, locked and holding this process's id. False (logged) when none can be made.
    bool claim(const std::string& temporaryDirectory);
    // The folders of runs that are gone, in the order of their numbers, each locked by its object
    // until removed or destroyed. Folders without a lock file (from editors that had none) are
    // removed on the way.
    static std::vector<std::unique_ptr<UndoDirectory>> takeAbandoned(const std::string& temporaryDirectory);

    // Empty when nothing is claimed or taken over.
    const std::string& getPath() const { return m_path; }
    // Replaces the state file when state differs from the one last written or read; false when
    // it cannot be written.
    bool writeState(const RunState& state);
    // The state last written, or read by takeAbandoned (default values when the folder has none).
    const RunState& getState() const { return m_state; }
    // Full path of the state's snapshot; empty when it names none.
    std::string getSnapshotPath() const;
    // Modification time of the snapshot; 0 when it cannot be read.
    time_t getSnapshotTime() const;
    // Removes the folder with everything in it, then releases the lock.
    void remove();

private:
    std::string m_path;
    int m_lock = -1;
    RunState m_state;
    bool m_stateWritten = false;
};
