// KPlayerPatch: the three 64-byte text fields of the player executable that publishing fills in.
// Each field initially holds its bracketed placeholder padded with blanks to 63 characters and a
// zero byte; patching finds those exact 64 bytes and copies the value, zero-terminated, over the
// start of the field (the rest of the field keeps its old bytes). A value must therefore be at
// most 63 characters. Stateless.
#pragma once

#include <string>
#include <vector>

class KPlayerPatch
{
public:
    static constexpr size_t FIELD_SIZE = 64;
    static constexpr size_t MAX_VALUE_LENGTH = FIELD_SIZE - 1;

    enum Field
    {
        GAME_NAME = 0,
        LEVEL_NAME,
        RENDERER,
        FIELDS_NUMBER
    };

    // The 63-character placeholder of the field (without its zero byte).
    static std::string getPlaceholder(Field field);
    // "game name", "level name" or "renderer", for messages.
    static const char* getFieldName(Field field);

    // False, with a message naming the field and the value, when the value does not fit.
    static bool checkValue(Field field, const std::string& value, std::string* error);

    // Replaces every field of bytes with values[field] (each at most 63 characters; longer ones are
    // left unpatched). found[field] receives how many fields of that kind were replaced.
    static void patch(std::vector<unsigned char>* bytes, const std::string values[FIELDS_NUMBER],
                      unsigned int found[FIELDS_NUMBER]);
};
