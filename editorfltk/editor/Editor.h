// Editor: the editor singleton. It owns the six services it hands to the engine (sound,
// rendering, physics, script, input, system), the engine's game and the one level being edited,
// the current renderer, the package manager, the 13 helper ("gui") entities and their meshes,
// the editor camera, the selection, the undo ring and the project paths and window title.
//
// Ownership: everything above is created and destroyed here (renderers with destroy()); the
// selection only points at objects of the level's current scene, which the scene owns. The user
// interface (EditorUi) is the caller's.
//
// The work is split by role: Editor.cpp (construction, start, clear, tick, shutdown),
// EditorProject.cpp (projects, levels, title, renderer), EditorObjects.cpp (adding, copying,
// deleting, naming, linking), EditorAssets.cpp (files brought into the project), EditorUndo.cpp
// (the snapshot ring), EditorRecovery.cpp (the run state and crash recovery), EditorSelection.cpp
// (selection and picking), EditorTransform.cpp (the transform tools), EditorView.cpp (viewport
// navigation and the editor view drawing), EditorNavigation.cpp (framing, orbit, pan, zoom to the
// cursor, key speeds, preset views), EditorManipulation.cpp (snapping, gizmo space, drag sessions
// with cancel and typed offsets, box select, the placement of new objects).
//
// The editor must first be built while the viewport's GL context is current: start() reads the
// GL version to choose the renderers.
#pragma once

#include "KDataManager.h"
#include "KMatrix4x4.h"
#include "KOCamera.h"
#include "KOText.h"
#include "KQuaternion.h"
#include "KVector2.h"
#include "KVector3.h"
#include "MaterialEdits.h"

#include <memory>
#include <string>
#include <vector>

class EditorUi;
class KALContext;
class KBehavior;
class KBox3d;
class KBulletContext;
class KGLContext;
class KGame;
class KInput;
class KLevel;
class KMesh;
class KMeshRef;
class KOEntity;
class KObject3d;
class KPackageManagerNPK;
class KRenderer;
class KScene;
class KScript;
class KWinContext;
class Plugin;
class UndoDirectory;

// Active transform tool.
enum TransformMode : int
{
    TRANSFORM_TRANSLATE = 1,
    TRANSFORM_ROTATE = 2,
    TRANSFORM_SCALE = 3
};

// The helper entities, in loading order.
enum GuiEntity : int
{
    GUI_SPHERE = 0,
    GUI_CONE,
    GUI_BOX,
    GUI_PLANE,
    GUI_X,
    GUI_Y,
    GUI_Z,
    GUI_XCIRCLE,
    GUI_YCIRCLE,
    GUI_ZCIRCLE,
    GUI_LIGHT,
    GUI_CAMERA,
    GUI_SOUND,
    GUI_ENTITIES_NUMBER
};

class Editor
{
public:
    // ---- Start-up, wiring and shutdown (Editor.cpp) ----

    // The editor, built on the first call (a GL context must be current then).
    static Editor* getInstance();
    // Null when the editor has not been built yet.
    static Editor* getExisting();
    // Runs the shutdown (clear, undo directory removed, services destroyed); the next
    // getInstance builds a new editor. Called at process exit when nobody did it before.
    static void destroyInstance();

    // Directory of the helper meshes, relative to the current directory.
    static const char* GUI_MESHES_DIRECTORY;
    // "gui/meshs/<name>.mesh" of each helper entity.
    static const char* getGuiMeshPath(GuiEntity entity);
    // True when every helper mesh file is a readable mesh. Otherwise logs an error naming the
    // first missing file and the directory it was looked for in, alerts ui (when given) with the
    // same text, and returns false: the program then refuses to start.
    static bool checkGuiMeshes(EditorUi* ui);

    // Wires the engine: package manager, services, loaders, behaviours, renderers, level with
    // "Scene-1", game, renderer and helper entities.
    void start();
    // Undoes start(): helper entities, level contents, renderer, plugins, helper meshes,
    // selection, loader chains, behaviour and renderer registries.
    void clear();
    // Editor camera to its home pose; selection emptied; selectionCenter zeroed.
    void resetView();

