// Reading helpers shared by the XML readers (level, mesh, animation and project files): whole-file
// loading into a pugixml document with the fixed failure text, and number conversion of attribute
// values with std::from_chars in the "C" locale whatever the process locale is. Every helper leaves
// its output untouched when the attribute is absent or its text does not start with a number.
// Internal to the kfilemanager library (it exposes pugixml types).
#pragma once
#include <pugixml.hpp>
#include <string>

class KVector2;
class KVector3;
class KVector4;

// Parses a whole text buffer. On failure returns false and, when error is not null, sets it to
// the parser's description, " line " and the 1-based line of the failure.
bool xmlParseBuffer(pugi::xml_document* document, const char* text, size_t size, std::string* error);
// Reads the file from the disk (not through the engine's file layer) and parses it; error is
// "cannot read file" when it cannot be opened.
bool xmlParseFile(pugi::xml_document* document, const char* path, std::string* error);

// xmlParseFile, then the first child named element of the root "Korvane"; an empty node when the
// file does not parse, its root has another name or it has no such child.
pugi::xml_node xmlReadKorvaneElement(pugi::xml_document* document, const char* path, const char* element);

// Leading blanks and a '+' are skipped like scanf does; trailing text is ignored.
bool xmlParseDouble(const char* text, double* value);
bool xmlParseInt(const char* text, int* value);

bool xmlReadFloat(const pugi::xml_node& node, const char* name, float* value);
bool xmlReadInt(const pugi::xml_node& node, const char* name, int* value);
// Decimal up to 4294967295, stored as unsigned; a negative value (down to INT_MIN) wraps, as "%d"
// wrote it.
bool xmlReadUInt(const pugi::xml_node& node, const char* name, unsigned int* value);
// Present and exactly "true" gives true; present otherwise gives false.
bool xmlReadBool(const pugi::xml_node& node, const char* name, bool* value);
// Splits at blanks and tabs and converts at most count tokens into values; tokens missing or not
// numbers leave their value as it was. False when the attribute is absent.
bool xmlReadFloats(const pugi::xml_node& node, const char* name, float* values, unsigned int count);
bool xmlReadVector2(const pugi::xml_node& node, const char* name, KVector2* value);
bool xmlReadVector3(const pugi::xml_node& node, const char* name, KVector3* value);
bool xmlReadVector4(const pugi::xml_node& node, const char* name, KVector4* value);

// The number of children named name (all element children for null).
unsigned int xmlCountChildren(const pugi::xml_node& node, const char* name);
// The number of elements a counted section may allocate: its num, limited to the children of
// that name it really has, so a hostile num never allocates more than the file fills.
unsigned int xmlSectionCount(const pugi::xml_node& node, const char* childName);
