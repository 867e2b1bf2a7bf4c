/*
 * Holds the buffer's slower paths, which hand text to the file once the block is full or flushed.
 */
#include "KXmlBuffer.h"

#include "KFile.h"
#include "KFileTools.h"

KXmlBuffer::KXmlBuffer(KFile* file) : m_file(file), m_data(new char[CAPACITY]) {}

bool KXmlBuffer::flush()
{
    if (m_size > 0)
    {
        if (m_ok && K_fwrite(m_data.get(), 1, m_size, m_file) != m_size)
            m_ok = false;
        // Emptied after a failure too, so push() and reserve() find room again.
        m_size = 0;
    }
    return m_ok;
}

void KXmlBuffer::appendLong(const char* text, size_t length)
{
    // Earlier text must reach the file first to keep the order.
    flush();
    if (length <= CAPACITY)
    {
        memcpy(m_data.get(), text, length);
        m_size = length;
    }
    else if (m_ok && K_fwrite(text, 1, length, m_file) != length)
        m_ok = false;
}
