#include "SceneTree.h"

#include "BehaviorPage.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"

#include "Editor.h"
#include "KLevel.h"
#include "KLog.h"
#include "KObject3d.h"
#include "KScene.h"

#include <FL/Fl_Choice.H>
#include <FL/Fl_Tree.H>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";
}

std::string SceneTree::escapeName(const char* name)
{
    std::string out;
    for (const char* c = name ? name : ""; *c; c++)
    {
        if (*c == '/' || *c == '\\')
            out += '\\';
        out += *c;
    }
    return out;
}

std::string SceneTree::objectPath(const KObject3d* object)
{
    std::string path;
    for (const KObject3d* o = object; o; o = o->getParent())
        path = "/" + escapeName(o->getName()) + path;
    return path;
}

void SceneTree::addObject(Fl_Tree* tree, KObject3d* object, const std::string& parentPath)
{
    std::string path = parentPath + "/" + escapeName(object->getName());
    if (!tree->find_item(path.c_str()))
        tree->add(path.c_str());
    for (unsigned int i = 0; i < object->getChildsNumber(); i++)
    {
        KObject3d* child = object->getChild(i);
        if (child)
            addObject(tree, child, path);
    }
}

void refresh_lists()
{
    EditorWindow* w = EditorWindow::getInstance();
    Editor* editor = Editor::getExisting();
    KLevel* level = editor ? editor->getLevel() : nullptr;
    KScene* scene = level ? level->getCurrentScene() : nullptr;

    if (w->sceneTree)
    {
        w->sceneTree->clear();
        for (unsigned int i = 0; scene && i < scene->getObjectsNumber(); i++)
        {
            KObject3d* object = scene->getObjectByIndex(i);
            if (object && !object->getParent())
                SceneTree::addObject(w->sceneTree, object, "");
        }
    }

    if (w->sceneChoice)
    {
        w->sceneChoice->clear();
        for (unsigned int i = 0; level && i < level->getScenesNumber(); i++)
        {
            const char* name = level->getSceneByIndex(i)->getName();
            unsigned int index = i;
            level->getSceneIndexByName(name, &index);
            // A unique placeholder path first (add() would merge equal names and read "/" as a
            // submenu), then the real name as the item's text.
            std::string placeholder = "scene" + std::to_string(i);
            int item = w->sceneChoice->add(placeholder.c_str(), 0, scene_switch_callback, (void*)(fl_intptr_t)index);
            w->sceneChoice->replace(item, name);
        }
        if (level && level->getScenesNumber() > 0)
            w->sceneChoice->value((int)level->getCurrentSceneId());
    }

    w->rebuildBehaviorMenu();
    // The behaviour page may show behaviours this refresh follows on removing.
    KObject3d* shown = ObjectPanels::shownObject();
    if (shown)
        create_behavior_ui(shown);
    else if (KObject3d* same = ObjectPanels::editedObject())
    {
        // Undo, redo and level loads replace every object: the pages show the object of the
        // same name again, so a field edit never writes back values of an object that is gone.
        show_object(same, true);
    }
    else
        clear_behavior_ui();

    if (w->sceneTree)
        w->sceneTree->redraw();
}

void scene_tree_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    if (!w->sceneTree)
        return;
    Fl_Tree_Item* item = w->sceneTree->first_selected_item();
    if (!item || !item->label() || std::string(item->label()) == "ROOT")
        return;
    KScene* scene = ObjectPanels::currentScene();
    KObject3d* object = scene ? scene->getObjectByName(item->label()) : nullptr;
    if (!object)
    {
        KLog::m_string = "Object does not exist!";
        KLog::log(K_LOG_ERROR, "scene_tree_callback", SOURCE, __LINE__);
        return;
    }
    show_object(object, g_fullRefresh);
}

void scene_switch_callback(Fl_Widget*, void* data)
{
    Editor* editor = Editor::getExisting();
    if (!editor || !editor->switchScene((unsigned int)(fl_intptr_t)data))
        return;
    refresh_lists();
    ObjectPanels::redrawViewport();
}
