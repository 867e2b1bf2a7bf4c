// KPublishEventPlugins (priority 5): copies the project's "plugins" folder with its content into
// the publish directory; a project without one is skipped.
#pragma once

#include "KPublishEvent.h"

class KPublishEventPlugins : public KPublishEvent
{
public:
    // False when the folder exists but could not be copied whole.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 5; }
    const char* getName() const override { return "plugins"; }
};
