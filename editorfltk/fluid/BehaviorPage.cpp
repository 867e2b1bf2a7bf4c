/*
 * Shows the behaviours of an object as frames of editable fields and writes the user's edits back
 * into the behaviours' variables. create_behavior_ui() empties the page and generates it anew,
 * giving its input widgets and buttons a WidgetData record. Their callbacks take the object from
 * ObjectPanels::editedObject(); edits look the variable up again through findVariable(), write
 * through the raw pointer and record the change. Edits that can alter the list of variables, and
 * adding or removing a behaviour, end in a rebuild, which replaces both widgets and records.
 */
#include "BehaviorPage.h"

#include "CallbackContext.h"
#include "DialogUi.h"
#include "EditorWindow.h"
#include "ObjectPanels.h"
#include "PanelCallbacks.h"
#include "PreciseValueInput.h"

#include "Editor.h"
#include "KBLua.h"
#include "KBehavior.h"
#include "KLog.h"
#include "KLevel.h"
#include "KObject3d.h"
#include "KScene.h"
#include "KString.h"
#include "KVariable.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const SOURCE = "editorfltk/fluid/callbacks";
const char* const s_components[4] = {"X", "Y", "Z", "W"};

// What one generated widget needs to find its variable again.
struct WidgetData
{
    std::string behaviorName;
    std::string variableName;
    K_VARIABLE_TYPE kind = K_VARIABLE_NULL;
    // Position in the object's behaviour list when the page was built; a later change of that list
    // can make it stale.
    unsigned int behaviorIndex = 0;
    // Index into a vector's floats, 0 to 3; it stays 0 for the other kinds.
    int component = 0;
};

// Owns the records of the present page; the widgets hold bare pointers to them as callback data.
std::vector<std::unique_ptr<WidgetData>> s_data;
// Keeps the records of the page before alive, because a rebuild is often started by a callback
// that still uses its own record. That covers one rebuild for each callback: a second one would
// free the record.
std::vector<std::unique_ptr<WidgetData>> s_previousData;

WidgetData* newData(const char* behavior, const char* variable, K_VARIABLE_TYPE kind, unsigned int index,
                    int component = 0)
{
    // Records are allocated one by one, so the pointers handed out stay valid when the vector
    // grows.
    s_data.push_back(std::make_unique<WidgetData>());
    WidgetData* d = s_data.back().get();
    d->behaviorName = behavior ? behavior : "";
    d->variableName = variable ? variable : "";
    d->kind = kind;
    d->behaviorIndex = index;
    d->component = component;
    return d;
}

void logLine(int level, const char* function, const std::string& text)
{
    KLog::m_string = text;
    KLog::log(level, function, SOURCE, __LINE__);
}

// The variable of that name and kind in the widget's own behaviour (its index, still of its
// type), so that two behaviours of one type each edit themselves; null when gone.
void* findVariable(KObject3d* object, const WidgetData* d)
{
    if (!object || !d)
        return nullptr;
    // The index may by now lie past the end or name another behaviour, hence both the null and the
    // name check.
    KBehavior* behavior = object->getBehavior(d->behaviorIndex);
    if (!behavior || d->behaviorName != behavior->getName())
        return nullptr;
    unsigned int count = behavior->getVariablesNumber();
    for (unsigned int j = 0; j < count; j++)
    {
        KVariable variable = behavior->getVariable(j);
        // The kind has to match because the callers cast the pointer to the type it stands for; a
        // variable that kept its name but changed its type must not be written.
        if (d->variableName == variable.getName() && variable.getType() == d->kind && variable.getPointer())
            return variable.getPointer();
    }
    return nullptr;
}

// Each variable edit is one undo step; consecutive edits of one field merge.
void recordVariableEdit(KObject3d* object, const WidgetData* d)
{
    // The key tells fields apart down to the component: the Y field of a vector "offset" in the
    // second behaviour gives "behavior:1:offset:1", so an edit of X and one of Y do not merge.
    std::string field = std::to_string(d->behaviorIndex) + ":" + d->variableName + ":" + std::to_string(d->component);
    ObjectPanels::recordEdit(("behavior:" + field).c_str(), nullptr, object->getName());
}

