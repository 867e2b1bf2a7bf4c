/*
 * Runs a Lua script on behalf of an object and mirrors the entries of its "public" table in C++
 * variables. Until the first update in a running game, each count request runs the script again
 * and rebuilds m_variables, then m_descriptors, whose values point into those variables. From that
 * update on the list is fixed, and each frame writes the values into the table before calling the
 * script. A change to m_variables must be followed by rebuildDescriptors, and code that uses the
 * Lua stack must leave it at the height it found.
 */
#include "KBLua.h"

#include <lua.hpp>

#include <algorithm>

#include "KEngine.h"
#include "KGame.h"
#include "KLog.h"
#include "KSystemContext.h"
#include "KTools.h"

namespace {

const char* const LOG_FILE = "common/kbehaviors/kblua";

void logInfo(const char* function, const std::string& message)
{
    KLog::m_string = message;
    KLog::log(K_LOG_INFO, function, LOG_FILE, __LINE__);
}

// One key of the "public" table, taken from a copy so the traversal is not disturbed.
struct PublicKey
{
    // The key as text, used for sorting and matching. A number key keeps its number as well,
    // because Lua treats 1 and "1" as two different keys.
    std::string name;
    bool isNumber;
    double number;
};

// Pushes the key with its original Lua type; a number key pushed as text would look up another
// entry.
void pushKey(lua_State* L, const PublicKey& key)
{
    if (key.isNumber)
        lua_pushnumber(L, key.number);
    else
        lua_pushlstring(L, key.name.data(), key.name.size());
}

} // namespace

KBLua::KBLua(KObject3d* owner) : KBehavior(owner)
{
}

KBLua::~KBLua()
{
    clearVariables();
}

// Both lists are emptied together, since a descriptor left behind would point into a deleted
// variable.
void KBLua::clearVariables()
{
    for (PublicVariable* variable : m_variables)
        delete variable;
    m_variables.clear();
    m_descriptors.clear();
}

KBehavior* KBLua::getCopy(KObject3d* owner)
{
    KBLua* copy = new KBLua(owner);
    copy->m_scriptFile = m_scriptFile;
    for (const PublicVariable* variable : m_variables)
        copy->m_variables.push_back(new PublicVariable(*variable));
    // Built afresh rather than copied: the source's descriptors point into the source's own
    // variables.
    copy->rebuildDescriptors();
    return copy;
}

std::string KBLua::getScriptPath() const
{
    if (m_scriptFile.isEmpty())
        return std::string();
    KSystemContext* system = KEngine::getInstance()->getSystemContext();
    if (!system)
        return m_scriptFile.getSafeString();
    return getGlobalFilename(std::string(system->getWorkingDirectory()), m_scriptFile.getSafeString());
}

void KBLua::rebuildDescriptors()
{
    m_descriptors.clear();
    for (PublicVariable* variable : m_variables)
    {
        // The pointer leads straight into the heap object, so an edit through the descriptor
        // changes number or text itself. It stays valid when m_variables grows, because only the
        // pointers in the vector move.
        void* value = variable->type == K_VARIABLE_FLOAT ? (void*)&variable->number : (void*)&variable->text;
        m_descriptors.emplace_back(variable->name.c_str(), value, variable->type);
    }
}

unsigned int KBLua::getVariablesNumber()
{
    if (!m_started)
        discoverVariables();
    // The extra one is "scriptFile" at id 0, so two public variables give 3, with ids 0 to 2.
    return (unsigned int)m_variables.size() + 1;
}

KVariable KBLua::getVariable(unsigned int id)
{
    if (id == 0)
        return KVariable("scriptFile", &m_scriptFile, K_VARIABLE_STRING);
    // Id 0 has returned above, so the subtraction cannot wrap; id 3 reads m_descriptors[2].
    if (id - 1 < m_descriptors.size())
        return m_descriptors[id - 1];
    return KVariable();
}

