/*
 * Prints the pieces of an XML document: indentation, tags, attributes, escaped text and numbers.
 * The templates in the unnamed namespace do the printing through the append() and push() of their
 * Out type, and the public functions wrap them once for KFile and once for KXmlBuffer. The KFile
 * forms return whether their write succeeded; the buffer forms return nothing, as the buffer
 * itself remembers a failure. Callers must keep the order: xmlOpenAttributes(), the attributes,
 * then xmlEndEmptyElement() or xmlEndStartTag().
 */
#include "KXmlPrint.h"

#include "KFile.h"
#include "KFileTools.h"
#include "KString.h"
#include "KTextureRef.h"
#include "KTools.h"
#include "KVariable.h"
#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"
#include "KXmlBuffer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

bool put(KFile* file, const char* text, size_t length)
{
    // Nothing to write counts as success, without a call to K_fwrite.
    return length == 0 || K_fwrite(text, 1, length, file) == length;
}

bool put(KFile* file, const std::string& text)
{
    return put(file, text.data(), text.size());
}

// The longest float "%f" prints, "-" and 39 digits of FLT_MAX, the point and six decimals, with
// room for snprintf's terminator.
const size_t FLOAT_ROOM = 64;

// Both forms of every routine print through one template, so they cannot drift apart: Out is
// StringOut (the KFile forms collect their text, then write it once) or KXmlBuffer.
struct StringOut
{
    std::string& text;
    void append(const char* data, size_t length) { text.append(data, length); }
    // Ignores null just as KXmlBuffer::append() does, so a null suffix or name behaves the same in
    // both forms.
    void append(const char* data)
    {
        if (data)
            text.append(data);
    }
    void push(char c) { text.push_back(c); }
};

// Copies stretches of ordinary bytes in one append and breaks them only at a byte that needs
// replacing: a<b goes out as "a", the entity for the bracket, then "b". Bytes from 128 up pass
// unchanged, so UTF-8 text survives.
template <typename Out> void encode(Out& out, const char* text)
{
    static const char HEX[] = "0123456789ABCDEF";
    if (!text)
        return;
    // Read as unsigned: where char is signed, bytes from 128 up would be negative and fall among
    // the control characters below 32.
    const unsigned char* run = (const unsigned char*)text;
    const unsigned char* c = run;
    for (;; c++)
    {
        const char* entity;
        switch (*c)
        {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default:
            // This continue belongs to the for loop, so an ordinary byte just lengthens the
            // current run.
            if (*c >= 32)
                continue;
            // Null stands for both the terminator and a control character; they are told apart
            // after the run before them has been written.
            entity = nullptr;
        }
        // The terminator comes through here as well, which is what writes the last run before the
        // return.
        out.append((const char*)run, (size_t)(c - run));
        run = c + 1;
        if (entity)
            out.append(entity);
        else if (*c == 0)
            return;
        else
        {
            // Two hex digits, high half first: a newline, 10, becomes the reference with 0A. A
            // parser would turn a raw tab or newline in an attribute value into a space; the
            // reference preserves it.
            char code[6] = {'&', '#', 'x', HEX[*c >> 4], HEX[*c & 15], ';'};
            out.append(code, sizeof(code));
        }
    }
}

