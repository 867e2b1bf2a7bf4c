// Fuzzes loading a script into the script context as the editor does when it opens a project:
// sandboxed libraries, an instruction budget and a memory cap, so no input can reach the system,
// loop for ever or exhaust memory. Any bytes (syntax errors, bytecode, huge chunks) must load and
// run, or fail with a Lua error; then the script's update function is called as a frame would.
#include "FuzzTempFile.h"

#include "KLog.h"
#include "KScript.h"
#include "KScriptLimits.h"
#include "KScriptSandbox.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool initialised = false;
    if (!initialised)
    {
        KLog::setPrintLevel(0);
        // Scripts print to standard output; libFuzzer reports on standard error.
        if (!freopen("/dev/null", "w", stdout))
            return 0;
        KScriptSandbox::setEnabled(true);
        KScriptLimits::setInstructionBudget(200000);
        KScriptLimits::setMemoryCap(size_t(64) << 20);
        initialised = true;
    }
    FuzzTempFile input("script.lua", data, size);
    KScript script;
    script.runScript(input.path());
    script.callFunction("onSceneUpdate");
    return 0;
}
