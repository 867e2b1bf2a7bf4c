/*
 * Holds the window's shared paths and pointers in one static instance and rebuilds the two
 * submenus whose items change while the program runs. Those items refer to data kept here, a
 * name's characters or an index into recentProjects, so items and data have to be replaced
 * together. Setting the project paths also refills the recent list.
 */
#include "EditorWindow.h"

#include "DialogUi.h"
#include "MenuCallbacks.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "EditorWindowState.h"
#include "RecentProjects.h"

#include "KBehaviorCreator.h"
#include "KBehaviorManager.h"
#include "KEngine.h"
#include "KLog.h"

#include <FL/Fl_Menu_Bar.H>

#include <cstdint>

namespace
{
const char* const BEHAVIOR_MENU = "Add/Add Behavior";
const char* const RECENT_MENU = "File/Open Recent";

// A menu item label showing text as it is: a "/" would start a submenu and a "&" mark a
// shortcut letter.
std::string menuLabel(const std::string& text)
{
    std::string label;
    for (char c : text)
    {
        // For example, "a/b&c" becomes "a\/b&&c", which the menu shows as "a/b&c" in a single
        // item.
        if (c == '/' || c == '\\')
            label += '\\';
        label += c;
        if (c == '&')
            label += '&';
    }
    return label;
}
}

EditorWindow* EditorWindow::getInstance()
{
    static EditorWindow instance;
    return &instance;
}

void EditorWindow::setProjectPaths(const std::string& projectPath)
{
    projectFile = projectPath;
    rebuildRecentMenu();
    // The slash is kept: "/work/demo/game.x" gives "/work/demo/". A path without "/" gives an
    // empty directory, which isProjectOpen() reports as no project.
    size_t slash = projectPath.rfind('/');
    projectDirectory = slash == std::string::npos ? std::string() : projectPath.substr(0, slash + 1);
}

void EditorWindow::clearPaths()
{
    projectDirectory.clear();
    projectFile.clear();
    levelFile.clear();
}

void EditorWindow::adoptCommandLineProject()
{
    Editor* editor = Editor::getExisting();
    const std::string& project = EditorWindowState::getInstance()->commandLineProject;
    if (!editor || project.empty())
        return;
    // The editor's own project path shows whether opening worked. On a mismatch the window's paths
    // stay untouched.
    if (editor->getProjectFile() != project)
    {
        if (ui)
            ui->alert("Could not open the project \"" + project + "\"");
        return;
    }
    setProjectPaths(project);
    levelFile = editor->getLevelFile();
    KLog::m_string = "Loaded level " + levelFile;
    KLog::log(K_LOG_INFO, "EditorWindow::adoptCommandLineProject", "editorfltk/fluid/EditorWindow", __LINE__);
}

void EditorWindow::rebuildBehaviorMenu()
{
    if (!menuBar)
        return;
    int submenu = menuBar->find_index(BEHAVIOR_MENU);
    if (submenu < 0)
        return;
    // The items point at m_behaviorNames: remove them before the names they point at go. The
    // item last picked may be one of them (this runs inside its callback): forget it too.
    menuBar->value(static_cast<const Fl_Menu_Item*>(nullptr));
    menuBar->clear_submenu(submenu);
    m_behaviorNames.clear();

    KBehaviorManager* manager = KEngine::getInstance()->getBehaviorManager();
    for (unsigned int i = 0; i < manager->getBehaviorsNumber(); ++i)
    {
        KBehaviorCreator* creator = manager->getBehaviorByIndex(i);
        if (!creator || !creator->getName()[0])
            continue;
        // A deque keeps its elements in place when push_back() grows it, so the character pointers
        // held by earlier items stay valid. A vector could move the strings.
        m_behaviorNames.push_back(creator->getName());
        const std::string& name = m_behaviorNames.back();
        menuBar->add((std::string(BEHAVIOR_MENU) + "/" + menuLabel(name)).c_str(), 0, add_behavior_menu_callback,
                     const_cast<char*>(name.c_str()));
    }
}

void EditorWindow::rebuildRecentMenu()
{
    // The list is read even without a menu bar, so recentProjects is current in either case.
    recentProjects = RecentProjects::existing();
    if (!menuBar)
        return;
    int submenu = menuBar->find_index(RECENT_MENU);
    if (submenu < 0)
        return;
    // This may run inside the callback of one of the items it removes.
    menuBar->value(static_cast<const Fl_Menu_Item*>(nullptr));
    menuBar->clear_submenu(submenu);
    // The index itself is stored in the pointer value, so there is nothing to keep alive, but it
    // only fits the list read above.
    for (size_t i = 0; i < recentProjects.size(); ++i)
        menuBar->add((std::string(RECENT_MENU) + "/" + menuLabel(recentProjects[i])).c_str(), 0,
                     open_recent_callback, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    if (recentProjects.empty())
        menuBar->add((std::string(RECENT_MENU) + "/No recent projects").c_str(), 0, nullptr, nullptr, FL_MENU_INACTIVE);
}

// Assigning a fresh object restores the defaults declared in the class. It deletes no widget, but
// it frees the names that menu items point at.
void EditorWindow::reset()
{
    *this = EditorWindow();
}
