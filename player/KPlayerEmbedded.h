// KPlayerEmbedded: the three 64-byte text fields the publisher writes into a copy of the player
// executable: the project file (relative to the player's directory, with its ".kproj"), the start
// level (relative to the same directory) and the renderer name. In a fresh build each field holds
// its bracketed placeholder padded with blanks to 63 characters and a zero byte; the publisher
// finds that exact text in the file and copies its value, zero-terminated, over the start of it.
//
// The fields live in writable data so the compiler keeps their bytes in the file and reads them
// at run time instead of folding the placeholder text into the code.
#pragma once

#include <string>

class KPlayerEmbedded
{
public:
    // Size of each field, the terminating zero included.
    static constexpr unsigned int FIELD_SIZE = 64;

    // The field's text up to its first zero byte (never past the field); the placeholder itself
    // while unpatched.
    static std::string getGameName();
    static std::string getLevelName();
    static std::string getRendererName();

    // True when the game field holds something other than its placeholder: the executable was
    // published and plays the game named inside it.
    static bool isPatched();
    // True when the text is a field's placeholder (or starts like one: a field patched with a
    // shorter value keeps the placeholder's tail after the zero byte, but its start changes).
    static bool isPlaceholder(const std::string& text);
};
