// KPackage: the package manager's record of one package: the library package and the path it
// was opened from (and is saved to). The record owns the library package.
#pragma once

#include "KNpkPackage.h"
#include "KString.h"

#include <memory>

class KPackage
{
public:
    KPackage(KNpkPackage* package, const char* path) : m_package(package), m_path(path) {}

    KNpkPackage* getPackage() const { return m_package.get(); }
    const char* getPath() const { return m_path.getSafeString(); }

private:
    std::unique_ptr<KNpkPackage> m_package;
    KString m_path;
};
