// An in-memory read-only KFile and the file-open hook that serves it, so fuzz targets run the
// loaders through K_fopen exactly as packaged files are read. The hook serves one byte range
// (not owned) under any name; each open gets its own read position.
#pragma once

#include "KFile.h"
#include "KFileOpenHook.h"

#include <cstdio>
#include <cstring>

class FuzzMemoryFile : public KFile
{
public:
    FuzzMemoryFile(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}

    void open(const char*, const char*) override { m_open = true; }
    int close() override
    {
        m_open = false;
        return 0;
    }
    size_t read(void* dest, size_t size, size_t count) override
    {
        if (!m_open || size == 0)
            return 0;
        size_t items = (m_size - m_position) / size;
        if (items > count)
            items = count;
        if (items > 0)
            memcpy(dest, m_data + m_position, items * size);
        m_position += items * size;
        return items;
    }
    size_t write(const void*, size_t, size_t) override { return 0; }
    int vprint(const char*, va_list) override { return -1; }
    int seek(long offset, int whence) override
    {
        long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (long)m_position : (long)m_size;
        if (!m_open || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END))
            return -1;
        if ((offset < 0 && -offset > base) || (offset > 0 && (size_t)offset > m_size - (size_t)base))
            return -1;
        m_position = (size_t)(base + offset);
        return 0;
    }
    long tell() override { return m_open ? (long)m_position : -1; }
    void rewind() override { m_position = 0; }
    bool isOpen() override { return m_open; }
    void destroy() override { delete this; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_open = true;
};

class FuzzMemoryHook : public KFileOpenHook
{
public:
    void set(const unsigned char* data, size_t size)
    {
        m_data = data;
        m_size = size;
    }
    KFile* open(const char*, const char*) override { return new FuzzMemoryFile(m_data, m_size); }

private:
    const unsigned char* m_data = nullptr;
    size_t m_size = 0;
};
