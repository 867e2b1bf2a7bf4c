/*
 * A function-local static, so concurrent first calls construct it only once.
 */
#include "KSkinCache.h"

KSkinCache* KSkinCache::getInstance()
{
    static KSkinCache instance;
    return &instance;
}
