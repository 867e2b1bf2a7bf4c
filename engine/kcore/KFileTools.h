// The engine's file layer: stdio-like functions over KFile. K_fopen first offers the path to the
// registered KFileOpenHook (at most one), so files served by a hook, such as packaged ones, read
// like loose files; when there is no hook or it declines, the file is opened on disk.
// A file from K_fopen is owned by the caller and ended with K_fclose. Every function accepts a
// null file and then fails the way its stdio namesake reports failure.
#pragma once

#include <cstddef>
#include <vector>

class KFile;
class KFileOpenHook;

// Null when the path cannot be opened in that mode (or path or mode is null).
KFile* K_fopen(const char* path, const char* mode);
// Closes and destroys the file; returns 0 on success, EOF on failure or a null file.
int K_fclose(KFile* file);
// Returns the number of whole items read; 0 for a null file.
size_t K_fread(void* dest, size_t size, size_t count, KFile* file);
// Returns the number of whole items written; 0 for a null file.
size_t K_fwrite(const void* data, size_t size, size_t count, KFile* file);
// whence is SEEK_SET, SEEK_CUR or SEEK_END; returns 0 on success, -1 for a null file.
int K_fseek(KFile* file, long offset, int whence);
// Returns the position, or -1 for a null file.
long K_ftell(KFile* file);
void K_rewind(KFile* file);
// printf-style output; returns the number of bytes written, negative on failure or a null file.
int K_fprintf(KFile* file, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Reads a whole file through K_fopen (so packaged files too) into bytes. False when it cannot be
// opened, its size cannot be told, the memory cannot be had or it cannot be read whole; opened,
// when given, tells the first case from the others. An empty file reads as true with no bytes.
bool K_readWholeFile(const char* path, std::vector<unsigned char>* bytes, bool* opened = nullptr);

// Installs the one hook K_fopen consults (not owned); null removes it.
void K_registerFileOpenHook(KFileOpenHook* hook);
// Null when no hook is installed.
KFileOpenHook* K_getFileOpenHook();
