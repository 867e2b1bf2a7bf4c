// KScriptContext: the engine's abstract script service. It runs one script file, calls functions
// the script defines, and gives native code a small argument and result interface; KScript
// implements it on Lua. The declaration order of the operations is part of the interface and must
// not change.
//
// Calling into a script: startCallFunction(name); when it returns true, push the arguments with
// the push operations, then endCallFunction(number of arguments).
// Native functions: a function added with addFunction is reachable from scripts under its name
// once the next script is run. While it runs it reads its arguments with getArgsNumber and the get
// operations (argument indices count from 0), pushes its results and returns how many it pushed.
//
// Engine objects travel to and from scripts as handles; getPointer and pushPointer convert
// between a handle and the object, null standing for handle 0.
#pragma once

// A native function callable from scripts; returns the number of results it pushed.
typedef int (*KScriptFunction)();

class KScriptContext
{
public:
    // An implementation closes its script state here.
    virtual ~KScriptContext() {}

    // Replaces the running script by the file's; a null or empty name only stops the running one.
    // Failures are logged and leave no script running.
    virtual void runScript(const char* filename) = 0;
    // False when no script runs or the script defines no function of that name.
    virtual bool startCallFunction(const char* name) = 0;
    // Calls the started function with the arguments pushed since; an error in it is logged and
    // stops the script, so later calls fail until a script is run again.
    virtual bool endCallFunction(int numArgs) = 0;
    // Calls a function without arguments.
    virtual bool callFunction(const char* name) = 0;
    // Adds or replaces a native function; it takes effect at the next runScript.
    virtual void addFunction(const char* name, KScriptFunction function) = 0;

    // Arguments of the native function being called
    virtual int getArgsNumber() const = 0;
    // Reads the first valuesNumber elements of a table argument; leaves values untouched when the
    // argument is not a table of at least that many elements.
    virtual void getIntArray(unsigned int arg, int* values, unsigned int valuesNumber) = 0;
    virtual void getFloatArray(unsigned int arg, float* values, unsigned int valuesNumber) = 0;
    // Null when the argument is not convertible to text; the text lives until the native function
    // returns.
    virtual const char* getString(unsigned int arg) = 0;
    virtual int getInteger(unsigned int arg) = 0;
    virtual float getFloat(unsigned int arg) = 0;
    // The object designated by a handle argument; null for handle 0 or one that designates no
    // live object.
    virtual void* getPointer(unsigned int arg) = 0;

    // Results of the native function being called, or arguments of a started call
    // A new table holding the values at indices 1 to valuesNumber.
    virtual void pushIntArray(const int* values, unsigned int valuesNumber) = 0;
    virtual void pushFloatArray(const float* values, unsigned int valuesNumber) = 0;
    // The text is copied.
    virtual void pushString(const char* string) = 0;
    virtual void pushBoolean(bool value) = 0;
    virtual void pushInteger(int value) = 0;
    virtual void pushFloat(float value) = 0;
    // Pushes the handle of the object; null pushes handle 0.
    virtual void pushPointer(void* pointer) = 0;
};
