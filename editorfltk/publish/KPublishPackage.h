// KPublishPackage: the project's package while one publish step adds files to it, through the
// engine's package manager: open() opens the package file (or starts a new one), add() records a
// file under its entity name, close() writes the package (its files are read then) and frees the
// record. A record still open at destruction is freed unwritten. Failures leave a one-line
// reason in getError() (the system's reason where it gave one) and the file concerned in
// getFailedFile().
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class KPackage;
class KPackageManager;

class KPublishPackage
{
public:
    KPublishPackage() = default;
    ~KPublishPackage();
    KPublishPackage(const KPublishPackage&) = delete;
    KPublishPackage& operator=(const KPublishPackage&) = delete;

    // False when the engine has no package manager or the package file cannot be opened.
    bool open(const std::string& packageFile);
    // False when the name is taken or the file cannot be examined.
    bool add(const std::string& file, const std::string& entityName);
    // Called after each entity is written with its name and the source bytes read so far.
    typedef std::function<void(const std::string& entity, uint64_t bytesDone)> Progress;
    // False when the package could not be written, with the system's reason and the file it
    // happened on; the previous file is then kept.
    bool close(const Progress& progress = Progress());

    const std::string& getError() const { return m_error; }
    const std::string& getFailedFile() const { return m_failedFile; }

private:
    bool fail(const std::string& file, const std::string& error);

    KPackageManager* m_manager = nullptr;
    KPackage* m_package = nullptr;
    std::string m_path;
    std::string m_error;
    std::string m_failedFile;
};
