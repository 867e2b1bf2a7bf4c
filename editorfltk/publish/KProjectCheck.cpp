/*
 * Gathers the files that a project's levels refer to and turns each missing or outside one into a
 * line of text. run sets m_directory and empties m_problems before it calls checkLevel, which in
 * turn calls checkMesh for meshes that passed checkFile. Names in the lines and the inside test
 * both depend on m_directory, so the helpers cannot be used before it is set. A problem in one
 * level does not stop the others from being read, but an unreadable project file ends the run at
 * once.
 */
#include "KProjectCheck.h"

#include "KFileReferences.h"
#include "ProjectAssets.h"
#include "ProjectInfo.h"

#include "KTools.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace
{
bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the ending. For "a.level" and ".level" the comparison starts at 7 - 6 = 1. Case
    // matters, so "a.LEVEL" does not match.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string absoluteFile(const std::string& path)
{
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the path is then kept as given, so that a
    // missing file can still be named in a problem line.
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}
}

std::string KProjectCheck::getText() const
{
    std::string text;
    for (const std::string& problem : m_problems)
        text += problem + "\n";
    return text;
}

bool KProjectCheck::checkFile(const std::string& prefix, const std::string& kind, const std::string& written,
                              const std::string& path)
{
    const char* why = nullptr;
    // Existence is tested before location, so a missing file outside the project is reported as
    // missing. A directory under that name counts as missing too.
    if (!isFileExist(path.c_str()) || isDirectory(path.c_str()))
        why = "is missing";
    else if (!ProjectAssets(m_directory).contains(path))
        why = "is outside the project";
    if (!why)
        return true;
    m_problems.push_back(prefix + kind + " " + written + " " + why);
    return false;
}

void KProjectCheck::checkMesh(const std::string& prefix, const std::string& meshFile)
{
    // Only XML meshes name other files; the importer's formats are converted as they are.
    if (!endsWith(meshFile, ".mesh"))
        return;
    const std::string meshPrefix = prefix + getLocalFilename(m_directory, meshFile) + ": ";
    std::vector<KFileReference> references;
    std::string error;
    if (!KFileReferences::readMesh(meshFile, &references, &error))
    {
        m_problems.push_back(meshPrefix + error);
        return;
    }
    for (const KFileReference& reference : references)
        checkFile(meshPrefix, reference.kind, reference.written, reference.path);
}

void KProjectCheck::checkLevel(const std::string& levelFile)
{
    const std::string levelName = getLocalFilename(m_directory, levelFile);
    std::vector<KFileReference> references;
    std::string error;
    if (!KFileReferences::readLevel(levelFile, m_directory, &references, &error))
    {
        m_problems.push_back(levelName + ": " + error);
        return;
    }
    std::set<std::string> meshesDone;
    for (const KFileReference& reference : references)
    {
        const std::string prefix = levelName + ": " + reference.owner + ": ";
        // checkFile stands first in the condition so that it runs for every reference, whatever
        // its kind; only a mesh that passed goes on to be opened.
        if (!checkFile(prefix, reference.kind, reference.written, reference.path) || reference.kind != "mesh")
            continue;
        // insert gives false for a path already in the set, so the contents of a shared mesh are
        // read once per level. The set is local, so another level using the same mesh reads it
        // again.
        if (meshesDone.insert(reference.path).second)
            checkMesh(prefix, reference.path);
    }
}

bool KProjectCheck::run(const std::string& projectFile)
{
    m_problems.clear();
    m_projectRead = false;
    const std::string project = absoluteFile(projectFile);
    m_directory = getRepertory(project);
    ProjectInfo info;
    if (projectFile.empty() || !info.read(project.c_str()))
    {
        m_problems.push_back(projectFile + ": cannot read the project file");
        return false;
    }
    m_projectRead = true;

    std::vector<std::string> levels;
    std::vector<std::string> names;
    const std::string levelsFolder = m_directory + "levels/";
    // When the folder cannot be listed, the list simply stays empty and no problem line is added.
    if (readDirectory(levelsFolder.c_str(), &names, false, true))
        for (const std::string& name : names)
            if (endsWith(name, ".level"))
                levels.push_back(levelsFolder + name);
    if (!info.startLevel.empty())
    {
        // The start level is made absolute so that it can be compared with the listed paths as
        // plain text. If it is already listed it is not read twice; if checkFile rejects it, its
        // line is the only result and it is not opened.
        const std::string start = absoluteFile(getGlobalFilename(m_directory, info.startLevel));
        if (std::find(levels.begin(), levels.end(), start) == levels.end())
        {
            if (checkFile(getLocalFilename(m_directory, project) + ": ", "start level",
                          getLocalFilename(m_directory, start), start))
                levels.push_back(start);
        }
    }
    for (const std::string& level : levels)
        checkLevel(level);
    return m_problems.empty();
}

int KProjectCheck::commandLine(const char* projectFile)
{
    if (!projectFile || !projectFile[0])
    {
        std::fprintf(stderr, "Usage: korvane-editor --check path/to/game.kproj\n");
        return 2;
    }
    KProjectCheck check;
    bool clean = check.run(projectFile);
    std::fputs(check.getText().c_str(), stdout);
    std::fflush(stdout);
    return clean ? 0 : 1;
}
