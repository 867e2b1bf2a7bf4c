// Editor: projects and levels, the window title, the renderer by name and the game plugin.
#include "Editor.h"

#include "EditorUi.h"
#include "EditorWindowState.h"
#include "Plugin.h"

#include "KLevelFile.h"
#include "KPackageManagerNPK.h"
#include "ProjectInfo.h"

#include "KEngine.h"
#include "KLevel.h"
#include "KLog.h"
#include "KRenderer.h"
#include "KRendererManager.h"
#include "KSafeFile.h"
#include "RecentProjects.h"
#include "KScene.h"
#include "KTools.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace
{
// Creates, opens and saves projects and levels, and swaps the renderer and the game plugin along
// with them. Creating and opening a project share one path: settle the project file first, switch
// the working directory, free the old package, clear and restart the editor, then bring in the
// plugin and a level. That order matters, because the plugin is looked up in the working directory
// and an early failure must leave the present project open. Saving goes from the level to the
// project file to the edited mesh files, and the level counts as saved only when its own file and
// the mesh files are written.
const char* const SOURCE = "editorfltk/editor/EditorProject";
const char* const PROJECT_EXTENSION = ".kproj";
const char* const PROJECT_FOLDERS[] = {"levels", "maps", "meshs", "sounds", "scripts", "shaders", "fonts"};
const char* const PLAYER_NAME = "KorvanePlayer";
const char* const GAME_PLUGIN_NAME = "Game.so";

bool endsWith(const std::string& text, const std::string& end)
{
    // The size is compared first, because the subtraction would wrap around for a text shorter
    // than the end.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives an empty string when the directory can not be read, which getPlayerDirectories skips. The
// slash at the end lets a file name be appended directly.
std::string currentDirectory()
{
    char path[PATH_MAX];
    if (!getcwd(path, sizeof(path)))
        return std::string();
    return std::string(path) + "/";
}

// Frees the package of the previous project, so the next one reads its own files.
void unmountPackage(KPackageManagerNPK* manager)
{
    if (manager && manager->getMountedPackage())
        manager->unmountPackage(manager->getMountedPackage());
}
}

// The order is the search order of copyPlayerInto: beside the executable, then the current
// directory, then the working directory of the editor.
std::vector<std::string> Editor::getPlayerDirectories() const
{
    std::vector<std::string> directories;
    for (const std::string& directory :
         {EditorWindowState::getExecutableDirectory(), currentDirectory(), EditorWindowState::getInstance()->workingDirectory})
    {
        if (directory.empty())
            continue;
        // The slash is added before comparing, so "/opt/tools" and "/opt/tools/" count as one
        // directory.
        std::string withSlash = directory.back() == '/' ? directory : directory + "/";
        if (std::find(directories.begin(), directories.end(), withSlash) == directories.end())
            directories.push_back(withSlash);
    }
    return directories;
}

// A missing player does not stop the new project: the failure is logged and shown, and the caller
// goes on.
void Editor::copyPlayerInto(const std::string& projectDirectory)
{
    const std::vector<std::string> directories = getPlayerDirectories();
    std::string text;
    const std::string target = getGlobalFilename(projectDirectory, PLAYER_NAME);
    for (const std::string& directory : directories)
    {
        const std::string player = directory + PLAYER_NAME;
        if (!isFileExist(player.c_str()))
            continue;
        if (copyFile(player.c_str(), target.c_str()))
            return;
        text = "Could not copy the player " + player + " to " + target + ": Run Game will not start";
        // The first player found decides: if it can not be copied, the remaining directories are
        // not tried.
        break;
    }
    // Still empty only when no directory held a player, so the message lists the places searched.
    if (text.empty())
    {
        text = std::string("The new project has no player: ") + PLAYER_NAME + " was found in none of ";
        for (size_t i = 0; i < directories.size(); i++)
            text += (i == 0 ? "" : ", ") + directories[i];
        text += ". Copy it into " + projectDirectory + " to run the game.";
    }
    KLog::m_string = text;
    KLog::log(K_LOG_ERROR, "Editor::newProject", SOURCE, __LINE__);
    if (m_ui)
        m_ui->alert(text);
}

std::string Editor::getLevelName() const
{
    if (m_levelFile.empty())
        return std::string();
    return getLocalFilename(getRepertory(m_levelFile), m_levelFile);
}

// Only stores the title and raises a flag; no window is touched here.
void Editor::setTitleText(const std::string& title)
{
    m_title = title;
    m_titleChanged = true;
}

// With the suffix " *" the title reads like "Korvane - game.kproj - one.level *"; a null suffix
// adds nothing.
void Editor::updateTitle(const char* suffix)
{
    setTitleText("Korvane - " + m_projectFile + " - " + getLevelName() + (suffix ? suffix : ""));
}

bool Editor::newProject(const char* path)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    if (!path || !path[0])
        return false;

    std::string projectPath = path;
    // "game" becomes "game.kproj", while a path that already has the extension is kept.
    if (!endsWith(projectPath, PROJECT_EXTENSION))
        projectPath += PROJECT_EXTENSION;

    ProjectInfo info;
    // Written before any state changes, so a place that can not be written to leaves the present
    // project open.
    if (!info.write(projectPath.c_str()))
    {
        KLOG(K_LOG_ERROR, "Editor::newProject", SOURCE, "Could not write the project file %s: %s",
             projectPath.c_str(), std::strerror(errno));
        return false;
    }

    std::string directory = getRepertory(projectPath);
    for (const char* folder : PROJECT_FOLDERS)
        createDirectory(getGlobalFilename(directory, folder).c_str());

    // Before the working directory switches: it is the last place the player is looked for.
    copyPlayerInto(directory);

    state->setWorkingDirectory(directory);
    m_projectFile = projectPath;
    RecentProjects::remember(m_projectFile);
    // Forgets the level of the previous project before the title is built from it.
    m_levelFile.clear();
    updateTitle(nullptr);

    unmountPackage(m_packageManager);
    clear();
    start();
    newLevel();
    loadGamePlugin();
    return true;
}

