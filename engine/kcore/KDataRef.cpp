/*
 * Compares the stored modification time with the file's current one and reloads on a difference.
 */
#include "KDataRef.h"

#include "KTools.h"

bool KDataRef::updateTime()
{
    int64_t time;
    if (m_filename.isEmpty() || !getFileModificationTime(m_filename.getSafeString(), &time))
        return false;
    m_time = time;
    return true;
}

bool KDataRef::isFileModified() const
{
    int64_t time;
    if (m_filename.isEmpty() || !getFileModificationTime(m_filename.getSafeString(), &time))
        return false;
    // Any difference counts, so a file replaced by an older copy also reads as modified.
    return time != m_time;
}

bool KDataRef::updateIfModified()
{
    if (!isFileModified())
        return false;
    update();
    updateTime();
    return true;
}
