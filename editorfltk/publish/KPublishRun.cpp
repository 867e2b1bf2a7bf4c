/*
 * Builds a game in a scratch folder beside the published one and swaps it in at the end, so the
 * previous game stays in place while the new one is being made. The order matters: createScratch,
 * then the steps that claim names and add files to the one shared package, then writePackage, then
 * install. Without createScratch the package goes straight into the publish directory and install
 * does nothing. Destroying a run that was not installed removes its scratch folder.
 */
#include "KPublishRun.h"

#include "KPublishPaths.h"

#include "KLog.h"
#include "KTools.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const SOURCE = "editorfltk/publish/KPublishRun";
const char* const CONVERTED_FOLDER = "/.converted";

bool startsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

// True when the folder name ends in the id of a process that still runs (other than this one).
bool belongsToLiveRun(const std::string& name, const char* prefix)
{
    const char* digits = name.c_str() + std::strlen(prefix);
    char* end = nullptr;
    long pid = std::strtol(digits, &end, 10);
    // The rest of the name must be one positive number. This process's own id does not count as
    // live, so a folder left under the same id can be cleared before a new one is made.
    if (end == digits || *end || pid <= 0 || pid == (long)getpid())
        return false;
    // Signal 0 sends nothing and only tests whether the process exists; EPERM means that it exists
    // but may not be signalled by this user.
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = (char)std::tolower((unsigned char)c);
    return text;
}

std::string systemReason(int error)
{
    return std::strerror(error);
}
}

KPublishRun::KPublishRun(const char* projectFile, const KPublishProgressListener& listener)
    : m_projectFile(projectFile ? projectFile : ""), m_listener(listener)
{
    m_scratch = KPublishPaths::workingDirectory(m_projectFile.c_str()) + SCRATCH_PREFIX + std::to_string(getpid());
}

KPublishRun::~KPublishRun()
{
    // An abandoned package record reads nothing more and is freed before its folder goes.
    m_package.reset();
    if (m_hasScratch && !m_installed)
        removeScratch();
}

void KPublishRun::removeScratch()
{
    if (!removeDirectory(m_scratch.c_str()))
    {
        KLog::m_string = "Could not remove the scratch folder " + m_scratch;
        KLog::log(K_LOG_WARNING, "KPublishRun::removeScratch", SOURCE, __LINE__);
    }
}

