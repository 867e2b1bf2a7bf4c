/*
 * Gives names that differ only in ASCII case or slash direction the same hash and makes them
 * compare equal. Both the comparison and the checksum pass each byte through one folding function,
 * and they must go on sharing it, or equal names could land in different buckets and lookups would
 * miss them.
 */
#include "KNpkNameHash.h"

#include "KNpkFormat.h"

namespace {

inline unsigned char foldCase(unsigned char c)
{
    if (c == '\\')
        return '/';
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

} // namespace

std::string KNpkNameHash::normalise(const char* name)
{
    std::string result = name ? name : "";
    for (char& c : result)
    {
        if (c == '\\')
            c = '/';
    }
    return result;
}

bool KNpkNameHash::equal(const std::string& a, const std::string& b)
{
    return equal(a, b.data(), b.size());
}

bool KNpkNameHash::equal(const std::string& a, const char* b, size_t bLength)
{
    if (a.size() != bLength)
        return false;
    for (size_t i = 0; i < bLength; i++)
    {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

unsigned int KNpkNameHash::adler32Lowered(const std::string& name)
{
    return adler32Lowered(name.data(), name.size());
}

unsigned int KNpkNameHash::adler32Lowered(const char* name, size_t length)
{
    const unsigned int modulus = 65521;
    unsigned int a = 1, b = 0;
    // For "A" the folded byte is 97, so a and b both become 98; the checksum is 98 * 65536 + 98 =
    // 6422626, and bucket gives 6422626 % 257 = 196.
    for (size_t i = 0; i < length; i++)
    {
        a = (a + foldCase(static_cast<unsigned char>(name[i]))) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

size_t KNpkNameHash::bucket(const std::string& name)
{
    return adler32Lowered(name) % npk::kBucketCount;
}

size_t KNpkNameHash::bucket(const char* name, size_t length)
{
    return adler32Lowered(name, length) % npk::kBucketCount;
}
