// EditorWindowState: process-wide state shared by the viewport, the editor core and the system
// context: viewport focus and size, the working directory (the project directory once a project
// is open), the command-line project, the navigation speed factors and the temporary directory.
// One instance, created on first use (capturing the process's current directory) and destroyed
// at process exit, which also shuts SDL down.
#pragma once

#include <string>

class EditorWindowState
{
public:
    static EditorWindowState* getInstance();
    // Null when the instance has not been created yet.
    static EditorWindowState* getExisting();

    EditorWindowState(const EditorWindowState&) = delete;
    EditorWindowState& operator=(const EditorWindowState&) = delete;

    // $TMPDIR, else "/tmp", made canonical; the text as given when realpath fails.
    static std::string getTemporaryDirectory();
    // The running executable's directory (read through /proc/self/exe), ending with '/'; empty
    // when unknown.
    static std::string getExecutableDirectory();
    // Where the editor's own data (gui/meshs) lies: the executable's directory in a build tree,
    // "<prefix>/share/korvane/" beside an installed "<prefix>/bin/" (the first of the two that
    // holds gui/meshs; the executable's directory when neither does). Ends with '/'.
    static std::string getDataDirectory(const std::string& executableDirectory);
    // Changes the process's current directory; false when it cannot.
    static bool setCurrentDirectory(const std::string& path);
    void setWorkingDirectory(const std::string& path) { workingDirectory = path; }
    // Remembers the command-line project, made absolute against the process's current directory
    // (call it before changing to the executable's directory).
    void setCommandLineProject(const std::string& path);

    bool viewportHasFocus = true;
    // Set once the viewport's first draw has run the editor's start-up steps.
    bool viewportInitialised = false;
    // Written by every viewport draw; 0 before the first.
    int viewportWidth = 0;
    int viewportHeight = 0;
    std::string workingDirectory;
    // Absolute path of the project named on the command line; empty when none.
    std::string commandLineProject;
    // Navigation speeds (the main window's fields divided by 10).
    float rotationSpeed = 1.0f;
    float translationSpeed = 1.0f;
    // True once the user set the Translation field: key steps then stop following the view.
    bool translationSpeedSetByUser = false;

private:
    EditorWindowState();
    ~EditorWindowState();
    static void destroyAtExit();
};
