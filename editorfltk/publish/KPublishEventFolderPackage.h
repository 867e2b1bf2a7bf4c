// KPublishEventFolderPackage (priority 5): packs every file below one folder of the project
// ("maps", "scripts", "sounds", "shaders", "fonts" or "levels"), hidden ones included, into the
// project's package under its path relative to the working directory (maps/rock.png). A missing
// folder packs nothing.
#pragma once

#include "KPublishEvent.h"

#include <string>

class KPublishEventFolderPackage : public KPublishEvent
{
public:
    explicit KPublishEventFolderPackage(const std::string& folder);

    // False when the package cannot be opened or written or a file cannot be added.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 5; }
    // "<folder>Package", for example "mapsPackage".
    const char* getName() const override { return m_name.c_str(); }
    bool check(const char* projectFile) override { return checkProjectFile(projectFile); }

    const std::string& getFolder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_name;
};
