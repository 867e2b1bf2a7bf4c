/*
 * Does path arithmetic on text, and file and directory operations on POSIX calls. The functions
 * for global and local names split a path into PathParts, edit the segments and join them again
 * without looking at the disk; the char* overloads forward to the std::string ones and copy the
 * result out. Listing and copying follow links, so they carry a list of the directories being
 * walked and skip a link back into one of them, whereas removeTree follows none. copyFile writes
 * through KSafeFile's temporaries, and copyDirectory relies on it for its files.
 */
#include "KTools.h"

#include "KFileTools.h"
#include "KSafeFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A path split into its segments, with "." and empty segments dropped and "x/.." pairs folded.
struct PathParts
{
    bool absolute = false;
    bool trailingSlash = false;
    // In a relative path ".." can stand only at the front, since a later one folds the name before
    // it; an absolute path holds none.
    std::vector<std::string> segments;
};

PathParts splitPath(const std::string& path)
{
    PathParts parts;
    parts.absolute = !path.empty() && path[0] == '/';
    parts.trailingSlash = !path.empty() && path.back() == '/';

    size_t start = 0;
    // start may equal the size, which gives a last empty segment that is dropped. "a/./b/../c/"
    // comes out as "a", "c" with trailingSlash set.
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment == "..")
        {
            // A ".." cancels a name but not another "..": "a/../../b" gives "..", "b".
            if (!parts.segments.empty() && parts.segments.back() != "..")
                parts.segments.pop_back();
            else if (!parts.absolute)
                parts.segments.push_back(segment);
            // ".." above the root stays at the root.
        }
        else if (!segment.empty() && segment != ".")
        {
            parts.segments.push_back(segment);
        }
        start = end + 1;
    }
    return parts;
}

std::string joinPath(const PathParts& parts)
{
    std::string result = parts.absolute ? "/" : "";
    for (size_t i = 0; i < parts.segments.size(); i++)
    {
        if (i > 0)
            result += '/';
        result += parts.segments[i];
    }
    if (result.empty())
        return ".";
    // The root already ends in '/' and must not get a second one.
    if (parts.trailingSlash && result.back() != '/')
        result += '/';
    return result;
}

bool copyOut(char* dest, size_t destSize, const std::string& text)
{
    if (!dest || destSize == 0)
        return false;
    // The terminating zero needs room too: 3 characters fit in 4 bytes but not in 3. On refusal
    // dest becomes "" rather than a cut-off path that could name another file.
    if (text.size() >= destSize)
    {
        dest[0] = '\0';
        return false;
    }
    memcpy(dest, text.c_str(), text.size() + 1);
    return true;
}

