// KPublishSources: the files of one project folder that publishing packs. Every file below the
// folder, hidden ones included, except the temporaries an interrupted save leaves behind (KSafeFile's
// hidden ".ksave-XXXXXX", or the "<name>.tmpXXXXXX" of earlier versions); and nothing that lies outside the project: a symbolic
// link inside the project that leads outside it (a script linked to a system file, a "maps/outside"
// link to a folder elsewhere) refuses the listing, naming the link. Links within the project are
// followed. Links that lead nowhere are listed (packing them then fails, naming the file).
// Stateless.
#pragma once

#include <string>
#include <vector>

class KPublishSources
{
public:
    // Fills files with the paths relative to the working directory ("maps/rock.png"), sorted; a
    // missing folder gives none. False with the link (absolute) and the reason.
    static bool list(const std::string& workingDirectory, const std::string& folder, std::vector<std::string>* files,
                     std::string* failedFile, std::string* error);

    // True for the name (without directory) of a temporary file of an interrupted save.
    static bool isSaveTemporary(const std::string& name);
};
