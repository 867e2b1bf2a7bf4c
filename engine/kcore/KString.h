// KString: the engine's owned text value, used for names and file names held by engine objects.
// It owns a copy of whatever it is given; an empty string and a string set from null are the same.
#pragma once

#include <string>

class KString
{
public:
    KString() = default;
    // A null text gives an empty string.
    KString(const char* text);
    KString(const KString& other) = default;
    KString(KString&& other) noexcept = default;
    ~KString() = default;

    KString& operator=(const KString& other) = default;
    KString& operator=(KString&& other) noexcept = default;
    // A null text empties the string.
    KString& operator=(const char* text);

    // Null compares equal to an empty string.
    bool operator==(const char* text) const;
    bool operator==(const KString& other) const { return m_data == other.m_data; }
    bool operator!=(const char* text) const { return !(*this == text); }
    bool operator!=(const KString& other) const { return !(*this == other); }

    // Copies the text; null empties the string.
    void set(const char* text);
    void clear() { m_data.clear(); }

    // Null when the string is empty; otherwise valid until the string next changes.
    const char* getData() const { return m_data.empty() ? nullptr : m_data.c_str(); }
    // Never null: "" when the string is empty.
    const char* getSafeString() const { return m_data.c_str(); }

    bool isEmpty() const { return m_data.empty(); }
    size_t getLength() const { return m_data.size(); }

private:
    std::string m_data;
};
