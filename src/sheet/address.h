// Text forms of cell addresses and ranges.
//
//   address := { "$" } letter { letter | "$" } digit { digit }
//   range   := [ "$" ] address [ "." { "." } address ]
//
// Letters of either case build the column (column * 26 + letter - 64; more than 260 fails);
// digits build the row (a digit after the row has passed 3200 fails, so 32009 is the largest
// row that can be written). "$" marks are skipped. The whole text must be consumed, the
// column must be at least 1 and the row at least 1; unless the parse is "anywhere" the
// address must also lie within the worksheet's last column and last row (worksheet state).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/value_stack.h"

namespace sheet {

// First column, first row, last column, last row: the same four words a range value
// carries on the value stack.
using CellRange = RangeValue;

enum class Bounds : uint8_t {
    kWorksheet,  // within the worksheet's last column and last row
    kAnywhere,   // any column 1 to 260 and row 1 to 32009
};

enum class Report : uint8_t {
    kShow,   // a failure appends " -- Invalid Coordinate" to the top string and shows it
    kQuiet,  // a failure only returns false
};

bool ParseAddress(std::string_view text, int16_t& column, int16_t& row,
                  Bounds bounds = Bounds::kWorksheet);

// An address or two addresses joined by dots; the result is normalised.
bool ParseRange(std::string_view text, CellRange& out, Bounds bounds = Bounds::kWorksheet);

// The top string as a range, else as a range name. On failure with kShow the top string
// gets " -- Invalid Coordinate" (through the store's error path) and is shown. The string
// stays on the stack either way.
bool ParseRangeOrName(CellRange& out, Report report, Bounds bounds = Bounds::kWorksheet);

// Swaps corners so that first <= last in both directions.
void NormaliseRange(CellRange& r);

// Column letters: 1 to 26 "A" to "Z", then two letters ("AA" is 27, "IV" 256). Writes
// at most 2 characters and returns their number (0 for columns below 1).
int WriteColumnLetters(int column, char* out);
std::string ColumnLetters(int column);
// "B7"; empty when the column or row is below 1.
std::string AddressText(int column, int row);
// "A1..B5"; empty when any corner is below 1.
std::string RangeText(const CellRange& r);

// Name lookup for ParseRangeOrName: the range a name stands for, or false.
using NameResolver = bool (*)(std::string_view name, CellRange& out);
// Installs the resolver (the range-name table installs its own at start-up).
void SetNameResolver(NameResolver resolver);

}  // namespace sheet
