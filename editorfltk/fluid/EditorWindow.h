// EditorWindow: the one object that reaches every widget of the main window: the menu bar, the
// viewport, the scene tree, the tool bar, the tab set and its three pages, the "Object" page's
// fields, the five type panels of the "Special" page and their fields, the behaviour page's
// scroll area and the new-scene dialog's name input. It also holds the user-interface state
// shared by the callbacks (project directory, project file path, level file path), the dialog
// interface every chooser and message box goes through, and the names the "Add Behavior" items
// point at.
//
// Ownership: the widgets belong to their FLTK parent groups; this object owns none of them, only
// the behaviour-name copies. A panel's pointers (and its fields') are null while the panel does
// not exist. The dialog interface (ui) is the caller's; it must outlive its use here.
#pragma once

#include <deque>
#include <string>
#include <vector>

class DialogUi;
class Fl_Button;
class Fl_Check_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Gl_Window;
class Fl_Group;
class Fl_Input;
class Fl_Menu_Bar;
class Fl_Output;
class Fl_Round_Button;
class Fl_Scroll;
class Fl_Tabs;
class Fl_Text_Buffer;
class Fl_Text_Editor;
class Fl_Tree;
class Fl_Value_Input;
class Fl_Widget;
class GLBox;

class EditorWindow
{
public:
    // The process-wide instance (never null).
    static EditorWindow* getInstance();

    // ---- Shared user-interface state ----

    // Directory of the open project file, ending with "/"; empty when no project is open.
    std::string projectDirectory;
    // Full path of the open project file.
    std::string projectFile;
    // Full path of the level being edited; empty for a level never saved.
    std::string levelFile;
    bool isProjectOpen() const { return !projectDirectory.empty(); }
    // Sets projectFile and projectDirectory (path up to and including its last "/").
    void setProjectPaths(const std::string& projectPath);
    // Empties the three paths.
    void clearPaths();
    // After the viewport's first draw opened the command-line project (if one was named): takes
    // its paths the way Open project does, or tells the user through ui that it failed.
    void adoptCommandLineProject();

    // Choosers, alerts, messages and questions; null until the main window or a test sets it.
    DialogUi* ui = nullptr;

    // ---- Main window ----
    Fl_Double_Window* mainWindow = nullptr;
    Fl_Menu_Bar* menuBar = nullptr;
    // The viewport widget; null in tests that build no window.
    GLBox* glbox = nullptr;
    // The same widget as its GL window base (what redraw and make_current need).
    Fl_Gl_Window* viewport = nullptr;
    Fl_Tree* sceneTree = nullptr;

    Fl_Group* toolGroup = nullptr;
    Fl_Round_Button* translateButton = nullptr;
    Fl_Round_Button* rotateButton = nullptr;
    Fl_Round_Button* scaleButton = nullptr;
    Fl_Choice* sceneChoice = nullptr;

    // Snapping toggles with their steps (translate, rotate, scale) and the gizmo space choice.
    Fl_Group* snapGroup = nullptr;
    Fl_Button* snapTranslateButton = nullptr;
    Fl_Value_Input* gridStepInput = nullptr;
    Fl_Button* snapRotateButton = nullptr;
    Fl_Value_Input* angleStepInput = nullptr;
    Fl_Button* snapScaleButton = nullptr;
    Fl_Value_Input* scaleStepInput = nullptr;
    Fl_Choice* spaceChoice = nullptr;

    Fl_Group* speedGroup = nullptr;
    Fl_Value_Input* rotationSpeedInput = nullptr;
    Fl_Value_Input* translationSpeedInput = nullptr;

    Fl_Tabs* tabs = nullptr;
    Fl_Tabs* objectPage = nullptr;
    Fl_Tabs* specialPage = nullptr;
    Fl_Tabs* behaviorsPage = nullptr;
    // Scroll area of the "Object" page (holds the fields below).
    Fl_Scroll* objectScroll = nullptr;
    // Vertical scroll area of the "Behaviors" page; the behaviour frames are its children.
    Fl_Scroll* behaviorsScroll = nullptr;

    // ---- "Object" page ----
    Fl_Input* nameInput = nullptr;
    Fl_Input* parentInput = nullptr;
    Fl_Group* positionGroup = nullptr;
    Fl_Value_Input* positionX = nullptr;
    Fl_Value_Input* positionY = nullptr;
    Fl_Value_Input* positionZ = nullptr;
    Fl_Group* rotationGroup = nullptr;
    Fl_Value_Input* rotationX = nullptr;
    Fl_Value_Input* rotationY = nullptr;
    Fl_Value_Input* rotationZ = nullptr;
    Fl_Group* scaleGroup = nullptr;
    Fl_Value_Input* scaleX = nullptr;
    Fl_Value_Input* scaleY = nullptr;
    Fl_Value_Input* scaleZ = nullptr;