// Removes every frame of the page; the widgets are deleted once the running callback is over.
void emptyScroll(Fl_Scroll* scroll)
{
    // Runs backwards because removing a child moves the later ones down by one index.
    for (int i = scroll->children() - 1; i >= 0; i--)
    {
        Fl_Widget* child = scroll->child(i);
        // The scroll's own two bars are among its children and have to stay.
        if (child == &scroll->scrollbar || child == &scroll->hscrollbar)
            continue;
        scroll->remove(child);
        Fl::delete_widget(child);
    }
    // Moving the records frees those of the page before the last one, and leaves those of the page
    // just removed valid.
    s_previousData = std::move(s_data);
    s_data.clear();
}

// Space taken at the top of the page by the owner's name.
const int OWNER_HEIGHT = 22;

bool isTargetVariable(const char* name)
{
    return name && std::strcmp(name, "target") == 0;
}

bool isFileVariable(const char* name)
{
    // More than four characters are required, so "scriptFile" counts and a variable named just
    // "File" does not; a null name has length 0 and fails too.
    size_t length = name ? std::strlen(name) : 0;
    return length > 4 && std::strcmp(name + length - 4, "File") == 0;
}

// "none", then the names of the other objects of the current scene. Menu labels treat '/', '\\'
// and a leading '_' specially: they are escaped so every name is picked as it is.
void addObjectNames(Fl_Input_Choice* choice, KObject3d* owner)
{
    choice->add("none");
    Editor* editor = Editor::getExisting();
    // Without an editor, level or scene the loop below does not run and the list offers just
    // "none".
    KScene* scene = editor && editor->getLevel() ? editor->getLevel()->getCurrentScene() : nullptr;
    for (unsigned int i = 0; scene && i < scene->getObjectsNumber(); ++i)
    {
        KObject3d* object = scene->getObjectByIndex(i);
        if (object == owner || !object->getName()[0])
            continue;
        std::string label;
        for (const char* c = object->getName(); *c; ++c)
        {
            // For example "_a/b" becomes "\_a\/b"; an underscore further on is left as it is.
            if (*c == '/' || *c == '\\' || (*c == '_' && c == object->getName()))
                label += '\\';
            label += *c;
        }
        choice->add(label.c_str());
    }
}

// Stores text in the variable; a new script file name rebuilds the page, since it can change
// the behaviour's whole variable list.
void setStringVariable(WidgetData* d, std::string text)
{
    KObject3d* object = ObjectPanels::editedObject();
    void* pointer = findVariable(object, d);
    if (!pointer)
        return;
    // A LuaScript's script from outside the project is brought into its "scripts" folder.
    Editor* editor = Editor::getExisting();
    bool script = d->variableName == "scriptFile";
    if (editor && script)
    {
        // A reason is shown to the user, but the returned text is stored all the same.
        std::string reason;
        text = editor->bringScriptIntoProject(text, &reason);
        if (!reason.empty())
            CallbackContext::ui()->alert(reason);
    }
    ((KString*)pointer)->set(text.c_str());
    recordVariableEdit(object, d);
    // The rebuild comes last because it retires the widget whose callback is running. It also
    // brings the stored text into the input field, which may differ from what was typed or come
    // from the browse button.
    if (script || isFileVariable(d->variableName.c_str()))
        create_behavior_ui(object);
}

Fl_Value_Input* valueField(int x, int y, int w, const char* label, double value)
{
    // The label is copied, so the caller's string need not outlive the field; it is drawn above
    // the field, and rows leave room for it.
    Fl_Value_Input* field = new PreciseValueInput(x, y, w, 22);
    field->copy_label(label);
    field->align(FL_ALIGN_TOP_LEFT);
    field->value(value);
    return field;
}
}

