// XML printing routines shared by the level, mesh and armature animation writers. Each writes
// straight to an open engine file (KFile, owned by the caller); `tabs` is a count of leading tab
// characters and a non-null `suffix` is printed right after what the routine writes (usually
// "\n"). Only string values are entity-encoded; element names are printed as given.
//
// Every routine returns false when a write failed. The stream's error flag is sticky, so a writer
// may also print on and let KSafeFile::commit report the failure once at the end.
#pragma once
#include <cstddef>
#include <string>

class KFile;
class KVariable;

// Appends text to out with the five standard entities and characters below 32 as "&#xHH;".
// Bytes are compared unsigned, so UTF-8 passes through unchanged.
void xmlEncodeString(std::string* out, const char* text);

// Writes value as "%f" would (six decimals, a point) into buffer and returns the length written.
// buffer should hold 400 bytes: the widest float in fixed notation is about 50 digits long.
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
// True when name can stand as an XML attribute name (a letter, '_', ':' or a byte >= 0x80 first,
// then also digits, '.' and '-').
bool xmlIsValidName(const char* name);