    // The viewport's first-draw steps: logs the render version, sets the clear colour, opens the
    // command-line project of EditorWindowState (when there is one) and rebuilds the scene tree;
    // then marks the viewport initialised. Only the first call does anything.
    void firstDraw();
    // One timer step without re-arming: keyboard camera movement, the title copied to the UI,
    // live reload of changed level resources. Does nothing before the viewport's first draw.
    void tick();
    // The viewport gained or lost the keyboard focus; losing it releases every held key.
    void setViewportFocus(bool focus);

    // The UI the editor reports to; null restores the logging default.
    void setUi(EditorUi* ui);
    EditorUi* getUi() const { return m_ui; }

    // ---- Projects and levels (EditorProject.cpp) ----

    // Creates a project at path (".kproj" appended when missing), copies the player into it and
    // opens it. False when the project file cannot be written; nothing changes then. A player
    // that cannot be found or copied is alerted (naming where it was looked for); the project is
    // still made.
    bool newProject(const char* path);
    // Where newProject looks for the player, in order, each ending with '/': the running
    // executable's own directory (an installed editor's bin/), the current directory (the program
    // changes to its own directory at start) and the working directory before the switch.
    std::vector<std::string> getPlayerDirectories() const;
    // False, with everything as it was, for null or an unreadable project file.
    bool openProject(const char* path);
    // Replaces the level by an empty one with "Scene-1"; levelFile becomes empty.
    void newLevel();
    // True when the level file was loaded; the undo ring is reset then.
    bool loadLevel(const char* path);
    // Writes the level to levelFile and the project file. A level that cannot be written keeps
    // the title's " *", is logged and alerted, and returns false.
    bool saveLevel();
    // Title "Korvane - <project> - <level name>[suffix]"; null suffix for none.
    void updateTitle(const char* suffix);
    // True when the level (or an applied material) differs from what was last loaded or saved:
    // after every recorded change, and after an undo or redo away from the saved state; cleared
    // by a successful saveLevel, loadLevel, newLevel, newProject and openProject. Closing or
    // replacing the level asks first then. The title then ends in " *".
    bool hasUnsavedChanges() const;
    // Counts every state of the history as unsaved until the next save (a recovered level).
    void markUnsavedChanges();

    // ---- Crash recovery (EditorRecovery.cpp) ----

    // The run's state in its undo directory (UndoDirectory): project, level file, the snapshot
    // of the present level and whether it is unsaved. Written when any of them changed; the
    // changes, the saves and the timer step call it.
    void updateRunState();
    // Offers the work of editors that are gone (their undo directories in temporaryDirectory, with
    // a free lock): a directory without unsaved changes is removed without a word; for one with
    // them the UI is asked "Recover the unsaved changes of "<level file>" from <date time>?".
    // Recover opens its project and its snapshot as the current level, the level file kept (and
    // untouched on disk) and the level marked unsaved, then removes the directory; Discard removes
    // it; Later keeps it for the next start. Once one is recovered the others are kept too.
    // True when a level was recovered.
    bool recoverAbandonedWork(const std::string& temporaryDirectory);
    // Switches to a registered renderer; an unknown or empty name keeps the current one.
    void setRendererByName(const char* name);
    // Replaces the game plugin by the current project's "Game.so" (Game plugins).
    void loadGamePlugin();

    // ---- Objects (EditorObjects.cpp) ----

    // The path operations do nothing (false) for null or a file the level cannot load.
    bool addEntity(const char* meshPath);
    void addLight();
    void addCamera();
    // A sound or font from outside the open project is first brought into its "sounds" or
    // "fonts" folder (bringIntoProject); message (when given) receives why one could not be.
    bool addSound(const char* soundPath, std::string* message = nullptr);
    bool addText(const char* fontPath, std::string* message = nullptr);
    // Copies of the selected objects one grid step further along X, named after the original
    // with the next free number ("Crate" -> "Crate1", "Crate2"); the copies become the selection.
    void duplicateSelection();
    // Deletes descendants before their ancestors, so no object is freed twice.
    void deleteSelection();
    // name holds the first candidate (base + "0"); it receives the first base<n> that no
    // object of the current scene uses (exact comparison).
    void makeUniqueName(const char* base, std::string* name);
    // Attaches child to parent keeping its world place, orientation and size.
    void linkObjects(KObject3d* parent, KObject3d* child);
    // Detaches object keeping its world place; nothing when either is null.
    void unlinkObject(KObject3d* currentParent, KObject3d* object);

