// Opens a package from the fuzz bytes and decodes every entity, with the built-in key (the seed
// corpus is written with it) so that inputs reach the entity table and the entity data.
#include "KNpkPackage.h"
#include "KNpkReader.h"
#include "KPackageSettings.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const KPackageSettings settings = KPackageSettings::defaults();
    std::vector<unsigned char> bytes(data, data + size);
    FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!stream)
        return 0;
    std::unique_ptr<KNpkPackage> package(KNpkReader::openStream(stream, &settings));
    if (!package)
        return 0;
    std::vector<unsigned char> out;
    for (size_t i = 0; i < package->getEntityCount(); i++)
    {
        KPackageEntity* entity = package->getEntity(i);
        KNpkReader::readEntity(entity, &out);
        package->findEntity(entity->name.c_str());
    }
    return 0;
}
