// KBLua: the "LuaScript" behaviour. It runs a Lua script file (relative to the project directory)
// in its own KScript (in shared mode: its own environment in the state all behaviours share), exposes the values of the script's global table "public" as editable
// variables, and while the game runs calls the script's "onSceneUpdate" with the owner's handle
// every frame, after writing the edited values back into "public".
//
// Ownership: the behaviour lives inside its owner and owns its script context, its script file
// name and its public variables (the descriptors point into them). Until its first update in a
// running game every variable count request re-runs the script to rediscover the variables;
// variables that keep their name and kind keep their edited value.
#pragma once

#include "KBehavior.h"
#include "KScript.h"
#include "KString.h"

#include <string>
#include <vector>

class KBLua : public KBehavior
{
public:
    // Longest name of a public variable; longer names make no variable.
    static constexpr size_t MAX_VARIABLE_NAME = 255;

    explicit KBLua(KObject3d* owner);
    ~KBLua() override;

    // The creator handed to the behaviour manager.
    static KBehavior* getNew(KObject3d* owner) { return new KBLua(owner); }

    const char* getName() override { return "LuaScript"; }
    // The copy has the same script file and public variables with their values; it is not started.
    KBehavior* getCopy(KObject3d* owner) override;
    // Nothing unless the engine's game runs; the first such update runs the script.
    void update() override;
    // Rediscovers the public variables while not started; 1 ("scriptFile") plus their count.
    unsigned int getVariablesNumber() override;
    // 0 is "scriptFile", 1..n the public variables sorted by name; the empty descriptor past them.
    KVariable getVariable(unsigned int id) override;

    void setScriptFile(const char* filename) { m_scriptFile.set(filename); }
    const char* getScriptFile() const { return m_scriptFile.getSafeString(); }
    bool isStarted() const { return m_started; }
    KScript* getScript() { return &m_script; }
    // Why the script's last run failed to load or to run its top level (as logged, with file and
    // line); empty when it ran.
    const std::string& getError() const { return m_script.getError(); }

private:
    struct PublicVariable
    {
        std::string name;
        // The key was a number in the table (written back as a number key).
        bool numberKey = false;
        double keyNumber = 0.0;
        K_VARIABLE_TYPE type = K_VARIABLE_FLOAT;
        float number = 0.0f;
        KString text;
    };

    void discoverVariables();
    void rebuildDescriptors();
    void writePublicTable();
    std::string getScriptPath() const;
    void clearVariables();

    KString m_scriptFile;
    KScript m_script{true};
    bool m_started = false;
    std::vector<PublicVariable*> m_variables;
    std::vector<KVariable> m_descriptors;
};
