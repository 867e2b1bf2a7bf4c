#include "KPlayerEmbedded.h"

#include <cstring>

// The initialisers are the exact bytes the publisher searches for: the bracketed text, blanks up
// to 63 characters, then the zero byte. Nothing else in the program may hold these 64 bytes, so
// the comparisons below use the bracketed text alone.
extern "C" {
__attribute__((used)) char korvane_embedded_game[KPlayerEmbedded::FIELD_SIZE] =
    "[EMBEDDED KPROJECT GAME NAME HERE]                             ";
__attribute__((used)) char korvane_embedded_level[KPlayerEmbedded::FIELD_SIZE] =
    "[EMBEDDED KPROJECT LEVEL NAME HERE]                            ";
__attribute__((used)) char korvane_embedded_renderer[KPlayerEmbedded::FIELD_SIZE] =
    "[EMBEDDED KPROJECT RENDERER]                                   ";
}

static_assert(sizeof(korvane_embedded_game) == 64 && sizeof(korvane_embedded_level) == 64 &&
                  sizeof(korvane_embedded_renderer) == 64,
              "the publisher patches 64-byte fields");

namespace
{
std::string readField(const char* field)
{
    // Read through a volatile pointer: the bytes are written into the file after linking.
    const volatile char* bytes = field;
    std::string text;
    for (unsigned int i = 0; i < KPlayerEmbedded::FIELD_SIZE && bytes[i]; i++)
        text += bytes[i];
    return text;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}
}

std::string KPlayerEmbedded::getGameName()
{
    return readField(korvane_embedded_game);
}

std::string KPlayerEmbedded::getLevelName()
{
    return readField(korvane_embedded_level);
}

std::string KPlayerEmbedded::getRendererName()
{
    return readField(korvane_embedded_renderer);
}

bool KPlayerEmbedded::isPlaceholder(const std::string& text)
{
    return startsWith(text, "[EMBEDDED KPROJECT GAME NAME HERE]") ||
           startsWith(text, "[EMBEDDED KPROJECT LEVEL NAME HERE]") ||
           startsWith(text, "[EMBEDDED KPROJECT RENDERER]");
}

bool KPlayerEmbedded::isPatched()
{
    std::string game = getGameName();
    return !game.empty() && !isPlaceholder(game);
}
