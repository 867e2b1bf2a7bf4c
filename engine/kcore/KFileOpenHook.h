// KFileOpenHook: a chance to serve a file from somewhere other than the disk before K_fopen opens
// it there; the package manager installs one so packaged files read like loose ones. The hook is
// installed with K_registerFileOpenHook, which does not take ownership: whoever created the hook
// deletes it, after unregistering it.
#pragma once

class KFile;

class KFileOpenHook
{
public:
    virtual ~KFileOpenHook() {}
    // Returns a new open file owned by the caller, or null to let K_fopen open the path on disk.
    virtual KFile* open(const char* path, const char* mode) = 0;
};
