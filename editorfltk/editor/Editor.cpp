// Editor: construction, engine wiring (start and clear), the viewport's first draw, the timer
// step and the shutdown.
#include "Editor.h"

#include "EditorUi.h"
#include "EditorWindowState.h"
#include "KInput.h"
#include "KWinContext.h"
#include "Plugin.h"
#include "UndoDirectory.h"

#include "KALContext.h"
#include "KBulletContext.h"
#include "KGLContext.h"
#include "KScript.h"
#include "KScriptLimits.h"
#include "KScriptSandbox.h"

#include "KEngineWiring.h"
#include "KFixedRenderer.h"
#include "KRenderers.h"
#include "KStandardRenderer.h"
#include "KMeshFile.h"

#if __has_include("KAssimpMeshLoader.h")
#include "KAssimpMeshLoader.h"
// Set only when the header is found; start() then passes assimpMeshLoad to the wiring, and
// otherwise calls it without a mesh loader.
#define KORVANE_HAVE_ASSIMP_LOADER 1
#endif

#include "KPackageManagerNPK.h"

#include "KEngine.h"
#include "KGame.h"
#include "KLevel.h"
#include "KLog.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KRenderer.h"
#include "KScene.h"
#include "KTools.h"
#include "KVector4.h"

#include <FL/Fl.H>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const SOURCE = "editorfltk/editor/Editor";

Editor* s_editor = nullptr;
// Survives destroyInstance, so an editor built again after a shutdown does not register the exit
// handler twice.
bool s_exitHandlerRegistered = false;

// Indexed directly by GuiEntity, so the order must match the enum: GUI_LIGHT is 10 and entry 10 is
// light.mesh. A new helper needs its path at the same place; a missing entry at the end would be a
// null pointer.
const char* const s_guiMeshPaths[GUI_ENTITIES_NUMBER] = {
    "gui/meshs/sphere.mesh",  "gui/meshs/cone.mesh",    "gui/meshs/box.mesh",     "gui/meshs/plane.mesh",
    "gui/meshs/x.mesh",       "gui/meshs/y.mesh",       "gui/meshs/z.mesh",       "gui/meshs/xcircle.mesh",
    "gui/meshs/ycircle.mesh", "gui/meshs/zcircle.mesh", "gui/meshs/light.mesh",   "gui/meshs/camera.mesh",
    "gui/meshs/sound.mesh",
};

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    // getcwd returns null when it fails, for instance when the path does not fit the buffer; "."
    // still gives the error text a usable relative path.
    return getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string(".");
}
}

const char* Editor::GUI_MESHES_DIRECTORY = "gui/meshs";

const char* Editor::getGuiMeshPath(GuiEntity entity)
{
    if (entity < 0 || entity >= GUI_ENTITIES_NUMBER)
        return nullptr;
    return s_guiMeshPaths[entity];
}

// Loads each file into a throwaway mesh, destroyed at once whatever the result, and stops at the
// first failure. Nothing is kept: loadGuiEntities() reads the files again.
bool Editor::checkGuiMeshes(EditorUi* ui)
{
    for (int i = 0; i < GUI_ENTITIES_NUMBER; ++i)
    {
        KMesh* mesh = KMesh::getNew();
        bool loaded = xmlMeshLoad(s_guiMeshPaths[i], mesh);
        mesh->destroy();
        if (loaded)
            continue;
        std::string file = s_guiMeshPaths[i];
        // Keeps what follows the last slash: in "gui/meshs/x.mesh" it is at 9, so the name starts
        // at 10 and is "x.mesh". Without a slash, npos + 1 wraps to 0 and the whole text stays.
        file = file.substr(file.rfind('/') + 1);
        std::string directory = currentDirectory() + "/" + GUI_MESHES_DIRECTORY;
        std::string text = "The editor cannot start: the helper mesh \"" + file +
                           "\" is missing or unreadable in \"" + directory + "\"";
        KLog::m_string = text;
        KLog::log(K_LOG_ERROR, "Editor::checkGuiMeshes", SOURCE, __LINE__);
        if (ui)
            ui->alert(text);
        return false;
    }
    return true;
}

