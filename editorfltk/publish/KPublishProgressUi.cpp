/*
 * Wraps one publish call with a listener that turns each progress notice into a window update and
 * passes a Cancel on to the publisher. The listener holds references to this call's local
 * variables, so it must not be called after publish returns.
 */
#include "KPublishProgressUi.h"

#include "KPublisher.h"

#include "EditorUi.h"

bool KPublishProgressUi::publish(KPublisher* publisher, const std::string& projectFile, EditorUi* ui,
                                 std::string* message)
{
    const size_t steps = publisher->getStepsNumber();
    size_t finished = 0;
    const size_t slash = projectFile.rfind('/');
    const std::string title = "Publishing " + (slash == std::string::npos ? projectFile : projectFile.substr(slash + 1));
    KPublishProgressListener listener = [&](const KPublishProgress& step) {
        if (step.finished)
            ++finished;
        EditorUi::Progress progress;
        progress.title = title;
        progress.step = step.step + " (" + std::to_string(step.filesDone) + " files, " +
                        std::to_string(step.bytesDone / 1024) + " KiB)";
        progress.file = step.file;
        // With 8 steps and 2 finished this is 0.25; with no steps, -1.0 avoids a division by zero.
        progress.fraction = steps ? static_cast<double>(finished) / static_cast<double>(steps) : -1.0;
        progress.cancellable = true;
        ui->showProgress(progress);
        if (ui->isProgressCancelled())
            publisher->cancel();
    };
    // The listener uses ui without a null test, so an empty listener is passed when there is no
    // ui.
    bool published = publisher->publish(projectFile.c_str(), ui ? listener : KPublishProgressListener());
    if (ui)
        ui->hideProgress();
    if (message)
        *message = publisher->getLastResult().message;
    return published;
}
