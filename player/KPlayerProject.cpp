/*
 * Works out which game to play and fills in its directory, package, start level and renderer.
 * resolve chooses between two routes: a patched executable goes through resolvePublished, which
 * uses the embedded fields; otherwise findProjectFile turns the command-line game into a path and
 * resolveProjectFile reads it. In both routes the directory is set before the package path, which
 * is built from it.
 */
#include "KPlayerProject.h"

#include "KPlayerEmbedded.h"
#include "ProjectInfo.h"

#include "KTools.h"

#include <climits>
#include <cstdlib>

namespace
{
// The file name without directory, cut before its last ".".
std::string baseName(const std::string& path)
{
    // The dot is sought only after the last slash, so one in a directory name does not count:
    // "my.games/cave.kproj" gives "cave". A name whose only dot comes first is kept whole.
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// path with everything from ".kproj" on replaced by ".npk" (as the editor and publisher name the
// package); path + ".npk" when it has no ".kproj".
std::string packageName(const std::string& path)
{
    // The first match counts and whatever follows it is dropped: "cave.kproj" becomes "cave.npk".
    size_t position = path.find(".kproj");
    if (position == std::string::npos)
        return path + ".npk";
    return path.substr(0, position) + ".npk";
}

// Resolves symbolic links and ".." parts. When realpath fails, as it does for a file that does not
// exist, the path comes back unchanged.
std::string canonical(const std::string& path)
{
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

std::string withoutTrailingSlash(std::string path)
{
    // The size test keeps the root "/" from becoming an empty path.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}
}

std::string KPlayerProject::findProjectFile(const std::string& game, const std::string& executableDirectory,
                                            const std::string& startDirectory)
{
    if (game.empty())
        return std::string();
    // Only a ".kproj" file is taken as it is: a published game's directory holds an executable
    // named like the game.
    const std::string extension = ".kproj";
    // The strict comparison leaves out a bare ".kproj" and keeps the subtraction below from
    // wrapping around for shorter names.
    bool hasExtension = game.size() > extension.size() &&
                        game.compare(game.size() - extension.size(), extension.size(), extension) == 0;
    std::string direct = getGlobalFilename(startDirectory, game);
    if (hasExtension && isFileExist(direct.c_str()))
        return direct;
    const std::string file = game + ".kproj";
    // The executable's directory comes first, so its project wins when both directories hold one
    // of that name.
    for (const std::string& directory : {executableDirectory, startDirectory})
    {
        std::string candidate = getGlobalFilename(directory, file);
        if (isFileExist(candidate.c_str()))
            return candidate;
    }
    return std::string();
}

void KPlayerProject::resolvePublished(const std::string& embeddedProject, const std::string& embeddedLevel,
                                      const std::string& embeddedRenderer, const std::string& executableDirectory)
{
    published = true;
    directory = withoutTrailingSlash(executableDirectory);
    projectFile.clear();
    gameName = baseName(embeddedProject);
    packageFile = getGlobalFilename(directory, packageName(embeddedProject));
    // An unpatched field still holds its placeholder, which must not be taken for a file name.
    startLevel = embeddedLevel.empty() || KPlayerEmbedded::isPlaceholder(embeddedLevel)
                     ? std::string()
                     : getGlobalFilename(directory, embeddedLevel);
    renderer = KPlayerEmbedded::isPlaceholder(embeddedRenderer) ? std::string() : embeddedRenderer;
}

bool KPlayerProject::resolveProjectFile(const std::string& path, const std::string& startDirectory, std::string* error)
{
    std::string file = canonical(getGlobalFilename(startDirectory, path));
    ProjectInfo info;
    // Read before any member is set, so a failure leaves the project as it was.
    if (!info.read(file.c_str()))
    {
        *error = "cannot read the project file " + file;
        return false;
    }
    published = false;
    projectFile = file;
    directory = withoutTrailingSlash(getRepertory(file));
    gameName = baseName(file);
    // packageName cuts at the first ".kproj", so it gets the local name: in a full path, a
    // directory containing that text would be cut instead.
    std::string local = getLocalFilename(directory, file);
    packageFile = getGlobalFilename(directory, packageName(local));
    startLevel = info.startLevel;
    renderer = info.renderer;
    return true;
}

bool KPlayerProject::resolve(const std::string& game, const std::string& executableDirectory,
                             const std::string& startDirectory, std::string* error)
{
    if (KPlayerEmbedded::isPatched())
    {
        resolvePublished(KPlayerEmbedded::getGameName(), KPlayerEmbedded::getLevelName(),
                         KPlayerEmbedded::getRendererName(), executableDirectory);
        return true;
    }
    if (game.empty())
    {
        *error = "no game given: name a project file or a game whose .kproj lies beside the player";
        return false;
    }
    std::string file = findProjectFile(game, executableDirectory, startDirectory);
    if (file.empty())
    {
        *error = "cannot find the project \"" + game + "\" (looked for it, and for " + game +
                 ".kproj in " + executableDirectory + " and in " + startDirectory + ")";
        return false;
    }
    return resolveProjectFile(file, startDirectory, error);
}
