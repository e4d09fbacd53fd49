// One line of a cell listing:
//
//   line    := blanks | "#" comment | address [ content ] [ "|" marks ]
//   content := prefix text          a label: ' left, " right, ^ centred, \ repeating,
//                                   | non-printing; the text runs to the marks
//            | number | formula     one token: blanks end it, except inside "strings"
//            | text                 anything else is a label with the default prefix
//
// Blanks separate the address, the content and the marks. The marks follow the last "|"
// that has a blank before it and a blank or the end after it; a label whose own text holds
// such a "|" ends its line with an empty "|". A line with an address and nothing else is a
// blank cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sheetbuild {

struct ListingLine {
    enum class Kind : unsigned char { kNothing, kCell, kError };
    enum class Content : unsigned char { kBlank, kLabel, kValue };
    Kind kind = Kind::kNothing;
    std::string_view address;
    size_t address_at = 0;
    Content content = Content::kBlank;
    std::string_view text;  // kLabel: with its prefix when it has one; kValue: the token
    size_t text_at = 0;
    bool prefixed = false;  // kLabel: starts with its prefix character
    std::string_view marks;
    size_t marks_at = 0;
    std::string error;  // kError
    size_t error_at = 0;
};

// `currency` is the currency string: its first character starts a value as a digit does.
ListingLine ParseListingLine(std::string_view line, std::string_view currency);

// The characters that start a value rather than a label (digits, ".+-$(,#@" and the
// currency string's first character).
bool StartsValue(std::string_view text, std::string_view currency);

}  // namespace sheetbuild
