// KPlayerLibraries: the shared libraries a published player must carry in published/lib: every
// library the player needs, directly or through another carried library, that is not part of the
// base system (KBaseSystemLibraries). They are found from the player binary itself: the libraries
// each ELF file names (its DT_NEEDED entries) are followed from the player down, and each one is
// located the way the loader would (the player's own loader run with --list, which maps the whole
// tree without running the player). A file that is not a dynamically linked ELF executable needs
// none. The published player finds them through its run path "$ORIGIN/lib" (set at link time).
// Stateless.
#pragma once

#include <string>
#include <vector>

class KPlayerLibraries
{
public:
    struct Library
    {
        // The name the player asks for ("libSDL2-2.0.so.0"): the file's name in published/lib.
        std::string name;
        // Where this machine's loader finds it.
        std::string path;
    };

    // Fills libraries in the order they were met. False with a message when the loader cannot be
    // run or a needed library is not found on this machine.
    static bool find(const std::string& player, std::vector<Library>* libraries, std::string* error);

    // The libraries an ELF file names (DT_NEEDED), in order; false when it is not a 64-bit
    // little-endian ELF file with a dynamic section. interpreter receives its PT_INTERP ("" if none).
    static bool readNeeded(const std::string& path, std::vector<std::string>* needed, std::string* interpreter);
};
