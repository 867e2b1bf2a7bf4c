// KDataRef: base of the references through which a level shares one resource (mesh, texture,
// sound, font, ...) by file name. A reference remembers the file it came from and that file's
// modification time when it was loaded, so changed files can be reloaded, and counts its users
// (the score). A KDataManager owns its references and ends them with destroy().
#pragma once

#include "KString.h"

#include <cstdint>

class KDataRef
{
public:
    KDataRef() = default;
    KDataRef(const KDataRef&) = delete;
    KDataRef& operator=(const KDataRef&) = delete;

    // Reloads the data from the file (after the file changed on disk).
    virtual void update() = 0;
    // Frees the data while the reference stays.
    virtual void clear() = 0;
    // Ends the reference; call it instead of delete.
    virtual void destroy() { delete this; }

    // Never null: "" when the reference has no file.
    const char* getFilename() const { return m_filename.getSafeString(); }
    void setFilename(const char* filename) { m_filename.set(filename); }

    // Modification time of the file when the data was last read, as getFileModificationTime.
    int64_t getTime() const { return m_time; }
    void setTime(int64_t time) { m_time = time; }
    // Stores the file's current modification time; false (time kept) when it cannot be read.
    bool updateTime();

    // True when the file's current modification time differs from the stored one; false when the
    // reference has no file or the file's status cannot be read.
    bool isFileModified() const;
    // When isFileModified(): update(), store the new time and return true.
    bool updateIfModified();

    void incrScore() { m_score++; }
    // Never goes below 0.
    void decScore() { if (m_score > 0) m_score--; }
    unsigned int getScore() const { return m_score; }

protected:
    virtual ~KDataRef() {}

private:
    KString m_filename;
    int64_t m_time = 0;
    unsigned int m_score = 0;
};
