/*
 * Supplies the package cipher settings, starting from a built-in constant and optionally replacing
 * its key from the environment. get() runs fromEnvironment() once, which copies the defaults and
 * lets parseKey() overwrite only the key; the markers keep their built-in values.
 */
#include "KPackageSettings.h"

#include "KLog.h"

#include <cstdlib>
#include <cstring>

namespace {

const KPackageSettings kDefaultSettings = {
    {0x4B6F7276u, 0x616E6550u, 0x61636B61u, 0x67654B31u},
    {0x54, 0x45, 0x41, 0x2D, 0x6D, 0x61, 0x72, 0x6B},
    {0x58, 0x58, 0x54, 0x2D, 0x6D, 0x61, 0x72, 0x6B},
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

KPackageSettings KPackageSettings::defaults()
{
    return kDefaultSettings;
}

bool KPackageSettings::parseKey(const char* text, uint32_t key[4])
{
    if (!text || std::strlen(text) != 32)
        return false;
    // Digits are gathered here and copied out only after all 32 are accepted, so a bad digit late
    // in the text leaves the caller's key as it was.
    uint32_t words[4] = {0, 0, 0, 0};
    for (int i = 0; i < 32; i++)
    {
        int v = hexValue(text[i]);
        if (v < 0)
            return false;
        // Eight digits fill one word, each pushing the earlier ones up four bits: 0000001F goes
        // through 1 to 0x1F, which is 31.
        words[i / 8] = (words[i / 8] << 4) | static_cast<uint32_t>(v);
    }
    std::memcpy(key, words, sizeof(words));
    return true;
}

KPackageSettings KPackageSettings::fromEnvironment()
{
    KPackageSettings settings = kDefaultSettings;
    const char* text = std::getenv("KORVANE_PACKAGE_KEY");
    if (text && !parseKey(text, settings.key))
    {
        // The value is secret: say what is wrong with it, never what it is.
        KLOG(K_LOG_ERROR, "KPackageSettings::fromEnvironment", "common/packages/KPackageSettings",
             "KORVANE_PACKAGE_KEY is not 32 hex digits (%zu characters); using the default key",
             std::strlen(text));
    }
    return settings;
}

const KPackageSettings& KPackageSettings::get()
{
    static const KPackageSettings settings = fromEnvironment();
    return settings;
}
