#include "KPublishEvent.h"

#include "KPublishPaths.h"

#include "KLog.h"

void KPublishEvent::beginReport()
{
    m_report = KPublishStepReport();
    m_report.step = getName();
}

bool KPublishEvent::fail(const std::string& file, const std::string& error)
{
    m_report.step = getName();
    m_report.succeeded = false;
    m_report.failedFile = file;
    m_report.error = error;
    KLog::m_string = m_report.step + ": " + error;
    KLog::log(K_LOG_ERROR, "KPublishEvent::execute", "editorfltk/publish/KPublishEvent", __LINE__);
    return false;
}

bool KPublishEvent::checkProjectFile(const char* projectFile)
{
    beginReport();
    if (!projectFile || !projectFile[0])
        return fail(std::string(), "no project file is given");
    if (!KPublishPaths::isPublishable(projectFile))
        return fail(projectFile, "not a project file (\"*.kproj\") inside the working directory " +
                                     KPublishPaths::workingDirectory(projectFile));
    return true;
}