    // ---- Assets of the project (EditorAssets.cpp) ----

    // The file the open project uses for path (see ProjectAssets): path itself when it lies in
    // the project, else its copy in folder ("maps", "fonts", "sounds", "scripts"). Without an
    // open project (or when its project file is gone), path unchanged. Empty when the copy cannot be made; message then says why.
    std::string bringIntoProject(const std::string& path, const char* folder, std::string* message);
    // A LuaScript's scriptFile (relative to the project directory, or absolute) as it should be
    // stored: an existing script from outside the project is brought into "scripts" and named
    // relative to the project ("scripts/spin.lua"); anything else is returned unchanged.
    std::string bringScriptIntoProject(const std::string& scriptFile, std::string* message);
    // The open project's folder; empty without a project on disk.
    std::string getProjectDirectory() const;
    // A file chosen for a behaviour variable as the level stores it: relative to the project
    // folder when it lies inside; from outside, first brought into folder (null: kept where it
    // is, absolute). Empty when the copy could not be made; message then says why.
    std::string projectRelativePath(const std::string& path, const char* folder, std::string* message);
    // The File / Import Mesh operation: K_importAssimpMeshes with the model's textures (files and
    // embedded ones) brought into the project's "maps" folder. False with message as the importer
    // gives it.
    // Recorded as one undo step when it added an entity.
    bool importMesh(const char* path, std::string* message);

    // ---- Copy and paste (EditorClipboard.cpp) ----

    // The clipboard file every editor process of the user shares:
    // $XDG_CACHE_HOME/korvane/clipboard.level (else ~/.cache/...), or the one set.
    std::string getClipboardFile() const;
    void setClipboardFile(const std::string& path) { m_clipboardFile = path; }
    // Writes the selection with its children, behaviours and physics to the clipboard file, in
    // the level format. False (and logged) when nothing is selected or the file cannot be written.
    bool copySelection();
    // Adds the clipboard's objects to the current scene as one undo step, names made unique and
    // placed as Duplicate places copies; the pasted top objects become the selection. False
    // (nothing changed) without a readable clipboard file.
    bool pasteClipboard();

    // ---- Scenes and behaviours, for the scene dialogs and the behaviour page (EditorScenes.cpp) ----

    // Each operation records its undo step once done.
    // Makes scene index current and empties the selection (nothing, and no step, for the current
    // one). False (nothing done) for an index at or beyond the scene count.
    bool switchScene(unsigned int index);
    // Appends a scene named name and makes it current. False for an empty name.
    bool addScene(const char* name);
    // Deletes the current scene and empties the selection. False (nothing done) when the level
    // has only one scene.
    bool deleteCurrentScene();
    // Sets the current scene's name and script file (brought into the project's "scripts"
    // folder when it lies outside).
    void setupCurrentScene(const char* name, const char* scriptFile);
    // Adds a new behaviour of the registered type typeName to object. Null (nothing done, the
    // reason for the log in error) for a missing object or type, or a type made for another kind
    // of object.
    KBehavior* addBehavior(KObject3d* object, const char* typeName, std::string* error);
    // Deletes behaviour index of object. False (nothing done) for null or an index at or beyond
    // the object's behaviour count.
    bool removeBehavior(KObject3d* object, unsigned int index);

    // ---- Undo history (EditorUndo.cpp) ----