void KBLua::discoverVariables()
{
    // The previous variables wait here so that matching ones can move back with their edited
    // values.
    std::vector<PublicVariable*> old;
    old.swap(m_variables);
    m_descriptors.clear();

    std::string path = getScriptPath();
    m_script.runScript(path.c_str());

    lua_State* L = m_script.getLuaState();
    if (L)
    {
        int top = lua_gettop(L);
        m_script.pushRawGlobal("public");
        if (!lua_istable(L, -1))
        {
            logInfo("KBLua::getVariablesNumber", "No global variables in script!");
        }
        else
        {
            // An absolute index, because -1 would mean something else after each push below.
            int table = lua_gettop(L);
            std::vector<PublicKey> keys;
            lua_pushnil(L);
            while (lua_next(L, table) != 0)
            {
                // Drops the value but leaves the key on top, where the next lua_next expects it.
                lua_pop(L, 1);
                int type = lua_type(L, -1);
                if (type == LUA_TSTRING || type == LUA_TNUMBER)
                {
                    // lua_tolstring changes a number on the stack into a string in place, which
                    // would break lua_next. It works on this copy, while lua_tonumber reads the
                    // untouched original at -2.
                    lua_pushvalue(L, -1);
                    size_t size = 0;
                    const char* text = lua_tolstring(L, -1, &size);
                    PublicKey key{std::string(text, size), type == LUA_TNUMBER,
                                  type == LUA_TNUMBER ? lua_tonumber(L, -2) : 0.0};
                    lua_pop(L, 1);
                    if (key.name.size() > MAX_VARIABLE_NAME)
                        logInfo("KBLua::getVariablesNumber", "Variable name too long, skipped!");
                    else
                        keys.push_back(key);
                }
            }

            // Traversal order changes from one Lua state to the next (string hashing is seeded
            // per state), so the keys are sorted to keep the variable list stable across reloads.
            std::sort(keys.begin(), keys.end(),
                      [](const PublicKey& a, const PublicKey& b) { return a.name < b.name; });
            for (const PublicKey& key : keys)
            {
                pushKey(L, key);
                lua_rawget(L, table);
                // Stays K_VARIABLE_NULL for values such as tables, functions and booleans, which
                // make no variable. lua_isnumber also accepts numeric strings, so "12" becomes a
                // float.
                K_VARIABLE_TYPE kind = K_VARIABLE_NULL;
                if (lua_isnil(L, -1))
                    logInfo("KBLua::getVariablesNumber", "Variable is nil!");
                else if (lua_isnumber(L, -1))
                    kind = K_VARIABLE_FLOAT;
                else if (lua_type(L, -1) == LUA_TSTRING)
                    kind = K_VARIABLE_STRING;

                if (kind != K_VARIABLE_NULL)
                {
                    PublicVariable* variable = nullptr;
                    for (PublicVariable*& candidate : old)
                    {
                        // Name and kind must both match, so a variable that turned from number to
                        // string starts with the script's value. The slot is then set to null, or
                        // the loop at the end would delete a variable that is back in use.
                        if (candidate && candidate->name == key.name && candidate->type == kind)
                        {
                            variable = candidate;
                            candidate = nullptr;
                            break;
                        }
                    }
                    if (!variable)
                    {
                        variable = new PublicVariable;
                        variable->name = key.name;
                        variable->type = kind;
                        if (kind == K_VARIABLE_FLOAT)
                            variable->number = (float)lua_tonumber(L, -1);
                        else
                            variable->text.set(lua_tostring(L, -1));
                    }
                    // Refreshed for kept variables too, as the script may now use 1 where it used
                    // "1" before.
                    variable->numberKey = key.isNumber;
                    variable->keyNumber = key.number;
                    m_variables.push_back(variable);
                }
                lua_pop(L, 1);
            }
        }
        lua_settop(L, top);
    }

    // What is left has no match in the script any more; taken slots are null, and deleting null
    // does nothing.
    for (PublicVariable* variable : old)
        delete variable;
    rebuildDescriptors();
}

void KBLua::writePublicTable()
{
    lua_State* L = m_script.getLuaState();
    if (!L)
        return;
    int top = lua_gettop(L);
    m_script.pushRawGlobal("public");
    if (lua_istable(L, -1))
    {
        int table = lua_gettop(L);
        for (const PublicVariable* variable : m_variables)
        {
            if (variable->numberKey)
                lua_pushnumber(L, variable->keyNumber);
            else
                lua_pushlstring(L, variable->name.data(), variable->name.size());
            if (variable->type == K_VARIABLE_FLOAT)
                lua_pushnumber(L, variable->number);
            else
                lua_pushstring(L, variable->text.getSafeString());
            // Pops the key and the value and bypasses metamethods, so the script's table gets
            // exactly this entry.
            lua_rawset(L, table);
        }
    }
    lua_settop(L, top);
}

void KBLua::update()
{
    KGame* game = KEngine::getInstance()->getGame();
    if (!game || !game->isRunning())
        return;

    if (!m_started)
    {
        std::string path = getScriptPath();
        m_script.runScript(path.c_str());
        // Set whether or not the run succeeded, so a failing script is not run again every frame.
        m_started = true;
    }
    if (!m_script.getLuaState())
        return;

    // These keys are overwritten before each call, so a value the script assigned to one of them
    // last frame does not last.
    writePublicTable();
    if (m_script.startCallFunction("onSceneUpdate"))
    {
        m_script.pushPointer(getOwner());
        // The 1 is the number of arguments pushed, here the owner's handle.
        m_script.endCallFunction(1);
    }
}
