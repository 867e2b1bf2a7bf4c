// KPublisher: turns the open project into the distributable folder "published" by running its
// publish steps. Steps sit in ten priority buckets 0 to 9 and run bucket 0 first, in the order of
// registration within a bucket. Before any step runs, every step may refuse the project (check),
// so a refused project changes nothing on disk; then the steps run until one fails, and the
// result names that step, the file it failed on and why.
//
// getInstance() is the editor's publisher: created on first use with the eleven standard steps
// (addDefaultEvents). Other instances start empty. A publisher owns its steps.
#pragma once

#include "KPublishEvent.h"

#include <functional>
#include <string>
#include <vector>

// The outcome of one publish run.
struct KPublishResult
{
    bool succeeded = false;
    // The step that refused or failed, and its file (both empty on success).
    std::string failedStep;
    std::string failedFile;
    // One line for the user: the success text, or the failed step, its file and the reason.
    std::string message;
    // Every step that ran, in order; a refusing check is reported as its step too.
    std::vector<KPublishStepReport> steps;
};

class KPublisher
{
public:
    static constexpr int BUCKETS_NUMBER = 10;
    static constexpr const char* SUCCESS_MESSAGE = "Successfully published project!";

    static KPublisher* getInstance();

    KPublisher() = default;
    ~KPublisher();
    KPublisher(const KPublisher&) = delete;
    KPublisher& operator=(const KPublisher&) = delete;

    // Takes the event into bucket min(max(priority, 0), 9); a null event is ignored.
    void addEvent(KPublishEvent* event);
    // The standard steps in their registration order: ClearDirectory, maps, scripts, sounds,
    // shaders, fonts and levels packages, plugins, meshs package, CopySys, CopyGame.
    void addDefaultEvents();

    // Called after each step that ran, with its report (for progress output).
    typedef std::function<void(const KPublishStepReport&)> StepListener;
    // Runs the steps on the project file; true when every step succeeded. See getLastResult.
    bool publish(const char* projectFile, const StepListener& listener = StepListener());
    const KPublishResult& getLastResult() const { return m_lastResult; }

    // The events in running order.
    std::vector<KPublishEvent*> getEvents() const;

private:
    std::vector<KPublishEvent*> m_buckets[BUCKETS_NUMBER];
    KPublishResult m_lastResult;
};
