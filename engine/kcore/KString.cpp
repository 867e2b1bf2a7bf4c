#include "KString.h"

KString::KString(const char* text)
{
    set(text);
}

KString& KString::operator=(const char* text)
{
    set(text);
    return *this;
}

bool KString::operator==(const char* text) const
{
    if (!text)
        return m_data.empty();
    return m_data == text;
}

void KString::set(const char* text)
{
    // Assigning from our own buffer is safe: std::string::assign handles aliasing.
    if (text)
        m_data.assign(text);
    else
        m_data.clear();
}
