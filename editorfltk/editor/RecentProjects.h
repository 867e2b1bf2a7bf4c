// RecentProjects: the last projects the user opened or created, newest first, at most MAXIMUM,
// kept in "$XDG_CONFIG_HOME/korvane/recent" (else "$HOME/.config/korvane/recent"), one absolute
// project file path a line. The file is written with the safe save, so a failed write keeps the
// previous list. The editor core remembers a project each time one opens; File > Open Recent and
// the start-up offer read the list.
#pragma once

#include <string>
#include <vector>

class RecentProjects
{
public:
    static constexpr size_t MAXIMUM = 10;

    // The list file's path; empty when neither XDG_CONFIG_HOME nor HOME is set.
    static std::string getFile();
    // The stored list (duplicates and empty lines dropped, at most MAXIMUM); empty without a file.
    static std::vector<std::string> load();
    // The stored projects whose file still exists, newest first.
    static std::vector<std::string> existing();
    // Moves projectFile to the front of the list (adding it when new) and saves the list; false
    // when the list could not be written (it is then as it was).
    static bool remember(const std::string& projectFile);
};
