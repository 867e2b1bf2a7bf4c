// KSafeFile: writes a file so that a failed or interrupted save never destroys the previous one.
// The text goes to a temporary file beside the target (same directory, so the rename is atomic);
// commit() checks every write, flushes and syncs it, and only then renames it over the target.
// Without a successful commit() the temporary file is removed and the target is left as it was.
// The KFile handed out is owned by this object; write to it with the K_f* functions.
//
// The temporary file has a short hidden name of its own, ".ksave-XXXXXX", so a target whose name
// is at the file-name limit still saves, and it is locked (flock) while its save runs: one left
// behind by a killed save is recognised by its free lock and removed by the next save into the
// same directory (and by removeStrayTemporaries, which the editor runs when a project opens).
// Directory listings (readDirectory) never show these files.
//
// A target that is a symbolic link stays a link: the file it points to is the one replaced.
//
// Failures leave errno telling why (ENOSPC, EACCES, EISDIR, ...); getError() keeps it too.
#pragma once

#include <string>

class KStdFile;
class KFile;

class KSafeFile
{
public:
    KSafeFile() = default;
    ~KSafeFile();
    KSafeFile(const KSafeFile&) = delete;
    KSafeFile& operator=(const KSafeFile&) = delete;

    // Opens a fresh temporary file beside target in a stdio write mode ("wt", "wb", "w").
    // Returns false when it cannot be created (for example the directory does not exist).
    bool open(const char* target, const char* mode);

    // The open temporary file, or null when open() failed or after commit()/abort().
    KFile* getFile();

    // Flushes, syncs, closes and renames the temporary file over the target. Returns false, with
    // the target untouched and the temporary file removed, when any write, the flush, the close or
    // the rename failed.
    bool commit();

    // Closes and removes the temporary file; the target is untouched. errno is kept.
    void abort();

    const std::string& getTemporaryPath() const { return m_tempPath; }
    // The file the commit replaces: the target, or the file a symbolic link target leads to.
    const std::string& getTarget() const { return m_target; }
    // errno of the last failed open() or commit(); 0 when none failed.
    int getError() const { return m_error; }

    // A durable file (the default) is synced to the disk before the rename, so it survives a
    // power cut; scratch files such as undo snapshots may skip that cost. Either way the target
    // is only ever replaced by a complete file.
    void setDurable(bool durable) { m_durable = durable; }

    // ---- Temporary files, shared with the other writers of whole files (copyFile) ----

    // True for a file name (no directory part) of the form the temporaries have.
    static bool isTemporaryName(const char* name);
    // Creates a new temporary file in directory (ending with '/' or empty for the current one),
    // mode 0666 less the umask, and returns its descriptor (close-on-exec) holding the lock;
    // -1, with errno, when it cannot be created. Closing the descriptor releases the lock.
    static int createTemporary(const std::string& directory, std::string* path);
    // Removes the temporaries of directory (and with recursive of every directory below it) that
    // no running save holds; returns how many were removed.
    static int removeStrayTemporaries(const char* directory, bool recursive);
    // The path a save of target must replace: target itself, or with its symbolic links followed
    // to the file they lead to (which need not exist yet). target when the links loop.
    static std::string resolveTarget(const std::string& target);

private:
    bool fail(int error);

    KStdFile* m_file = nullptr;
    int m_lock = -1;
    std::string m_target;
    std::string m_tempPath;
    bool m_durable = true;
    int m_error = 0;
};
