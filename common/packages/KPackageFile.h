// KPackageFile: a read-only KFile over one decoded package entity held whole in memory, with a
// read position. It owns its buffer (a vector or a bare block); close() frees it. Writing and
// printing do nothing.
#pragma once

#include "KFile.h"

#include <cstddef>
#include <memory>
#include <vector>

class KPackageFile : public KFile
{
public:
    explicit KPackageFile(std::vector<unsigned char>&& data)
        : m_data(std::move(data)), m_bytes(m_data.data()), m_size(m_data.size())
    {
    }
    // Takes a block of size bytes.
    KPackageFile(std::unique_ptr<unsigned char[]>&& block, size_t size)
        : m_block(std::move(block)), m_bytes(m_block.get()), m_size(m_block ? size : 0)
    {
    }
    KPackageFile(const KPackageFile&) = delete;
    KPackageFile& operator=(const KPackageFile&) = delete;

    // Does nothing: the file is open from construction.
    void open(const char* path, const char* mode) override {}
    int close() override;
    // Copies at most size - position bytes; 0 for a zero size or count.
    size_t read(void* dest, size_t size, size_t count) override;
    size_t write(const void* data, size_t size, size_t count) override { return 0; }
    int vprint(const char* format, va_list args) override { return 0; }
    // Returns 1, leaving the position alone, for an unknown whence or a position before the start.
    int seek(long offset, int whence) override;
    long tell() override { return m_position; }
    void rewind() override { m_position = 0; }
    // True while the buffer holds bytes (an empty entity reads as a closed file).
    bool isOpen() override { return m_size != 0; }
    void destroy() override { delete this; }

    size_t getSize() const { return m_size; }

private:
    // One of the two owns the bytes; m_bytes and m_size describe them.
    std::vector<unsigned char> m_data;
    std::unique_ptr<unsigned char[]> m_block;
    const unsigned char* m_bytes = nullptr;
    size_t m_size = 0;
    long m_position = 0;
};
