// KPublishEventClearDirectory (priority 0): gives the run an empty folder to build the new game in:
// the run's scratch folder beside "published" (KPublishRun), which replaces "published" only once
// every step has succeeded. So every run starts from an empty folder, and the previous game stays
// as it is until the new one is complete.
#pragma once

#include "KPublishEvent.h"

class KPublishEventClearDirectory : public KPublishEvent
{
public:
    // False when the scratch folder cannot be created.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 0; }
    const char* getName() const override { return "ClearDirectory"; }
    // Refuses a publish directory whose name is taken by a file or a link.
    bool check(const char* projectFile) override;
};