    // Records the present level (and the applied materials) as one undo step once a change is
    // complete, and marks the level changed. Consecutive records with the same non-empty
    // mergeKey (one field of one object typed into or dragged) replace the newest step instead of
    // adding one. A slot that cannot be written leaves the ring as it was and returns false; the
    // level still counts as changed.
    bool recordChange(const std::string& mergeKey = std::string());
    // One recorded state back or forward; nothing when there is none. The selection keeps the
    // objects of the same names that the restored state has.
    void undo();
    void redo();
    // undoDirectory + "/<index>.level".
    std::string getSnapshotPath(int index) const;
    // Starts the history at the present level: the counters to 0, the present state written to
    // slot 0 and counted as saved, the applied materials forgotten.
    void resetUndo();

    // ---- Materials (EditorObjects.cpp) ----

    // Writes values into material index of entity's mesh and records the change. False (nothing
    // done) without entity, mesh or such a material.
    bool applyMaterial(KOEntity* entity, unsigned int index, const MaterialValues& values);
    // Writes the mesh of ref over its file (through the safe save). Refused when that file is not
    // one the XML mesh reader reads (an imported .obj, a binary mesh), so a source file is never
    // replaced by XML. False with the reason for the user in error.
    bool saveMeshFile(KMeshRef* ref, std::string* error);

    // ---- Viewport navigation (EditorView.cpp) ----

    // Right drag: dx = lastMouseX - x, dy = lastMouseY - y, in pixels.
    void rotateCamera(float dx, float dy);
    // Wheel: moves along the camera's own Z by amount x translationSpeed.
    void moveCameraByWheel(float amount);
    // The viewport's frame: the running game, or the editor view of the current scene.
    void drawFrame();

    // ---- Camera navigation (EditorNavigation.cpp) ----

    // View > Top / Front / Right look down -Z, along +Y and along -X through orthographic
    // cameras; Perspective returns to the perspective lens keeping the view direction.
    enum ViewPreset : int
    {
        VIEW_PERSPECTIVE = 0,
        VIEW_TOP,
        VIEW_FRONT,
        VIEW_RIGHT
    };
    // World box of the selection (selectionOnly) or of every object of the current scene.
    // Entities and texts count with their boxes, other objects as points. False when empty.
    bool getFramingBox(bool selectionOnly, KBox3d* box) const;
    // Moves the camera along its view direction so the box fills about two thirds of the view
    // (an orthographic camera changes its height instead); nothing for an empty scene.
    void frameSelection();
    void frameScene();
    // The pivot of orbit and pan for a drag starting at the mouse position: the selection's
    // centre, else the point under the cursor, else a point in front of the camera.
    void beginNavigationDrag();
    KVector3 getNavigationPivot() const { return m_navigationPivot; }
    // Turns the view around the pivot; dx = lastMouseX - x, dy = lastMouseY - y as rotateCamera.
    void orbitCamera(float dx, float dy);
    // Moves the camera in its view plane by the mouse movement (dx = x - lastMouseX, dy = y -
    // lastMouseY) so the pivot's depth follows the cursor.
    void panCamera(float dx, float dy);
    // Wheel: moves towards the point under the cursor by 10% of the distance to it per notch
    // (negative amount = forward); an orthographic camera narrows its height the same way.
    void zoomAtCursor(float amount);
    void setViewPreset(ViewPreset preset);
    ViewPreset getViewPreset() const { return m_viewPreset; }
    // Keypad 5: orthographic <-> perspective, keeping the direction.
    void toggleOrthographic();
    // Distance of one W/A/S/D/E/C step: the user's Translation speed once set, else 1% of the
    // distance to the pivot (at least 0.01).
    float getKeyStep() const;
    // A movement key went down: the next tick moves at least one step even when the key is
    // already up again.
    void noteKeyPress(char key);
    // The light the editor view adds while the scene has none (never part of the level).
    void setPreviewLight(bool on) { m_previewLight = on; }
    bool isPreviewLightOn() const { return m_previewLight; }

    // ---- Editor view drawing (EditorView.cpp) ----

