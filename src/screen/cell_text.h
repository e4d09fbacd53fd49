// What a worksheet cell shows in a column of width n: its text and its colour entry.
//
//   missing or hidden           n blanks, entry 0
//   NA, ERR                     "NA", "ERR" right-aligned in n - 1, then a blank; n "*" when too long
//   blank, unprotected, template n - 2 "_" (n - 2 "." with both open bits), then blanks
//   number                      the cell's format in its field (calc/format.h); n "*" when too long
//   label                       by its alignment; longer than n it comes whole (the row cuts it)
//
// Colour: overridden formula value 14; else highlight flag 15; else drill-down cell 16;
// else unprotected 1; else 0 (a compact label whose label byte has bit 0 also uses 1).
#pragma once

#include <cstdint>
#include <string>

#include "calc/format.h"

namespace screen {

// Bits of attribute word 1 that the display reads.
struct DisplayBits {
    static constexpr uint16_t kHidden = 0x0080;         // hidden format: the cell shows blank
    static constexpr uint16_t kHighlight = 0x0400;      // drawn in colour entry 15
    static constexpr uint16_t kTemplate = 0x4000;       // a blank input cell shows its template
    static constexpr uint16_t kDotTemplate = 0x6000;    // ... made of "." instead of "_"
};

// Cell flags the display reads besides those of the store.
constexpr uint16_t kDrillDownFlag = 0x4000;
// Bit 0 of a compact label's label byte: drawn like an unprotected cell.
constexpr uint8_t kLabelBrightBit = 0x01;

struct CellText {
    bool shown;          // false: the cell counts as empty (not drawn; labels spill over it)
    int colour;          // colour entry
    std::string text;    // n characters, or a longer label
};

// The cell at (column, row) as window `window` (1 or 2) shows it in a column of width n,
// with the format settings given (calc::CurrentFormatSettings()).
CellText BuildCellText(int column, int row, int width, int window, const calc::FormatSettings& settings);
// The same for the cell the store's cursor designates (a column walk stands on it).
CellText BuildFoundCellText(int width, int window, const calc::FormatSettings& settings);

// Whether a cell shows nothing because of its hidden format (its own mark, for labels and
// default-format cells combined with the window's).
bool CellHidden(uint16_t flags, uint16_t word1, uint16_t word2, int window);

}  // namespace screen
