// Numeric codes shared by the engine and its services: the data types of pixels, indices and
// variables, and the sample formats of sounds. The values are fixed because services receive
// them by number; the fixed underlying type keeps any number a valid value to check.
#pragma once

#include <cstddef>

enum K_TYPES : int
{
    K_BOOL = 0,
    K_BYTE = 1,
    K_UBYTE = 2,
    K_SHORT = 3,
    K_USHORT = 4,
    K_INT = 5,
    K_UINT = 6,
    K_FLOAT = 7,
    K_DOUBLE = 8
};

enum K_SOUND_FORMAT : int
{
    K_SOUND_FORMAT_MONO8 = 0,
    K_SOUND_FORMAT_MONO16 = 1,
    K_SOUND_FORMAT_STEREO8 = 2,
    K_SOUND_FORMAT_STEREO16 = 3
};

// Size in bytes of one value of the type; 0 for a code outside K_TYPES.
inline size_t K_getTypeSize(int type)
{
    switch (type)
    {
    case K_BOOL:
    case K_BYTE:
    case K_UBYTE:
        return 1;
    case K_SHORT:
    case K_USHORT:
        return 2;
    case K_INT:
    case K_UINT:
    case K_FLOAT:
        return 4;
    case K_DOUBLE:
        return 8;
    default:
        return 0;
    }
}
