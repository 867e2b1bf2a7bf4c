// XML printing routines shared by the level, mesh and armature animation writers. Each exists in
// two forms that print the same bytes: one writes to an open engine file (KFile, owned by the
// caller), the other appends to a KXmlBuffer, which the writers of large files use so the text
// reaches the file in large chunks. `tabs` is a count of leading tab characters and a non-null
// `suffix` is printed right after what the routine writes (usually "\n"). Only string values are
// entity-encoded; element names are printed as given.
//
// Every KFile routine returns false when a write failed. The stream's error flag is sticky, so a
// writer may also print on and let KSafeFile::commit report the failure once at the end. The
// KXmlBuffer routines keep a failed write in the buffer (KXmlBuffer::flush and ok report it).
#pragma once
#include <cstddef>
#include <string>

class KFile;
class KVariable;
class KXmlBuffer;

// Appends text to out with the five standard entities and characters below 32 as "&#xHH;".
// Bytes are compared unsigned, so UTF-8 passes through unchanged.
void xmlEncodeString(std::string* out, const char* text);
void xmlEncodeString(KXmlBuffer* out, const char* text);

// Writes value as "%f" would (six decimals, a point) into buffer and returns the length written,
// except that a value rounding to zero is always "0.000000", never "-0.000000" (re-saving an
// unchanged file gives the same bytes).
// buffer should hold 64 bytes: the widest float in fixed notation, -FLT_MAX, is 47 characters.
size_t xmlFormatFloat(char* buffer, size_t size, float value);
// Writes value as "%d" would and returns the length written (0 when it does not fit).
size_t xmlFormatInt(char* buffer, size_t size, int value);

bool xmlOpenElement(KFile* file, const char* name, unsigned int tabs, const char* suffix);
bool xmlCloseElement(KFile* file, const char* name, unsigned int tabs, const char* suffix);
// tabs, then "<name " (attributes follow).
bool xmlOpenAttributes(KFile* file, const char* name, unsigned int tabs);
// " />"
bool xmlEndEmptyElement(KFile* file, const char* suffix);
// ">"
bool xmlEndStartTag(KFile* file, const char* suffix);
bool xmlWriteTabs(KFile* file, unsigned int tabs);
bool xmlWriteText(KFile* file, const char* text);
bool xmlWriteBool(KFile* file, const char* name, bool value, const char* suffix);
bool xmlWriteInt(KFile* file, const char* name, int value, const char* suffix);
bool xmlWriteFloat(KFile* file, const char* name, float value, const char* suffix);
bool xmlWriteFloats(KFile* file, const char* name, const float* values, unsigned int count,
                    const char* suffix);
// The text entity-encoded (null is written as "").
bool xmlWriteString(KFile* file, const char* name, const char* text, const char* suffix);
// As xmlWriteString, path first made relative to directory when directory is not null.
bool xmlWriteFilename(KFile* file, const char* name, const char* path, const char* directory,
                      const char* suffix);
// One behaviour variable by its kind: nothing for kinds 0 and 9 and for an empty texture
// reference (the suffix is still printed).
bool xmlWriteVariable(KFile* file, const KVariable& variable, const char* directory,
                      const char* suffix);
void xmlOpenElement(KXmlBuffer* out, const char* name, unsigned int tabs, const char* suffix);
void xmlCloseElement(KXmlBuffer* out, const char* name, unsigned int tabs, const char* suffix);
void xmlOpenAttributes(KXmlBuffer* out, const char* name, unsigned int tabs);
void xmlEndEmptyElement(KXmlBuffer* out, const char* suffix);
void xmlEndStartTag(KXmlBuffer* out, const char* suffix);
void xmlWriteTabs(KXmlBuffer* out, unsigned int tabs);
void xmlWriteText(KXmlBuffer* out, const char* text);
void xmlWriteBool(KXmlBuffer* out, const char* name, bool value, const char* suffix);
void xmlWriteInt(KXmlBuffer* out, const char* name, int value, const char* suffix);
void xmlWriteFloat(KXmlBuffer* out, const char* name, float value, const char* suffix);
void xmlWriteFloats(KXmlBuffer* out, const char* name, const float* values, unsigned int count,
                    const char* suffix);
void xmlWriteString(KXmlBuffer* out, const char* name, const char* text, const char* suffix);
void xmlWriteFilename(KXmlBuffer* out, const char* name, const char* path, const char* directory,
                      const char* suffix);
void xmlWriteVariable(KXmlBuffer* out, const KVariable& variable, const char* directory,
                      const char* suffix);

// True when name can stand as an XML attribute name (a letter, '_', ':' or a byte >= 0x80 first,
// then also digits, '.' and '-').
bool xmlIsValidName(const char* name);
