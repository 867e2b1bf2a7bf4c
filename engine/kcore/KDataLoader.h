// KDataLoader: an ordered chain of loader functions for one kind of data (images, sounds, meshes,
// ...). A file is offered to the functions in the order they were added until one accepts it.
// The chain holds plain function pointers and owns nothing.
#pragma once

#include <vector>

class KDataLoader
{
public:
    // A loader fills data (the target object of the chain's kind) from the file and returns true,
    // or returns false to let the next loader try.
    typedef bool (*LoaderFunction)(const char* filename, void* data);

    // A null function is ignored.
    void addLoader(LoaderFunction function);
    // True when one of the loaders accepted the file; false for a null filename or no loaders.
    bool loadData(const char* filename, void* data) const;

    unsigned int getLoadersNumber() const { return (unsigned int)m_loaders.size(); }
    // Null when index is out of range.
    LoaderFunction getLoader(unsigned int index) const;
    void clear() { m_loaders.clear(); }

private:
    std::vector<LoaderFunction> m_loaders;
};
