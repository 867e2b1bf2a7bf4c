// Shared by the engine and file format tests (header only, so only programs that include it need
// the engine): the tiny tagged resource format, a file holding "<tag> <number>", with loaders that
// fill an image, a sound or a font from it, and a reset that empties the engine singleton's
// loader chains and behaviour list. The loaders fill the object they are given; they own nothing.
#pragma once

#include "KEngine.h"
#include "KFont.h"
#include "KImage.h"
#include "KSound.h"
#include "KTools.h"

#include <cstdio>
#include <string>

namespace ktest {

// True when filename holds "tag N"; N goes to number (left as it was otherwise).
inline bool readTagged(const char* filename, const char* tag, int* number)
{
    char* text = readTextFile(filename);
    if (!text)
        return false;
    char found[32] = {0};
    int value = 0;
    bool ok = sscanf(text, "%31s %d", found, &value) == 2 && std::string(found) == tag;
    delete[] text;
    if (ok)
        *number = value;
    return ok;
}

// "image W": a W x 1 RGBA image; W must be above 0.
inline bool loadTaggedImage(const char* filename, void* data)
{
    int width = 0;
    return readTagged(filename, "image", &width) && width > 0 &&
           static_cast<KImage*>(data)->create(K_UBYTE, (unsigned int)width, 1, 4);
}

// "sound N": N bytes of mono 8-bit samples at 22050 Hz; N must be above 0.
inline bool loadTaggedSound(const char* filename, void* data)
{
    int size = 0;
    return readTagged(filename, "sound", &size) && size > 0 &&
           static_cast<KSound*>(data)->create(K_SOUND_FORMAT_MONO8, (size_t)size, 22050);
}

// "font N": font size N.
inline bool loadTaggedFont(const char* filename, void* data)
{
    int size = 0;
    if (!readTagged(filename, "font", &size))
        return false;
    static_cast<KFont*>(data)->setFontSize((unsigned int)size);
    return true;
}

// Empties every resource loader chain and the behaviour list of the engine singleton and drops
// its level (not deleted: the engine does not own it).
inline void clearEngineLoaders()
{
    KEngine* engine = KEngine::getInstance();
    engine->getFontLoader()->clear();
    engine->getImageLoader()->clear();
    engine->getSoundLoader()->clear();
    engine->getLevelLoader()->clear();
    engine->getMeshLoader()->clear();
    engine->getArmatureAnimLoader()->clear();
    engine->getTexturesAnimLoader()->clear();
    engine->getMaterialsAnimLoader()->clear();
    engine->getBehaviorManager()->clear();
    engine->setLevel(nullptr);
}

} // namespace ktest
