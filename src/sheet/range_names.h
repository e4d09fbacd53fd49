// Range names, named graphs and pick lists, kept as text cells of internal columns.
//
// Range-name table, column 798, rows 1 to g_state.range_name_count, sorted by name:
//
//   bytes 0 .. n-1   the name
//   byte  n          first column - 1
//   byte  n + 1      last column - 1
//   bytes n+2, n+3   first row
//   bytes n+4, n+5   last row; -1 stands for the worksheet's last row
//
// Names compare byte by byte as unsigned characters, a name ordering before every longer
// name that begins with it ("A" < "AB" < "B"). A name beginning with "!" is hidden: it
// resolves like any other but is left out of pick lists.
//
// Named graph table, column 797, rows 1 to g_state.graph_name_count: a name followed by
// 466 bytes of graph settings.
//
// Pick-list lines, column 794: the visible names four to a row, each padded with blanks
// (or cut) to 16 characters; the column grows by at least 50 rows at a time and
// g_state.pick_list_rows counts its rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sheet/address.h"

namespace sheet {

constexpr int kNameCoordinateBytes = 6;
constexpr int kGraphSettingsBytes = 466;
constexpr int kMaxNameLength = 240;
constexpr int kPickNameWidth = 16;
constexpr int kPickNamesPerLine = 4;
constexpr int kPickListGrowth = 50;
constexpr char kHiddenNameMark = '!';

// The row of the name in column 798, or the one's complement of the row where it would
// be inserted (so a miss is negative). "Name Table corrupt" goes through the store's
// error path when a row of the table is missing.
int FindName(std::string_view name);
// A name as a user types it (formulas, GOTO, range prompts): as it stands, else in upper
// case, the case names are kept in, so that "rate" finds RATE. A miss is FindName's.
int FindTypedName(std::string_view name);

// The range of the name in `row`: columns and rows, a last row of -1 replaced by the
// worksheet's last row. False when the row holds no name.
bool NameRange(int row, CellRange& out);

// The name stored in `row` (empty when the row holds none).
std::string NameAt(int row);

enum class [[nodiscard]] NameStatus : uint8_t {
    kOk,
    kInvalidName,  // empty, or longer than 240 characters
    kNotFound,     // delete: no such name
    kStoreFailed,  // the cell store could not take the text
};

// Stores the name with the range's corners in a new row at its sorted place (rows below
// move down) and counts it; a name that exists already gets the new range in place. A
// last row of -1 keeps meaning the worksheet's last row.
NameStatus CreateName(std::string_view name, const CellRange& range);

// Removes the name's row (rows below move up) and counts it off.
NameStatus DeleteName(std::string_view name);

// Fills the pick-list lines from column 797 (graph names) or 798 (range names, hidden ones
// left out) and returns how many names they hold.
int ListNames(int column);

// The resolver the address parser uses for names (see SetNameResolver).
bool ResolveName(std::string_view name, CellRange& out);
// Start-up: makes the address parser resolve names through this table.
void InstallNameResolver();

}  // namespace sheet
