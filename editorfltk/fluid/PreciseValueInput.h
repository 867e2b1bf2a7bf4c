// PreciseValueInput: a number field that shows its value with as many decimals as it needs, up
// to six, trailing zeros dropped: the digits the level file will hold for the same float (it
// writes six decimals), so 62.88 does not show as "63" nor 0.375 as "0.4" whatever the step.
// The step still sets how far a drag on the field moves the value.
#pragma once

#include <FL/Fl_Value_Input.H>

#include <string>

class PreciseValueInput : public Fl_Value_Input
{
public:
    PreciseValueInput(int x, int y, int w, int h, const char* label = nullptr);

    // buffer holds at least 128 bytes (FLTK's own size); returns the length written.
    int format(char* buffer) override;
    // The text shown for value: the float's six-decimal form without trailing zeros ("-0" is "0").
    static std::string formatValue(double value);
};