template <typename Out> void tabs(Out& out, unsigned int count)
{
    // Must hold at least as many tabs as the chunk limit below. A count of 20 goes out as 16 and
    // then 4.
    static const char TABS[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    while (count > 0)
    {
        unsigned int n = count < 16 ? count : 16;
        out.append(TABS, n);
        count -= n;
    }
}

// Serves start and end tags alike; open is the only difference between them.
template <typename Out> void openElement(Out& out, const char* open, const char* name, unsigned int count,
                                         const char* suffix)
{
    tabs(out, count);
    out.append(open);
    out.append(name);
    out.push('>');
    out.append(suffix);
}

// Leaves the tag unfinished after a space, so the first attribute can follow at once.
template <typename Out> void openAttributes(Out& out, const char* name, unsigned int count)
{
    tabs(out, count);
    out.push('<');
    out.append(name);
    out.push(' ');
}

template <typename Out> void endEmpty(Out& out, const char* suffix)
{
    out.append(" />", 3);
    out.append(suffix);
}

template <typename Out> void endStart(Out& out, const char* suffix)
{
    out.push('>');
    out.append(suffix);
}

// The name goes out as given; only string values pass through encode().
template <typename Out> void attributeStart(Out& out, const char* name)
{
    out.append(name);
    out.append("=\"", 2);
}

// No space is added after the quote, so the suffix has to supply whatever separates this attribute
// from the next.
template <typename Out> void attributeEnd(Out& out, const char* suffix)
{
    out.push('"');
    out.append(suffix);
}

// Numbers go straight into the buffer's block; a string collects them through a small array.
void appendFloat(KXmlBuffer& out, float value)
{
    // reserve() may flush and move the write position, so the pointer is fetched anew for each
    // number. commit() keeps just the printed length: 1.5 uses 8 of the 64 bytes, and the next
    // text starts right behind it.
    char* at = out.reserve(FLOAT_ROOM);
    out.commit(xmlFormatFloat(at, FLOAT_ROOM, value));
}

void appendFloat(StringOut& out, float value)
{
    char buffer[FLOAT_ROOM];
    out.append(buffer, xmlFormatFloat(buffer, sizeof(buffer), value));
}

void appendInt(KXmlBuffer& out, int value)
{
    // The longest int, -2147483648, takes 11 characters.
    char* at = out.reserve(16);
    out.commit(xmlFormatInt(at, 16, value));
}

void appendInt(StringOut& out, int value)
{
    char buffer[16];
    out.append(buffer, xmlFormatInt(buffer, sizeof(buffer), value));
}

template <typename Out> void writeBool(Out& out, const char* name, bool value, const char* suffix)
{
    attributeStart(out, name);
    if (value)
        out.append("true", 4);
    else
        out.append("false", 5);
    attributeEnd(out, suffix);
}

template <typename Out> void writeInt(Out& out, const char* name, int value, const char* suffix)
{
    attributeStart(out, name);
    appendInt(out, value);
    attributeEnd(out, suffix);
}

// Puts one space between values and none at the ends: 1 and 2 give "1.000000 2.000000". A count of
// 0 gives an empty value.
template <typename Out> void writeFloats(Out& out, const char* name, const float* values, unsigned int count,
                                         const char* suffix)
{
    attributeStart(out, name);
    for (unsigned int i = 0; i < count; i++)
    {
        if (i)
            out.push(' ');
        appendFloat(out, values[i]);
    }
    attributeEnd(out, suffix);
}

// Null text gives an attribute with an empty value, since encode() then prints nothing.
template <typename Out> void writeString(Out& out, const char* name, const char* text, const char* suffix)
{
    attributeStart(out, name);
    encode(out, text);
    attributeEnd(out, suffix);
}

// Without a directory the path is written as it is. Otherwise getLocalFilename() gets the
// unescaped path, and escaping comes last.
template <typename Out> void writeFilename(Out& out, const char* name, const char* path, const char* directory,
                                           const char* suffix)
{
    if (!directory)
        return writeString(out, name, path, suffix);
    // A std::string must not be built from null, so a missing path becomes an empty one.
    std::string local = getLocalFilename(std::string(directory), std::string(path ? path : ""));
    writeString(out, name, local.c_str(), suffix);
}

// Chooses the attribute's format by the variable's type. A variable with no value, an empty
// texture reference or a type not listed prints no attribute, but its suffix still goes out.
template <typename Out> void writeVariable(Out& out, const KVariable& variable, const char* directory,
                                           const char* suffix)
{
    const char* name = variable.getName();
    void* pointer = variable.getPointer();
    if (!pointer)
        return out.append(suffix);
    switch (variable.getType())
    {
    case K_VARIABLE_BOOL:
        return writeBool(out, name, *(bool*)pointer, suffix);
    case K_VARIABLE_INT:
        return writeInt(out, name, *(int*)pointer, suffix);
    case K_VARIABLE_UINT:
        return writeInt(out, name, (int)*(unsigned int*)pointer, suffix);
    case K_VARIABLE_FLOAT:
        return writeFloats(out, name, (float*)pointer, 1, suffix);
    case K_VARIABLE_STRING:
        return writeString(out, name, ((KString*)pointer)->getSafeString(), suffix);
    case K_VARIABLE_VEC2:
    {
        const KVector2* v = (const KVector2*)pointer;
        // Copied to an array because writeFloats() needs consecutive floats; this way nothing
        // depends on how the vector class lays out its members.
        float values[2] = {v->x, v->y};
        return writeFloats(out, name, values, 2, suffix);
    }
    case K_VARIABLE_VEC3:
    {
        const KVector3* v = (const KVector3*)pointer;
        float values[3] = {v->x, v->y, v->z};
        return writeFloats(out, name, values, 3, suffix);
    }
    case K_VARIABLE_VEC4:
    {
        const KVector4* v = (const KVector4*)pointer;
        float values[4] = {v->x, v->y, v->z, v->w};
        return writeFloats(out, name, values, 4, suffix);
    }
    case K_VARIABLE_TEXTURE_REF:
    {
        // The variable points at a KTextureRef pointer, not at the object, hence the double
        // indirection. The reference may be null.
        KTextureRef* ref = *(KTextureRef**)pointer;
        if (ref && ref->getFilename()[0])
            return writeFilename(out, name, ref->getFilename(), directory, suffix);
        return out.append(suffix);
    }
    default:
        return out.append(suffix);
    }
}

// For xmlFormatFloat: finite values below 2^40 in magnitude, written to buffer (at least 40
// bytes) with their length in *length. Returns false, writing nothing, for the others.
bool formatFloatFast(char* buffer, float value, size_t* length)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    int biased = (int)((bits >> 23) & 0xFF);
    // An exponent field of all ones marks infinity or NaN, which have no digits to compute.
    if (biased == 0xFF)
        return false;
    uint64_t mantissa = bits & 0x7FFFFF;
    int exponent;
    if (biased == 0)
        exponent = -149; // subnormal: no implicit bit
    else
    {
        mantissa |= 0x800000;
        // The value is now mantissa * 2^exponent; 150 is the bias of 127 plus the 23 fraction
        // bits. For 1.5 the mantissa is 12582912 and the exponent -23.
        exponent = biased - 150;
    }
    uint64_t scaled = mantissa * 1000000u; // below 2^44
    uint64_t units;
    if (exponent >= 0)
    {
        // A 24-bit mantissa shifted by 16 is the limit of 2^40; units then stays below 2^60 and
        // cannot overflow.
        if (exponent > 16)
            return false;
        units = scaled << exponent;
    }
    else
    {
        int shift = -exponent;
        // Shifting a 64-bit integer by 64 or more is undefined, so these exponents are settled
        // without a shift.
        if (shift >= 64)
            units = 0; // below 2^-40 * 10^6: rounds to zero
        else
        {
            units = scaled >> shift;
            uint64_t rest = scaled & ((uint64_t(1) << shift) - 1);
            uint64_t half = uint64_t(1) << (shift - 1);
            // rest is what the shift cut off, compared with half a unit. On a tie the even
            // neighbour wins: 0.0078125 is 7812.5 units and stays 7812, while 0.0234375 is 23437.5
            // and goes up to 23438.
            if (rest > half || (rest == half && (units & 1)))
                units++;
        }
    }

    // A value that rounds to zero is written "0.000000", whatever its sign: a rotation of -0
    // read back and written again must give the same bytes.
    char* out = buffer;
    if ((bits >> 31) && units != 0)
        *out++ = '-';
    // The whole part is below 2^40 and so has at most 13 digits; 24 bytes always suffice and the
    // result needs no error check. With sign, point and decimals the text takes at most 21 bytes.
    std::to_chars_result whole = std::to_chars(out, out + 24, units / 1000000u);
    out = whole.ptr;
    *out++ = '.';
    uint32_t fraction = (uint32_t)(units % 1000000u);
    // Filled from the right so that leading zeros appear: 1000050 units leave a fraction of 50,
    // printed as 000050 to give 1.000050.
    for (int i = 5; i >= 0; i--)
    {
        out[i] = (char)('0' + fraction % 10);
        fraction /= 10;
    }
    *length = (size_t)(out + 6 - buffer);
    return true;
}