// A std::string may not be built from a null pointer, so null becomes the empty path.
std::string safe(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Directory identity, used to stop recursion through a link back into a directory being walked.
struct DirId
{
    // Inode numbers are unique only within one device, so both are compared.
    dev_t dev;
    ino_t ino;
    bool operator==(const DirId& other) const { return dev == other.dev && ino == other.ino; }
};

// Reads the whole directory before returning, so callers recurse with no stream left open. The
// order is whatever readdir gives.
bool listEntries(const std::string& path, std::vector<std::string>* entries)
{
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return false;
    while (struct dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        entries->push_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

// Without recursive, adds the bare name of each entry, directories included. With it, adds only
// what is not a directory, as a path under prefix such as "textures/wall.png". walking holds the
// chain of directories from the top down to this one.
bool readDirectoryInto(const std::string& path, const std::string& prefix, bool hidden,
                       bool recursive, std::vector<DirId>* walking, std::vector<std::string>* names)
{
    std::vector<std::string> entries;
    if (!listEntries(path, &entries))
        return false;

    for (const std::string& entry : entries)
    {
        if (!hidden && entry[0] == '.')
            continue;
        // A save in progress (or one killed part-way) is no file of the project.
        if (KSafeFile::isTemporaryName(entry.c_str()))
            continue;
        if (!recursive)
        {
            names->push_back(entry);
            continue;
        }
        std::string full = path + "/" + entry;
        struct stat info;
        // stat follows links, so a linked directory is entered, and a link that leads nowhere is
        // listed like a file.
        if (stat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        {
            names->push_back(prefix + entry);
            continue;
        }
        DirId id{info.st_dev, info.st_ino};
        // Only ancestors are on the list, so a directory reached by two separate links is listed
        // under both.
        if (std::find(walking->begin(), walking->end(), id) != walking->end())
            continue;
        walking->push_back(id);
        // An unreadable subdirectory contributes nothing; the listing of the rest stands.
        readDirectoryInto(full, prefix + entry + "/", hidden, recursive, walking, names);
        walking->pop_back();
    }
    return true;
}

// Removes the entry name inside the directory open as parentFd, never following links.
bool removeTree(int parentFd, const char* name)
{
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = fdopendir(fd);
    if (!dir)
    {
        // On success fdopendir takes over fd and closedir closes it; only a failure leaves it to
        // be closed here.
        close(fd);
        return false;
    }
    // Gathered before anything is deleted, so the removals cannot disturb the readdir walk.
    std::vector<std::string> entries;
    while (struct dirent* entry = readdir(dir))
    {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            entries.push_back(entry->d_name);
    }

    bool ok = true;
    for (const std::string& entry : entries)
    {
        struct stat info;
        if (fstatat(fd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            ok = false;
            continue;
        }
        // The recursive call stands before && ok, so it runs even after an earlier failure and as
        // much as possible is removed.
        if (S_ISDIR(info.st_mode))
            ok = removeTree(fd, entry.c_str()) && ok;
        else if (unlinkat(fd, entry.c_str(), 0) != 0)
            ok = false;
    }
    // Closed only now, because fstatat and unlinkat above work relative to fd.
    closedir(dir);
    if (unlinkat(parentFd, name, AT_REMOVEDIR) != 0)
        ok = false;
    return ok;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        ssize_t written = write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take less than it was given: 4096 of 65536 bytes leaves 61440 for the next
        // round.
        data += written;
        size -= (size_t)written;
    }
    return true;
}

// The absolute, link-resolved form of a path that may not exist yet: its longest existing
// ancestor is resolved and the missing rest appended.
std::string resolveForCompare(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/')
    {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof(cwd)))
            return std::string();
        absolute = std::string(cwd) + "/" + absolute;
    }
    PathParts parts = splitPath(absolute);
    // Results are compared as strings, so a final '/' must not make two spellings of one directory
    // differ.
    parts.trailingSlash = false;
    std::vector<std::string> missing;
    // With only "/data" existing, "/data/new/sub" fails twice and leaves missing as "sub", "new";
    // read backwards, it is appended to the resolved "/data". Each round drops a segment, so the
    // loop ends at the root at the latest.
    while (true)
    {
        std::string candidate = joinPath(parts);
        char resolved[PATH_MAX];
        if (realpath(candidate.c_str(), resolved))
        {
            std::string result = resolved;
            for (auto it = missing.rbegin(); it != missing.rend(); ++it)
                result += (result == "/" ? "" : "/") + *it;
            return result;
        }
        if (parts.segments.empty())
            return std::string();
        missing.push_back(parts.segments.back());
        parts.segments.pop_back();
    }
}

bool copyDirectoryInto(const std::string& src, const std::string& dest, std::vector<DirId>* walking)
{
    // An existing directory is accepted, so a copy merges into a destination that is already
    // there.
    if (!createDirectory(dest.c_str(), false))
        return false;
    std::vector<std::string> entries;
    if (!listEntries(src, &entries))
        return false;

    bool ok = true;
    for (const std::string& entry : entries)
    {
        std::string from = src + "/" + entry;
        std::string to = dest + "/" + entry;
        struct stat info;
        // stat follows links, so the copy holds what a link leads to, not the link. One that leads
        // nowhere makes the result false, but the remaining entries are still copied.
        if (stat(from.c_str(), &info) != 0)
        {
            ok = false;
            continue;
        }
        if (!S_ISDIR(info.st_mode))
        {
            ok = copyFile(from.c_str(), to.c_str()) && ok;
            continue;
        }
        DirId id{info.st_dev, info.st_ino};
        if (std::find(walking->begin(), walking->end(), id) != walking->end())
            continue; // a link back into a directory being copied
        walking->push_back(id);
        ok = copyDirectoryInto(from, to, walking) && ok;
        walking->pop_back();
    }
    return ok;
}

} // namespace

bool getRepertory(char* dest, size_t destSize, const char* path)
{
    // safe() yields a std::string, which selects the other overload instead of calling this one
    // again.
    return copyOut(dest, destSize, getRepertory(safe(path)));
}

std::string getRepertory(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return path.substr(0, slash + 1);
}

bool getGlobalFilename(char* dest, size_t destSize, const char* directory, const char* name)
{
    return copyOut(dest, destSize, getGlobalFilename(safe(directory), safe(name)));
}

std::string getGlobalFilename(const std::string& directory, const std::string& name)
{
    // An absolute name ignores directory and comes back unfolded, "." and ".." included.
    if (!name.empty() && name[0] == '/')
        return name;
    if (directory.empty())
        return joinPath(splitPath(name));
    if (name.empty())
        return joinPath(splitPath(directory));
    // "proj/levels" and "../tex/a.png" give "proj/tex/a.png".
    return joinPath(splitPath(directory + "/" + name));
}

bool getLocalFilename(char* dest, size_t destSize, const char* directory, const char* path)
{
    return copyOut(dest, destSize, getLocalFilename(safe(directory), safe(path)));
}

std::string getLocalFilename(const std::string& directory, const std::string& path)
{
    PathParts target = splitPath(path);
    PathParts base = splitPath(directory);
    // An absolute and a relative path share no known starting point, so the folded path itself is
    // returned.
    if (base.absolute != target.absolute)
        return joinPath(target);

    size_t common = 0;
    while (common < base.segments.size() && common < target.segments.size() &&
           base.segments[common] == target.segments[common])
        common++;

    // Climbing out of a relative directory that itself starts above its origin ("../x") would need
    // the names of directories we cannot see.
    for (size_t i = common; i < base.segments.size(); i++)
    {
        if (base.segments[i] == "..")
            return joinPath(target);
    }

    PathParts relative;
    relative.trailingSlash = target.trailingSlash;
    // From "/p/levels" to "/p/tex/a.png" only "p" is common: one ".." for "levels", then "tex" and
    // "a.png", giving "../tex/a.png".
    for (size_t i = common; i < base.segments.size(); i++)
        relative.segments.push_back("..");
    for (size_t i = common; i < target.segments.size(); i++)
        relative.segments.push_back(target.segments[i]);
    if (relative.segments.empty())
        return ".";
    return joinPath(relative);
}

bool isFileExist(const char* path)
{
    struct stat info;
    // A link that leads nowhere does not exist here, and whatever else is not a directory, a
    // device included, counts as a file.
    return path && path[0] && stat(path, &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isDirectory(const char* path)
{
    struct stat info;
    return path && path[0] && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool createDirectory(const char* path, bool recursive)
{
    if (!path || !path[0])
        return false;
    // Also ends the recursion below at the nearest existing ancestor.
    if (isDirectory(path))
        return true;
    if (recursive)
    {
        std::string parent = safe(path);
        // "a/b/c/" is cut to "a/b/c", then to its parent "a/b/", and the second loop leaves "a/b"
        // for the recursive call. A plain "a" leaves an empty parent, which needs no creating.
        while (!parent.empty() && parent.back() == '/')
            parent.pop_back();
        parent = getRepertory(parent);
        while (parent.size() > 1 && parent.back() == '/')
            parent.pop_back();
        if (!parent.empty() && parent != "/" && !createDirectory(parent.c_str(), true))
            return false;
    }
    if (mkdir(path, 0777) == 0)
        return true;
    // Another creator may have won the race; what matters is that the directory is there.
    return errno == EEXIST && isDirectory(path);
}

bool removeDirectory(const char* path)
{
    if (!path || !path[0])
        return false;
    // A trailing '/' would make the kernel follow a link named by path; strip it so a link to a
    // directory is refused rather than emptied.
    std::string name = path;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    struct stat info;
    if (lstat(name.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    // Catches spellings of the root that stripping does not, such as "/usr/..".
    if (resolveForCompare(name) == "/")
        return false;
    return removeTree(AT_FDCWD, name.c_str());
}

bool copyFile(const char* src, const char* dest)
{
    if (!src || !dest || !src[0] || !dest[0])
        return false;

    int in = open(src, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info;
    // Checks the open descriptor rather than the path, so the file examined is the one that is
    // read.
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(in);
        return false;
    }

    // Written beside the final file (through links to it), under a short name of its own.
    std::string target = KSafeFile::resolveTarget(dest);
    std::string temporary;
    int out = KSafeFile::createTemporary(getRepertory(target), &temporary);
    if (out < 0)
    {
        close(in);
        return false;
    }

    bool ok = true;
    char buffer[65536];
    while (ok)
    {
        ssize_t got = read(in, buffer, sizeof(buffer));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
        }
        else if (got == 0)
        {
            break;
        }
        else
        {
            ok = writeAll(out, buffer, (size_t)got);
        }
    }
    close(in);

    // The copy gets the source's permission bits (the player must stay executable) as the
    // process's file-creation mask allows, like a plain cp.
    mode_t mask = umask(0);
    umask(mask);
    // Replaces the mode createTemporary set: under a mask of 022 a 0755 source stays 0755 and 0777
    // becomes 0755.
    if (ok && fchmod(out, info.st_mode & 0777 & ~mask) != 0)
        ok = false;
    // Synced before the rename, so that after a crash the final name does not stand for data that
    // was not yet written.
    if (ok && fsync(out) != 0)
        ok = false;
    // Renamed while its descriptor still holds the lock, so no clean-up takes it for a stray.
    if (ok && rename(temporary.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temporary.c_str());
    if (close(out) != 0)
        ok = false;
    return ok;
}

bool copyDirectory(const char* src, const char* dest)
{
    if (!isDirectory(src) || !dest || !dest[0])
        return false;
    std::string from = resolveForCompare(src);
    std::string to = resolveForCompare(dest);
    // A destination inside the source would make the copy meet its own output. The added '/' tells
    // neighbours apart: "/p/a/copy" is inside "/p/a", "/p/ab" is not.
    if (from.empty() || to.empty() || to == from || to.compare(0, from.size() + 1, from + "/") == 0)
        return false;
    if (!createDirectory(dest, true))
        return false;

    struct stat info;
    if (stat(src, &info) != 0)
        return false;
    // The top directory goes on the list first, so a link further down that leads back to it is
    // skipped.
    std::vector<DirId> walking{DirId{info.st_dev, info.st_ino}};
    return copyDirectoryInto(safe(src), safe(dest), &walking);
}

bool readDirectory(const char* path, std::vector<std::string>* names, bool hidden, bool recursive)
{
    if (!names || !path || !path[0])
        return false;
    // Collected aside, so names keeps its contents on failure and is replaced, not extended, on
    // success.
    std::vector<std::string> found;
    std::vector<DirId> walking;
    struct stat info;
    if (stat(path, &info) == 0)
        walking.push_back(DirId{info.st_dev, info.st_ino});
    if (!readDirectoryInto(safe(path), std::string(), hidden, recursive, &walking, &found))
        return false;
    std::sort(found.begin(), found.end());
    names->swap(found);
    return true;
}

// The caller frees the result with delete[]. An empty file gives "", which differs from the null
// of a failure.
char* readTextFile(const char* filename)
{
    KFile* file = K_fopen(filename, "rb");
    if (!file)
        return nullptr;

    char* text = nullptr;
    try
    {
        std::string content;
        char buffer[65536];
        size_t got;
        while ((got = K_fread(buffer, 1, sizeof(buffer), file)) > 0)
            content.append(buffer, got);
        text = new char[content.size() + 1];
        memcpy(text, content.data(), content.size());
        text[content.size()] = '\0';
    }
    catch (const std::bad_alloc&)
    {
        text = nullptr;
    }
    // Reached after a failed allocation too, so the file is closed either way.
    K_fclose(file);
    return text;
}

bool getFileModificationTime(const char* path, int64_t* time)
{
    // The result is in nanoseconds, 2 s and 5 ns giving 2000000005, so changes within one second
    // can still be told apart. On failure *time is not written.
    struct stat info;
    if (!path || !path[0] || !time || stat(path, &info) != 0)
        return false;
    *time = (int64_t)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}
