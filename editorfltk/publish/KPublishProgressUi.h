// KPublishProgressUi: publishing from the editor with its progress shown. Each file and each
// finished step updates the user interface's progress window (step, file, the share of steps
// done) with Cancel; a Cancel stops the publish at the end of the step at hand, so the previous
// "published" folder stays as it was.
#pragma once

#include <string>

class EditorUi;
class KPublisher;

class KPublishProgressUi
{
public:
    // Publishes projectFile with publisher, showing the progress through ui (null: none). Returns
    // the publish's result; message gets the line for the user.
    static bool publish(KPublisher* publisher, const std::string& projectFile, EditorUi* ui, std::string* message);
};
