#include "KStdFile.h"

#include <sys/stat.h>

KStdFile::~KStdFile()
{
    close();
}

KStdFile* KStdFile::getNew(const char* path, const char* mode)
{
    KStdFile* file = new KStdFile();
    file->open(path, mode);
    if (!file->isOpen())
    {
        delete file;
        return nullptr;
    }
    return file;
}

void KStdFile::open(const char* path, const char* mode)
{
    close();
    if (!path || !mode || !path[0])
        return;

    FILE* file = fopen(path, mode);
    if (!file)
        return;

    // fopen accepts a directory for reading on Linux and every read then fails; refuse it here so
    // callers see the same null result as for a missing file.
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))
    {
        fclose(file);
        return;
    }
    m_file = file;
}

int KStdFile::close()
{
    if (!m_file)
        return EOF;
    int result = fclose(m_file);
    m_file = nullptr;
    return result;
}

size_t KStdFile::read(void* dest, size_t size, size_t count)
{
    if (!m_file || !dest)
        return 0;
    // The engine runs its file work on one thread, so the unlocked forms are safe and cheaper.
    return fread_unlocked(dest, size, count, m_file);
}

size_t KStdFile::write(const void* data, size_t size, size_t count)
{
    if (!m_file || !data)
        return 0;
    return fwrite_unlocked(data, size, count, m_file);
}

int KStdFile::vprint(const char* format, va_list args)
{
    if (!m_file || !format)
        return -1;
    return vfprintf(m_file, format, args);
}

int KStdFile::seek(long offset, int whence)
{
    if (!m_file)
        return -1;
    return fseek(m_file, offset, whence);
}

long KStdFile::tell()
{
    if (!m_file)
        return -1;
    return ftell(m_file);
}

void KStdFile::rewind()
{
    if (m_file)
        ::rewind(m_file);
}
