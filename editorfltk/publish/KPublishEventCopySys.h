// KPublishEventCopySys (priority 1): writes the player. It reads "KorvanePlayer" from the system
// directory, fills its three fields with the project file's relative path, the start level
// relative to the working directory and the renderer name (KPlayerPatch), writes it as
// published/<project name> with the source's permission bits (so it stays executable), copies the
// libraries the player needs beyond the base system into published/lib (KPlayerLibraries; the
// player's run path "$ORIGIN/lib" finds them there), and copies every file of the system directory
// whose name contains ".so" into the publish directory.
#pragma once

#include "KPlayerLibraries.h"
#include "KPlayerPatch.h"
#include "KPublishEvent.h"

#include <vector>

class KPublishEventCopySys : public KPublishEvent
{
public:
    static constexpr const char* LIBRARY_FOLDER = "lib";

    // False when the player cannot be read or written, lacks one of its fields, or a library
    // cannot be copied.
    bool execute(const char* projectFile) override;
    int getPriority() override { return 1; }
    const char* getName() const override { return "CopySys"; }
    // Refuses a project file that cannot be read, values too long for their fields and a player
    // whose libraries cannot be found.
    bool check(const char* projectFile) override;

private:
    // The three field values for the project; false through fail() when the project is unreadable.
    bool readValues(const char* projectFile, std::string values[KPlayerPatch::FIELDS_NUMBER]);

    // What the last check found.
    std::vector<KPlayerLibraries::Library> m_libraries;
};