// The KFile forms collect what they print, then write it with one call.
template <typename Print> bool toFile(KFile* file, Print print)
{
    // print runs before this function returns, so the callers' lambdas may capture their
    // parameters by reference.
    std::string text;
    StringOut out{text};
    print(out);
    return put(file, text);
}

} // namespace

// Returns the length of the text. Only the snprintf path adds a terminator, so callers must go by
// the length.
size_t xmlFormatFloat(char* buffer, size_t size, float value)
{
    // Correctly rounded fixed notation with six decimals is what "%f" prints. Most values are
    // done exactly in integers: value * 10^6 = mantissa * 10^6 * 2^exponent fits 64 bits, and the
    // bits shifted out round half to even as printf does. Others go through to_chars, which is
    // also exact but much slower; only where that fails does snprintf itself print.
    if (size >= 40 && formatFloatFast(buffer, value, &size))
        return size;
    // formatFloatFast() leaves size alone when it returns false, so it is still the capacity here.
    // Infinity and NaN go on to snprintf.
    if (std::isfinite(value))
    {
        std::to_chars_result result = std::to_chars(buffer, buffer + size, (double)value, std::chars_format::fixed, 6);
        if (result.ec == std::errc())
            return (size_t)(result.ptr - buffer);
    }
    int n = snprintf(buffer, size, "%f", (double)value);
    // snprintf returns the length it wanted, not what it stored: 123456.5 in 8 bytes reports 13,
    // but 7 characters are there. An error gives 0.
    return n < 0 ? 0 : ((size_t)n < size ? (size_t)n : size - 1);
}

