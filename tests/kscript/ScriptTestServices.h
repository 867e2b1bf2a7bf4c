// Small system and input services for the script tests: a fixed 800 x 600 screen, a tick the test
// sets, a working directory, and a registry of keys, axes, properties and touches with the
// engine's input semantics. They record what scripts asked of them.
#pragma once

#include "KInputContext.h"
#include "KSystemContext.h"

#include <map>
#include <string>

// The values scripts read are public fields, so a test changes the screen, tick or directory by
// assigning to them. The tick does not advance by itself, which keeps timing results repeatable.
class TestSystemContext : public KSystemContext
{
public:
    void getScreenSize(unsigned int* width, unsigned int* height) const override
    {
        *width = screenWidth;
        *height = screenHeight;
    }
    void setCursorPosition(int x, int y) override
    {
        cursorX = x;
        cursorY = y;
    }
    void hideCursor() override { cursorVisible = false; }
    void showCursor() override { cursorVisible = true; }
    // The pointer leads into workingDirectory's own buffer, so it stops being valid once that
    // string is changed or this object is destroyed.
    const char* getWorkingDirectory() const override { return workingDirectory.c_str(); }
    unsigned int getSystemTick() const override { return tick; }

    unsigned int screenWidth = 800;
    unsigned int screenHeight = 600;
    // Both coordinates stay at -1, a point outside the screen, until setCursorPosition is called,
    // so a test can tell that no position was set.
    int cursorX = -1;
    int cursorY = -1;
    bool cursorVisible = true;
    std::string workingDirectory = "/";
    unsigned int tick = 1000;
};

class TestInputContext : public KInputContext
{
public:
    // Creating a name that exists already puts its state back to 0.
    void createKey(const char* name) override { keys[name] = 0; }
    void createAxis(const char* name, bool) override { axes[name] = 0.0f; }
    void createProperty(const char* name) override { properties[name] = 0; }
    // Writing through operator[] also registers a key that createKey never saw. The state stays at
    // 1 until another call or a test changes it. No method here writes 2, so a held key has to be
    // put into the map directly.
    void downKey(const char* name) override { keys[name] = 1; }
    void upKey(const char* name) override { keys[name] = 3; }
    void setAxis(const char* name, float value) override { axes[name] = value; }
    void setProperty(const char* name, int value) override { properties[name] = value; }
    bool isKeyPressed(const char* name) const override { return state(name) == 1 || state(name) == 2; }
    bool onKeyDown(const char* name) const override { return state(name) == 1; }
    bool onKeyUp(const char* name) const override { return state(name) == 3; }
    // Uses find, since operator[] would add the name and cannot be called on a const map. Unknown
    // names read as 0, as they do for keys and properties.
    float getAxis(const char* name) const override
    {
        auto found = axes.find(name);
        return found == axes.end() ? 0.0f : found->second;
    }
    int getProperty(const char* name) const override
    {
        auto found = properties.find(name);
        return found == properties.end() ? 0 : found->second;
    }
    void beginTouch(unsigned int id, const KVector2& p) override { touch(id, p, K_TOUCH_BEGAN); }
    void updateTouch(unsigned int id, const KVector2& p) override { touch(id, p, K_TOUCH_MOVED); }
    void endTouch(unsigned int id, const KVector2& p) override { touch(id, p, K_TOUCH_ENDED); }
    void cancelTouch(unsigned int id, const KVector2& p) override { touch(id, p, K_TOUCH_CANCELLED); }
    KVector2 getTouchPosition(unsigned int id) const override
    {
        auto found = touches.find(id);
        return found == touches.end() ? KVector2() : found->second.position;
    }
    KVector2 getLastTouchPosition(unsigned int id) const override
    {
        auto found = touches.find(id);
        return found == touches.end() ? KVector2() : found->second.last;
    }
    K_TOUCH_PHASE getTouchPhase(unsigned int id) const override
    {
        auto found = touches.find(id);
        return found == touches.end() ? K_TOUCH_NONE : found->second.phase;
    }
    // Key states and touches survive a flush unchanged, so a key that went down before it still
    // answers onKeyDown afterwards.
    void flush() override {}

    // 0 idle, 1 pressed, 2 held, 3 released.
    std::map<std::string, int> keys;
    std::map<std::string, float> axes;
    std::map<std::string, int> properties;
    struct Touch
    {
        KVector2 position;
        KVector2 last;
        K_TOUCH_PHASE phase = K_TOUCH_NONE;
    };
    // Ended and cancelled touches stay here with their last phase, so K_TOUCH_NONE is returned for
    // ids that were never used.
    std::map<unsigned int, Touch> touches;

private:
    int state(const char* name) const
    {
        auto found = keys.find(name);
        return found == keys.end() ? 0 : found->second;
    }
    // The four touch calls differ in the phase alone. An id not seen before gets a default Touch
    // first, so its last position is a default KVector2.
    void touch(unsigned int id, const KVector2& p, K_TOUCH_PHASE phase)
    {
        Touch& t = touches[id];
        // The old position must be saved before it is overwritten. A touch begun at (10, 20) and
        // moved to (15, 20) then has last (10, 20) and position (15, 20).
        t.last = t.position;
        t.position = p;
        t.phase = phase;
    }
};
