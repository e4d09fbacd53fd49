// The international settings that text-to-number and the formula parser read: thousands
// separator, decimal point, argument separator and currency string. They are kept beside
// the settings block and taken from it (offsets 304, 306, 332 and 224) after the block is
// loaded or changed.
#pragma once

#include <string_view>

namespace sheet {

struct International {
    char thousands = ',';
    char decimal = '.';
    char argument = ',';   // ";" separates arguments as well, always
    char currency[16] = "$";
    bool currency_before = true;  // settings offset 302: -1 before the number

    std::string_view Currency() const { return currency; }
};

extern International g_international;

// The defaults: ",", ".", "," and "$" before the number.
void ResetInternational();

// Takes the four settings from the settings block (a zero character keeps the default).
void UpdateInternationalFromSettings();

// Tests and callers that set them directly; the currency is cut to 15 characters.
void SetInternational(char thousands, char decimal, char argument, std::string_view currency);

}  // namespace sheet