// Leaves the page blank, without an owner's name, until create_behavior_ui() is called again.
// Before the scroll exists there is nothing to do.
void clear_behavior_ui()
{
    EditorWindow* w = EditorWindow::getInstance();
    if (!w->behaviorsScroll)
        return;
    emptyScroll(w->behaviorsScroll);
    w->behaviorsScroll->redraw();
}

// Lays the page out from top to bottom in one pass. A null object leaves the present page
// standing; clear_behavior_ui() is the way to empty it.
void create_behavior_ui(KObject3d* object)
{
    EditorWindow* w = EditorWindow::getInstance();
    Fl_Scroll* scroll = w->behaviorsScroll;
    if (!object || !scroll)
        return;
    emptyScroll(scroll);
    // The begin() and end() calls below change FLTK's current group, so the caller's is kept and
    // restored at the end.
    Fl_Group* current = Fl_Group::current();

    const int sx = scroll->x();
    const int sy = scroll->y();
    // Which object the page belongs to.
    scroll->begin();
    Fl_Box* owner = new Fl_Box(sx + 4, sy + 2, 218, 18);
    owner->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_CLIP);
    owner->labelsize(12);
    owner->labelfont(FL_BOLD);
    owner->copy_label((std::string("Object: ") + object->getName()).c_str());
    scroll->end();
    // Height used so far from the top of the scroll. A frame starts 20 below it to leave room for
    // its label, so the first one starts at 22 + 20 = 42.
    int offset = OWNER_HEIGHT;
    for (unsigned int i = 0; i < object->getBehaviorsNumber(); i++)
    {
        KBehavior* behavior = object->getBehavior(i);
        if (!behavior)
            continue;
        const char* typeName = behavior->getName();

        scroll->begin();
        // The height is not known yet; it is set once the rows have been placed. Creating the
        // group also makes it current, so the widgets that follow become its children.
        Fl_Group* frame = new Fl_Group(sx + 4, sy + offset + 20, 218, 0);
        frame->copy_label(typeName);
        frame->align(FL_ALIGN_TOP_LEFT);
        frame->box(FL_ENGRAVED_FRAME);
        // With no resizable child, the final resize of the frame does not stretch the fields
        // inside it.
        frame->resizable(nullptr);
        const int fx = frame->x();
        const int fy = frame->y();
        // dy is the height of the rows so far, and vy the base for vector fields. They advance
        // together, so that vy is fy + dy + 30 at the start of a row; a change to one step has to
        // be made to the other as well.
        int dy = 0;
        int vy = fy + 30;

        unsigned int count = behavior->getVariablesNumber();
        for (unsigned int j = 0; j < count; j++)
        {
            KVariable variable = behavior->getVariable(j);
            void* pointer = variable.getPointer();
            K_VARIABLE_TYPE kind = variable.getType();
            const char* name = variable.getName();
            const int x = fx + 5;
            const int y = fy + dy + 20;
            // A variable without storage goes to the default case, which logs it and adds no row.
            // The other cases read through pointer without checking it again.
            if (!pointer && kind != K_VARIABLE_NULL)
                kind = K_VARIABLE_NULL;
            switch (kind)
            {
            case K_VARIABLE_BOOL:
            {
                Fl_Check_Button* check = new Fl_Check_Button(x, y, 205, 22);
                check->copy_label(name);
                check->down_box(FL_DOWN_BOX);
                check->value(*(bool*)pointer ? 1 : 0);
                check->callback(behavior_bool_callback, newData(typeName, name, kind, i));
                break;
            }
            case K_VARIABLE_INT:
            case K_VARIABLE_UINT:
            {
                // A double holds every 32-bit integer exactly, signed or unsigned, so showing the
                // value does not alter it.
                double value = kind == K_VARIABLE_INT ? (double)*(int*)pointer : (double)*(unsigned int*)pointer;
                Fl_Value_Input* field = valueField(x, y, 90, name, value);
                field->step(1);
                field->callback(behavior_int_callback, newData(typeName, name, kind, i));
                break;
            }
            case K_VARIABLE_FLOAT:
            {
                Fl_Value_Input* field = valueField(x, y, 90, name, *(float*)pointer);
                field->callback(behavior_float_callback, newData(typeName, name, kind, i));
                break;
            }
            case K_VARIABLE_STRING:
            {
                const char* text = ((KString*)pointer)->getSafeString();
                if (isTargetVariable(name))
                {
                    Fl_Input_Choice* choice = new Fl_Input_Choice(x, y, 205, 22);
                    choice->copy_label(name);
                    choice->align(FL_ALIGN_TOP_LEFT);
                    addObjectNames(choice, object);
                    // The text is set directly, so a stored name that is not among the listed
                    // objects is still shown.
                    choice->value(text);
                    choice->callback(behavior_target_callback, newData(typeName, name, kind, i));
                    break;
                }
                bool file = isFileVariable(name);
                // The shorter input leaves room for the browse button: 176 + 2 + 27 gives the 205
                // of a full row.
                Fl_Input* input = new Fl_Input(x, y, file ? 176 : 205, 22);
                input->copy_label(name);
                input->align(FL_ALIGN_TOP_LEFT);
                input->value(text);
                input->callback(behavior_string_callback, newData(typeName, name, kind, i));
                if (file)
                {
                    Fl_Button* browse = new Fl_Button(x + 178, y, 27, 22, "...");
                    browse->tooltip("Choose the file in the project folder");
                    // The button gets a record of its own for the same variable, so it does not
                    // depend on the input beside it.
                    browse->callback(behavior_browse_callback, newData(typeName, name, kind, i));
                }
                break;
            }
            case K_VARIABLE_VEC2:
            case K_VARIABLE_VEC3:
            case K_VARIABLE_VEC4:
            {
                int components = kind == K_VARIABLE_VEC2 ? 2 : (kind == K_VARIABLE_VEC3 ? 3 : 4);
                Fl_Callback* callback = kind == K_VARIABLE_VEC2
                                            ? behavior_vector2_callback
                                            : (kind == K_VARIABLE_VEC3 ? behavior_vector3_callback
                                                                       : behavior_vector4_callback);
                // Relies on the vector types holding their components as consecutive floats from
                // the start of the object; vectorCallback() writes them the same way.
                const float* values = (const float*)pointer;
                Fl_Group* group = new Fl_Group(x, y, 205, 30);
                group->copy_label(name);
                group->align(FL_ALIGN_TOP_LEFT);
                // Puts the fields 13 below the top of the group. After one check box, dy is 47,
                // the group starts at fy + 67 and the fields at fy + 80.
                vy += 3;
                // Four fields of 50 take 200 and three of 65 take 195, so both fit the group's
                // 205.
                int width = components == 4 ? 50 : 65;
                int cx = fx + 7;
                for (int c = 0; c < components; c++)
                {
                    Fl_Value_Input* field = valueField(cx, vy, width, s_components[c], values[c]);
                    field->callback(callback, newData(typeName, name, kind, i, c));
                    cx += width;
                }
                // Makes the frame current again, so the next row does not end up inside this
                // group.
                group->end();
                dy += 60;
                // Together with the 3 added above this makes 60, the same as dy. The continue then
                // skips the 47 that other rows add.
                vy += 57;
                continue;
            }
            default:
                logLine(K_LOG_WARNING, "create_behavior_ui", "Behavior variable type not yet supported!");
                continue;
            }
            dy += 47;
            vy += 47;
        }

        // A script that fails to load or to run its top level says why, with file and line, as
        // the log does.
        if (KBLua* lua = dynamic_cast<KBLua*>(behavior))
        {
            if (!lua->getError().empty())
            {
                Fl_Box* error = new Fl_Box(fx + 5, fy + dy + 5, 205, 22);
                error->box(FL_NO_BOX);
                error->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_WRAP);
                error->labelsize(12);
                error->labelcolor(FL_RED);
                error->copy_label(lua->getError().c_str());
                // The width passed in is the wrapping limit and the height comes back. fl_measure
                // uses the current font, so the label's font has to be set first.
                int width = 205, height = 0;
                fl_font(error->labelfont(), error->labelsize());
                fl_measure(error->label(), width, height, 0);
                error->size(205, std::max(height, 22));
                // The 10 is a gap of 5 above and 5 below: a message 42 high moves the button down
                // by 52.
                dy += error->h() + 10;
                vy += error->h() + 10;
            }
        }

        Fl_Button* remove = new Fl_Button(fx + 5, fy + dy, 205, 22, "Remove");
        // Removal goes by the behaviour index alone, so the record names no variable.
        remove->callback(behavior_remove_callback, newData(typeName, "", K_VARIABLE_NULL, i));

        // The 27 is the button's 22 and a margin of 5, and 20 more leave room for the next label.
        // With one float row in the first frame, dy is 47: the frame runs from 42 to 116, and the
        // next one starts at 136.
        frame->resize(fx, fy, 218, dy + 27);
        offset += dy + 47;
        frame->end();
        scroll->end();
    }
    Fl_Group::current(current);
    scroll->redraw();
}