Editor* Editor::getInstance()
{
    if (!s_editor)
    {
        // Called before the atexit registration because exit handlers and static destructors run
        // in reverse order: static state this call creates is still there when destroyInstance
        // runs at exit.
        EditorWindowState::getInstance();
        if (!s_exitHandlerRegistered)
        {
            s_exitHandlerRegistered = true;
            std::atexit(destroyInstance);
        }
        s_editor = new Editor();
    }
    return s_editor;
}

Editor* Editor::getExisting()
{
    return s_editor;
}

// Can be called by hand and again by the exit handler; the second call finds no editor and
// returns.
void Editor::destroyInstance()
{
    if (!s_editor)
        return;
    Editor* editor = s_editor;
    // Cleared before the delete, so code reached from the destructor gets null from getExisting()
    // instead of a half-destroyed editor.
    s_editor = nullptr;
    // The GL services and the renderer free their GL objects: the viewport's context must be
    // current.
    if (editor->m_ui)
        editor->m_ui->makeViewportCurrent();
    delete editor;
}

Editor::Editor() : m_textIcon(nullptr)
{
    // Claimed before start() and the first snapshot, since the snapshot slots are files in this
    // directory. When the claim fails, m_undoDirectory stays empty.
    m_undoFolder.reset(new UndoDirectory());
    if (m_undoFolder->claim(EditorWindowState::getTemporaryDirectory()))
        m_undoDirectory = m_undoFolder->getPath();

    m_soundContext = new KALContext();
    m_renderingContext = new KGLContext();
    m_physicsContext = new KBulletContext();
    // Opening a project runs the top level of its scripts (to find their public variables): they
    // run sandboxed, within an instruction budget and a memory cap, so a project from anywhere can
    // neither run commands nor hold the editor.
    KScriptSandbox::setEnabled(true);
    KScriptLimits::setInstructionBudget(KScriptLimits::EDITOR_INSTRUCTION_BUDGET);
    KScriptLimits::setMemoryCap(KScriptLimits::getMemoryCapSetting(KScriptLimits::EDITOR_MEMORY_CAP));
    m_scriptContext = new KScript();
    m_inputContext = new KInput();
    m_systemContext = new KWinContext();
    m_level = new KLevel();
    m_game = new KGame();
    m_packageManager = new KPackageManagerNPK();

    m_physicsContext->setSimulationQuality(2);

    // Needs every service, the level, the game and the package manager to exist, as it hands them
    // to the engine.
    start();
    // The undo history starts at the empty level.
    writeSnapshot(0);
    // The state just written counts as the saved one, so a fresh editor reports no unsaved
    // changes.
    m_savedState = m_slotStates[0];

    m_textIcon.setText("T");
    m_transformMode = TRANSFORM_TRANSLATE;
    m_pickedAxis = 0;

    resetView();
}

Editor::~Editor()
{
    // Runs first, while the services still exist and are still set in the engine, because the
    // renderer and the level contents are released here.
    clear();
    // A normal end leaves nothing to recover.
    m_undoFolder->remove();

    // The engine is not destroyed here, so each of its pointers is emptied before the object
    // behind it is deleted.
    KEngine* engine = KEngine::getInstance();
    engine->setGame(nullptr);
    engine->setLevel(nullptr);
    engine->setRenderer(nullptr);
    engine->setRenderingContext(nullptr);
    engine->setSoundContext(nullptr);
    engine->setPhysicsContext(nullptr);
    engine->setScriptContext(nullptr);
    engine->setInputContext(nullptr);
    engine->setSystemContext(nullptr);
    engine->setPackageManager(nullptr);

    delete m_game;
    delete m_level;
    delete m_renderingContext;
    delete m_soundContext;
    delete m_physicsContext;
    delete m_scriptContext;
    delete m_inputContext;
    delete m_systemContext;
    delete m_packageManager;
}

