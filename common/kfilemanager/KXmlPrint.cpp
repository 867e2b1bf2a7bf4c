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

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool put(KFile* file, const char* text, size_t length)
{
    return length == 0 || K_fwrite(text, 1, length, file) == length;
}

bool put(KFile* file, const char* text)
{
    return text == nullptr || put(file, text, strlen(text));
}

} // namespace

size_t xmlFormatFloat(char* buffer, size_t size, float value)
{
    // Correctly rounded fixed notation with six decimals is what "%f" prints; to_chars gives the
    // same digits several times faster, which matters for levels and meshes of many numbers.
    if (std::isfinite(value))
    {
        std::to_chars_result result = std::to_chars(buffer, buffer + size, (double)value, std::chars_format::fixed, 6);
        if (result.ec == std::errc())
            return (size_t)(result.ptr - buffer);
    }
    int n = snprintf(buffer, size, "%f", (double)value);
    return n < 0 ? 0 : ((size_t)n < size ? (size_t)n : size - 1);
}

size_t xmlFormatInt(char* buffer, size_t size, int value)
{
    std::to_chars_result result = std::to_chars(buffer, buffer + size, value);
    return result.ec == std::errc() ? (size_t)(result.ptr - buffer) : 0;
}

void xmlEncodeString(std::string* out, const char* text)
{
    if (!text)
        return;
    for (const unsigned char* c = (const unsigned char*)text; *c; c++)
    {
        switch (*c)
        {
        case '&': out->append("&amp;"); break;
        case '<': out->append("&lt;"); break;
        case '>': out->append("&gt;"); break;
        case '"': out->append("&quot;"); break;
        case '\'': out->append("&apos;"); break;
        default:
            if (*c < 32)
            {
                char buffer[8];
                snprintf(buffer, sizeof(buffer), "&#x%02X;", (unsigned int)*c);
                out->append(buffer);
            }
            else
                out->push_back((char)*c);
        }
    }
}

bool xmlWriteTabs(KFile* file, unsigned int tabs)
{
    static const char tabText[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    bool ok = true;
    while (tabs > 0)
    {
        unsigned int n = tabs < 16 ? tabs : 16;
        ok = put(file, tabText, n) && ok;
        tabs -= n;
    }
    return ok;
}

bool xmlWriteText(KFile* file, const char* text)
{
    return put(file, text);
}

bool xmlOpenElement(KFile* file, const char* name, unsigned int tabs, const char* suffix)
{
    bool ok = xmlWriteTabs(file, tabs);
    ok = put(file, "<") && ok;
    ok = put(file, name) && ok;
    ok = put(file, ">") && ok;
    return put(file, suffix) && ok;
}

bool xmlCloseElement(KFile* file, const char* name, unsigned int tabs, const char* suffix)
{
    bool ok = xmlWriteTabs(file, tabs);
    ok = put(file, "</") && ok;
    ok = put(file, name) && ok;
    ok = put(file, ">") && ok;
    return put(file, suffix) && ok;
}

bool xmlOpenAttributes(KFile* file, const char* name, unsigned int tabs)
{
    bool ok = xmlWriteTabs(file, tabs);
    ok = put(file, "<") && ok;
    ok = put(file, name) && ok;
    return put(file, " ") && ok;
}

bool xmlEndEmptyElement(KFile* file, const char* suffix)
{
    bool ok = put(file, " />");
    return put(file, suffix) && ok;
}

bool xmlEndStartTag(KFile* file, const char* suffix)
{
    bool ok = put(file, ">");
    return put(file, suffix) && ok;
}

bool xmlWriteBool(KFile* file, const char* name, bool value, const char* suffix)
{
    bool ok = K_fprintf(file, "%s=\"%s\"", name, value ? "true" : "false") >= 0;
    return put(file, suffix) && ok;
}

bool xmlWriteInt(KFile* file, const char* name, int value, const char* suffix)
{
    std::string text(name);
    text.append("=\"");
    char buffer[32];
    text.append(buffer, xmlFormatInt(buffer, sizeof(buffer), value));
    text.push_back('"');
    bool ok = put(file, text.data(), text.size());
    return put(file, suffix) && ok;
}

bool xmlWriteFloat(KFile* file, const char* name, float value, const char* suffix)
{
    std::string text(name);
    text.append("=\"");
    char buffer[400];
    text.append(buffer, xmlFormatFloat(buffer, sizeof(buffer), value));
    text.push_back('"');
    bool ok = put(file, text.data(), text.size());
    return put(file, suffix) && ok;
}

bool xmlWriteFloats(KFile* file, const char* name, const float* values, unsigned int count,
                    const char* suffix)
{
    std::string text(name);
    text.append("=\"");
    char buffer[400];
    for (unsigned int i = 0; i < count; i++)
    {
        if (i)
            text.push_back(' ');
        text.append(buffer, xmlFormatFloat(buffer, sizeof(buffer), values[i]));
    }
    text.push_back('"');
    bool ok = put(file, text.data(), text.size());
    return put(file, suffix) && ok;
}

bool xmlWriteString(KFile* file, const char* name, const char* text, const char* suffix)
{
    std::string line(name);
    line.append("=\"");
    xmlEncodeString(&line, text);
    line.push_back('"');
    bool ok = put(file, line.data(), line.size());
    return put(file, suffix) && ok;
}

bool xmlWriteFilename(KFile* file, const char* name, const char* path, const char* directory,
                      const char* suffix)
{
    if (!directory)
        return xmlWriteString(file, name, path, suffix);
    std::string local = getLocalFilename(std::string(directory), std::string(path ? path : ""));
    return xmlWriteString(file, name, local.c_str(), suffix);
}

bool xmlWriteVariable(KFile* file, const KVariable& variable, const char* directory,
                      const char* suffix)
{
    const char* name = variable.getName();
    void* pointer = variable.getPointer();
    if (!pointer)
        return put(file, suffix);
    switch (variable.getType())
    {
    case K_VARIABLE_BOOL:
        return xmlWriteBool(file, name, *(bool*)pointer, suffix);
    case K_VARIABLE_INT:
        return xmlWriteInt(file, name, *(int*)pointer, suffix);
    case K_VARIABLE_UINT:
        return xmlWriteInt(file, name, (int)*(unsigned int*)pointer, suffix);
    case K_VARIABLE_FLOAT:
        return xmlWriteFloat(file, name, *(float*)pointer, suffix);
    case K_VARIABLE_STRING:
        return xmlWriteString(file, name, ((KString*)pointer)->getSafeString(), suffix);
    case K_VARIABLE_VEC2:
    {
        const KVector2* v = (const KVector2*)pointer;
        float values[2] = {v->x, v->y};
        return xmlWriteFloats(file, name, values, 2, suffix);
    }
    case K_VARIABLE_VEC3:
    {
        const KVector3* v = (const KVector3*)pointer;
        float values[3] = {v->x, v->y, v->z};
        return xmlWriteFloats(file, name, values, 3, suffix);
    }
    case K_VARIABLE_VEC4:
    {
        const KVector4* v = (const KVector4*)pointer;
        float values[4] = {v->x, v->y, v->z, v->w};
        return xmlWriteFloats(file, name, values, 4, suffix);
    }
    case K_VARIABLE_TEXTURE_REF:
    {
        KTextureRef* ref = *(KTextureRef**)pointer;
        if (ref && ref->getFilename()[0])
            return xmlWriteFilename(file, name, ref->getFilename(), directory, suffix);
        return put(file, suffix);
    }
    default:
        return put(file, suffix);
    }
}

bool xmlIsValidName(const char* name)
{
    if (!name || !name[0])
        return false;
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
