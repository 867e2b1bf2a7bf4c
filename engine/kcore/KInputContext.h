// KInputContext: the engine's abstract input service, a registry of named keys, named analog axes,
// named integer properties and numbered touches. Producers (the window) report events by name;
// consumers (the game, scripts, the editor's camera keys) ask by name. KInput implements it for
// the editor. The declaration order of the operations is part of the interface and must not
// change.
//
// Names are exact (case matters) and only the create operations add them: reporting or asking
// about an unknown name changes nothing and reads as idle or 0. A key goes idle -> pressed
// (downKey) -> held (next flush) -> released (upKey) -> idle (next flush); the engine calls flush
// once at the end of every game frame. The context keeps its own copies of the names.
#pragma once

#include "KVector2.h"

// The phase a touch reached in the current frame.
enum K_TOUCH_PHASE : int
{
    K_TOUCH_BEGAN = 0,
    K_TOUCH_MOVED = 1,
    K_TOUCH_ENDED = 2,
    K_TOUCH_CANCELLED = 3,
    K_TOUCH_NONE = 4
};

class KInputContext
{
public:
    virtual ~KInputContext() {}

    // Registry. Creating an existing name resets it to idle or 0; a null name is ignored.
    virtual void createKey(const char* name) = 0;
    // A flushed axis returns to 0 at every flush, so it reports one frame's movement.
    virtual void createAxis(const char* name, bool flush) = 0;
    virtual void createProperty(const char* name) = 0;

    // Events
    virtual void downKey(const char* name) = 0;
    virtual void upKey(const char* name) = 0;
    virtual void setAxis(const char* name, float value) = 0;
    virtual void setProperty(const char* name, int value) = 0;

    // Queries
    // True while pressed or held.
    virtual bool isKeyPressed(const char* name) const = 0;
    // True only in the frame the key went down.
    virtual bool onKeyDown(const char* name) const = 0;
    // True only in the frame the key went up.
    virtual bool onKeyUp(const char* name) const = 0;
    virtual float getAxis(const char* name) const = 0;
    virtual int getProperty(const char* name) const = 0;

    // Touches. Ids outside the context's touch slots are ignored.
    virtual void beginTouch(unsigned int touchId, const KVector2& touchPoint) = 0;
    virtual void updateTouch(unsigned int touchId, const KVector2& touchPoint) = 0;
    virtual void endTouch(unsigned int touchId, const KVector2& touchPoint) = 0;
    virtual void cancelTouch(unsigned int touchId, const KVector2& touchPoint) = 0;
    // (0, 0) for an unknown touch or one in phase K_TOUCH_NONE.
    virtual KVector2 getTouchPosition(unsigned int touchId) const = 0;
    // The position before the last update; (0, 0) for an unknown touch or one in phase K_TOUCH_NONE.
    virtual KVector2 getLastTouchPosition(unsigned int touchId) const = 0;
    // K_TOUCH_NONE for an unknown touch.
    virtual K_TOUCH_PHASE getTouchPhase(unsigned int touchId) const = 0;

    // End of frame: pressed keys become held, released keys idle, flushed axes 0, and every touch
    // returns to phase K_TOUCH_NONE.
    virtual void flush() = 0;
};
