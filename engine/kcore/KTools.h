// Path and file-system helpers of the engine: directory part, joining and relating paths, and the
// disk operations the editor and publisher need (existence, directories, copies, listings, whole
// text files, modification times). Paths use '/' only.
//
// Fixed-size results: the char* forms write into a caller buffer and take its size; the forms on
// a char array deduce the size, so `char name[K_PATH_SIZE]; getRepertory(name, path);` is safe.
// A result that does not fit leaves the buffer empty and returns false, never a cut path.
// The std::string forms return the result instead.
//
// Lexical rules: getGlobalFilename and getLocalFilename drop "." segments, repeated slashes and
// "dir/.." pairs without asking the disk, so a symbolic link followed by ".." is not resolved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Size of the engine's file name buffers.
constexpr size_t K_PATH_SIZE = 256;

// Directory part of path, up to and including its last '/'; "" when path has no '/'.
bool getRepertory(char* dest, size_t destSize, const char* path);
std::string getRepertory(const std::string& path);
template <size_t N>
bool getRepertory(char (&dest)[N], const char* path) { return getRepertory(dest, N, path); }

// name joined to directory and normalised; an absolute name is returned unchanged.
// A trailing '/' of name is kept.
bool getGlobalFilename(char* dest, size_t destSize, const char* directory, const char* name);
std::string getGlobalFilename(const std::string& directory, const std::string& name);
template <size_t N>
bool getGlobalFilename(char (&dest)[N], const char* directory, const char* name)
{
    return getGlobalFilename(dest, N, directory, name);
}

// path relative to directory (always taken as a directory, with or without a trailing '/'),
// climbing with "../" where needed; "." when path is the directory itself. When one of the two is
// absolute and the other relative, or the relation cannot be known lexically, path is returned
// normalised but otherwise unchanged. A trailing '/' of path is kept.
bool getLocalFilename(char* dest, size_t destSize, const char* directory, const char* path);
std::string getLocalFilename(const std::string& directory, const std::string& path);
template <size_t N>
bool getLocalFilename(char (&dest)[N], const char* directory, const char* path)
{
    return getLocalFilename(dest, N, directory, path);
}

// True when path names an existing entry that is not a directory (links are followed).
bool isFileExist(const char* path);
// True when path names an existing directory (links are followed).
bool isDirectory(const char* path);

// Creates the directory, and with recursive its missing parents; true when it exists afterwards.
bool createDirectory(const char* path, bool recursive = false);
// Removes the directory and everything in it; symbolic links inside are removed, never followed.
// False when path is not a directory (a link to one included) or something could not be removed.
bool removeDirectory(const char* path);

// Copies a regular file's bytes and permission bits through a temporary file beside dest, renamed
// over dest at the end, so a failed copy leaves an existing dest untouched.
bool copyFile(const char* src, const char* dest);
// Copies src and everything below it to dest, creating dest as needed. Refuses a dest inside src.
// True only when every entry was copied.
bool copyDirectory(const char* src, const char* dest);

// Replaces names with the entries of path, sorted by byte value, relative to path. Without
// recursive: every entry, files and directories. With recursive: every file below path, as
// "sub/file"; directories themselves are not listed. Without hidden, entries whose name starts
// with '.' are skipped and hidden directories are not entered. False when path cannot be read.
bool readDirectory(const char* path, std::vector<std::string>* names, bool hidden = false,
                   bool recursive = false);

// The whole file through K_fopen (so hooked files read too), zero-terminated, in a new[] buffer
// the caller delete[]s; null when the file cannot be opened.
char* readTextFile(const char* filename);

// Modification time of the file in nanoseconds since the epoch; false (time untouched) when the
// file's status cannot be read.
bool getFileModificationTime(const char* path, int64_t* time);
