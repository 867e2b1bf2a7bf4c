/*
 * Forwards each open to the previous hook, then tries the disk, and notes the reads that neither
 * could serve.
 */
#include "KMissingFiles.h"

#include "KFileTools.h"
#include "KStdFile.h"

#include <cerrno>

KMissingFiles::~KMissingFiles()
{
    detach();
}

void KMissingFiles::attach()
{
    // A second attach() would save this hook as its own predecessor, and open() would then call
    // itself without end.
    if (m_attached)
        return;
    m_previous = K_getFileOpenHook();
    K_registerFileOpenHook(this);
    m_attached = true;
}

void KMissingFiles::detach()
{
    if (!m_attached)
        return;
    if (K_getFileOpenHook() == this)
        K_registerFileOpenHook(m_previous);
    m_previous = nullptr;
    m_attached = false;
}

KFile* KMissingFiles::open(const char* path, const char* mode)
{
    if (m_previous)
    {
        if (KFile* file = m_previous->open(path, mode))
            return file;
    }
    // Writes are the game's own business; only reads can miss a file.
    if (!path || !mode || mode[0] != 'r')
        return nullptr;
    KFile* file = KStdFile::getNew(path, mode);
    // Only ENOENT counts, so a file refused for its permissions is not listed; m_seen keeps
    // repeats out.
    if (!file && errno == ENOENT && m_seen.insert(path).second)
        m_files.push_back(path);
    return file;
}
