/*
 * Tells running editors from dead ones by an flock on a file inside the run's folder, not by the
 * process id written there. claim() sets the folder up and locks it under a temporary name, then
 * moves it to a free number; takeAbandoned() scans the same directory and keeps the folders whose
 * lock it can get. Either way m_path and m_lock are set together, and writeState(), the snapshot
 * getters and remove() work from them. m_state and m_stateWritten mirror the state file, so an
 * unchanged state costs no write.
 */
#include "UndoDirectory.h"

#include "KLog.h"
#include "KTools.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const SOURCE = "editorfltk/editor/UndoDirectory";
const char* const LOCK_FILE = "lock";
const char* const STATE_FILE = "state";
const char* const RUN_PREFIX = "ktemp";
// A folder being set up, before it is renamed to its number.
const char* const SETUP_PREFIX = ".ktemp-";

bool isRunFolderName(const char* name)
{
    // At least one digit must follow the prefix, and nothing but digits: "ktemp12" passes, "ktemp"
    // and "ktemp1a" do not.
    size_t prefix = strlen(RUN_PREFIX);
    if (strncmp(name, RUN_PREFIX, prefix) != 0 || !name[prefix])
        return false;
    for (const char* c = name + prefix; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}
}

UndoDirectory::~UndoDirectory()
{
    if (m_lock >= 0)
        close(m_lock);
}

bool UndoDirectory::claim(const std::string& temporaryDirectory)
{
    std::string setup = temporaryDirectory + "/" + SETUP_PREFIX + "XXXXXX";
    if (!mkdtemp(setup.data()))
    {
        KLOG(K_LOG_ERROR, "UndoDirectory::claim", SOURCE, "Could not create an undo directory in %s: %s",
             temporaryDirectory.c_str(), strerror(errno));
        return false;
    }
    std::string lockPath = setup + "/" + LOCK_FILE;
    // O_CLOEXEC keeps programs started by the editor from inheriting the descriptor; an inherited
    // one would hold the lock after the editor itself has gone.
    int lock = open(lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    std::string pid = std::to_string(getpid()) + "\n";
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0 || write(lock, pid.data(), pid.size()) != (ssize_t)pid.size())
    {
        KLOG(K_LOG_ERROR, "UndoDirectory::claim", SOURCE, "Could not lock the undo directory %s: %s", setup.c_str(),
             strerror(errno));
        if (lock >= 0)
            close(lock);
        removeDirectory(setup.c_str());
        return false;
    }

    // mkdir gives the number to one run only; the locked folder then replaces that empty one at
    // once (rename over an empty directory), so the number never names an unlocked folder of a
    // live run for longer than that step.
    for (int n = 1; n < 100000; ++n)
    {
        std::string path = temporaryDirectory + "/" + RUN_PREFIX + std::to_string(n);
        // A number already taken leads on to the next one; another error ends the search.
        if (mkdir(path.c_str(), 0700) != 0)
        {
            if (errno == EEXIST)
                continue;
            break;
        }
        // The lock belongs to the open file, not to its path, so it stays held across the rename.
        if (rename(setup.c_str(), path.c_str()) != 0)
        {
            rmdir(path.c_str());
            break;
        }
        m_path = path;
        m_lock = lock;
        m_state = RunState();
        m_state.processId = getpid();
        // False makes the first writeState() write even a state equal to the one set here.
        m_stateWritten = false;
        return true;
    }
    KLOG(K_LOG_ERROR, "UndoDirectory::claim", SOURCE, "Could not create an undo directory in %s: %s",
         temporaryDirectory.c_str(), strerror(errno));
    close(lock);
    removeDirectory(setup.c_str());
    return false;
}

std::vector<std::unique_ptr<UndoDirectory>> UndoDirectory::takeAbandoned(const std::string& temporaryDirectory)
{
    std::vector<std::pair<long, std::string>> candidates;
    if (DIR* dir = opendir(temporaryDirectory.c_str()))
    {
        while (struct dirent* entry = readdir(dir))
        {
            // Sorted as numbers, "ktemp9" comes before "ktemp10"; setup folders get -1 and so come
            // first.
            if (isRunFolderName(entry->d_name))
                candidates.push_back({std::atol(entry->d_name + strlen(RUN_PREFIX)), entry->d_name});
            else if (strncmp(entry->d_name, SETUP_PREFIX, strlen(SETUP_PREFIX)) == 0)
                candidates.push_back({-1, entry->d_name});
        }
        closedir(dir);
    }
    std::sort(candidates.begin(), candidates.end());

    std::vector<std::unique_ptr<UndoDirectory>> taken;
    for (const auto& candidate : candidates)
    {
        std::string path = temporaryDirectory + "/" + candidate.second;
        struct stat info;
        // lstat does not follow links, so a symbolic link with a matching name is passed over, as
        // is a folder of another user.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            continue;
        int lock = open((path + "/" + LOCK_FILE).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // A setup folder (-1) without a lock file is left alone: its run may still be between
        // mkdtemp and the creation of that file in claim().
        if (lock < 0)
        {
            // A folder of an editor that kept no lock: nothing in it can be offered.
            if (errno == ENOENT && candidate.first >= 0)
                removeDirectory(path.c_str());
            continue;
        }
        // LOCK_NB makes a held lock fail at once instead of waiting for the other editor to end.
        if (flock(lock, LOCK_EX | LOCK_NB) != 0)
        {
            close(lock);
            continue;
        }
        std::unique_ptr<UndoDirectory> folder(new UndoDirectory());
        folder->m_path = path;
        folder->m_lock = lock;
        // A failed read leaves m_stateWritten false, so the next writeState() writes whatever it
        // is given.
        folder->m_stateWritten = folder->m_state.read((path + "/" + STATE_FILE).c_str());
        taken.push_back(std::move(folder));
    }
    return taken;
}

bool UndoDirectory::writeState(const RunState& state)
{
    if (m_path.empty())
        return false;
    if (m_stateWritten && state == m_state)
        return true;
    if (!state.write((m_path + "/" + STATE_FILE).c_str()))
    {
        KLOG(K_LOG_WARNING, "UndoDirectory::writeState", SOURCE, "Could not write the run state in %s: %s",
             m_path.c_str(), strerror(errno));
        return false;
    }
    // Updated after a successful write, so a state that failed to reach the disk is tried again at
    // the next call instead of being skipped as unchanged.
    m_state = state;
    m_stateWritten = true;
    return true;
}

std::string UndoDirectory::getSnapshotPath() const
{
    if (m_path.empty() || m_state.snapshot.empty())
        return std::string();
    return m_path + "/" + m_state.snapshot;
}

time_t UndoDirectory::getSnapshotTime() const
{
    struct stat info;
    std::string path = getSnapshotPath();
    if (path.empty() || stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mtime;
}

void UndoDirectory::remove()
{
    // The folder goes first and the lock is closed last, so a run that opens the lock file during
    // the removal still finds it held.
    if (!m_path.empty())
        removeDirectory(m_path.c_str());
    m_path.clear();
    if (m_lock >= 0)
        close(m_lock);
    m_lock = -1;
    m_state = RunState();
    m_stateWritten = false;
}
