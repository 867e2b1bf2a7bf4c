// KPublishEventCopySys (priority 1): writes the player. It reads "KorvanePlayer" from the system
// directory, fills its three fields with the project file's relative path, the start level
// relative to the working directory and the renderer name (KPlayerPatch), writes it as
// published/<project name> with the source's permission bits (so it stays executable), and copies
// every file of the system directory whose name contains ".so" into the publish directory.
#pragma once

#include "KPlayerPatch.h"
#include "KPublishEvent.h"

class KPublishEventCopySys : public KPublishEvent
{
public:
    // False when the player cannot be read or written, lacks one of its fields, or a library
    // cannot be copied.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 1; }
    const char* getName() const override { return "CopySys"; }
    // Refuses a project file that cannot be read and values too long for their fields.
    bool check(const char* projectFile) override;

private:
    // The three field values for the project; false through fail() when the project is unreadable.
    bool readValues(const char* projectFile, std::string values[KPlayerPatch::FIELDS_NUMBER]);
};