// Returns the length without adding a terminator, or 0 if the number does not fit.
size_t xmlFormatInt(char* buffer, size_t size, int value)
{
    std::to_chars_result result = std::to_chars(buffer, buffer + size, value);
    return result.ec == std::errc() ? (size_t)(result.ptr - buffer) : 0;
}

// Appends to what the string already holds; null text adds nothing.
void xmlEncodeString(std::string* out, const char* text)
{
    StringOut o{*out};
    encode(o, text);
}

void xmlEncodeString(KXmlBuffer* out, const char* text)
{
    encode(*out, text);
}

bool xmlWriteTabs(KFile* file, unsigned int count)
{
    return toFile(file, [&](StringOut& o) { tabs(o, count); });
}

// Writes the text unescaped, so it can carry ready markup. Null counts as success.
bool xmlWriteText(KFile* file, const char* text)
{
    return text == nullptr || put(file, text, strlen(text));
}

bool xmlOpenElement(KFile* file, const char* name, unsigned int count, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { openElement(o, "<", name, count, suffix); });
}

bool xmlCloseElement(KFile* file, const char* name, unsigned int count, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { openElement(o, "</", name, count, suffix); });
}

bool xmlOpenAttributes(KFile* file, const char* name, unsigned int count)
{
    return toFile(file, [&](StringOut& o) { openAttributes(o, name, count); });
}

bool xmlEndEmptyElement(KFile* file, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { endEmpty(o, suffix); });
}

bool xmlEndStartTag(KFile* file, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { endStart(o, suffix); });
}

bool xmlWriteBool(KFile* file, const char* name, bool value, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeBool(o, name, value, suffix); });
}

bool xmlWriteInt(KFile* file, const char* name, int value, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeInt(o, name, value, suffix); });
}