void Editor::start()
{
    KEngine* engine = KEngine::getInstance();

    // Read before the wiring, which takes it as an argument; it also picks the renderer below. An
    // unknown version is 0 and so leads to the fixed renderer.
    m_glMajorVersion = parseGLMajorVersion(m_renderingContext->getVersionText());

    KEngineServices services;
    services.sound = m_soundContext;
    services.rendering = m_renderingContext;
    services.physics = m_physicsContext;
    services.script = m_scriptContext;
    services.input = m_inputContext;
    services.system = m_systemContext;
    services.packageManager = m_packageManager;
#ifdef KORVANE_HAVE_ASSIMP_LOADER
    KEngineWiring::start(services, m_glMajorVersion, assimpMeshLoad);
#else
    KEngineWiring::start(services, m_glMajorVersion);
#endif

    engine->setLevel(m_level);
    m_level->addNewScene()->setName("Scene-1");
    engine->setGame(m_game);

    if (!m_renderer)
        m_renderer = m_glMajorVersion >= 2 ? createStandardRenderer() : createFixedRenderer();
    engine->setRenderer(m_renderer);

    loadGuiEntities();
}

// Fills every slot: a mesh that fails to load gives an entity without a mesh, so getGuiEntity()
// does not return null between start() and clear(). The mesh references are kept in m_guiMeshes,
// which clear() empties after the entities are deleted.
void Editor::loadGuiEntities()
{
    for (int i = 0; i < GUI_ENTITIES_NUMBER; ++i)
    {
        KMesh* mesh = KMesh::getNew();
        if (xmlMeshLoad(s_guiMeshPaths[i], mesh))
        {
            KMeshRef* ref = KMeshRef::getNew(mesh, s_guiMeshPaths[i]);
            m_guiMeshes.addRef(ref);
            m_guiEntities[i] = new KOEntity(ref);
        }
        else
        {
            // No reference was made for this mesh, so it has to be destroyed here.
            mesh->destroy();
            m_guiEntities[i] = new KOEntity(nullptr);
        }
    }
}

void Editor::clear()
{
    KEngine* engine = KEngine::getInstance();

    // Taken by reference so that the array slot itself becomes null, which is what getGuiEntity()
    // returns after clear().
    for (KOEntity*& entity : m_guiEntities)
    {
        delete entity;
        entity = nullptr;
    }

    m_level->clear();

    if (m_renderer)
    {
        // Detached before it is destroyed, so the engine keeps no dangling pointer; a different
        // renderer set in the engine is left alone.
        if (engine->getRenderer() == m_renderer)
            engine->setRenderer(nullptr);
        m_renderer->destroy();
        m_renderer = nullptr;
    }

    delete m_gamePlugin;
    m_gamePlugin = nullptr;
    for (Plugin* plugin : m_plugins)
        delete plugin;
    m_plugins.clear();

    m_guiMeshes.clear();
    // The selection owns nothing; its pointers went stale when the level was emptied above.
    m_selection.clear();

    KEngineWiring::clear();
}

void Editor::resetView()
{
    m_camera.setPosition(KVector3(0.0f, -200.0f, 200.0f));
    m_camera.setEulerRotation(KVector3(40.0f, 0.0f, 0.0f));
    m_camera.setClippingNear(1.0f);
    m_camera.setClippingFar(100000.0f);
    m_camera.enableOrtho(false);
    m_camera.setFov(m_perspectiveFov);
    m_viewPreset = VIEW_PERSPECTIVE;
    // The home view's centre meets the ground 200 / cos 40 degrees away.
    m_pivotDistance = 261.080756f;
    m_camera.updateMatrix();
    m_selection.clear();
    m_selectionCenter = KVector3(0.0f, 0.0f, 0.0f);
}

void Editor::setUi(EditorUi* ui)
{
    m_ui = ui;
}

