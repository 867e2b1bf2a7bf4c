// KPackageManager: the engine's abstract package service. It mounts one package file at a time so
// that the engine reads files out of it as if they were loose files (through a file-open hook it
// registers), and it builds package files for publishing. KPackageManagerNPK implements it for NPK
// packages. The declaration order of the operations is part of the interface and must not change.
//
// Handles: KPackage (a package record) and KPackageEntity (one file inside a package) are opaque
// here; the implementation defines them. A record from openPackage belongs to the caller until
// closePackage, or until mountPackage hands it to the manager. A mounted record belongs to the
// manager until unmountPackage, unloadPackage or cleanup frees it. Entities belong to their
// package and live as long as it does. Failures give null results.
#pragma once

class KPackage;
class KPackageEntity;

class KPackageManager
{
public:
    // An implementation runs cleanup here.
    virtual ~KPackageManager() {}

    // Registers the manager's file-open hook with the engine; safe to call again.
    virtual void init() = 0;
    // Unregisters and deletes the hook and frees the mounted package, if any.
    virtual void cleanup() = 0;
    // Opens a package file read-only and mounts it; null when it cannot be read or a package is
    // already mounted.
    virtual KPackage* loadPackage(const char* packageName) = 0;
    // The entity of that name in the mounted package, compared without regard to case and with
    // backslashes read as slashes; null when nothing is mounted or no entity has the name.
    virtual KPackageEntity* findEntity(const char* name) = 0;
    // Same as unmountPackage.
    virtual void unloadPackage(KPackage* package) = 0;
    // Unmounts and frees the package when it is the mounted one; any other record is left alone.
    virtual void unmountPackage(KPackage* package) = 0;
    // Opens a package file for adding entities, or starts a new empty package when the file does
    // not exist; the record is not mounted.
    virtual KPackage* openPackage(const char* packageName) = 0;
    // Writes the package to the path it was opened with, replacing the file, and frees the record.
    // False when it could not be written; the file on disk is then left as it was.
    virtual bool closePackage(KPackage* package) = 0;
    // Adds a file from disk under entityName; its bytes are read when the package is written.
    // Null when the name is already taken, too long, or the file cannot be examined.
    virtual KPackageEntity* addFileToPackage(const char* filename, KPackage* package, const char* entityName) = 0;
    // Mounts a record from openPackage and returns it; null, with the record still the caller's,
    // when a package is already mounted.
    virtual KPackage* mountPackage(KPackage* package) = 0;
};
