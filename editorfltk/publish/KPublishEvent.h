// KPublishEvent: one step of publishing a project (preparing the folder the new game is built in,
// writing the player, packing a folder, copying libraries). A step has a priority (lower runs
// first) and an execute operation; it records what it did (the files it packed or copied, how many
// and how many bytes) and, when it fails, which file it failed on and why, so that publishing can
// tell the user exactly what went wrong. While a publisher runs it, a step works in that run
// (KPublishRun: the scratch folder, the one package, the progress listener). Steps are owned by the
// KPublisher they are added to.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KPublishRun;

// What one step did in its last run.
struct KPublishStepReport
{
    std::string step;
    bool succeeded = true;
    // The file the step failed on (empty when it succeeded or no file is to blame).
    std::string failedFile;
    // Why it failed, one line.
    std::string error;
    // Entity names packed, or files written or copied, in order.
    std::vector<std::string> items;
    // Files handled and their bytes (source bytes for packed files).
    uint64_t filesDone = 0;
    uint64_t bytesDone = 0;
};

// Where publishing is: the step, the file it is handling ("" once the step has ended), the files
// and bytes it has done so far; finished is true once, when the step has ended (succeeded says how).
struct KPublishProgress
{
    std::string step;
    std::string file;
    uint64_t filesDone = 0;
    uint64_t bytesDone = 0;
    bool finished = false;
    bool succeeded = true;
};
typedef std::function<void(const KPublishProgress&)> KPublishProgressListener;

class KPublishEvent
{
public:
    virtual ~KPublishEvent() {}

    // Performs the step for the project file given; false when it failed (see getReport).
    virtual bool execute(const char* projectFile) = 0;
    // Lower runs first; the publisher puts priorities above 9 in its last bucket.
    virtual int getPriority() = 0;

    // The step's name in reports ("CopySys", "mapsPackage", ...).
    virtual const char* getName() const = 0;
    // Runs before any step executes: false refuses the whole publishing with getReport's error,
    // before anything is changed on disk. The default accepts.
    virtual bool check(const char* projectFile) { return true; }

    const KPublishStepReport& getReport() const { return m_report; }

    // The run the step works in while a publisher runs it; null outside a run.
    void setRun(KPublishRun* run) { m_run = run; }

protected:
    KPublishRun* getRun() const { return m_run; }
    // Where the step writes the published files: the run's scratch folder, or the publish
    // directory itself outside a run.
    std::string outputDirectory(const char* projectFile) const;

    // Empties the report for a new run.
    void beginReport();
    void addItem(const std::string& item) { m_report.items.push_back(item); }
    // Counts one file of that many bytes as done and tells the run's progress listener.
    void fileDone(const std::string& file, uint64_t bytes);
    // Records the failure (logged as an error) and returns false, for `return fail(...)`.
    bool fail(const std::string& file, const std::string& error);
    // The same with the system's reason for errno value systemError appended ("...: No space left
    // on device"); without a reason when it is 0.
    bool failSystem(const std::string& file, const std::string& error, int systemError);
    // The check shared by the steps that need a project: the file is named "*.kproj" inside the
    // working directory. False through fail() otherwise.
    bool checkProjectFile(const char* projectFile);

private:
    KPublishStepReport m_report;
    KPublishRun* m_run = nullptr;
};
