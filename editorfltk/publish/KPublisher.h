// KPublisher: turns the open project into the distributable folder "published" by running its
// publish steps. Steps sit in ten priority buckets 0 to 9 and run bucket 0 first, in the order of
// registration within a bucket. Before any step runs, every step may refuse the project (check),
// so a refused project changes nothing on disk; then the steps run until one fails, and the
// result names that step, the file it failed on and why. The steps work in one KPublishRun: they
// build the game in a scratch folder and add to one package; after the last step the publisher
// writes that package ("WritePackage") and puts the new game in place of "published" ("Install").
// Until that last rename the previous "published" is untouched, whatever fails.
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
    // The name of the project check (KProjectCheck) every publish starts with; a project it finds
    // problems in is refused with them before anything changes on disk.
    static constexpr const char* CHECK_STEP = "CheckProject";
    // The names the publisher's own closing steps have in reports and progress.
    static constexpr const char* WRITE_PACKAGE_STEP = "WritePackage";
    static constexpr const char* INSTALL_STEP = "Install";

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

    // Runs the steps on the project file; true when every step succeeded. See getLastResult.
    // listener hears each file a step handles and, once per step, its end (KPublishProgress).
    bool publish(const char* projectFile, const KPublishProgressListener& listener = KPublishProgressListener());
    const KPublishResult& getLastResult() const { return m_lastResult; }

    // The events in running order.
    std::vector<KPublishEvent*> getEvents() const;
    // Steps a publish reports the end of when all goes well: the events, WritePackage, Install.
    size_t getStepsNumber() const { return getEvents().size() + 2; }

    // Asks the running publish (from its listener) to stop at the end of the step at hand: it then
    // fails with CANCELLED_REASON, the scratch folder goes and the previous "published" stays.
    void cancel() { m_cancelled = true; }
    static constexpr const char* CANCELLED_REASON = "publishing was cancelled";

private:
    // Records the step's report; on failure also the result's failure. Tells the listener the
    // step has ended. Returns report.succeeded.
    bool record(const KPublishStepReport& report, const KPublishProgressListener& listener);

    std::vector<KPublishEvent*> m_buckets[BUCKETS_NUMBER];
    KPublishResult m_lastResult;
    bool m_cancelled = false;
};