// A toggle is recorded with recordChange(), without the field key that the other edits pass on for
// merging. If the variable is gone, nothing is written or recorded.
void behavior_bool_callback(Fl_Widget* widget, void* data)
{
    KObject3d* object = ObjectPanels::editedObject();
    if (void* pointer = findVariable(object, (WidgetData*)data))
    {
        *(bool*)pointer = ((Fl_Check_Button*)widget)->value() != 0;
        if (Editor* editor = Editor::getExisting())
            editor->recordChange();
    }
}

void behavior_int_callback(Fl_Widget* widget, void* data)
{
    WidgetData* d = (WidgetData*)data;
    KObject3d* object = ObjectPanels::editedObject();
    void* pointer = findVariable(object, d);
    if (!pointer)
        return;
    // Truncated toward zero, and kept inside the variable's range (unsigned variables stop at 0).
    double value = std::trunc(((Fl_Value_Input*)widget)->value());
    // Clamping happens while the value is still a double, since converting one outside the
    // target's range is undefined. So -3.7 is stored as -3 in a signed variable and as 0 in an
    // unsigned one, and 5000000000 becomes 2147483647 in a signed one.
    if (d->kind == K_VARIABLE_UINT)
        *(unsigned int*)pointer = (unsigned int)std::clamp(value, 0.0, 4294967295.0);
    else
        *(int*)pointer = (int)std::clamp(value, -2147483648.0, 2147483647.0);
    recordVariableEdit(object, d);
}

