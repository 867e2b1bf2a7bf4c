/*
 * Loads XML files into pugixml documents and turns attribute text into numbers, flags and vectors.
 * File loading reads the bytes into a buffer that pugixml takes over, and after a parse error
 * reads the file a second time to find the line. Number reading looks up the attribute, skips
 * blanks and a plus sign, then runs std::from_chars and stores the result only once the conversion
 * worked, which is how defaults set by a caller survive.
 */
#include "KXmlRead.h"

#include "KVector2.h"
#include "KVector3.h"
#include "KVector4.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

std::string describe(const pugi::xml_parse_result& result, const char* text, size_t size)
{
    size_t end = result.offset < 0 ? 0 : (size_t)result.offset;
    // The text can be shorter than what was parsed, even empty, when it comes from a second read
    // of the file; the clamp keeps the scan inside it.
    if (end > size)
        end = size;
    unsigned int row = 0;
    for (size_t i = 0; i < end; i++)
        if (text[i] == '\n')
            row++;
    return std::string(result.description()) + " line " + std::to_string(row + 1);
}

const char* skipBlanks(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        text++;
    return text;
}

// std::from_chars takes a leading '-' but no '+', so one plus is dropped here. A second one stays
// and makes the conversion fail.
const char* skipSign(const char* text)
{
    return (*text == '+') ? text + 1 : text;
}

} // namespace

bool xmlParseBuffer(pugi::xml_document* document, const char* text, size_t size, std::string* error)
{
    // load_buffer parses a copy, so text still has its original bytes when describe counts the
    // lines.
    pugi::xml_parse_result result = document->load_buffer(text, size, pugi::parse_default,
                                                          pugi::encoding_utf8);
    if (result)
        return true;
    if (error)
        *error = describe(result, text, size);
    return false;
}

pugi::xml_node xmlReadKorvaneElement(pugi::xml_document* document, const char* path, const char* element)
{
    if (!xmlParseFile(document, path, nullptr))
        return pugi::xml_node();
    pugi::xml_node root = document->document_element();
    if (!root || strcmp(root.name(), "Korvane") != 0)
        return pugi::xml_node();
    return root.child(element);
}

bool xmlParseFile(pugi::xml_document* document, const char* path, std::string* error)
{
    FILE* file = path ? fopen(path, "rb") : nullptr;
    if (!file)
    {
        if (error)
            *error = "cannot read file";
        return false;
    }
    // Read straight into a buffer the document takes over, so the parse works in place.
    pugi::allocation_function allocate = pugi::get_memory_allocation_function();
    pugi::deallocation_function deallocate = pugi::get_memory_deallocation_function();
    size_t capacity = 0;
    // The size is only a first guess: when seeking fails, capacity stays 0 and the loop below
    // grows the buffer from a single byte.
    if (fseek(file, 0, SEEK_END) == 0)
    {
        long end = ftell(file);
        capacity = end > 0 ? (size_t)end : 0;
        rewind(file);
    }
    // The spare byte lets an unchanged file end in a short read: 100 bytes are read into a
    // capacity of 101, and size < capacity stops the loop. Without it the full buffer would look
    // like a file that grew.
    capacity += 1;
    size_t size = 0;
    char* buffer = (char*)allocate(capacity);
    bool failed = buffer == nullptr;
    while (!failed)
    {
        size += fread(buffer + size, 1, capacity - size, file);
        if (size < capacity)
            break;
        // The file grew since its size was taken: make room and go on.
        char* larger = (char*)allocate(capacity * 2);
        if (!larger)
        {
            failed = true;
            break;
        }
        memcpy(larger, buffer, size);
        deallocate(buffer);
        buffer = larger;
        capacity *= 2;
    }
    // A short read ends the loop for a read error just as for the end of the file; ferror tells
    // them apart and has to be asked before fclose.
    failed = failed || ferror(file) != 0;
    fclose(file);
    if (failed)
    {
        if (buffer)
            deallocate(buffer);
        if (error)
            *error = "cannot read file";
        return false;
    }
    // The document owns buffer from here on, even when the parse fails, so it must come from
    // pugixml's own allocator and must not be freed below.
    pugi::xml_parse_result result =
        document->load_buffer_inplace_own(buffer, size, pugi::parse_default, pugi::encoding_utf8);
    if (result)
        return true;
    if (error)
    {
        // The in-place parse has rewritten the bytes: count the line in a fresh read.
        std::string bytes;
        if (FILE* again = fopen(path, "rb"))
        {
            char chunk[65536];
            size_t n;
            while ((n = fread(chunk, 1, sizeof(chunk), again)) > 0)
                bytes.append(chunk, n);
            fclose(again);
        }
        *error = describe(result, bytes.data(), bytes.size());
    }
    return false;
}