    void drawEditorView(KScene* scene);
    void drawGrid();
    // Every visible display of every sub-mesh, positions only.
    void drawRawMesh(KMesh* mesh);
    // The icon's triangles drawn as their edges i0-i1 and i1-i2.
    void drawIconEdges(KMesh* mesh);
    void drawBox(const KBox3d& box);
    void drawBoneCrosses(KOEntity* entity);
    void drawGizmo();
    void drawCircle(int axis, const KMatrix4x4& matrix, bool facingTest);

    // ---- Selection and picking (EditorSelection.cpp) ----

    // Removes the object when selected, else appends it.
    void toggleSelection(KObject3d* object);
    void selectAll();
    // The left-press action (gizmo grab or pick); additive with Shift.
    void selectObjects(KScene* scene, bool additive);
    // Ctrl + left press: a gizmo grab as selectObjects, else the object under the mouse leaves the
    // selection (or joins it when it was not selected).
    void selectObjectsRemoving(KScene* scene);
    // The nearest object hit by the segment; null when none. hitPoint may be null.
    KObject3d* pickObject(KScene* scene, const KVector3& rayStart, const KVector3& rayEnd, KVector3* hitPoint);
    // Ray against a mesh placed by matrix; entity (may be null) poses a skinned mesh first.
    // True with the world distance from start when hit.
    bool rayMeshHit(KMesh* mesh, const KMatrix4x4& matrix, const KVector3& start, const KVector3& end,
                    KOEntity* entity, float* distance);
    bool isSelected(const KObject3d* object) const;
    void clearSelection() { m_selection.clear(); }
    const std::vector<KObject3d*>& getSelection() const { return m_selection; }

    // ---- Transform tools (EditorTransform.cpp) ----

    // Tool button codes 't', 'r', 's'; other codes are ignored.
    void setTransformModeByCode(char code);
    void setTransformMode(TransformMode mode) { m_transformMode = mode; }
    TransformMode getTransformMode() const { return m_transformMode; }
    // The axis test of the active tool; returns and stores the picked axis
    // (0 none, 1 X, 2 Y, 3 Z, 4 free handle).
    int testAxis(KOCamera* camera, const KVector3& start, const KVector3& end, const KVector3& gizmoPosition,
                 float gizmoSize);
    // One left-drag step of the active tool; nothing without selection or picked axis.
    void transformSelection();
    int getPickedAxis() const { return m_pickedAxis; }
    void setPickedAxis(int axis) { m_pickedAxis = axis; }
    // Mean world position of the selection; (0, 0, 0) when empty.
    KVector3 computeSelectionCenter() const;
    // Gizmo matrix of the active tool (rotation, translation, uniform scale).
    KMatrix4x4 getGizmoMatrix(const KVector3& gizmoPosition, float gizmoSize) const;
    // Gizmo placement for the current camera and selectionCenter: 200 units from the camera
    // towards the centre, sized fov x 400 / viewport height (EditorView.cpp).
    KVector3 getGizmoPosition() const;
    float getGizmoSize() const;
    // The editor camera's viewport height in pixels (the viewport's own before the first
    // enable; 1 when both are 0), and the icon size factor 10 / that height.
    float getViewportHeight() const;
    float getScreenFactor() const;
    // Scale of an icon at position that keeps its size on screen: distance x screen factor, or
    // what gives the same pixels through an orthographic camera.
    float getIconScale(const KVector3& position) const;
    // The ray of the mouse position: from the camera position to the far distance.
    void getMouseRay(KVector3* start, KVector3* end) const;

    // ---- Manipulation (EditorManipulation.cpp) ----

    // Snapping of the transform tools: each toggle with its step; Ctrl held during a drag
    // (setSnapInverted) inverts every toggle. Snapped positions and scales are exact multiples of
    // their step; rotations turn by multiples of the angle step.
    struct SnapSettings
    {
        bool translate = false;
        float gridStep = 1.0f;
        bool rotate = false;
        float angleStep = 15.0f;
        bool scale = false;
        float scaleStep = 0.1f;
    };
    SnapSettings& getSnapSettings() { return m_snap; }
    void setSnapInverted(bool inverted) { m_snapInverted = inverted; }
    // Axes of the translate and rotate gizmos: the world's, or the first selected object's
    // (the scale gizmo is always local).
    enum TransformSpace : int
    {
        SPACE_GLOBAL = 0,
        SPACE_LOCAL
    };
    void setTransformSpace(TransformSpace space) { m_transformSpace = space; }
    TransformSpace getTransformSpace() const { return m_transformSpace; }
    // World direction of gizmo axis 0 (X), 1 (Y) or 2 (Z) for the active tool and space.
    KVector3 getGizmoAxis(int axis) const;

