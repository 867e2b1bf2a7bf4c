/*
 * Forwards stdio-like calls to a KFile's virtual methods after a null check, so callers need not
 * know whether the hook or the disk supplied the file. K_fopen picks the source through a single
 * global hook pointer, and K_readWholeFile is built on the other functions here.
 */
#include "KFileTools.h"

#include "KFileOpenHook.h"
#include "KStdFile.h"

#include <cstdarg>
#include <cstdio>

namespace {
KFileOpenHook* g_fileOpenHook = nullptr;
}

KFile* K_fopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    if (g_fileOpenHook)
    {
        if (KFile* file = g_fileOpenHook->open(path, mode))
            return file;
    }
    return KStdFile::getNew(path, mode);
}

int K_fclose(KFile* file)
{
    if (!file)
        return EOF;
    // The result is kept before destroy, because the object is gone afterwards; destroy runs even
    // when close fails.
    int result = file->close();
    file->destroy();
    return result;
}

size_t K_fread(void* dest, size_t size, size_t count, KFile* file)
{
    if (!file)
        return 0;
    return file->read(dest, size, count);
}

size_t K_fwrite(const void* data, size_t size, size_t count, KFile* file)
{
    if (!file)
        return 0;
    return file->write(data, size, count);
}

int K_fseek(KFile* file, long offset, int whence)
{
    if (!file)
        return -1;
    return file->seek(offset, whence);
}

long K_ftell(KFile* file)
{
    if (!file)
        return -1;
    return file->tell();
}

void K_rewind(KFile* file)
{
    if (file)
        file->rewind();
}

int K_fprintf(KFile* file, const char* format, ...)
{
    if (!file || !format)
        return -1;
    va_list args;
    va_start(args, format);
    int result = file->vprint(format, args);
    va_end(args);
    return result;
}

void K_registerFileOpenHook(KFileOpenHook* hook)
{
    g_fileOpenHook = hook;
}

KFileOpenHook* K_getFileOpenHook()
{
    return g_fileOpenHook;
}

bool K_readWholeFile(const char* path, std::vector<unsigned char>* bytes, bool* opened)
{
    KFile* file = K_fopen(path, "rb");
    if (opened)
        *opened = file != nullptr;
    if (!file || !bytes)
    {
        // The file may be open here with bytes null, so it still has to be closed.
        K_fclose(file);
        return false;
    }
    bool ok = false;
    if (K_fseek(file, 0, SEEK_END) == 0)
    {
        long size = K_ftell(file);
        if (size >= 0 && K_fseek(file, 0, SEEK_SET) == 0)
        {
            // resize can throw; catching it here lets control still reach K_fclose.
            try
            {
                bytes->resize((size_t)size);
                ok = size == 0 || K_fread(bytes->data(), 1, (size_t)size, file) == (size_t)size;
            }
            catch (...)
            {
                ok = false;
            }
        }
    }
    // A short read has already resized and partly filled bytes, so the partial content is dropped.
    if (!ok)
        bytes->clear();
    K_fclose(file);
    return ok;
}
