// KFile: the engine's abstract open file. Plain disk files (KStdFile) and files served from
// elsewhere, such as entities of a mounted package, implement it, and all engine file access goes
// through the K_f* functions of KFileTools over it. Whoever obtains a file from K_fopen or
// KStdFile::getNew owns it and ends it with K_fclose (close, then destroy).
// Methods keep the meanings and return values of their stdio namesakes.
#pragma once

#include <cstdarg>
#include <cstddef>

class KFile
{
public:
    virtual ~KFile() {}

    // Opens the named file in a stdio mode, closing any file held before.
    virtual void open(const char* path, const char* mode) = 0;
    // Returns 0 on success, EOF on failure, like fclose; the object stays alive.
    virtual int close() = 0;
    // Returns the number of whole items read.
    virtual size_t read(void* dest, size_t size, size_t count) = 0;
    // Returns the number of whole items written.
    virtual size_t write(const void* data, size_t size, size_t count) = 0;
    // printf-style output; returns the number of bytes written or a negative value.
    virtual int vprint(const char* format, va_list args) = 0;
    // whence is SEEK_SET, SEEK_CUR or SEEK_END; returns 0 on success.
    virtual int seek(long offset, int whence) = 0;
    // Returns the position, or -1 on failure.
    virtual long tell() = 0;
    virtual void rewind() = 0;
    virtual bool isOpen() = 0;
    // Deletes this object; call it instead of delete so the file's own module frees it.
    virtual void destroy() = 0;

    int print(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
    {
        va_list args;
        va_start(args, format);
        int result = vprint(format, args);
        va_end(args);
        return result;
    }
};
