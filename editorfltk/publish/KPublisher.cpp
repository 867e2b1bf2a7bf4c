/*
 * Runs the publish steps in bucket order and keeps the outcome in m_lastResult. publish() first
 * lets the project check and then each step's check() refuse, and only after that executes the
 * steps, writes the package and installs it. Every one of these outcomes goes through record(),
 * which applies a pending cancel, stores the report and tells the listener; a false from it ends
 * the publish. The steps share one KPublishRun, which they hold only while publish() is running.
 */
#include "KPublisher.h"

#include "KPublishEventClearDirectory.h"
#include "KPublishEventCopyGame.h"
#include "KPublishEventCopySys.h"
#include "KPublishEventFolderPackage.h"
#include "KPublishEventMeshsPackage.h"
#include "KPublishEventPlugins.h"
#include "KPublishRun.h"

#include "KProjectCheck.h"
#include "KPublishPaths.h"

#include "KLog.h"

#include <algorithm>

namespace
{
const char* const SOURCE = "editorfltk/publish/KPublisher";

// A cancel is recognised by its text, so record() and this test must use the same
// CANCELLED_REASON.
std::string failureMessage(const KPublishStepReport& report)
{
    if (report.error == KPublisher::CANCELLED_REASON)
        return "Publishing was cancelled after step " + report.step + "; the previous published game is unchanged";
    std::string message = "Publishing failed at step " + report.step;
    if (!report.failedFile.empty())
        message += " (file " + report.failedFile + ")";
    return message + ": " + report.error;
}
}

KPublisher* KPublisher::getInstance()
{
    // The initializer runs once, at the first call, so the default steps are added a single time
    // however often the instance is asked for.
    static KPublisher* instance = [] {
        static KPublisher publisher;
        publisher.addDefaultEvents();
        return &publisher;
    }();
    return instance;
}

// Events are deleted here, so each must come from new and be added to one publisher, once.
KPublisher::~KPublisher()
{
    for (std::vector<KPublishEvent*>& bucket : m_buckets)
    {
        for (KPublishEvent* event : bucket)
            delete event;
        bucket.clear();
    }
}

void KPublisher::addEvent(KPublishEvent* event)
{
    if (!event)
        return;
    // Out of range priorities are clamped so that they still index a bucket: -3 goes to bucket 0
    // and 12 to bucket 9.
    int bucket = std::min(std::max(event->getPriority(), 0), BUCKETS_NUMBER - 1);
    m_buckets[bucket].push_back(event);
}

void KPublisher::addDefaultEvents()
{
    addEvent(new KPublishEventClearDirectory());
    for (const char* folder : {"maps", "scripts", "sounds", "shaders", "fonts", "levels"})
        addEvent(new KPublishEventFolderPackage(folder));
    addEvent(new KPublishEventPlugins());
    addEvent(new KPublishEventMeshsPackage());
    addEvent(new KPublishEventCopySys());
    addEvent(new KPublishEventCopyGame());
}

// The pointers stay owned by the publisher; callers must not delete them.
std::vector<KPublishEvent*> KPublisher::getEvents() const
{
    std::vector<KPublishEvent*> events;
    for (const std::vector<KPublishEvent*>& bucket : m_buckets)
        events.insert(events.end(), bucket.begin(), bucket.end());
    return events;
}

bool KPublisher::record(const KPublishStepReport& finished, const KPublishProgressListener& listener)
{
    KPublishStepReport report = finished;
    // Once installed the new game is in place: a late Cancel changes nothing any more.
    if (report.succeeded && m_cancelled && report.step != INSTALL_STEP)
    {
        report.succeeded = false;
        report.error = CANCELLED_REASON;
    }
    m_lastResult.steps.push_back(report);
    if (!report.succeeded)
    {
        m_lastResult.failedStep = report.step;
        m_lastResult.failedFile = report.failedFile;
        m_lastResult.message = failureMessage(report);
    }
    // The listener is told last, so getLastResult() already holds this step when it is called. It
    // hears report, not finished, and so sees a cancelled step as failed.
    if (listener)
    {
        KPublishProgress progress;
        progress.step = report.step;
        progress.filesDone = report.filesDone;
        progress.bytesDone = report.bytesDone;
        progress.finished = true;
        progress.succeeded = report.succeeded;
        listener(progress);
    }
    return report.succeeded;
}

bool KPublisher::publish(const char* projectFile, const KPublishProgressListener& listener)
{
    m_lastResult = KPublishResult();
    // Without this reset, a cancel from an earlier publish would stop this one at its first
    // recorded step.
    m_cancelled = false;

    // A game that would miss files is not published: the project checks itself first. (A project
    // file that cannot be read is the steps' own refusal.)
    KProjectCheck projectCheck;
    if (!projectCheck.run(projectFile ? projectFile : "") && projectCheck.isProjectRead())
    {
        KPublishStepReport report;
        report.step = CHECK_STEP;
        report.succeeded = false;
        report.error = "the project refers to files that are missing or outside it:\n" + projectCheck.getText();
        return record(report, listener);
    }

    std::vector<KPublishEvent*> events = getEvents();

    // The run (and with it an unfinished scratch folder) ends with this call; the steps let go of it.
    KPublishRun run(projectFile, listener);
    // Declared after run and therefore destroyed before it: on every return below, the steps drop
    // their pointer while the run still exists.
    struct Detach
    {
        std::vector<KPublishEvent*>& events;
        ~Detach()
        {
            for (KPublishEvent* event : events)
                event->setRun(nullptr);
        }
    } detach{events};
    for (KPublishEvent* event : events)
        event->setRun(&run);

    for (KPublishEvent* event : events)
    {
        if (!event->check(projectFile))
            return record(event->getReport(), listener);
    }

    for (KPublishEvent* event : events)
    {
        // The outcome of execute() is read from the step's report, and the first failure returns
        // before the package is written or installed.
        event->execute(projectFile);
        if (!record(event->getReport(), listener))
            return false;
    }

    KPublishStepReport written;
    written.step = WRITE_PACKAGE_STEP;
    run.writePackage(written.step, &written);
    if (!record(written, listener))
        return false;

    KPublishStepReport installed;
    installed.step = INSTALL_STEP;
    // Until this call succeeds, leaving the function drops the run and with it the unfinished
    // game.
    if (!run.install(&installed.failedFile, &installed.error))
        installed.succeeded = false;
    else if (run.hasScratch())
        installed.items.push_back(KPublishPaths::publishDirectory(projectFile));
    if (!record(installed, listener))
        return false;

    m_lastResult.succeeded = true;
    m_lastResult.message = SUCCESS_MESSAGE;
    KLog::m_string = std::string("Published ") + (projectFile ? projectFile : "NULL");
    KLog::log(K_LOG_INFO, "KPublisher::publish", SOURCE, __LINE__);
    return true;
}