    // A drag runs from a gizmo grab (testAxis) to endTransformDrag or cancelTransformDrag.
    bool isTransformDragging() const { return m_dragging; }
    // Left button released: the drag keeps what it did; a drag that moved the selection becomes
    // one undo step (true).
    bool endTransformDrag();
    // Escape: every dragged object gets its transform of the grab back; nothing was recorded, so
    // the ring and the title stay as before the grab. Nothing outside a drag.
    void cancelTransformDrag();
    // Typing during an axis drag: digits, '-', '.' and backspace edit the offset; the selection
    // then stands at exactly that offset from the grab along the dragged axis (degrees for
    // rotate, a factor for scale) and the mouse no longer moves it. False for other characters
    // or outside an axis drag.
    bool typeDragCharacter(char c);
    const std::string& getTypedOffset() const { return m_typedOffset; }
    // Enter: the typed offset stays and the drag ends.
    void applyTypedOffset();

    // Box select: every object of the scene whose screen-space bounding-box centre lies inside the
    // rectangle (window pixels, origin top left, corners in any order) and in front of the
    // camera replaces the selection, is added to it or is removed from it.
    enum BoxSelectMode : int
    {
        BOX_REPLACE = 0,
        BOX_ADD,
        BOX_REMOVE
    };
    void selectInRectangle(KScene* scene, const KVector2& corner1, const KVector2& corner2, BoxSelectMode mode);
    // The rectangle drawn over the view while a box select drag runs.
    void showSelectionRectangle(const KVector2& corner1, const KVector2& corner2);
    void hideSelectionRectangle() { m_rectangleShown = false; }
    // True when the last selectObjects press grabbed no gizmo handle and hit no object.
    bool wasLastPressOnNothing() const { return m_lastPressOnNothing; }

    // Where new objects go: in front of the editor camera at the pivot distance.
    KVector3 getPlacementPoint() const;

    // ---- State read by the UI and tests ----

    KALContext* getSoundContext() const { return m_soundContext; }
    KGLContext* getRenderingContext() const { return m_renderingContext; }
    KBulletContext* getPhysicsContext() const { return m_physicsContext; }
    KScript* getScriptContext() const { return m_scriptContext; }
    KInput* getInputContext() const { return m_inputContext; }
    KWinContext* getSystemContext() const { return m_systemContext; }
    KGame* getGame() const { return m_game; }
    KLevel* getLevel() const { return m_level; }
    KRenderer* getRenderer() const { return m_renderer; }
    KPackageManagerNPK* getPackageManager() const { return m_packageManager; }
    // Major GL version read by the last start(); 0 when unknown.
    int getGLMajorVersion() const { return m_glMajorVersion; }

    const std::string& getUndoDirectory() const { return m_undoDirectory; }
    const std::string& getProjectFile() const { return m_projectFile; }
    const std::string& getLevelFile() const { return m_levelFile; }
    // The UI sets it from its save dialog before saveLevel.
    void setLevelFile(const std::string& path) { m_levelFile = path; }
    const std::string& getTitle() const { return m_title; }
    bool isTitleChanged() const { return m_titleChanged; }

    unsigned int getUndoRingSize() const { return m_undoRingSize; }
    // Slot of the present state; the numbers of steps undo and redo can still take.
    int getUndoIndex() const { return m_undoIndex; }
    int getUndoCount() const { return m_undoCount; }
    int getRedoCount() const { return m_redoCount; }

