/*
 * Holds the separators and currency in one shared g_international. The values are copies, so a
 * change to g_settings shows only after UpdateInternationalFromSettings has run again.
 */
#include "sheet/international.h"

#include <algorithm>
#include <cstring>

#include "sheet/settings_block.h"

namespace sheet {

International g_international;

namespace {

void StoreCurrency(std::string_view currency) {
    // Cut to 15 bytes; as the field is zeroed first, a zero byte ends it, which Currency() relies
    // on.
    const size_t n = std::min(currency.size(), sizeof g_international.currency - 1);
    std::memset(g_international.currency, 0, sizeof g_international.currency);
    std::memcpy(g_international.currency, currency.data(), n);
}

char CharacterOf(int16_t word, char fallback) {
    // Only the low byte counts, so a word such as 0x0100 also gives the fallback.
    const char c = static_cast<char>(word & 0xFF);
    return c ? c : fallback;
}

}  // namespace

void ResetInternational() { g_international = International{}; }

void UpdateInternationalFromSettings() {
    const International defaults;
    g_international.thousands = CharacterOf(g_settings.thousands_separator, defaults.thousands);
    g_international.decimal = CharacterOf(g_settings.decimal_point, defaults.decimal);
    g_international.argument =
        CharacterOf(static_cast<int16_t>(g_settings.argument_separator), defaults.argument);
    StoreCurrency(SettingsCurrency());
    g_international.currency_before = g_settings.currency_position != 0;
}

// Leaves currency_before as it was.
void SetInternational(char thousands, char decimal, char argument, std::string_view currency) {
    g_international.thousands = thousands;
    g_international.decimal = decimal;
    g_international.argument = argument;
    StoreCurrency(currency);
}

}  // namespace sheet
