// KPublishEventFolderPackage (priority 5): packs every file below one folder of the project
// ("maps", "scripts", "sounds", "shaders", "fonts" or "levels") into the run's package under its
// path relative to the working directory (maps/rock.png). Which files: see KPublishSources (hidden
// ones included, save temporaries left out, links leading outside the project refused). The check
// lists the folder and takes the entity names, so that two files whose names differ only in case
// refuse the publish before anything changes. A missing folder packs nothing. The package itself is
// written once, after every step (KPublishRun::writePackage).
#pragma once

#include "KPublishEvent.h"

#include <cstdint>
#include <string>
#include <vector>

class KPublishPackage;

class KPublishEventFolderPackage : public KPublishEvent
{
public:
    explicit KPublishEventFolderPackage(const std::string& folder);

    // False when the package cannot be opened or a file cannot be added.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 5; }
    // "<folder>Package", for example "mapsPackage".
    const char* getName() const override { return m_name.c_str(); }
    bool check(const char* projectFile) override;

    const std::string& getFolder() const { return m_folder; }

protected:
    // The project check, then the folder's files into files with their entity names taken.
    bool listSources(const char* projectFile, const std::string& folder, std::vector<std::string>* files);
    // The run's package; null through fail() when it cannot be opened.
    KPublishPackage* openPackage();
    // 0 when the file's status cannot be read.
    static uint64_t fileSize(const std::string& path);

    // The files the last check listed, relative to the working directory.
    std::vector<std::string> m_files;

private:
    std::string m_folder;
    std::string m_name;
};
