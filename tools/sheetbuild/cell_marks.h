// Cell marks: the readable words after "|" in a cell listing line that give a cell its
// protection, entry and format attributes.
//
//   protection   protected (the default), unprotected, input (unprotected and marked as
//                an input cell), secured (not open for entry), underscores, dots (a blank
//                input cell shows "_" or "." in its field), highlight
//   formats      general, fixed:N, scientific:N, currency:N, comma:N, percent:N (N
//                decimals, 0 to 15), date:1 .. date:5, time:1 .. time:4, yesno, bar; with
//                plus, thousands, point, whole, trim, crdr, blank-zero, parentheses;
//                global (the window's format: the default)
//   formulas     integers (the formula computes with strict integers)
//   numbers      real (a whole number is kept as a floating-point number)
//   raw          attributes:W1/W2/W3 (the three attribute words in hex)
//
// A cell without format marks uses the window's global format; any format mark gives it
// a format of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/cell_store.h"

namespace sheetbuild {

struct FormatWords {
    uint16_t word2 = 0;
    uint16_t word3 = 0;
};

struct CellMarks {
    enum class Protection : uint8_t { kDefault, kProtected, kUnprotected };
    Protection protection = Protection::kDefault;
    bool input = false;
    bool secured = false;
    bool underscores = false;
    bool dots = false;
    bool highlight = false;
    bool global = false;
    bool integers = false;
    bool real = false;
    std::optional<FormatWords> format;
    std::optional<sheet::AttributeTriple> raw;

    // The cell is protected (the default) unless marked unprotected or input.
    bool Protected() const { return protection != Protection::kUnprotected && !input; }
    // Some mark needs an attribute triple of the cell's own (a label then becomes a text
    // cell rather than a fixed label).
    bool NeedsAttributes() const {
        return input || secured || underscores || dots || highlight || format || raw;
    }
    // The attribute triple: the new-cell default changed by the marks.
    sheet::AttributeTriple Attributes() const;
};

struct MarkError {
    size_t offset;  // byte offset of the mark in the text
    std::string text;
};

// Reads the marks of `text` (words separated by blanks). Returns the first error, if any.
std::optional<MarkError> ParseMarks(std::string_view text, CellMarks& out);

// Format marks only (the sheet's global format): no protection, formula or raw marks.
std::optional<MarkError> ParseFormatMarks(std::string_view text, FormatWords& out);

// --- Marks from attribute words ------------------------------------------------------

// Format marks that give the two format words of a cell (word 2 with its format base
// 0x4000), as ParseFormatMarks reads them; nothing when no marks make them.
std::optional<std::string> FormatMarksText(uint16_t word2, uint16_t word3);

// The marks of a cell with attribute triple `t` and its protection: named marks where they
// give back exactly the triple (with `alignment`, a label's, left out) and the protection,
// else the raw attribute words. `label_text`: the marks must make the label a text cell.
std::string MarksText(sheet::AttributeTriple t, bool is_protected, uint16_t alignment,
                      bool label_text);

// --- Colour attributes ------------------------------------------------------------------

// A text attribute written as "white on blue", "yellow on red", "blink white on black",
// or as a number 0 to 255 ("0x1F"). Colours: black, blue, green, cyan, red,
// magenta, brown, lightgray, darkgray, lightblue, lightgreen, lightcyan, lightred,
// lightmagenta, yellow, white (backgrounds: the first eight).
std::optional<uint8_t> ParseColourAttribute(std::string_view text);
// The attribute as ParseColourAttribute reads it: "white on blue", "blink yellow on red".
std::string ColourAttributeText(uint8_t attribute);

}  // namespace sheetbuild