    // ---- Light panel ----
    Fl_Double_Window* lightPanel = nullptr;
    Fl_Value_Input* lightRadius = nullptr;
    Fl_Value_Input* lightRed = nullptr;
    Fl_Value_Input* lightGreen = nullptr;
    Fl_Value_Input* lightBlue = nullptr;
    Fl_Button* lightChooseColor = nullptr;
    Fl_Value_Input* lightIntensity = nullptr;
    Fl_Check_Button* lightSpot = nullptr;
    Fl_Value_Input* lightSpotAngle = nullptr;
    Fl_Value_Input* lightSpotExponent = nullptr;
    Fl_Check_Button* lightShadows = nullptr;
    Fl_Value_Input* lightShadowBias = nullptr;
    Fl_Value_Input* lightShadowBlur = nullptr;
    Fl_Value_Input* lightShadowQuality = nullptr;

    // ---- Entity panel ----
    Fl_Double_Window* entityPanel = nullptr;
    Fl_Scroll* entityScroll = nullptr;
    Fl_Output* entityMesh = nullptr;
    Fl_Check_Button* entityInvisible = nullptr;
    Fl_Button* entityEditMaterials = nullptr;
    Fl_Check_Button* entityPhysics = nullptr;
    Fl_Choice* entityShape = nullptr;
    Fl_Check_Button* entityGhost = nullptr;
    Fl_Value_Input* entityMass = nullptr;
    Fl_Value_Input* entityFriction = nullptr;
    Fl_Value_Input* entityRestitution = nullptr;
    Fl_Value_Input* entityLinearDamping = nullptr;
    Fl_Value_Input* entityAngularDamping = nullptr;
    Fl_Value_Input* entityLinearFactorX = nullptr;
    Fl_Value_Input* entityLinearFactorY = nullptr;
    Fl_Value_Input* entityLinearFactorZ = nullptr;
    Fl_Value_Input* entityAngularFactor = nullptr;
    Fl_Value_Input* entityPivotX = nullptr;
    Fl_Value_Input* entityPivotY = nullptr;
    Fl_Value_Input* entityPivotZ = nullptr;

    // ---- Camera panel ----
    Fl_Double_Window* cameraPanel = nullptr;
    Fl_Value_Input* cameraClearRed = nullptr;
    Fl_Value_Input* cameraClearGreen = nullptr;
    Fl_Value_Input* cameraClearBlue = nullptr;
    Fl_Value_Input* cameraFov = nullptr;
    Fl_Value_Input* cameraClippingNear = nullptr;
    Fl_Value_Input* cameraClippingFar = nullptr;
    Fl_Check_Button* cameraOrtho = nullptr;
    Fl_Check_Button* cameraFog = nullptr;
    Fl_Value_Input* cameraFogDistance = nullptr;

    // ---- Text panel ----
    Fl_Double_Window* textPanel = nullptr;
    Fl_Text_Editor* textEditor = nullptr;
    // The one buffer the "Text:" editor edits; lives for the whole run once created.
    Fl_Text_Buffer* textBuffer = nullptr;
    Fl_Input* textFont = nullptr;
    Fl_Button* textFindFont = nullptr;
    Fl_Value_Input* textSize = nullptr;
    Fl_Choice* textAlignment = nullptr;
    Fl_Value_Input* textRed = nullptr;
    Fl_Value_Input* textGreen = nullptr;
    Fl_Value_Input* textBlue = nullptr;
    Fl_Value_Input* textAlpha = nullptr;
    Fl_Button* textChooseColor = nullptr;

    // ---- Sound panel ----
    Fl_Double_Window* soundPanel = nullptr;
    Fl_Output* soundFile = nullptr;
    Fl_Check_Button* soundLoop = nullptr;
    Fl_Value_Input* soundPitch = nullptr;
    Fl_Value_Input* soundGain = nullptr;
    Fl_Value_Input* soundRadius = nullptr;
    Fl_Value_Input* soundRolloff = nullptr;
    Fl_Check_Button* soundRelative = nullptr;

    // ---- New scene dialog ----
    // Null while the dialog does not exist.
    Fl_Input* newSceneName = nullptr;

    // ---- "Add Behavior" submenu ----

    // Empties "Add/Add Behavior" and adds one item per behaviour creator of the engine, in index
    // order; each item's user data is a const char* to this object's own copy of the name.
    void rebuildBehaviorMenu();

    // ---- "File/Open Recent" submenu ----

    // The recent projects whose file exists, newest first, as the submenu lists them (an item's
    // user data is its index here).
    std::vector<std::string> recentProjects;
    // Reads the recent projects again and fills "File/Open Recent" with them ("No recent
    // projects", inactive, when there are none). Runs whenever a project becomes the window's.
    void rebuildRecentMenu();

    // Clears every pointer, path and name above, ui included (after the main window is gone;
    // tests build several windows in one process).
    void reset();

private:
    EditorWindow() = default;
    // Copies of the creator names the submenu items point at (stable addresses).
    std::deque<std::string> m_behaviorNames;
};