bool Editor::openProject(const char* path)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    if (!path || !path[0])
        return false;

    ProjectInfo info;
    // Read before anything is switched, so an unreadable file leaves the present project as it is.
    if (!info.read(path))
    {
        KLog::m_string = std::string("Could not read the project file ") + path;
        KLog::log(K_LOG_WARNING, "Editor::openProject", SOURCE, __LINE__);
        return false;
    }

    std::string projectPath = path;
    std::string directory = getRepertory(projectPath);
    state->setWorkingDirectory(directory);
    m_projectFile = projectPath;
    RecentProjects::remember(m_projectFile);
    // Temporaries of saves that were killed part-way are no files of the project.
    KSafeFile::removeStrayTemporaries(directory.empty() ? "." : directory.c_str(), true);

    unmountPackage(m_packageManager);
    clear();
    start();
    loadGamePlugin();

    // A name that no renderer has leaves the current renderer in use.
    setRendererByName(info.renderer.c_str());

    if (KPackageManager* manager = KEngine::getInstance()->getPackageManager())
    {
        // The package is looked for beside the project file under the same name: "game.kproj"
        // leads to "game.npk". It is optional, and the project opens without it.
        std::string packageName = getLocalFilename(directory, projectPath);
        size_t extension = packageName.find(PROJECT_EXTENSION);
        if (extension != std::string::npos)
            packageName = packageName.substr(0, extension) + ".npk";
        std::string packagePath = getGlobalFilename(directory, packageName);
        if (isFileExist(packagePath.c_str()))
            manager->loadPackage(packagePath.c_str());
    }

    // Both start a new undo history: the previous project's snapshots are not reachable.
    if (info.startLevel.empty() || !loadLevel(info.startLevel.c_str()))
        newLevel();
    // True even if the start level could not be read: the project is then open with a new level.
    return true;
}

void Editor::newLevel()
{
    resetView();
    m_level->clear();
    // Gives the cleared level one scene to work in; deleteCurrentScene in turn refuses to remove
    // the last one.
    m_level->addNewScene()->setName("Scene-1");
    m_levelFile.clear();
    // Undoing into another level would bring back objects of a document that is closed.
    resetUndo();
}

