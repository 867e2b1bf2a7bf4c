// KXmlBuffer: collects the text of an XML writer in a fixed block and hands it to a KFile in large
// chunks, so a file made of millions of small attributes costs a few hundred writes instead of
// several per attribute. The file is the caller's; the buffer only writes to it. A failed write is
// remembered: flush() and ok() report it, and later text is dropped.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

class KFile;

class KXmlBuffer
{
public:
    explicit KXmlBuffer(KFile* file);
    KXmlBuffer(const KXmlBuffer&) = delete;
    KXmlBuffer& operator=(const KXmlBuffer&) = delete;

    void append(const char* text, size_t length)
    {
        if (length <= CAPACITY - m_size)
        {
            memcpy(m_data.get() + m_size, text, length);
            m_size += length;
        }
        else
            appendLong(text, length);
    }
    // Null appends nothing.
    void append(const char* text)
    {
        if (text)
            append(text, strlen(text));
    }
    void push(char c)
    {
        if (m_size == CAPACITY)
            flush();
        m_data[m_size++] = c;
    }

    // Room for at least `length` bytes (at most CAPACITY) written straight at reserve()'s pointer;
    // commit(n) then keeps the first n of them.
    char* reserve(size_t length)
    {
        if (length > CAPACITY - m_size)
            flush();
        return m_data.get() + m_size;
    }
    void commit(size_t length) { m_size += length; }

    // Writes out all collected text; false once any write to the file failed.
    bool flush();
    bool ok() const { return m_ok; }

    static const size_t CAPACITY = 1 << 18;

private:
    void appendLong(const char* text, size_t length);

    KFile* m_file;
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    bool m_ok = true;
};