void behavior_float_callback(Fl_Widget* widget, void* data)
{
    KObject3d* object = ObjectPanels::editedObject();
    if (void* pointer = findVariable(object, (WidgetData*)data))
    {
        *(float*)pointer = (float)((Fl_Value_Input*)widget)->value();
        // Recorded after the write, as in the other callbacks, and skipped when the variable was
        // not found.
        recordVariableEdit(object, (WidgetData*)data);
    }
}

void behavior_string_callback(Fl_Widget* widget, void* data)
{
    const char* text = ((Fl_Input*)widget)->value();
    setStringVariable((WidgetData*)data, text ? text : "");
}

void behavior_target_callback(Fl_Widget* widget, void* data)
{
    // Takes the text of the input part, so a name can be typed as well as picked; "none" is stored
    // as that word, not as an empty string.
    const char* text = ((Fl_Input_Choice*)widget)->value();
    setStringVariable((WidgetData*)data, text ? text : "");
}

// Turns a chosen file into a project path and stores it as if it had been typed. The input field
// is not touched here: the button exists just for names ending in "File", and storing those
// rebuilds the page.
void behavior_browse_callback(Fl_Widget* widget, void* data)
{
    WidgetData* d = (WidgetData*)data;
    Editor* editor = Editor::getExisting();
    DialogUi* ui = CallbackContext::ui();
    if (!editor || !ui || !widget || !widget->parent())
        return;
    bool script = d->variableName == "scriptFile";
    std::string chosen = ui->chooseFile("Choose " + d->variableName, script ? "*.lua" : "*",
                                        editor->getProjectDirectory(), false);
    if (chosen.empty())
        return;
    std::string reason;
    // The reason and the result are tested separately: a message may come along with a usable
    // path, while an empty path leaves the variable unchanged.
    std::string stored = editor->projectRelativePath(chosen, script ? "scripts" : nullptr, &reason);
    if (!reason.empty())
        ui->alert(reason);
    if (stored.empty())
        return;
    setStringVariable(d, stored);
}