void Editor::firstDraw()
{
    EditorWindowState* state = EditorWindowState::getInstance();
    if (m_firstDrawDone)
        return;
    // Set before the work, so a draw triggered while the project opens does not run these steps a
    // second time.
    m_firstDrawDone = true;

    KRenderingContext* render = KEngine::getInstance()->getRenderingContext();
    if (render)
    {
        const char* version = render->getVersionText();
        KLog::m_string = std::string("Render version : ") + (version ? version : "");
        KLog::log(K_LOG_INFO, "GLBox::draw", "editorfltk/fluid/glbox", 124);
        render->setClearColor(KVector4(0.18f, 0.32f, 0.45f, 1.0f));
    }

    if (!state->commandLineProject.empty())
        openProject(state->commandLineProject.c_str());

    if (m_ui)
        m_ui->rebuildSceneTree();
    // Comes last: tick() and editorTick() hold back until this is set, so no timer step runs on a
    // project still being opened.
    state->viewportInitialised = true;
}

void Editor::setViewportFocus(bool focus)
{
    EditorWindowState::getInstance()->viewportHasFocus = focus;
    // Key-up events go to the widget that has the focus: keys held now would stay down forever.
    if (!focus && m_inputContext)
        m_inputContext->releaseAllKeys();
    // A tap not yet handled by tick() is dropped too, or the camera would still move one step
    // after the focus is lost.
    if (!focus)
        m_pendingKeys.clear();
}

// The offset is along the camera's own axes (-Z is forward). The matrix only rotates it into world
// directions, and the result is added to the position. The matrix is then updated so the next move
// and the redraw use the new place.
void Editor::moveCameraLocal(const KVector3& offset)
{
    KVector3 worldOffset = m_camera.getMatrix()->getRotatedVector3(offset);
    m_camera.setPosition(m_camera.getPosition() + worldOffset);
    m_camera.updateMatrix();
    if (m_ui)
        m_ui->redrawViewport();
}

void Editor::tick()
{
    EditorWindowState* state = EditorWindowState::getInstance();
    if (!state->viewportInitialised)
        return;

    KEngine* engine = KEngine::getInstance();
    if (KInputContext* input = engine->getInputContext())
    {
        // A key held moves every tick; a tap shorter than a tick still moves one step.
        float s = getKeyStep();
        auto held = [&](const char* key) {
            bool pending = m_pendingKeys.find(key[0]) != std::string::npos;
            return input->isKeyPressed(key) || pending;
        };
        // Each pair of opposite keys is one if/else, so W wins over S, A over D and E over C; keys
        // of different pairs add up.
        if (held("W"))
            moveCameraLocal(KVector3(0.0f, 0.0f, -s));
        else if (held("S"))
            moveCameraLocal(KVector3(0.0f, 0.0f, s));
        if (held("A"))
            moveCameraLocal(KVector3(-s, 0.0f, 0.0f));
        else if (held("D"))
            moveCameraLocal(KVector3(s, 0.0f, 0.0f));
        if (held("E"))
            moveCameraLocal(KVector3(0.0f, s, 0.0f));
        else if (held("C"))
            moveCameraLocal(KVector3(0.0f, -s, 0.0f));
        // Cleared once all keys were tested, so a short tap counts for exactly one tick; a key
        // still down goes on through isKeyPressed.
        m_pendingKeys.clear();
    }

    if (m_titleChanged)
    {
        if (m_ui)
            m_ui->setTitle(m_title);
        m_titleChanged = false;
    }

    updateRunState();

    KGame* game = engine->getGame();
    // Changed files are picked up only while the viewport has the focus and no game is running.
    if (state->viewportHasFocus && (!game || !game->isRunning()))
        reloadChangedResources();
}

void Editor::reloadChangedResources()
{
    if (KLevel* level = KEngine::getInstance()->getLevel())
        level->updateModifiedData();
}

void editorTick(void* data)
{
    EditorWindowState* state = EditorWindowState::getInstance();
    // Uses getExisting() so that the timer never builds an editor, neither before the first one
    // nor after a shutdown.
    Editor* editor = Editor::getExisting();
    if (!state->viewportInitialised || !editor)
    {
        // Keep waiting for the first draw rather than stopping the timer for good.
        Fl::add_timeout(0.2, editorTick, data);
        return;
    }
    editor->tick();
    // An FLTK timeout fires once, so each call must arm the next. Arming after tick() means a slow
    // step delays the next one instead of letting steps pile up.
    Fl::add_timeout(0.01, editorTick, data);
}
