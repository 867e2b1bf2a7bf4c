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

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";

// More items to remove or put back in order than this in one update rebuild the tree instead:
// each costs a search among its siblings, while a rebuild costs one step per object.
const size_t REBUILD_LIMIT = 256;
// Items at a multiple of this depth start closed.
const unsigned int OPEN_DEPTH = 32;

// An item is found by its parent item and its label, the last step of its tree path.
struct ItemKey
{
    const Fl_Tree_Item* parent;
    std::string_view label;
    bool operator==(const ItemKey& other) const { return parent == other.parent && label == other.label; }
};

struct ItemKeyHash
{
    size_t operator()(const ItemKey& key) const
    {
        return std::hash<std::string_view>()(key.label) ^ (std::hash<const void*>()(key.parent) * 31u);
    }
};

struct ItemState
{
    Fl_Tree_Item* item = nullptr;
    unsigned int pass = 0;      // the last update that reached the item
    unsigned int childPass = 0; // the update that placedChildren counts for
    int placedChildren = 0;
    unsigned int depth = 0; // 1 for a top-level item
};

// Calls f(item) for every item below top in tree order (parents before children). Fl_Tree's
// own walks (next(), first_selected_item, deselect_all) look for each item among its siblings at
// every step, which makes walking a level of many top-level objects quadratic.
template <typename F> void forEachItem(Fl_Tree_Item* top, F f)
{
    std::vector<std::pair<Fl_Tree_Item*, int>> stack{{top, 0}};
    while (!stack.empty())
    {
        auto& [parent, next] = stack.back();
        if (next >= parent->children())
        {
            stack.pop_back();
            continue;
        }
        Fl_Tree_Item* item = parent->child(next++);
        f(item);
        if (item->children() > 0)
            stack.emplace_back(item, 0);
    }
}

// The selected items below the root, in tree order.
std::vector<Fl_Tree_Item*> selectedItems(Fl_Tree* tree)
{
    std::vector<Fl_Tree_Item*> selected;
    if (tree->root())
        forEachItem(tree->root(), [&selected](Fl_Tree_Item* item) {
            if (item->is_selected())
                selected.push_back(item);
        });
    return selected;
}

// The items of the one scene tree, found by parent and label without searching the tree.
class TreeIndex
{
public:
    void update(Fl_Tree* tree, KScene* scene)
    {
        if (tree != m_tree || !tree->root() || tree->root() != m_root.item ||
            tree->root()->children() != m_rootChildren)
            reset(tree);
        if (!scene)
        {
            clear();
            return;
        }
        reach(scene);
        if (!removeUnreached() || !putInOrder())
        {
            clear();
            reach(scene);
        }
        m_rootChildren = m_root.item->children();
    }

    // The items of objects' paths as the last update placed them (none for another tree or a path
    // without item).
    std::unordered_set<const Fl_Tree_Item*> itemsOf(Fl_Tree* tree, const std::vector<KObject3d*>& objects)
    {
        std::unordered_set<const Fl_Tree_Item*> items;
        if (tree != m_tree || !m_root.item)
            return items;
        std::unordered_map<const KObject3d*, Fl_Tree_Item*> found;
        std::vector<const KObject3d*> chain;
        for (const KObject3d* object : objects)
        {
            chain.clear();
            const KObject3d* o = object;
            for (; o && found.find(o) == found.end(); o = o->getParent())
                chain.push_back(o);
            Fl_Tree_Item* parent = o ? found[o] : m_root.item;
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            {
                Fl_Tree_Item* item = nullptr;
                if (parent)
                {
                    auto at = m_items.find(ItemKey{parent, std::string_view((*it)->getName())});
                    if (at != m_items.end())
                        item = at->second.item;
                }
                found[*it] = item;
                parent = item;
            }
            if (Fl_Tree_Item* item = found[object])
                items.insert(item);
        }
        return items;
    }

private:
    // Forgets every item; the tree is emptied by the next clear (items it had were not ours).
    void reset(Fl_Tree* tree)
    {
        m_tree = tree;
        m_items.clear();
        if (!tree->root())
        {
            // Fl_Tree::clear() took the root item away; adding an item brings it back.
            tree->remove(tree->add("placeholder"));
        }
        m_root = ItemState{tree->root()};
        clear();
    }

    // Removes every item below the root. An item's destructor frees its children recursively,
    // one C stack frame per level, and FLTK's removal of a single item searches its siblings: so
    // the subtrees below every OPEN_DEPTH-th level are cleared first, deepest first (each such
    // clear recurses less than OPEN_DEPTH levels), then the root's children all at once.
    void clear()
    {
        m_items.clear();
        m_tree->set_item_focus(nullptr);
        std::vector<Fl_Tree_Item*> cuts;
        std::vector<std::pair<Fl_Tree_Item*, int>> stack{{m_root.item, 0}};
        while (!stack.empty())
        {
            auto& [parent, next] = stack.back();
            if (next >= parent->children())
            {
                stack.pop_back();
                continue;
            }
            Fl_Tree_Item* item = parent->child(next++);
            if (item->children() == 0)
                continue;
            if (stack.size() % OPEN_DEPTH == 0)
                cuts.push_back(item);
            stack.emplace_back(item, 0);
        }
        for (auto it = cuts.rbegin(); it != cuts.rend(); ++it)
            (*it)->clear_children();
        m_tree->clear_children(m_root.item);
        m_rootChildren = 0;
    }

