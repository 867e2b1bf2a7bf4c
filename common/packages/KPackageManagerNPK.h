// KPackageManagerNPK: the engine's package manager for NPK packages. It owns its file-open hook
// (created by the first init, registered by every init, unregistered and deleted by cleanup), the
// one mounted package record, and no other record: records from openPackage are the caller's
// until closePackage or mountPackage. Every package it reads or writes uses the settings it was
// made with (by default KPackageSettings::get(), the key the editor and the player share).
#pragma once

#include "KPackageManager.h"
#include "KPackageSettings.h"

class KPackageFileOpenHook;

class KPackageManagerNPK : public KPackageManager
{
public:
    KPackageManagerNPK() : KPackageManagerNPK(KPackageSettings::get()) {}
    explicit KPackageManagerNPK(const KPackageSettings& settings) : m_settings(settings) {}
    ~KPackageManagerNPK() override;
    KPackageManagerNPK(const KPackageManagerNPK&) = delete;
    KPackageManagerNPK& operator=(const KPackageManagerNPK&) = delete;

    void init() override;
    void cleanup() override;
    KPackage* loadPackage(const char* packageName) override;
    KPackageEntity* findEntity(const char* name) override;
    void unloadPackage(KPackage* package) override;
    void unmountPackage(KPackage* package) override;
    // Null when the file exists but is not a readable package (it is never overwritten then).
    KPackage* openPackage(const char* packageName) override;
    bool closePackage(KPackage* package) override;
    KPackageEntity* addFileToPackage(const char* filename, KPackage* package, const char* entityName) override;
    KPackage* mountPackage(KPackage* package) override;

    // The mounted record, or null.
    KPackage* getMountedPackage() const { return m_mounted; }
    KPackageFileOpenHook* getFileOpenHook() const { return m_hook; }

private:
    KPackageSettings m_settings;
    KPackageFileOpenHook* m_hook = nullptr;
    KPackage* m_mounted = nullptr;
};
