// KStdFile: a KFile over a stdio FILE on disk. The object owns its FILE and closes it at close()
// or destruction. Directories are refused: a path naming one never opens.
#pragma once

#include "KFile.h"

#include <cstdio>

class KStdFile : public KFile
{
public:
    KStdFile() = default;
    ~KStdFile() override;
    KStdFile(const KStdFile&) = delete;
    KStdFile& operator=(const KStdFile&) = delete;

    // A new open file owned by the caller, or null when the path cannot be opened in that mode.
    static KStdFile* getNew(const char* path, const char* mode);

    // On failure the file is left closed (isOpen() false).
    void open(const char* path, const char* mode) override;
    int close() override;
    size_t read(void* dest, size_t size, size_t count) override;
    size_t write(const void* data, size_t size, size_t count) override;
    int vprint(const char* format, va_list args) override;
    int seek(long offset, int whence) override;
    long tell() override;
    void rewind() override;
    bool isOpen() override { return m_file != nullptr; }
    void destroy() override { delete this; }

    // Null when closed.
    FILE* getFilePointer() const { return m_file; }

private:
    FILE* m_file = nullptr;
};
