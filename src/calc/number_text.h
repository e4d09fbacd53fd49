// Text to number: reads a text as a number value in the smallest type that holds it, by
// the international settings (currency string, thousands separator, decimal point).
//
//   number   := [currency] body [currency]        currency at the start or at the end
//             | "(" body ")"                       negative
//   body     := [sign] mantissa [exponent] ["%"]
//             | [sign] digits blanks fraction | [sign] fraction
//   mantissa := digits { thousands ddd } [ decimal { digit } ]  |  decimal digit { digit }
//   exponent := ("E" | "e" | "D" | "d") [sign] digit [digit [digit]]
//   fraction := digits "/" digits                  a zero denominator is not a number
//
// Trailing blanks are ignored; an empty text is the integer 0. A number too large for a
// double (1e400) is not a number either, but says so (out_of_range). The type is a 16-bit
// integer when every digit fitted the 16-bit accumulation (which takes another digit only
// while it is below 3276, so 32759 is the largest) and there was no decimal point,
// exponent or "%"; else a 32-bit integer when the value is whole and fits; else a double.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/international.h"
#include "sheet/value_stack.h"

namespace calc {

struct NumberValue {
    sheet::ValueType type = sheet::ValueType::kErr;  // kInt16, kInt32, kDouble or kErr
    int16_t int16 = 0;
    int32_t int32 = 0;
    double real = 0;
    bool out_of_range = false;  // kErr: written as a number, but too large for a double

    bool IsNumber() const { return type != sheet::ValueType::kErr; }
    // The value as a double, whatever its type (0 for ERR).
    double AsDouble() const;
};

NumberValue TextToNumber(std::string_view text, const sheet::International& settings);
inline NumberValue TextToNumber(std::string_view text) {
    return TextToNumber(text, sheet::g_international);
}

// Replaces the ValueStack's top string by its number, or by ERR when it is not one;
// true for a number. A top that is not a string is left alone (false).
bool TopTextToNumber();

}  // namespace calc