    // Finds or adds the item of every object's path, parents before children, and lists each
    // reached item once with its parent in the order a fresh build would give.
    void reach(KScene* scene)
    {
        m_pass++;
        m_visits.clear();
        std::vector<std::pair<KObject3d*, ItemState*>> stack;
        for (unsigned int i = 0; i < scene->getObjectsNumber(); i++)
        {
            KObject3d* top = scene->getObjectByIndex(i);
            if (!top || top->getParent())
                continue;
            stack.emplace_back(top, &m_root);
            while (!stack.empty())
            {
                auto [object, parent] = stack.back();
                stack.pop_back();
                ItemState* state = reachItem(parent, object->getName());
                for (unsigned int c = object->getChildsNumber(); c-- > 0;)
                    if (KObject3d* child = object->getChild(c))
                        stack.emplace_back(child, state);
            }
        }
    }

    ItemState* reachItem(ItemState* parent, const char* name)
    {
        auto found = m_items.find(ItemKey{parent->item, std::string_view(name)});
        if (found == m_items.end())
        {
            Fl_Tree_Item* item = m_tree->add(parent->item, name);
            ItemState state{item};
            state.depth = parent->depth + 1;
            // Deep items start closed: FLTK draws open items recursively, one C stack frame per
            // level, so a long chain is drawn only as far as the user opens it.
            if (state.depth % OPEN_DEPTH == 0)
                item->close();
            // The key's label lives in the item.
            found = m_items.emplace(ItemKey{parent->item, std::string_view(item->label())}, state).first;
        }
        ItemState* state = &found->second;
        if (state->pass != m_pass)
        {
            state->pass = m_pass;
            m_visits.emplace_back(parent, state);
        }
        return state;
    }

    // Removes the items no object reached; false (nothing removed) when there are too many.
    bool removeUnreached()
    {
        std::vector<Fl_Tree_Item*> gone;
        for (auto it = m_items.begin(); it != m_items.end();)
        {
            if (it->second.pass == m_pass)
            {
                ++it;
                continue;
            }
            if (gone.size() >= REBUILD_LIMIT)
                return false;
            gone.push_back(it->second.item);
            it = m_items.erase(it);
        }
        // An unreached item's children are unreached too: leaves go first, so the tree forgets
        // each removed item itself (its focus item among them).
        while (!gone.empty())
        {
            size_t kept = 0;
            for (Fl_Tree_Item* item : gone)
            {
                if (item->children() == 0)
                    m_tree->remove(item);
                else
                    gone[kept++] = item;
            }
            gone.resize(kept);
        }
        return true;
    }

    // Moves the items that are not at their place among their siblings; false when too many are.
    bool putInOrder()
    {
        size_t moves = 0;
        for (auto [parent, state] : m_visits)
        {
            if (parent->childPass != m_pass)
            {
                parent->childPass = m_pass;
                parent->placedChildren = 0;
            }
            int index = parent->placedChildren++;
            Fl_Tree_Item* parentItem = parent->item;
            if (parentItem->child(index) == state->item)
                continue;
            if (++moves > REBUILD_LIMIT)
                return false;
            parentItem->deparent(parentItem->find_child(state->item));
            parentItem->reparent(state->item, index);
        }
        return true;
    }

    Fl_Tree* m_tree = nullptr;
    ItemState m_root;
    int m_rootChildren = 0;
    unsigned int m_pass = 0;
    std::unordered_map<ItemKey, ItemState, ItemKeyHash> m_items;
    std::vector<std::pair<ItemState*, ItemState*>> m_visits;
};

TreeIndex& treeIndex()
{
    static TreeIndex index;
    return index;
}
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

void SceneTree::update(Fl_Tree* tree, KScene* scene)
{
    if (tree)
        treeIndex().update(tree, scene);
}

void refresh_lists()
{
    EditorWindow* w = EditorWindow::getInstance();
    Editor* editor = Editor::getExisting();
    KLevel* level = editor ? editor->getLevel() : nullptr;
    KScene* scene = level ? level->getCurrentScene() : nullptr;

    SceneTree::update(w->sceneTree, scene);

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
    // Objects may have been replaced (undo, redo, a level load) or deleted: the tree and the pages
    // show the editor's selection again, never an object that is gone.
    SceneTree::showSelection(w->sceneTree);
    show_selection();

    if (w->sceneTree)
        w->sceneTree->redraw();
}

