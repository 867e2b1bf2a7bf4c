// KPackageFileOpenHook: the file-open hook of the package manager. A file opened for reading
// whose name, taken relative to the system context's working directory, is an entity of the
// mounted package is served from the package as a KPackageFile; every other open, and every
// open for writing, is declined so that K_fopen opens the file on disk.
// The hook does not own the manager; the manager creates, registers and deletes the hook.
#pragma once

#include "KFileOpenHook.h"

class KPackageManager;

class KPackageFileOpenHook : public KFileOpenHook
{
public:
    explicit KPackageFileOpenHook(KPackageManager* manager) : m_manager(manager) {}

    // A new KPackageFile owned by the caller, or null to let the disk serve the path.
    KFile* open(const char* path, const char* mode) override;

private:
    KPackageManager* m_manager;
};
