// KPublishRun: one publish run, shared by its steps. The new game is built in a hidden scratch
// folder beside "published" (".published-new-<pid>"), and only install() puts it in place, once
// every step has succeeded: the previous "published" is swapped out in one rename (an atomic
// exchange; where the file system has none, it is renamed away to ".published-old-<pid>" first) and
// removed after. Until then a failure, a full disk or a killed process leaves the previous game as
// it was; scratch folders of runs that no longer live are removed by the next run, and a previous
// game a killed run had renamed away without putting the new one in is put back. The run owns the one
// package every packing step adds to (opened at first use, written once by writePackage), the
// folder holding converted binaries until the package is written (inside the scratch folder, never
// in the project), the entity names taken so far (package names ignore case) and the progress
// listener. The destructor removes the scratch folder of a run that was not installed.
#pragma once

#include "KPublishEvent.h"
#include "KPublishPackage.h"

#include <map>
#include <memory>
#include <string>

class KPublishRun
{
public:
    KPublishRun(const char* projectFile, const KPublishProgressListener& listener);
    ~KPublishRun();
    KPublishRun(const KPublishRun&) = delete;
    KPublishRun& operator=(const KPublishRun&) = delete;

    // The scratch folder names this run and earlier ones use, beside "published".
    static constexpr const char* SCRATCH_PREFIX = ".published-new-";
    static constexpr const char* OLD_PREFIX = ".published-old-";

    // Removes the scratch folders that runs no longer alive left behind (putting back a previous
    // game one had moved away), then creates this run's empty scratch folder. False with the folder and the system's reason.
    bool createScratch(std::string* failedFile, std::string* error);
    bool hasScratch() const { return m_hasScratch; }
    // Without a trailing '/', like the publish directory.
    const std::string& getScratchDirectory() const { return m_scratch; }

    // A new file name for the converted (binary) form of a project file, inside the scratch folder.
    std::string convertedFile();

    // The package every step adds to, opened at first use in the scratch folder; null with the
    // reason in failedFile and error when it cannot be opened.
    KPublishPackage* getPackage(std::string* failedFile, std::string* error);
    bool hasPackage() const { return m_package != nullptr; }
    // Writes the package (when a step opened it) and removes the converted files. Reports each
    // entity written to the listener under the step name given.
    bool writePackage(const std::string& step, KPublishStepReport* report);
    // Puts the scratch folder in place of "published" (see above). False with the reason; the
    // previous "published" is then as it was.
    bool install(std::string* failedFile, std::string* error);

    // Takes the entity name for file. False, naming both files, when a name that differs only in
    // case (or not at all) was taken by another file.
    bool claimEntity(const std::string& entity, const std::string& file, std::string* error);

    void notify(const KPublishProgress& progress) const;
    const char* getProjectFile() const { return m_projectFile.c_str(); }

private:
    void removeScratch();

    std::string m_projectFile;
    KPublishProgressListener m_listener;
    std::string m_scratch;
    bool m_hasScratch = false;
    bool m_installed = false;
    unsigned int m_converted = 0;
    std::unique_ptr<KPublishPackage> m_package;
    // Lower-case entity name -> the entity as given and its file.
    std::map<std::string, std::pair<std::string, std::string>> m_entities;
};
