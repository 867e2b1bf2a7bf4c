// KPublishEventCopyGame (priority 7): copies the project's game plugin "Game.so" into the publish
// directory; a project without one is skipped.
#pragma once

#include "KPublishEvent.h"

class KPublishEventCopyGame : public KPublishEvent
{
public:
    // False when the plugin exists but could not be copied.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 7; }
    const char* getName() const override { return "CopyGame"; }
};
