// KSafeFile: writes a file so that a failed or interrupted save never destroys the previous one.
// The text goes to a temporary file beside the target (same directory, so the rename is atomic);
// commit() checks every write, flushes and syncs it, and only then renames it over the target.
// Without a successful commit() the temporary file is removed and the target is left as it was.
// The KFile handed out is owned by this object; write to it with the K_f* functions.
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

    // Closes and removes the temporary file; the target is untouched.
    void abort();

    const std::string& getTemporaryPath() const { return m_tempPath; }

    // A durable file (the default) is synced to the disk before the rename, so it survives a
    // power cut; scratch files such as undo snapshots may skip that cost. Either way the target
    // is only ever replaced by a complete file.
    void setDurable(bool durable) { m_durable = durable; }

private:
    KStdFile* m_file = nullptr;
    std::string m_target;
    std::string m_tempPath;
    bool m_durable = true;
};
