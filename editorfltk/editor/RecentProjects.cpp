/*
 * Keeps a list of project files, newest first, as one path per line in the user's configuration
 * folder. load() reads and tidies it, existing() filters that result for display, and remember()
 * rewrites the whole file with one project moved to the front. If no configuration folder can be
 * found, the list is empty and remember() returns false.
 */
#include "RecentProjects.h"

#include "KFileTools.h"
#include "KSafeFile.h"
#include "KTools.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

std::string RecentProjects::getFile()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as it would depend on the current directory; HOME is
    // tried next.
    if (config && config[0] == '/')
        return std::string(config) + "/korvane/recent";
    const char* home = std::getenv("HOME");
    if (home && home[0])
        return std::string(home) + "/.config/korvane/recent";
    return std::string();
}

std::vector<std::string> RecentProjects::load()
{
    std::vector<std::string> projects;
    const std::string file = getFile();
    if (file.empty())
        return projects;
    std::ifstream in(file);
    std::string line;
    // A file that cannot be opened ends the loop at once and gives an empty list. Blank and
    // repeated lines do not count towards MAXIMUM.
    while (projects.size() < MAXIMUM && std::getline(in, line))
    {
        if (!line.empty() && std::find(projects.begin(), projects.end(), line) == projects.end())
            projects.push_back(line);
    }
    return projects;
}

std::vector<std::string> RecentProjects::existing()
{
    std::vector<std::string> projects = load();
    // Missing projects are dropped only from the returned copy. They stay in the stored list and
    // show again once their file is back.
    projects.erase(std::remove_if(projects.begin(), projects.end(),
                                  [](const std::string& path) { return !isFileExist(path.c_str()); }),
                   projects.end());
    return projects;
}

bool RecentProjects::remember(const std::string& projectFile)
{
    const std::string file = getFile();
    // A path with a line break would be read back as two entries.
    if (file.empty() || projectFile.empty() || projectFile.find('\n') != std::string::npos)
        return false;
    std::vector<std::string> projects = load();
    // Removing before inserting moves a known project instead of doubling it: with a, b, c stored,
    // remembering b gives b, a, c. At a full list, a new project pushes out the oldest.
    projects.erase(std::remove(projects.begin(), projects.end(), projectFile), projects.end());
    projects.insert(projects.begin(), projectFile);
    if (projects.size() > MAXIMUM)
        projects.resize(MAXIMUM);

    const std::string directory = getRepertory(file);
    if (!isDirectory(directory.c_str()) && !createDirectory(directory.c_str(), true))
        return false;
    KSafeFile save;
    if (!save.open(file.c_str(), "wt"))
        return false;
    for (const std::string& project : projects)
        K_fprintf(save.getFile(), "%s\n", project.c_str());
    return save.commit();
}
