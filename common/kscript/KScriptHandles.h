// KScriptHandles: the process-wide table that turns engine objects into the integer handles
// scripts hold, and handles back into objects. Handles count from 1 and are never reused, 0 meaning
// no object. The table never owns an object: it hooks KObject3d's destructor, so a dying object's
// handle is forgotten and from then on designates no object (a script keeping it gets null, never
// a freed object). The table itself is never destroyed, so objects dying at process exit can
// still report to it.
#pragma once

class KObject3d;

class KScriptHandles
{
public:
    KScriptHandles() = delete;

    // The object's handle, made on first request; 0 for null. The same live object always gets
    // the same handle.
    static int getHandle(void* object);
    // Null for 0, an unknown handle, or the handle of an object that has since died.
    static void* getObject(int handle);
    // Forgets the object's handle; called for every dying object through KObject3d's delete hook.
    static void forget(void* object);

private:
    static void onObjectDeleted(KObject3d* object);
};
