// KPublishEventClearDirectory (priority 0): empties the publish directory by removing it with
// everything in it and creating it again, so every run starts from an empty folder.
#pragma once

#include "KPublishEvent.h"

class KPublishEventClearDirectory : public KPublishEvent
{
public:
    // False when an existing publish directory cannot be removed (or is a link or a file) or the
    // directory cannot be created.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 0; }
    const char* getName() const override { return "ClearDirectory"; }
    bool check(const char* projectFile) override { return checkProjectFile(projectFile); }
};