    KVector3 getSelectionCenter() const { return m_selectionCenter; }
    void setSelectionCenter(const KVector3& center) { m_selectionCenter = center; }
    // Replaces the selection (the caller keeps it free of duplicates).
    void setSelection(const std::vector<KObject3d*>& selection) { m_selection = selection; }
    // Null when the entity was never built (before start, after clear).
    KOEntity* getGuiEntity(GuiEntity entity) const { return m_guiEntities[entity]; }
    KOCamera* getCamera() { return &m_camera; }
    KOText* getTextIcon() { return &m_textIcon; }
    Plugin* getGamePlugin() const { return m_gamePlugin; }

    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

private:
    Editor();
    ~Editor();

    void loadGuiEntities();
    void moveCameraLocal(const KVector3& offset);
    void reloadChangedResources();
    void setTitleText(const std::string& title);
    // A project is open and its project file exists (assets have somewhere to go).
    bool hasProjectOnDisk() const;
    // importMesh without its undo step.
    bool importMeshFiles(const char* path, std::string* message);
    // Undo helpers (EditorUndo.cpp): the present level into slot index; a slot loaded back with
    // the selection found again by name; the present state counted as saved; " *" or not in the
    // title, and the run state (crash recovery) brought up to date.
    bool writeSnapshot(int index);
    void loadSnapshot(int index);
    void markLevelSaved();
    void refreshTitle();
    // Copies the first player of getPlayerDirectories into the directory; alerts when none can be.
    void copyPlayerInto(const std::string& projectDirectory);
    std::string getLevelName() const;

    // Transform helpers (EditorTransform.cpp).
    void axisDragSetup(const KVector3& axis, const KVector3& gizmoPosition);
    void rotationDragSetup(const KVector3& axis, const KVector3& start, const KVector3& end, float distance,
                           const KVector3& gizmoPosition);
    void translateDrag();
    void rotateDrag();
    void scaleDrag();
    // Drag sessions (EditorManipulation.cpp): the state before the grab, its snapshot, the
    // transforms it restores on cancel.
    void beginTransformDrag();
    // The selection's transforms as the drag's start. Steps outside a drag (a picked axis set
    // directly) start from where the objects are, one step at a time.
    void recordDragStart();
    // Every dragged object back to its transform of the grab.
    void restoreDragStart();
    // True when the drag's start state is of exactly the present selection.
    bool dragMatchesSelection() const;
    bool snapOn(bool toggle) const { return toggle != m_snapInverted; }
    float typedValue(bool* typed) const;
    // Plane handle hit in the gizmo's space: 5 XY, 6 XZ, 7 YZ, 0 none.
    int testPlaneHandles(const KMatrix4x4& gizmo, const KVector3& start, const KVector3& end, float* distance) const;
    void drawPlaneHandles(const KMatrix4x4& gizmo);
    void drawSelectionRectangle();
    // Window coordinates of a point with y measured from the top.
    KVector2 projectToScreen(const KVector3& point) const;
    // The selected objects, in selection order, that have no selected ancestor (the others move
    // with that ancestor); linear in the selection and the ancestors it reaches.
    std::vector<KObject3d*> selectionWithoutFollowers() const;
    // A copy of object in scene through its type's copy constructor; null for other types.
    static KObject3d* copyObjectInto(KScene* scene, KObject3d* object);
    // Position, rotation and scale of a matrix without shear (EditorObjects.cpp).
    void setWorldTransform(KObject3d* object, const KMatrix4x4& matrix);
    // Sets the local position that puts object at this world position (nothing for NaN).
    void setWorldPosition(KObject3d* object, const KVector3& position);
    // Both faces as lines, or filled again (EditorView.cpp).
    void setWireframe(bool wireframe);

    // Services, game, level, renderer, package manager.
    KALContext* m_soundContext = nullptr;
    KGLContext* m_renderingContext = nullptr;
    KBulletContext* m_physicsContext = nullptr;
    KScript* m_scriptContext = nullptr;
    KInput* m_inputContext = nullptr;
    KWinContext* m_systemContext = nullptr;
    KGame* m_game = nullptr;
    KLevel* m_level = nullptr;
    KRenderer* m_renderer = nullptr;
    KPackageManagerNPK* m_packageManager = nullptr;
    int m_glMajorVersion = 0;

