// KAnimTools: internal helper of the mesh and animation classes: replaces an owned array by count fresh
// elements without throwing when memory cannot be had (the count then becomes 0).
#pragma once

#include <memory>
#include <new>

template <typename T>
T* K_allocAnimArray(std::unique_ptr<T[]>& array, unsigned int& number, unsigned int count)
{
    array.reset();
    number = 0;
    if (count == 0)
        return nullptr;
    array.reset(new (std::nothrow) T[count]);
    if (array)
        number = count;
    return array.get();
}
