#include "KSafeFile.h"

#include "KStdFile.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KSafeFile::~KSafeFile()
{
    abort();
}

bool KSafeFile::open(const char* target, const char* mode)
{
    abort();
    if (!target || !*target || !mode)
        return false;
    m_target = target;

    // mkstemp gives a name no one else holds; the file is then reopened in the caller's mode.
    std::string pattern = m_target + ".tmpXXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // Keep the usual permissions of a new file (mkstemp makes it 0600).
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    m_tempPath = pattern;

    m_file = KStdFile::getNew(m_tempPath.c_str(), mode);
    if (!m_file) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    // Level and mesh writers issue many small writes: a large buffer keeps them out of the kernel.
    setvbuf(m_file->getFilePointer(), nullptr, _IOFBF, 1 << 18);
    return true;
}

KFile* KSafeFile::getFile()
{
    return m_file;
}

bool KSafeFile::commit()
{
    if (!m_file)
        return false;
    FILE* fp = m_file->getFilePointer();
    bool ok = fp && !ferror(fp) && fflush(fp) == 0 && (!m_durable || fsync(fileno(fp)) == 0);
    ok = (m_file->close() == 0) && ok;
    m_file->destroy();
    m_file = nullptr;
    if (ok && rename(m_tempPath.c_str(), m_target.c_str()) == 0) {
        m_tempPath.clear();
        return true;
    }
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return false;
}

void KSafeFile::abort()
{
    if (m_file) {
        m_file->close();
        m_file->destroy();
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}