KObject3d* SceneTree::objectOf(Fl_Tree* tree, Fl_Tree_Item* item)
{
    if (!item || item == tree->root() || !item->label())
        return nullptr;
    KScene* scene = ObjectPanels::currentScene();
    return scene ? scene->getObjectByName(item->label()) : nullptr;
}

std::string SceneTree::itemPath(Fl_Tree* tree, Fl_Tree_Item* item)
{
    std::string path;
    for (Fl_Tree_Item* i = item; i && i != tree->root(); i = i->parent())
        path = "/" + escapeName(i->label()) + path;
    return path;
}

void SceneTree::showSelection(Fl_Tree* tree)
{
    Editor* editor = Editor::getExisting();
    if (!tree || !editor || !tree->root())
        return;
    // Each selected object's item found from its parent's item and its name (ancestors looked up
    // once however many selected objects share them: no path is built, so a deep chain costs its
    // length), then one walk by child index: FLTK's item-to-item stepping (next(), deselect_all)
    // searches the siblings at every step, which is quadratic in a wide tree.
    std::unordered_set<const Fl_Tree_Item*> wanted = treeIndex().itemsOf(tree, editor->getSelection());
    if (tree->root()->is_selected())
        tree->root()->select(0);
    forEachItem(tree->root(), [&wanted](Fl_Tree_Item* item) {
        bool selected = wanted.count(item) != 0;
        if (selected != (item->is_selected() != 0))
            item->select(selected ? 1 : 0);
    });
    tree->redraw();
}

void scene_tree_callback(Fl_Widget*, void*)
{
    EditorWindow* w = EditorWindow::getInstance();
    Editor* editor = Editor::getExisting();
    Fl_Tree* tree = w->sceneTree;
    if (!tree || !editor)
        return;
    // A click (Ctrl or Shift extending it) calls back once per item it selects or deselects:
    // each call changes the editor's selection by that item. Any other call takes the whole
    // selection from the tree.
    Fl_Tree_Item* changed = tree->callback_item();
    Fl_Tree_Reason reason = tree->callback_reason();
    tree->callback_item(nullptr);
    tree->callback_reason(FL_TREE_REASON_NONE);
    if (changed && reason != FL_TREE_REASON_SELECTED && reason != FL_TREE_REASON_DESELECTED)
        return;
    // ROOT stands for no object: it is never part of the selection.
    if (changed && changed == tree->root())
    {
        if (reason == FL_TREE_REASON_SELECTED)
            tree->deselect(changed, 0);
        return;
    }

    std::vector<KObject3d*> selection = editor->getSelection();
    if (changed)
    {
        KObject3d* object = SceneTree::objectOf(tree, changed);
        auto at = std::find(selection.begin(), selection.end(), object);
        if (object && reason == FL_TREE_REASON_SELECTED && at == selection.end())
            selection.push_back(object);
        else if (object && reason == FL_TREE_REASON_DESELECTED && at != selection.end())
            selection.erase(at);
        else if (!object && reason == FL_TREE_REASON_SELECTED)
            KLOG(K_LOG_ERROR, "scene_tree_callback", SOURCE, "Object does not exist!");
    }
    else
    {
        // Objects selected before keep their order; newly selected ones follow in tree order.
        std::vector<KObject3d*> chosen;
        bool missing = false;
        std::vector<Fl_Tree_Item*> selectedNow = selectedItems(tree);
        if (tree->root() && tree->root()->is_selected())
            selectedNow.insert(selectedNow.begin(), tree->root());
        for (Fl_Tree_Item* item : selectedNow)
        {
            KObject3d* object = SceneTree::objectOf(tree, item);
            if (object && std::find(chosen.begin(), chosen.end(), object) == chosen.end())
                chosen.push_back(object);
            missing = missing || (!object && item != tree->root());
        }
        if (missing)
            KLOG(K_LOG_ERROR, "scene_tree_callback", SOURCE, "Object does not exist!");
        std::vector<KObject3d*> kept;
        for (KObject3d* object : selection)
            if (std::find(chosen.begin(), chosen.end(), object) != chosen.end())
                kept.push_back(object);
        for (KObject3d* object : chosen)
            if (std::find(kept.begin(), kept.end(), object) == kept.end())
                kept.push_back(object);
        selection = kept;
    }

    KObject3d* shownBefore = ObjectPanels::shownObject();
    editor->setSelection(selection);
    if (selection.empty() || selection[0] != shownBefore)
        show_selection();
    ObjectPanels::redrawViewport();
}

void scene_switch_callback(Fl_Widget*, void* data)
{
    Editor* editor = Editor::getExisting();
    if (!editor || !editor->switchScene((unsigned int)(fl_intptr_t)data))
        return;
    refresh_lists();
    ObjectPanels::redrawViewport();
}
