/*
 * Decides whether a file lies in the project and copies it in if not. Paths are made absolute and
 * their links resolved, then compared with the resolved project directory. bringIn() reads an
 * outside file and passes its bytes to store(), which asks findSlot() for a name and writes only
 * when no identical file is there. Failures come back as an empty path with the reason in error.
 */
#include "ProjectAssets.h"

#include "KFileTools.h"
#include "KSafeFile.h"
#include "KTools.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
std::string withSlash(const std::string& directory)
{
    // An empty directory stays empty; adding a slash would turn it into the file system root.
    return directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

// path (absolute, lexically clean) with every link resolved: realpath of its longest existing
// head, followed by the parts that do not exist (yet).
std::string resolve(const std::string& path)
{
    std::string head = path;
    std::string tail;
    // Each round moves the last part of head to tail until realpath succeeds. With /p a link to /q
    // and no folder new, "/p/new/a.png" fails, then "/p/new" fails, then "/p" gives "/q", and the
    // result is "/q/new/a.png". When head runs empty, the path is returned as it came.
    while (!head.empty())
    {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved))
            return tail.empty() ? std::string(resolved) : withSlash(resolved) + tail;
        size_t slash = head.rfind('/');
        if (slash == std::string::npos)
            break;
        std::string part = head.substr(slash + 1);
        tail = tail.empty() ? part : part + "/" + tail;
        head = head.substr(0, slash);
    }
    return path;
}

std::string baseName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool sameBytes(const std::string& file, const unsigned char* bytes, size_t size)
{
    std::vector<unsigned char> existing;
    if (!K_readWholeFile(file.c_str(), &existing))
        return false;
    // With size 0 the pointers may be null, so memcmp is skipped and two empty files count as
    // equal.
    return existing.size() == size && (size == 0 || std::memcmp(existing.data(), bytes, size) == 0);
}
}

// m_resolved is computed from m_directory, so m_directory must stay declared first in the class.
ProjectAssets::ProjectAssets(const std::string& projectDirectory)
    : m_directory(withSlash(projectDirectory)), m_resolved(withSlash(resolve(getGlobalFilename(m_directory, ""))))
{
}

std::string ProjectAssets::absolute(const std::string& path) const
{
    return getGlobalFilename(m_directory, path);
}

bool ProjectAssets::contains(const std::string& path) const
{
    if (path.empty() || m_directory.empty())
        return false;
    std::string resolved = resolve(absolute(path));
    // The trailing slash of m_resolved makes the prefix end at a folder name: for "/p/game/",
    // "/p/game2/a.png" does not match. The size test leaves out the project directory itself.
    return resolved.size() > m_resolved.size() && resolved.compare(0, m_resolved.size(), m_resolved) == 0;
}

std::string ProjectAssets::relative(const std::string& path) const
{
    if (!contains(path))
        return path;
    // The result is built from the resolved path, so for a link inside the project it names the
    // link's target.
    std::string resolved = resolve(absolute(path));
    return resolved.substr(m_resolved.size());
}

std::string ProjectAssets::findSlot(const std::string& folder, const std::string& name, const unsigned char* bytes,
                                    size_t size, bool* identical) const
{
    // Only the last dot splits the name: "wood.png" gives "wood_1.png" for n = 1. A name with no
    // dot, or only a leading one, is all stem, so ".cfg" gives ".cfg_1".
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    const std::string stem = name.substr(0, dot);
    const std::string extension = name.substr(dot);
    const std::string directory = withSlash(absolute(folder));
    for (unsigned int n = 0;; n++)
    {
        std::string candidate = directory + (n == 0 ? name : stem + "_" + std::to_string(n) + extension);
        // A folder of that name also takes the candidate, as no file could be written there.
        if (!isFileExist(candidate.c_str()) && !isDirectory(candidate.c_str()))
        {
            *identical = false;
            return candidate;
        }
        if (sameBytes(candidate, bytes, size))
        {
            *identical = true;
            return candidate;
        }
    }
}

std::string ProjectAssets::store(const unsigned char* bytes, size_t size, const std::string& name,
                                 const std::string& folder, std::string* error) const
{
    auto failed = [&](const std::string& text) {
        if (error)
            *error = text;
        return std::string();
    };
    // A slash or a dot name would lead out of the chosen folder.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return failed("\"" + name + "\" is no file name");
    const std::string directory = absolute(folder);
    if (!isDirectory(directory.c_str()) && !createDirectory(directory.c_str(), true))
        return failed("Could not create the folder " + directory + ": " + std::strerror(errno));

    bool identical = false;
    std::string target = findSlot(folder, name, bytes, size, &identical);
    if (identical)
        return target;
    KSafeFile file;
    if (!file.open(target.c_str(), "wb"))
        return failed("Could not write " + target + ": " + std::strerror(errno));
    if (size > 0 && K_fwrite(bytes, 1, size, file.getFile()) != size)
    {
        file.abort();
        return failed("Could not write " + target);
    }
    // The path is returned only after commit() succeeds; a complete write alone is not enough.
    if (!file.commit())
        return failed("Could not write " + target + ": " + std::strerror(errno));
    return target;
}

std::string ProjectAssets::bringIn(const std::string& file, const std::string& folder, std::string* error) const
{
    const std::string path = absolute(file);
    // contains() also accepts missing files, so existence is tested as well.
    if (contains(path) && isFileExist(path.c_str()))
        return path;
    std::vector<unsigned char> bytes;
    if (isDirectory(path.c_str()) || !K_readWholeFile(path.c_str(), &bytes))
    {
        if (error)
            *error = "Could not read " + path;
        return std::string();
    }
    return store(bytes.data(), bytes.size(), baseName(path), folder, error);
}
