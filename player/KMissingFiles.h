// KMissingFiles: remembers every file the game asked to read and could not find, neither in the
// mounted package nor on disk, so a headless run can name each file the game could not load
// (`korvane-editor --publish --verify` reads those lines). It is a file-open hook placed in front of
// the one installed before it (the package manager's), which it asks first; attach() installs it,
// detach() puts the previous hook back. Owned by the player.
#pragma once

#include "KFileOpenHook.h"

#include <set>
#include <string>
#include <vector>

class KMissingFiles : public KFileOpenHook
{
public:
    KMissingFiles() = default;
    ~KMissingFiles() override;
    KMissingFiles(const KMissingFiles&) = delete;
    KMissingFiles& operator=(const KMissingFiles&) = delete;

    void attach();
    // Puts the hook that was installed at attach() back, when this one is still installed.
    void detach();

    KFile* open(const char* path, const char* mode) override;

    // The files in the order they were first missed.
    const std::vector<std::string>& getFiles() const { return m_files; }

private:
    KFileOpenHook* m_previous = nullptr;
    bool m_attached = false;
    std::vector<std::string> m_files;
    std::set<std::string> m_seen;
};
