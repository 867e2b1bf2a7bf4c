// KPublishEvent: one step of publishing a project (emptying the publish directory, writing the
// player, packing a folder, copying libraries). A step has a priority (lower runs first) and an
// execute operation; it records what it did (the files it packed or copied) and, when it fails,
// which file it failed on and why, so that publishing can tell the user exactly what went wrong.
// Steps are owned by the KPublisher they are added to.
#pragma once

#include <string>
#include <vector>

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
};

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

protected:
    // Empties the report for a new run.
    void beginReport();
    void addItem(const std::string& item) { m_report.items.push_back(item); }
    // Records the failure (logged as an error) and returns false, for `return fail(...)`.
    bool fail(const std::string& file, const std::string& error);
    // The check shared by the steps that need a project: the file is named "*.kproj" inside the
    // working directory. False through fail() otherwise.
    bool checkProjectFile(const char* projectFile);

private:
    KPublishStepReport m_report;
};
