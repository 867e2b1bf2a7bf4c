// Editor: files from outside the project brought into it (fonts, sounds, scripts, the textures
// of an imported model), and the mesh import that does it for a model's textures.
#include "Editor.h"

#include "EditorUi.h"
#include "KLevel.h"
#include "KScene.h"

#include "ProjectAssets.h"

#include "KLog.h"
#include "KTools.h"

#if __has_include("KAssimpMeshLoader.h")
#include "KAssimpMeshLoader.h"
// Selects the real body of importMeshFiles(); without the importer's header the editor still
// builds and that method reports failure.
#define KORVANE_HAVE_IMPORTER 1
#endif

namespace
{
const char* const SOURCE = "editorfltk/editor/EditorAssets";
}

// Needs both a project path and an existing file at it. Until then there is no project folder to
// copy into, and the methods below hand paths back unchanged.
bool Editor::hasProjectOnDisk() const
{
    return !m_projectFile.empty() && isFileExist(m_projectFile.c_str());
}

// Returns the path unchanged when there is no project on disk, the path inside the project on
// success, and an empty string on failure. The message is optional and is written only on failure,
// so a caller has to test the result.
std::string Editor::bringIntoProject(const std::string& path, const char* folder, std::string* message)
{
    if (!hasProjectOnDisk() || path.empty())
        return path;
    std::string error;
    std::string inProject = ProjectAssets(getRepertory(m_projectFile)).bringIn(path, folder, &error);
    if (inProject.empty())
    {
        std::string text = "Could not bring " + path + " into the project: " + error;
        KLOG(K_LOG_ERROR, "Editor::bringIntoProject", SOURCE, "%s", text.c_str());
        if (message)
            *message = text;
    }
    else if (inProject != path)
        KLOG(K_LOG_INFO, "Editor::bringIntoProject", SOURCE, "%s copied into the project as %s", path.c_str(),
             inProject.c_str());
    return inProject;
}

// Unlike bringIntoProject(), a failed copy gives back the original name, so the reference to the
// script is not lost; the message tells of the failure. A successful copy is returned relative to
// the project folder.
std::string Editor::bringScriptIntoProject(const std::string& scriptFile, std::string* message)
{
    if (!hasProjectOnDisk() || scriptFile.empty())
        return scriptFile;
    ProjectAssets assets(getRepertory(m_projectFile));
    const std::string path = getGlobalFilename(assets.getDirectory(), scriptFile);
    // A script already inside the project, or one that does not exist, keeps the name exactly as
    // it was written.
    if (assets.contains(path) || !isFileExist(path.c_str()))
        return scriptFile;
    std::string inProject = bringIntoProject(path, "scripts", message);
    return inProject.empty() ? scriptFile : assets.relative(inProject);
}

std::string Editor::getProjectDirectory() const
{
    return hasProjectOnDisk() ? ProjectAssets(getRepertory(m_projectFile)).getDirectory() : std::string();
}

// With a null folder nothing is copied, and an outside path goes straight to relative(). A failed
// copy yields an empty string, not the original path.
std::string Editor::projectRelativePath(const std::string& path, const char* folder, std::string* message)
{
    if (!hasProjectOnDisk() || path.empty())
        return path;
    ProjectAssets assets(getRepertory(m_projectFile));
    std::string inProject = path;
    if (!assets.contains(path) && folder)
        inProject = bringIntoProject(path, folder, message);
    return inProject.empty() ? std::string() : assets.relative(inProject);
}

bool Editor::importMesh(const char* path, std::string* message)
{
    // The imported entity is a change of the level like any added object: one undo step.
    KScene* scene = m_level ? m_level->getCurrentScene() : nullptr;
    unsigned int objects = scene ? scene->getObjectsNumber() : 0;
    bool imported = importMeshFiles(path, message);
    // Compares object counts instead of trusting the result: an import that added nothing leaves
    // no undo step, and one that reported failure after adding objects still gets one.
    if (scene && scene->getObjectsNumber() != objects)
        recordChange();
    return imported;
}

bool Editor::importMeshFiles(const char* path, std::string* message)
{
#ifdef KORVANE_HAVE_IMPORTER
    // The progress window, with Cancel, while assimp reads the file.
    KImportProgress progress;
    // Without a user interface the callback stays empty. Otherwise it returns false once Cancel
    // has been pressed.
    if (m_ui)
        progress = [this, path](float fraction) {
            EditorUi::Progress shown;
            shown.title = "Import Mesh";
            shown.step = fraction < 1.0f ? "Reading" : "Converting";
            shown.file = path ? path : "";
            shown.fraction = fraction;
            shown.cancellable = true;
            m_ui->showProgress(shown);
            return !m_ui->isProgressCancelled();
        };
    // Hides the progress window from its destructor, so both returns below are covered, as is an
    // exception.
    struct HideProgress
    {
        EditorUi* ui;
        ~HideProgress()
        {
            if (ui)
                ui->hideProgress();
        }
    } hide{m_ui};
    // With no project folder to copy into, the importer gets no texture callbacks.
    if (!hasProjectOnDisk())
        return K_importAssimpMeshes(path, message, nullptr, progress);
    ProjectAssets assets(getRepertory(m_projectFile));
    KImportTextures textures;
    // A texture that cannot be brought in keeps its place (and the reason is logged).
    textures.external = [&](const std::string& file) {
        if (!isFileExist(file.c_str()))
            return file;
        // No message is passed, so a texture that fails to copy does not overwrite the message of
        // the import itself.
        std::string inProject = bringIntoProject(file, "maps", nullptr);
        return inProject.empty() ? file : inProject;
    };
    // Textures stored inside the model have no file to fall back on, so a failed store returns an
    // empty name.
    textures.embedded = [&](const std::string& name, const unsigned char* bytes, size_t size) {
        std::string error;
        std::string file = assets.store(bytes, size, name, "maps", &error);
        if (file.empty())
            KLOG(K_LOG_ERROR, "Editor::importMesh", SOURCE, "embedded texture %s of %s: %s", name.c_str(), path,
                 error.c_str());
        return file;
    };
    // The callbacks hold references to locals of this method, so they are valid only during this
    // call.
    return K_importAssimpMeshes(path, message, &textures, progress);
#else
    if (message)
        *message = std::string("Could not import \"") + (path ? path : "") + "\": the importer is not available";
    return false;
#endif
}
