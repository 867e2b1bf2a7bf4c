// RunState: what an editor run records in its undo directory so that a later run can offer its
// work back after a crash or a kill: the run's process id, its project and level files (absolute,
// empty when none), the snapshot holding the present level (a file name inside the same
// directory) and whether that level has changes its level file does not. Plain data, stored as
// `<Korvane version="3.0"><Run .../></Korvane>`.
#pragma once

#include <string>

class RunState
{
public:
    int processId = 0;
    std::string projectFile;
    std::string levelFile;
    // File name of the snapshot beside the state file; empty when there is none yet.
    std::string snapshot;
    bool unsaved = false;

    bool operator==(const RunState& other) const
    {
        return processId == other.processId && projectFile == other.projectFile && levelFile == other.levelFile &&
               snapshot == other.snapshot && unsaved == other.unsaved;
    }
    bool operator!=(const RunState& other) const { return !(*this == other); }

    // Replaces path through the safe save (without the sync: the folder does not outlive a
    // restart of the machine either); false, with any previous file untouched, when it cannot.
    bool write(const char* path) const;
    // False, with the fields as they were, for a file that does not parse, a root that is not
    // "Korvane" with a Run element, or a snapshot that is not a plain file name (a '/' or "..").
    bool read(const char* path);
};
