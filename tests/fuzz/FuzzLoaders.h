// The bodies the image, sound and binary animation fuzz targets share: each target names its
// loader, and these feed it the bytes and check what a successful (or failed) load left behind.
// Sounds and animations read the bytes through K_fopen (FuzzMemoryHook); images from a temporary
// file. Everything loaded is destroyed here.
#pragma once

#include "FuzzMemoryFile.h"
#include "FuzzTempFile.h"

#include "KFileTools.h"
#include "KImage.h"
#include "KImageLoader.h"
#include "KLog.h"
#include "KSound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Serves the bytes under any name through the file-open hook (registered on the first call).
inline void fuzzServeBytes(const uint8_t* data, size_t size)
{
    static FuzzMemoryHook hook;
    static bool registered = false;
    if (!registered)
    {
        K_registerFileOpenHook(&hook);
        registered = true;
    }
    hook.set(data, size);
}

// load(path, image) on a temporary .tga file of the bytes; a loaded image's last byte is read so
// a short pixel buffer shows. Logging is off and images are capped at 64 MiB.
template <typename Load>
void fuzzImageLoad(const uint8_t* data, size_t size, Load load)
{
    static bool initialised = false;
    if (!initialised)
    {
        KLog::setPrintLevel(0);
        K_setMaxImageBytes(64u << 20);
        initialised = true;
    }
    FuzzTempFile input("in.tga", data, size);
    KImage image;
    if (load(input.path(), &image) && image.getData())
    {
        volatile unsigned char sink = static_cast<const unsigned char*>(image.getData())[image.getByteSize() - 1];
        (void)sink;
    }
}

// read(name, sound) on the served bytes; a loaded sound has every sample byte touched and must
// have a known format.
template <typename Read>
void fuzzSoundLoad(const char* name, const uint8_t* data, size_t size, Read read)
{
    fuzzServeBytes(data, size);
    KSound sound;
    if (read(name, &sound))
    {
        const unsigned char* samples = (const unsigned char*)sound.getData();
        unsigned int sum = 0;
        for (size_t i = 0; i < sound.getSize(); i++)
            sum += samples[i];
        if (sound.getFormat() < K_SOUND_FORMAT_MONO8 || sound.getFormat() > K_SOUND_FORMAT_STEREO16)
            __builtin_trap();
        volatile unsigned int sink = sum;
        (void)sink;
    }
}

// load(path, anim) on the served bytes into a new Anim; a failed load must leave count(anim) 0.
template <typename Anim, typename Load, typename Count>
void fuzzBinAnimLoad(const uint8_t* data, size_t size, Load load, Count count)
{
    fuzzServeBytes(data, size);
    Anim* anim = Anim::getNew();
    if (!load("/fuzz/input", anim) && count(anim) != 0)
        abort();
    anim->destroy();
}
