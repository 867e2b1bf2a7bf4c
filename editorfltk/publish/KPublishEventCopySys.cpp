/*
 * Writes the player with the project's values patched in, then copies the shared libraries that go
 * with it. check has to run before execute, because it fills m_libraries, which execute copies
 * without searching again. The field values, in contrast, are read from the project file in both.
 * Each failure goes through fail or failSystem and leaves the files written so far in the output
 * folder.
 */
#include "KPublishEventCopySys.h"

#include "KPublishPaths.h"
#include "KPlayerLibraries.h"

#include "KFileTools.h"
#include "KSafeFile.h"
#include "KTools.h"
#include "ProjectInfo.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace
{
// The whole file; false when it cannot be opened or fully read.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes, mode_t* mode)
{
    struct stat status;
    // Only regular files pass, since the buffer is sized from st_size, which says nothing useful
    // for a directory or a device.
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes->resize((size_t)status.st_size);
    // An empty file is not read at all, because data() of an empty vector may be null.
    size_t got = bytes->empty() ? 0 : std::fread(bytes->data(), 1, bytes->size(), file);
    // Reading exactly the expected number of bytes is not enough: the extra fgetc must hit the
    // end, otherwise the file grew after stat and the buffer holds only part of it.
    bool complete = got == bytes->size() && std::fgetc(file) == EOF;
    std::fclose(file);
    *mode = status.st_mode & 07777;
    return complete;
}
}

bool KPublishEventCopySys::readValues(const char* projectFile, std::string values[KPlayerPatch::FIELDS_NUMBER])
{
    ProjectInfo info;
    if (!info.read(projectFile))
        return fail(projectFile, "could not read the project file");
    std::string workingDirectory = KPublishPaths::workingDirectory(projectFile);
    // The player is given relative names, so the published game does not depend on where the
    // project lay on this machine. A project without a start level gets an empty LEVEL_NAME.
    values[KPlayerPatch::GAME_NAME] = KPublishPaths::relativeProject(projectFile);
    values[KPlayerPatch::LEVEL_NAME] =
        info.startLevel.empty() ? std::string() : getLocalFilename(workingDirectory, info.startLevel);
    values[KPlayerPatch::RENDERER] = info.renderer;
    return true;
}

bool KPublishEventCopySys::check(const char* projectFile)
{
    if (!checkProjectFile(projectFile))
        return false;
    std::string values[KPlayerPatch::FIELDS_NUMBER];
    if (!readValues(projectFile, values))
        return false;
    // Testing the lengths here refuses the publish before anything is written. A value of 63
    // characters fits its 64-byte field with the zero byte; one of 64 does not.
    for (int f = 0; f < KPlayerPatch::FIELDS_NUMBER; f++)
    {
        std::string error;
        if (!KPlayerPatch::checkValue((KPlayerPatch::Field)f, values[f], &error))
            return fail(projectFile, error);
    }
    std::string player = KPublishPaths::systemFile(KPublishPaths::PLAYER_NAME);
    std::string error;
    // A missing player is not refused at this point; execute reports it when it tries to read the
    // file.
    if (isFileExist(player.c_str()) && !KPlayerLibraries::find(player, &m_libraries, &error))
        return fail(player, error);
    return true;
}

bool KPublishEventCopySys::execute(const char* projectFile)
{
    beginReport();
    std::string values[KPlayerPatch::FIELDS_NUMBER];
    if (!readValues(projectFile, values))
        return false;
    // The values were read again and may differ from those seen by check, and patch would leave a
    // value that is too long unpatched, so the lengths are tested once more.
    for (int f = 0; f < KPlayerPatch::FIELDS_NUMBER; f++)
    {
        std::string error;
        if (!KPlayerPatch::checkValue((KPlayerPatch::Field)f, values[f], &error))
            return fail(projectFile, error);
    }

    std::string source = KPublishPaths::systemFile(KPublishPaths::PLAYER_NAME);
    std::vector<unsigned char> bytes;
    mode_t mode = 0;
    if (!readWholeFile(source, &bytes, &mode))
        return fail(source, "could not read the player");

    unsigned int found[KPlayerPatch::FIELDS_NUMBER];
    KPlayerPatch::patch(&bytes, values, found);
    // Each placeholder must have been replaced at least once. A count of 0 means this player would
    // start without that value, for instance one that was patched before and no longer holds the
    // placeholder text.
    for (int f = 0; f < KPlayerPatch::FIELDS_NUMBER; f++)
    {
        if (found[f] == 0)
            return fail(source, std::string("the player holds no ") +
                                    KPlayerPatch::getFieldName((KPlayerPatch::Field)f) + " field");
    }

    std::string target = KPublishPaths::playerTarget(projectFile, outputDirectory(projectFile));
    KSafeFile output;
    if (!output.open(target.c_str(), "wb"))
        return failSystem(target, "could not create the published player", output.getError());
    if (!bytes.empty())
        K_fwrite(bytes.data(), 1, bytes.size(), output.getFile());
    if (!output.commit())
        return failSystem(target, "could not write the published player", output.getError());
    // The new file does not inherit the permissions of the source, so the mode read with the
    // player is applied after the commit, when the file stands under its final name.
    if (chmod(target.c_str(), mode) != 0)
        return failSystem(target, "could not make the published player executable", errno);
    addItem(target);
    fileDone(target, bytes.size());

    // The libraries the player needs beyond the base system, where its run path finds them.
    std::string libraryDirectory = outputDirectory(projectFile) + "/" + LIBRARY_FOLDER;
    // The folder is created only when there is something to put in it.
    if (!m_libraries.empty() && !createDirectory(libraryDirectory.c_str()))
        return failSystem(libraryDirectory, "could not create the library folder", errno);
    for (const KPlayerLibraries::Library& library : m_libraries)
    {
        std::string copy = libraryDirectory + "/" + library.name;
        errno = 0;
        if (!copyFile(library.path.c_str(), copy.c_str()))
            return failSystem(copy, "could not copy the library " + library.path, errno);
        addItem(copy);
        struct stat copied;
        // If the size of the copy cannot be read, the file still counts as done, with 0 bytes,
        // rather than failing the step.
        fileDone(copy, stat(copy.c_str(), &copied) == 0 ? (uint64_t)copied.st_size : 0);
    }

    std::string systemDirectory = KPublishPaths::getSystemDirectory();
    std::vector<std::string> names;
    // An empty system directory means the current one, and opening an empty path would fail, hence
    // the ".".
    readDirectory(systemDirectory.empty() ? "." : systemDirectory.c_str(), &names);
    std::string publishDirectory = outputDirectory(projectFile);
    for (const std::string& name : names)
    {
        std::string library = KPublishPaths::systemFile(name);
        // The text is looked for anywhere in the name, so versioned names such as "libx.so.1" are
        // taken as well as "libx.so". These copies go directly into the output folder, not into
        // LIBRARY_FOLDER.
        if (name.find(".so") == std::string::npos || !isFileExist(library.c_str()))
            continue;
        std::string copy = publishDirectory + "/" + name;
        errno = 0;
        if (!copyFile(library.c_str(), copy.c_str()))
            return failSystem(copy, "could not copy the library " + library, errno);
        addItem(copy);
        struct stat copied;
        fileDone(copy, stat(copy.c_str(), &copied) == 0 ? (uint64_t)copied.st_size : 0);
    }
    return true;
}
