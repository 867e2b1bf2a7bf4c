/*
 * Turns a field's value into text at float precision, with up to six decimals, which format()
 * copies into the buffer FLTK passes.
 */
#include "PreciseValueInput.h"

#include <cmath>
#include <cstdio>
#include <cstring>

PreciseValueInput::PreciseValueInput(int x, int y, int w, int h, const char* label) : Fl_Value_Input(x, y, w, h, label)
{
}

std::string PreciseValueInput::formatValue(double value)
{
    if (!std::isfinite(value))
        return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    // The level writes the float, not the double: format what it will hold.
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", (double)(float)value);
    char* end = text + std::strlen(text);
    if (std::strchr(text, '.'))
    {
        // 0.375 prints as 0.375000 and loses three zeros; 5 prints as 5.000000 and loses six, then
        // its dot.
        while (end > text && end[-1] == '0')
            *--end = 0;
        if (end > text && end[-1] == '.')
            *--end = 0;
    }
    // -0.0000001 prints as -0.000000 and arrives here as -0.
    if (std::strcmp(text, "-0") == 0)
        return "0";
    return text;
}

int PreciseValueInput::format(char* buffer)
{
    std::string text = formatValue(value());
    std::snprintf(buffer, 128, "%s", text.c_str());
    return (int)text.size();
}