bool xmlWriteFloat(KFile* file, const char* name, float value, const char* suffix)
{
    // The parameter's address serves as an array of one, so single floats and vectors share one
    // format.
    return toFile(file, [&](StringOut& o) { writeFloats(o, name, &value, 1, suffix); });
}

bool xmlWriteFloats(KFile* file, const char* name, const float* values, unsigned int count,
                    const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeFloats(o, name, values, count, suffix); });
}

bool xmlWriteString(KFile* file, const char* name, const char* value, const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeString(o, name, value, suffix); });
}

bool xmlWriteFilename(KFile* file, const char* name, const char* path, const char* directory,
                      const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeFilename(o, name, path, directory, suffix); });
}

// False means a failed write only; a variable without a value still returns true once its suffix
// is out.
bool xmlWriteVariable(KFile* file, const KVariable& variable, const char* directory,
                      const char* suffix)
{
    return toFile(file, [&](StringOut& o) { writeVariable(o, variable, directory, suffix); });
}

void xmlWriteTabs(KXmlBuffer* out, unsigned int count)
{
    tabs(*out, count);
}

// Unescaped, like the KFile form; text that needs escaping goes through xmlEncodeString().
void xmlWriteText(KXmlBuffer* out, const char* text)
{
    out->append(text);
}

void xmlOpenElement(KXmlBuffer* out, const char* name, unsigned int count, const char* suffix)
{
    openElement(*out, "<", name, count, suffix);
}

void xmlCloseElement(KXmlBuffer* out, const char* name, unsigned int count, const char* suffix)
{
    openElement(*out, "</", name, count, suffix);
}

void xmlOpenAttributes(KXmlBuffer* out, const char* name, unsigned int count)
{
    openAttributes(*out, name, count);
}

void xmlEndEmptyElement(KXmlBuffer* out, const char* suffix)
{
    endEmpty(*out, suffix);
}

void xmlEndStartTag(KXmlBuffer* out, const char* suffix)
{
    endStart(*out, suffix);
}

void xmlWriteBool(KXmlBuffer* out, const char* name, bool value, const char* suffix)
{
    writeBool(*out, name, value, suffix);
}

void xmlWriteInt(KXmlBuffer* out, const char* name, int value, const char* suffix)
{
    writeInt(*out, name, value, suffix);
}

void xmlWriteFloat(KXmlBuffer* out, const char* name, float value, const char* suffix)
{
    writeFloats(*out, name, &value, 1, suffix);
}

void xmlWriteFloats(KXmlBuffer* out, const char* name, const float* values, unsigned int count,
                    const char* suffix)
{
    writeFloats(*out, name, values, count, suffix);
}

void xmlWriteString(KXmlBuffer* out, const char* name, const char* text, const char* suffix)
{
    writeString(*out, name, text, suffix);
}

void xmlWriteFilename(KXmlBuffer* out, const char* name, const char* path, const char* directory,
                      const char* suffix)
{
    writeFilename(*out, name, path, directory, suffix);
}

void xmlWriteVariable(KXmlBuffer* out, const KVariable& variable, const char* directory,
                      const char* suffix)
{
    writeVariable(*out, variable, directory, suffix);
}

// Accepts ASCII letters, '_', ':' and bytes from 0x80 up anywhere, but digits, '.' and '-' only
// after the first byte: "a1" passes, "1a" and "a b" do not. The printing functions here do not
// call it, so checking a name is up to their caller.
bool xmlIsValidName(const char* name)
{
    if (!name || !name[0])
        return false;
    // Unsigned, because a signed char could never reach 0x80 and UTF-8 names would be refused.
    for (const unsigned char* c = (const unsigned char*)name; *c; c++)
    {
        bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || *c == '_' ||
                      *c == ':' || *c >= 0x80;
        bool other = (*c >= '0' && *c <= '9') || *c == '.' || *c == '-';
        if (!letter && !(other && c != (const unsigned char*)name))
            return false;
    }
    return true;
}
