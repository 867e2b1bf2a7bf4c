#include "KPublisher.h"

#include "KPublishEventClearDirectory.h"
#include "KPublishEventCopyGame.h"
#include "KPublishEventCopySys.h"
#include "KPublishEventFolderPackage.h"
#include "KPublishEventMeshsPackage.h"
#include "KPublishEventPlugins.h"

#include "KLog.h"

#include <algorithm>

namespace
{
const char* const SOURCE = "editorfltk/publish/KPublisher";

std::string failureMessage(const KPublishStepReport& report)
{
    std::string message = "Publishing failed at step " + report.step;
    if (!report.failedFile.empty())
        message += " (file " + report.failedFile + ")";
    return message + ": " + report.error;
}
}

KPublisher* KPublisher::getInstance()
{
    static KPublisher* instance = [] {
        static KPublisher publisher;
        publisher.addDefaultEvents();
        return &publisher;
    }();
    return instance;
}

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

std::vector<KPublishEvent*> KPublisher::getEvents() const
{
    std::vector<KPublishEvent*> events;
    for (const std::vector<KPublishEvent*>& bucket : m_buckets)
        events.insert(events.end(), bucket.begin(), bucket.end());
    return events;
}

bool KPublisher::publish(const char* projectFile, const StepListener& listener)
{
    m_lastResult = KPublishResult();
    std::vector<KPublishEvent*> events = getEvents();

    for (KPublishEvent* event : events)
    {
        if (event->check(projectFile))
            continue;
        m_lastResult.steps.push_back(event->getReport());
        m_lastResult.failedStep = event->getReport().step;
        m_lastResult.failedFile = event->getReport().failedFile;
        m_lastResult.message = failureMessage(event->getReport());
        if (listener)
            listener(event->getReport());
        return false;
    }

    for (KPublishEvent* event : events)
    {
        bool succeeded = event->execute(projectFile);
        m_lastResult.steps.push_back(event->getReport());
        if (listener)
            listener(event->getReport());
        if (!succeeded)
        {
            m_lastResult.failedStep = event->getReport().step;
            m_lastResult.failedFile = event->getReport().failedFile;
            m_lastResult.message = failureMessage(event->getReport());
            return false;
        }
    }

    m_lastResult.succeeded = true;
    m_lastResult.message = SUCCESS_MESSAGE;
    KLog::m_string = std::string("Published ") + (projectFile ? projectFile : "NULL");
    KLog::log(K_LOG_INFO, "KPublisher::publish", SOURCE, __LINE__);
    return true;
}
