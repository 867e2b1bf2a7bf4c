// Shared by the file format fuzz targets: the input bytes written to a per-process temporary
// file, since every reader takes a file name. The file is removed when the object goes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

class FuzzTempFile
{
public:
    FuzzTempFile(const char* name, const uint8_t* data, size_t size)
    {
        m_path = "/tmp/korvane-fuzz-" + std::to_string(getpid()) + "-" + name;
        FILE* file = fopen(m_path.c_str(), "wb");
        if (file)
        {
            if (size)
                fwrite(data, 1, size, file);
            fclose(file);
        }
    }
    ~FuzzTempFile() { remove(m_path.c_str()); }
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};