    // Paths and title; the undo directory and its lock.
    std::unique_ptr<UndoDirectory> m_undoFolder;
    std::string m_undoDirectory;
    std::string m_projectFile;
    std::string m_levelFile;
    std::string m_title = "Korvane Editor";
    bool m_titleChanged = false;

    // Undo history: ring counters, the serial number of the state in each slot (a new one per
    // write), the state last loaded or saved, a change no slot holds, the merge key of the newest
    // step, and the applied materials of each slot.
    static const unsigned int UNDO_RING_SIZE = 32;
    unsigned int m_undoRingSize = UNDO_RING_SIZE;
    int m_undoIndex = 0;
    int m_undoCount = 0;
    int m_redoCount = 0;
    unsigned long long m_slotStates[UNDO_RING_SIZE] = {};
    unsigned long long m_stateSerial = 0;
    unsigned long long m_savedState = 0;
    bool m_unrecordedChange = false;
    std::string m_mergeKey;
    MaterialEdits m_materialEdits{UNDO_RING_SIZE};

    // Transform tools: active tool, picked axis and drag state (see EditorTransform.cpp).
    TransformMode m_transformMode = TRANSFORM_TRANSLATE;
    int m_pickedAxis = 0;
    // A drag step ran since the press: the release records the change.
    bool m_dragMoved = false;
    KVector2 m_pressMouse;
    KVector2 m_gizmoScreenCenter;
    KVector2 m_axisScreenDir;
    KVector2 m_pressOffset;
    KVector3 m_dragPlaneNormal;
    // Pivot of the selection, where new objects are placed.
    KVector3 m_selectionCenter;

    // Navigation (EditorNavigation.cpp): pivot of the last drag or frame, its distance, the
    // perspective lens kept while a preset view is orthographic, movement keys pressed since the
    // last tick.
    KVector3 m_navigationPivot;
    float m_pivotDistance = 261.080756f;
    float m_perspectiveFov = 60.0f;
    ViewPreset m_viewPreset = VIEW_PERSPECTIVE;
    std::string m_pendingKeys;
    bool m_previewLight = true;
    void placeOrthographic(const KVector3& pivot, float distance);
    KVector3 pointInFront() const;
    bool pointUnderCursor(KVector3* point);

    // Manipulation (EditorManipulation.cpp).
    struct DragStart
    {
        KObject3d* object;
        KVector3 position;
        KQuaternion rotation;
        KVector3 scale;
        KVector3 worldPosition;
        // It has a selected ancestor and moves with it.
        bool follows;
    };
    SnapSettings m_snap;
    bool m_snapInverted = false;
    TransformSpace m_transformSpace = SPACE_GLOBAL;
    bool m_dragging = false;
    std::vector<DragStart> m_dragStart;
    KVector3 m_dragStartCenter;
    KVector3 m_dragAxis;
    float m_dragAngle = 0.0f;
    float m_dragAppliedAngle = 0.0f;
    float m_dragScale = 1.0f;
    std::string m_typedOffset;
    bool m_lastPressOnNothing = false;
    bool m_rectangleShown = false;
    std::string m_clipboardFile;
    KVector2 m_rectangle[2];

    // Helper entities (they belong to no scene) and their meshes.
    KOEntity* m_guiEntities[GUI_ENTITIES_NUMBER] = {};
    KDataManager m_guiMeshes;

    KOCamera m_camera;
    std::vector<KObject3d*> m_selection;
    std::vector<Plugin*> m_plugins;
    Plugin* m_gamePlugin = nullptr;
    // Drawn and picked in place of texts without a visible box.
    KOText m_textIcon;
    // Skinned vertices of the mesh being picked; grows to the largest submesh, never shrinks.
    std::vector<KVector3> m_skinScratch;

    EditorUi* m_ui = nullptr;
    bool m_firstDrawDone = false;
};

// The timer callback: Editor::tick, then re-armed for 0.01 s; before the viewport's first draw it
// only re-arms itself (for 0.2 s).
void editorTick(void* data);