bool xmlParseDouble(const char* text, double* value)
{
    if (!text)
        return false;
    const char* begin = skipSign(skipBlanks(text));
    // Refuses "+-5": with the plus skipped, from_chars would take the rest as -5.
    if (*begin == '-' && begin != skipBlanks(text))
        return false;
    double result;
    std::from_chars_result r = std::from_chars(begin, begin + strlen(begin), result);
    if (r.ec != std::errc())
        return false;
    *value = result;
    return true;
}

// Conversion stops at the first character that doesn't fit, so "12.7" gives 12. A number outside
// the int range, such as 2147483648, fails and leaves value alone.
bool xmlParseInt(const char* text, int* value)
{
    if (!text)
        return false;
    const char* begin = skipSign(skipBlanks(text));
    if (*begin == '-' && begin != skipBlanks(text))
        return false;
    int result;
    std::from_chars_result r = std::from_chars(begin, begin + strlen(begin), result);
    if (r.ec != std::errc())
        return false;
    *value = result;
    return true;
}

bool xmlReadFloat(const pugi::xml_node& node, const char* name, float* value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    double result;
    if (!attribute || !xmlParseDouble(attribute.value(), &result))
        return false;
    *value = (float)result;
    return true;
}

bool xmlReadInt(const pugi::xml_node& node, const char* name, int* value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    return attribute && xmlParseInt(attribute.value(), value);
}

bool xmlReadUInt(const pugi::xml_node& node, const char* name, unsigned int* value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return false;
    const char* text = attribute.value();
    const char* begin = skipSign(skipBlanks(text));
    if (*begin == '-' && begin != skipBlanks(text))
        return false;
    // The wider type holds both accepted ranges: "4294967295" is stored as it is, "-1" becomes
    // 4294967295 through the cast, and "4294967296" is refused.
    long long result;
    std::from_chars_result r = std::from_chars(begin, begin + strlen(begin), result);
    if (r.ec != std::errc() || result > 0xffffffffLL || result < -0x80000000LL)
        return false;
    *value = (unsigned int)result;
    return true;
}

bool xmlReadBool(const pugi::xml_node& node, const char* name, bool* value)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return false;
    *value = strcmp(attribute.value(), "true") == 0;
    return true;
}

// Token i belongs to values[i] whether or not it converts: with count 3, "1 x 3" sets values[0]
// and values[2] and keeps values[1]. The result is true even when no token was a number.
bool xmlReadFloats(const pugi::xml_node& node, const char* name, float* values, unsigned int count)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
        return false;
    const char* c = attribute.value();
    for (unsigned int i = 0; i < count; i++)
    {
        while (*c == ' ' || *c == '\t')
            c++;
        if (!*c)
            break;
        const char* end = c;
        while (*end && *end != ' ' && *end != '\t')
            end++;
        const char* begin = skipSign(c);
        double result;
        if (!(begin != c && *begin == '-'))
        {
            std::from_chars_result r = std::from_chars(begin, end, result);
            if (r.ec == std::errc())
                values[i] = (float)result;
        }
        // Moves past the whole token, so trailing text as in "1.5abc" doesn't turn into a token of
        // its own.
        c = end;
    }
    return true;
}

bool xmlReadVector2(const pugi::xml_node& node, const char* name, KVector2* value)
{
    // Seeded with the present components, because xmlReadFloats skips those the text lacks: "7"
    // changes x and keeps y.
    float values[2] = {value->x, value->y};
    if (!xmlReadFloats(node, name, values, 2))
        return false;
    *value = KVector2(values[0], values[1]);
    return true;
}

bool xmlReadVector3(const pugi::xml_node& node, const char* name, KVector3* value)
{
    float values[3] = {value->x, value->y, value->z};
    if (!xmlReadFloats(node, name, values, 3))
        return false;
    *value = KVector3(values[0], values[1], values[2]);
    return true;
}

bool xmlReadVector4(const pugi::xml_node& node, const char* name, KVector4* value)
{
    float values[4] = {value->x, value->y, value->z, value->w};
    if (!xmlReadFloats(node, name, values, 4))
        return false;
    *value = KVector4(values[0], values[1], values[2], values[3]);
    return true;
}

unsigned int xmlCountChildren(const pugi::xml_node& node, const char* name)
{
    unsigned int count = 0;
    // The type test matters for a null name, where the walk also meets nodes that aren't elements,
    // such as text.
    for (pugi::xml_node child = name ? node.child(name) : node.first_child(); child;
         child = name ? child.next_sibling(name) : child.next_sibling())
        if (child.type() == pugi::node_element)
            count++;
    return count;
}

unsigned int xmlSectionCount(const pugi::xml_node& node, const char* childName)
{
    unsigned int num = 0;
    if (!xmlReadUInt(node, "num", &num) || num == 0)
        return 0;
    unsigned int children = 0;
    // Stops at num, so a num of 2 over three children gives 2, and a num of 5 gives 3.
    for (pugi::xml_node child = node.child(childName); child && children < num;
         child = child.next_sibling(childName))
        children++;
    return children;
}