bool KPublishRun::createScratch(std::string* failedFile, std::string* error)
{
    std::string workingDirectory = KPublishPaths::workingDirectory(m_projectFile.c_str());
    std::vector<std::string> names;
    readDirectory(workingDirectory.c_str(), &names, true, false);
    for (const std::string& name : names)
    {
        const char* prefix = startsWith(name, SCRATCH_PREFIX) ? SCRATCH_PREFIX
                             : startsWith(name, OLD_PREFIX)   ? OLD_PREFIX
                                                              : nullptr;
        if (!prefix || belongsToLiveRun(name, prefix))
            continue;
        std::string left = workingDirectory + name;
        struct stat status;
        // lstat does not follow links, so a link or plain file with a matching name is left alone.
        if (lstat(left.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // A run killed between moving the previous game away and moving the new one in (on a file
        // system without an atomic exchange) left no "published": the previous game goes back.
        std::string published = KPublishPaths::publishDirectory(m_projectFile.c_str());
        if (prefix == OLD_PREFIX && lstat(published.c_str(), &status) != 0 &&
            std::rename(left.c_str(), published.c_str()) == 0)
            continue;
        if (!removeDirectory(left.c_str()))
        {
            *failedFile = left;
            *error = "could not remove the scratch folder an interrupted publish left";
            return false;
        }
    }
    if (mkdir(m_scratch.c_str(), 0755) != 0 || mkdir((m_scratch + CONVERTED_FOLDER).c_str(), 0755) != 0)
    {
        int reason = errno;
        *failedFile = m_scratch;
        *error = "could not create the folder the game is built in: " + systemReason(reason);
        // With EEXIST something else holds the name, so it is left alone. Otherwise the first
        // mkdir may have worked and only the second failed, and the empty folder is taken back.
        if (reason != EEXIST)
            rmdir(m_scratch.c_str());
        return false;
    }
    m_hasScratch = true;
    return true;
}

std::string KPublishRun::convertedFile()
{
    // Each call takes a new number. A name must not be reused within a run, since the package
    // reads these files only when it is written.
    return m_scratch + CONVERTED_FOLDER + "/" + std::to_string(m_converted++) + "._bin";
}

KPublishPackage* KPublishRun::getPackage(std::string* failedFile, std::string* error)
{
    if (m_package)
        return m_package.get();
    // Opened on first use and shared by later calls. The member is set only after open succeeds,
    // so after a failed open the next call tries again.
    std::unique_ptr<KPublishPackage> package(new KPublishPackage());
    std::string directory = m_hasScratch ? m_scratch : KPublishPaths::publishDirectory(m_projectFile.c_str());
    if (!package->open(KPublishPaths::packageFile(m_projectFile.c_str(), directory)))
    {
        *failedFile = package->getFailedFile();
        *error = package->getError();
        return nullptr;
    }
    m_package = std::move(package);
    return m_package.get();
}

bool KPublishRun::writePackage(const std::string& step, KPublishStepReport* report)
{
    bool written = true;
    if (m_package)
    {
        written = m_package->close([&](const std::string& entity, uint64_t bytes) {
            report->filesDone++;
            // bytes is already the running total, so it is assigned, while filesDone is counted
            // up.
            report->bytesDone = bytes;
            report->items.push_back(entity);
            KPublishProgress progress;
            progress.step = step;
            progress.file = entity;
            progress.filesDone = report->filesDone;
            progress.bytesDone = bytes;
            notify(progress);
        });
        if (!written)
        {
            report->succeeded = false;
            report->failedFile = m_package->getFailedFile();
            report->error = m_package->getError();
        }
        m_package.reset();
    }
    // The binaries are no longer needed once the package is closed, and the folder must go before
    // install or it would end up inside the published game.
    if (m_hasScratch)
        removeDirectory((m_scratch + CONVERTED_FOLDER).c_str());
    return written;
}

bool KPublishRun::install(std::string* failedFile, std::string* error)
{
    if (!m_hasScratch)
        return true;
    std::string published = KPublishPaths::publishDirectory(m_projectFile.c_str());
    struct stat status;
    // With nothing published yet, a plain rename is enough.
    if (lstat(published.c_str(), &status) != 0)
    {
        if (std::rename(m_scratch.c_str(), published.c_str()) != 0)
        {
            *failedFile = published;
            *error = "could not put the new game in place: " + systemReason(errno);
            return false;
        }
        m_installed = true;
        return true;
    }
    if (!S_ISDIR(status.st_mode))
    {
        *failedFile = published;
        *error = "the publish directory's name is taken by a file or link";
        return false;
    }

    // One atomic exchange: at every moment either the old or the new game is "published".
    if (renameat2(AT_FDCWD, m_scratch.c_str(), AT_FDCWD, published.c_str(), RENAME_EXCHANGE) == 0)
    {
        // After the exchange the scratch path holds the previous game, so removeScratch deletes
        // that one. A failure there only logs a warning, as the new game is already in place.
        m_installed = true;
        removeScratch();
        return true;
    }
    // EINVAL and ENOSYS mean that the file system or kernel cannot exchange, so the two renames
    // below take over; other errors are final.
    if (errno != EINVAL && errno != ENOSYS)
    {
        *failedFile = published;
        *error = "could not put the new game in place: " + systemReason(errno);
        return false;
    }

    // A file system without exchange: rename the old one away, the new one in, then remove the old.
    std::string old = KPublishPaths::workingDirectory(m_projectFile.c_str()) + OLD_PREFIX + std::to_string(getpid());
    // Between the two renames there is no published folder. If the process dies there, a later
    // createScratch recognises the old folder by its prefix and moves it back.
    if (std::rename(published.c_str(), old.c_str()) != 0)
    {
        *failedFile = published;
        *error = "could not move the previous game away: " + systemReason(errno);
        return false;
    }
    if (std::rename(m_scratch.c_str(), published.c_str()) != 0)
    {
        // Saved first, because the rename that puts the previous game back can overwrite errno.
        int reason = errno;
        std::rename(old.c_str(), published.c_str());
        *failedFile = published;
        *error = "could not put the new game in place: " + systemReason(reason);
        return false;
    }
    m_installed = true;
    removeDirectory(old.c_str());
    return true;
}

bool KPublishRun::claimEntity(const std::string& entity, const std::string& file, std::string* error)
{
    // emplace keeps an existing entry, so the first claim stands. With maps/Rock.png claimed,
    // maps/rock.png has the same lower-case key and is refused; the stored spelling then tells an
    // exact duplicate from a difference in case.
    auto inserted = m_entities.emplace(lower(entity), std::make_pair(entity, file));
    if (inserted.second)
        return true;
    const std::pair<std::string, std::string>& taken = inserted.first->second;
    if (taken.first == entity)
        *error = "the files " + taken.second + " and " + file + " would both be packed as " + entity;
    else
        *error = taken.first + " and " + entity + " differ only in case, and package names ignore case: " +
                 "rename one of them";
    return false;
}

void KPublishRun::notify(const KPublishProgress& progress) const
{
    if (m_listener)
        m_listener(progress);
}
