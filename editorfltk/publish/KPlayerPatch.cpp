/*
 * Writes a game's settings into the bytes of a player binary by overwriting fixed-size placeholder
 * fields in place, so that the size and all other offsets stay unchanged. The placeholder texts,
 * the field names and the caller's values are all indexed by the same field number. A value should
 * pass checkValue first, because patch skips one that is too long without a message.
 */
#include "KPlayerPatch.h"

#include <cstring>

namespace
{
const char* const PLACEHOLDER_TEXTS[KPlayerPatch::FIELDS_NUMBER] = {
    "[EMBEDDED KPROJECT GAME NAME HERE]", "[EMBEDDED KPROJECT LEVEL NAME HERE]", "[EMBEDDED KPROJECT RENDERER]"};
const char* const FIELD_NAMES[KPlayerPatch::FIELDS_NUMBER] = {"game name", "level name", "renderer"};
}

std::string KPlayerPatch::getPlaceholder(Field field)
{
    std::string text = PLACEHOLDER_TEXTS[field];
    // Spaces fill the text up to the longest value allowed, which reserves that room in the
    // binary.
    text.resize(MAX_VALUE_LENGTH, ' ');
    return text;
}

const char* KPlayerPatch::getFieldName(Field field)
{
    return FIELD_NAMES[field];
}

bool KPlayerPatch::checkValue(Field field, const std::string& value, std::string* error)
{
    if (value.size() <= MAX_VALUE_LENGTH && value.find('\0') == std::string::npos)
        return true;
    if (error)
        *error = std::string("the ") + getFieldName(field) + " \"" + value + "\" is " +
                 std::to_string(value.size()) + " characters long; the player's field holds at most " +
                 std::to_string(MAX_VALUE_LENGTH);
    return false;
}

void KPlayerPatch::patch(std::vector<unsigned char>* bytes, const std::string values[FIELDS_NUMBER],
                         unsigned int found[FIELDS_NUMBER])
{
    // Each field's exact 64 bytes: the padded placeholder and its zero byte.
    unsigned char fields[FIELDS_NUMBER][FIELD_SIZE];
    for (int f = 0; f < FIELDS_NUMBER; f++)
    {
        std::memset(fields[f], 0, FIELD_SIZE);
        std::string placeholder = getPlaceholder((Field)f);
        std::memcpy(fields[f], placeholder.data(), placeholder.size());
        found[f] = 0;
    }

    unsigned char* data = bytes->data();
    size_t size = bytes->size();
    // Only positions with a whole field left can hold one.
    for (size_t i = 0; i + FIELD_SIZE <= size; i++)
    {
        // Every placeholder starts with this character, so one byte rules out most positions
        // before the full comparisons.
        if (data[i] != '[')
            continue;
        for (int f = 0; f < FIELDS_NUMBER; f++)
        {
            if (std::memcmp(data + i, fields[f], FIELD_SIZE) != 0)
                continue;
            const std::string& value = values[f];
            if (value.size() > MAX_VALUE_LENGTH)
                break;
            // The closing zero is copied too and ends the value; "abc" changes four bytes and
            // leaves the rest of the placeholder behind it.
            std::memcpy(data + i, value.c_str(), value.size() + 1);
            // Counts each replaced copy; zero tells the caller that nothing was written for this
            // field.
            found[f]++;
            // The value may itself hold a '['; the scan resumes after the field.
            i += FIELD_SIZE - 1;
            break;
        }
    }
}
