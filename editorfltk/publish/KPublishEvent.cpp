/*
 * Keeps the report of a step and passes its progress on to the run. A step calls beginReport
 * first, then fileDone for each finished file, and leaves through fail or failSystem when
 * something goes wrong. Without a run the counting still works, but nobody is notified.
 */
#include "KPublishEvent.h"

#include "KPublishPaths.h"
#include "KPublishRun.h"

#include "KLog.h"

#include <cstring>

void KPublishEvent::beginReport()
{
    m_report = KPublishStepReport();
    m_report.step = getName();
}

std::string KPublishEvent::outputDirectory(const char* projectFile) const
{
    // Until the run has created its scratch folder, this still gives the publish directory, so
    // steps that write must come after the one that creates it.
    if (m_run && m_run->hasScratch())
        return m_run->getScratchDirectory();
    return KPublishPaths::publishDirectory(projectFile);
}

void KPublishEvent::fileDone(const std::string& file, uint64_t bytes)
{
    m_report.filesDone++;
    m_report.bytesDone += bytes;
    if (!m_run)
        return;
    KPublishProgress progress;
    progress.step = m_report.step;
    progress.file = file;
    progress.filesDone = m_report.filesDone;
    progress.bytesDone = m_report.bytesDone;
    m_run->notify(progress);
}

bool KPublishEvent::fail(const std::string& file, const std::string& error)
{
    // The name is set again because a step can fail before beginReport was called. Items and
    // counts stay, showing how far it got.
    m_report.step = getName();
    m_report.succeeded = false;
    m_report.failedFile = file;
    m_report.error = error;
    KLog::m_string = m_report.step + ": " + error;
    KLog::log(K_LOG_ERROR, "KPublishEvent::execute", "editorfltk/publish/KPublishEvent", __LINE__);
    return false;
}

bool KPublishEvent::failSystem(const std::string& file, const std::string& error, int systemError)
{
    return fail(file, systemError ? error + ": " + std::strerror(systemError) : error);
}

bool KPublishEvent::checkProjectFile(const char* projectFile)
{
    // Starting a new report here keeps an error from an earlier run out of this check's result.
    beginReport();
    if (!projectFile || !projectFile[0])
        return fail(std::string(), "no project file is given");
    if (!KPublishPaths::isPublishable(projectFile))
        return fail(projectFile, "not a project file (\"*.kproj\") inside the working directory " +
                                     KPublishPaths::workingDirectory(projectFile));
    return true;
}