namespace
{
// Shared by the three vector sizes. A widget edits a single component, so the others keep their
// values.
void vectorCallback(Fl_Widget* widget, WidgetData* d, int components)
{
    KObject3d* object = ObjectPanels::editedObject();
    if (!object || !widget || !d)
        return;
    float* vector = (float*)findVariable(object, d);
    if (!vector)
    {
        logLine(K_LOG_WARNING, "behavior_vector_callback", "Could not update behavior! vector == NULL!");
        return;
    }
    // The component is checked against the size the caller states, so the write cannot land past
    // the end of a shorter vector.
    if (d->component >= 0 && d->component < components)
    {
        vector[d->component] = (float)((Fl_Value_Input*)widget)->value();
        recordVariableEdit(object, d);
    }
}
}

void behavior_vector2_callback(Fl_Widget* widget, void* data)
{
    vectorCallback(widget, (WidgetData*)data, 2);
}

void behavior_vector3_callback(Fl_Widget* widget, void* data)
{
    vectorCallback(widget, (WidgetData*)data, 3);
}

void behavior_vector4_callback(Fl_Widget* widget, void* data)
{
    vectorCallback(widget, (WidgetData*)data, 4);
}

void behavior_remove_callback(Fl_Widget*, void* data)
{
    Editor* editor = Editor::getExisting();
    KObject3d* object = ObjectPanels::editedObject();
    WidgetData* d = (WidgetData*)data;
    if (!editor || !object || !d)
        return;
    // Copied first, so the index does not depend on the record outliving the rebuilds below.
    unsigned int index = d->behaviorIndex;
    // Failure means the page no longer matches the object, so it is rebuilt to show what is really
    // there.
    if (!editor->removeBehavior(object, index))
    {
        logLine(K_LOG_WARNING, "behavior_remove_callback", "Can't remove behavior: it does not exist any more!");
        create_behavior_ui(object);
        return;
    }
    refresh_lists();
    // The remaining records still hold indexes from before the removal; the rebuild gives every
    // widget a fresh one.
    create_behavior_ui(object);
    if (EditorWindow::getInstance()->behaviorsScroll)
        EditorWindow::getInstance()->behaviorsScroll->redraw();
}

void add_behavior_menu_callback(Fl_Widget*, void* data)
{
    // The menu is rebuilt below; keep a copy of the name.
    std::string typeName = data ? (const char*)data : "";
    logLine(K_LOG_INFO, "add_behavior_menu_callback", "Adding behavior to object");
    // The behaviour goes to the selected object (the one the pages show).
    Editor* editor = Editor::getExisting();
    // The first selected object wins; with nothing selected, the object the panels are editing is
    // used.
    KObject3d* object = (editor && !editor->getSelection().empty()) ? editor->getSelection()[0]
                                                                     : ObjectPanels::editedObject();
    if (!object)
    {
        logLine(K_LOG_ERROR, "add_behavior_menu_callback", "Can't add behavior: Object does not exist!");
        return;
    }
    std::string error;
    if (!editor || !editor->addBehavior(object, typeName.c_str(), &error))
    {
        logLine(K_LOG_ERROR, "add_behavior_menu_callback", "Can't add behavior: " + error);
        // Compared with the editor's exact wording: a change to that message would silently lose
        // the dialog. Other failures go to the log alone.
        if (error == "Behavior is from a different type!")
            ObjectPanels::alert("Could not add behavior: Behavior is from a different type than the object!");
        return;
    }
    refresh_lists();
    create_behavior_ui(object);
}