bool Editor::loadLevel(const char* path)
{
    if (!path || !path[0])
        return false;
    // A level of thousands of objects shows its progress while it is read.
    bool showing = false;
    if (m_ui)
        xmlSetLevelLoadProgress([this, path, &showing](size_t done, size_t total) {
            EditorUi::Progress progress;
            progress.title = "Opening level";
            progress.step = "Reading objects: " + std::to_string(done) + " of " + std::to_string(total);
            progress.file = path;
            // A total of 0 would divide by zero, so -1.0 is passed instead of a share; 50 of 200
            // gives 0.25.
            progress.fraction = total ? static_cast<double>(done) / static_cast<double>(total) : -1.0;
            m_ui->showProgress(progress);
            showing = true;
        });
    bool loaded = KEngine::getInstance()->getLevelLoader()->loadData(path, m_level);
    // The callback refers to local variables of this call, so it is removed right after loading,
    // before any return.
    xmlSetLevelLoadProgress(KLevelLoadProgress());
    // Set only when the callback ran, which also means that m_ui is not null.
    if (showing)
        m_ui->hideProgress();
    // On failure the level file name, the view and the undo history are left as they were.
    if (!loaded)
        return false;

    m_levelFile = path;
    resetView();
    if (KScene* scene = m_level->getCurrentScene())
        scene->updateObjectsMatrices();
    resetUndo();
    return true;
}

// A failed level or mesh file makes the save fail, while a project file that can not be written is
// only logged.
bool Editor::saveLevel()
{
    // xmlLevelSave leaves errno telling why it failed.
    // The level on disk (or a mesh file) is not what the editor has: keep showing unsaved changes.
    auto failed = [this](const std::string& text) {
        // Runs for both kinds of failure. Without a user interface set, a temporary one shows the
        // alert.
        updateTitle(" *");
        if (m_ui)
            m_ui->alert(text);
        else
            EditorUi().alert(text);
        return false;
    };
    // Cleared so that an error left by an earlier call is not reported as the reason; if it stays
    // 0, the text says "unknown error".
    errno = 0;
    if (m_levelFile.empty() || !xmlLevelSave(m_level, m_levelFile.c_str()))
    {
        // A level without a file name never reaches the write, so errno tells nothing and ENOENT
        // stands in for it.
        int error = m_levelFile.empty() ? ENOENT : errno;
        std::string text = "Could not save the level to \"" + m_levelFile + "\": " +
                           (error ? std::strerror(error) : "unknown error");
        KLOG(K_LOG_ERROR, "Editor::saveLevel", SOURCE, "%s", text.c_str());
        return failed(text);
    }

    ProjectInfo info;
    if (m_renderer && m_renderer->getName())
        info.renderer = m_renderer->getName();
    // Makes the level just saved the one openProject loads next time.
    info.startLevel = m_levelFile;
    // Without a project there is no project file to write.
    if (!m_projectFile.empty() && !info.write(m_projectFile.c_str()))
        KLOG(K_LOG_WARNING, "Editor::saveLevel", SOURCE, "Could not write the project file %s: %s",
             m_projectFile.c_str(), std::strerror(errno));

    // Applied materials live in mesh files: the level is only saved once they are too.
    std::string meshErrors;
    // Goes on after a failed mesh, so the others are still written and one alert lists the
    // failures, one per line.
    for (KMeshRef* ref : m_materialEdits.unsavedMeshes())
    {
        std::string error;
        if (!saveMeshFile(ref, &error))
            meshErrors += (meshErrors.empty() ? "" : "\n") + error;
    }
    if (!meshErrors.empty())
        return failed(meshErrors);

    markLevelSaved();
    refreshTitle();
    return true;
}

void Editor::setRendererByName(const char* name)
{
    KEngine* engine = KEngine::getInstance();
    KRendererCreator* creator = engine->getRendererManager()->getRendererByName(name);
    // Both early returns come before the old renderer is touched, so a failed change keeps a
    // working one.
    if (!creator)
        return;
    KRenderer* renderer = creator->getNewRenderer();
    if (!renderer)
        return;
    if (m_renderer)
    {
        // Detaches the engine first, so it does not point to a renderer that is being destroyed.
        engine->setRenderer(nullptr);
        m_renderer->destroy();
    }
    m_renderer = renderer;
    engine->setRenderer(m_renderer);
}

// Uses the working directory, so it has to run after setWorkingDirectory. The result of the load
// is not passed on: a project opens whether or not it has a plugin.
void Editor::loadGamePlugin()
{
    std::string path = getGlobalFilename(EditorWindowState::getInstance()->workingDirectory, GAME_PLUGIN_NAME);
    // The previous plugin goes before the next one is loaded; deleting a null pointer at the first
    // call does nothing.
    delete m_gamePlugin;
    m_gamePlugin = new Plugin();
    m_gamePlugin->load(path);
}
