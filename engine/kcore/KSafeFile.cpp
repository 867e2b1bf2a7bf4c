/*
 * Puts new contents in a locked temporary and swaps it over the resolved target by rename. open()
 * opens that temporary twice: m_lock is the descriptor that holds the flock, and m_file is a
 * separate stdio stream on the same path that takes the writes. commit() and abort() both end with
 * m_file null, m_tempPath empty and m_lock at -1, a state in which another abort(), or the
 * destructor, has nothing to do. The static helpers use no object state.
 */
#include "KSafeFile.h"

#include "KStdFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char TEMPORARY_PREFIX[] = ".ksave-";
// sizeof counts the terminating zero, hence the - 1: 7 characters, so a whole temporary name is 13
// long.
const size_t PREFIX_LENGTH = sizeof(TEMPORARY_PREFIX) - 1;
// mkstemp's six characters.
const size_t TEMPORARY_LENGTH = PREFIX_LENGTH + 6;
// A temporary just created and not yet locked by its save is empty and new: left alone.
const time_t FRESH_SECONDS = 2;
// Bounds resolveTarget, so two links that name each other end the loop instead of hanging it.
const int MAX_LINKS = 40;

// Keeps the final '/' so a name can be appended directly: "a/b.txt" gives "a/", and "b.txt" gives
// "", the current directory.
std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes path when it is a temporary that no save holds.
bool removeIfStray(const std::string& path)
{
    // O_NOFOLLOW refuses a link that carries a temporary's name, and O_NONBLOCK keeps the open
    // from waiting on a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info;
    // A running save holds the lock on its own descriptor, so flock fails here, even within one
    // process, and the file stays. Once the lock is obtained, an empty file modified 1 second ago
    // is kept (1 < 2), one modified 2 seconds ago goes, and one with contents goes at any age.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        !(info.st_size == 0 && time(nullptr) - info.st_mtime < FRESH_SECONDS))
        removed = unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}
}

KSafeFile::~KSafeFile()
{
    abort();
}

bool KSafeFile::isTemporaryName(const char* name)
{
    return name && strlen(name) == TEMPORARY_LENGTH && strncmp(name, TEMPORARY_PREFIX, PREFIX_LENGTH) == 0;
}

int KSafeFile::createTemporary(const std::string& directory, std::string* path)
{
    std::string pattern = directory + TEMPORARY_PREFIX + "XXXXXX";
    // mkostemp writes the chosen characters over the X's in place, so pattern then holds the real
    // path.
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Held until the save ends; a killed save's temporary is then free for the next one to remove.
    flock(fd, LOCK_EX | LOCK_NB);
    // Keep the usual permissions of a new file (mkstemp makes it 0600).
    mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value is put back at once. A mask of 022
    // gives 0666 & ~022 = 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    *path = pattern;
    return fd;
}

int KSafeFile::removeStrayTemporaries(const char* directory, bool recursive)
{
    if (!directory || !directory[0])
        return 0;
    DIR* dir = opendir(directory);
    if (!dir)
        return 0;
    std::string base = directory;
    if (base.back() != '/')
        base += '/';
    // Visited after closedir, so only one directory stream is open at a time however deep the tree
    // goes.
    std::vector<std::string> subdirectories;
    int removed = 0;
    while (struct dirent* entry = readdir(dir))
    {
        const char* name = entry->d_name;
        if (isTemporaryName(name))
        {
            removed += removeIfStray(base + name) ? 1 : 0;
            continue;
        }
        // Hidden directories (version control, tools) hold no saves of the editor.
        if (!recursive || name[0] == '.')
            continue;
        struct stat info;
        // lstat does not follow links, so a link back up the tree cannot cause endless recursion.
        if (lstat((base + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            subdirectories.push_back(base + name);
    }
    closedir(dir);
    for (const std::string& subdirectory : subdirectories)
        removed += removeStrayTemporaries(subdirectory.c_str(), true);
    return removed;
}

std::string KSafeFile::resolveTarget(const std::string& target)
{
    std::string path = target;
    for (int hop = 0; hop < MAX_LINKS; ++hop)
    {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::vector<char> buffer(PATH_MAX + 1);
        ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size() - 1);
        if (length <= 0)
            return path;
        std::string link(buffer.data(), (size_t)length);
        // A relative link counts from the directory that holds it: "a/b" linking to "c" becomes
        // "a/c".
        path = link[0] == '/' ? link : directoryOf(path) + link;
    }
    return target;
}

bool KSafeFile::fail(int error)
{
    m_error = error;
    errno = error;
    return false;
}

bool KSafeFile::open(const char* target, const char* mode)
{
    // Ends a save still in progress, so reusing the object leaks neither its temporary nor its
    // lock.
    abort();
    m_error = 0;
    if (!target || !*target || !mode)
        return fail(EINVAL);
    m_target = resolveTarget(target);
    std::string directory = directoryOf(m_target);

    // Temporaries of earlier saves here that were killed part-way.
    removeStrayTemporaries(directory.empty() ? "." : directory.c_str(), false);

    m_lock = createTemporary(directory, &m_tempPath);
    if (m_lock < 0)
    {
        m_tempPath.clear();
        return fail(errno);
    }
    m_file = KStdFile::getNew(m_tempPath.c_str(), mode);
    if (!m_file)
    {
        int error = errno;
        abort();
        // An error of 0 would read as success in getError(), hence the EIO fallback.
        return fail(error ? error : EIO);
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
        return fail(m_error ? m_error : EBADF);
    FILE* fp = m_file->getFilePointer();
    int error = 0;
    if (!fp || ferror(fp))
        error = errno ? errno : EIO;
    else if (fflush(fp) != 0)
        error = errno;
    else if (m_durable && fsync(fileno(fp)) != 0)
        error = errno;
    // Runs even after an earlier error, to release the stream; a failure seen only at close still
    // prevents the rename.
    if (m_file->close() != 0 && !error)
        error = errno ? errno : EIO;
    m_file->destroy();
    m_file = nullptr;
    if (!error && rename(m_tempPath.c_str(), m_target.c_str()) == 0)
    {
        m_tempPath.clear();
        // Released only after the rename: until then the lock keeps a concurrent clean-up from
        // unlinking the temporary.
        close(m_lock);
        m_lock = -1;
        return true;
    }
    if (!error)
        error = errno;
    abort();
    return fail(error);
}

void KSafeFile::abort()
{
    // unlink and close may overwrite errno, which callers read for the cause of the failure.
    int saved = errno;
    if (m_file)
    {
        m_file->close();
        m_file->destroy();
        m_file = nullptr;
    }
    if (!m_tempPath.empty())
    {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    if (m_lock >= 0)
    {
        close(m_lock);
        m_lock = -1;
    }
    errno = saved;
}
