/*
 * Keeps a sorted table of range names in text cells, each text being the name followed by six
 * coordinate bytes. FindName searches it by halving; a miss tells CreateName where to insert, and
 * a hit gives the row that NameRange, DeleteName and the address resolver work from. Texts are
 * written by finding the cell, pushing the string and letting StoreText take it from the value
 * stack. g_state.range_name_count limits the search, so it has to change together with the rows.
 */
#include "sheet/range_names.h"

#include <algorithm>
#include <utility>

#include "core/ascii.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace sheet {
namespace {

constexpr int kNameTableCorrupt = 7;  // the store's error number

// The whole text of (column, row), or false when the cell is absent.
bool ReadCellText(int column, int row, std::string& out) {
    ReadOnlyLookups read_only;
    if (!Find(column, row)) return false;
    out.resize(static_cast<size_t>(TextLength()));
    const int n = ReadText(out.data(), static_cast<int>(out.size()));
    // ReadText can report a length other than the bytes asked for, so the string is cut to the
    // smaller of the two.
    out.resize(static_cast<size_t>(std::min<int>(n, static_cast<int>(out.size()))));
    return true;
}

// Unsigned bytes; a name orders before every longer name that begins with it.
int CompareNames(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed, and bytes from 0x80 up would then sort before the letters.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Low byte first: 300 (0x012C) becomes 2C 01 and -1 becomes FF FF. GetWord reads the same order
// and restores the sign.
void PutWord(std::string& s, int16_t w) {
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>((w >> 8) & 0xFF);
}

int16_t GetWord(std::string_view s, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

// Stores the text as the literal text of an existing cell.
bool StoreCellText(int column, int row, std::string_view text) {
    if (!Find(column, row)) return false;
    if (PushString(text) != StackStatus::kOk) return false;
    if (StoreText(Prefix::kLiteral) != StoreStatus::kOk) {
        // StoreText pops only on success, so the string pushed here is removed to keep the stack
        // level.
        Pop();
        return false;
    }
    return true;
}

CellRange Row(int column, int row) {
    const auto c = static_cast<int16_t>(column);
    const auto r = static_cast<int16_t>(row);
    return {c, r, c, r};
}

// Pick-list line n, growing column 794 by at least 50 rows when it is too short.
bool StorePickLine(int n, std::string_view line) {
    if (n > g_state.pick_list_rows) {
        const int grow = std::max(kPickListGrowth, n - g_state.pick_list_rows);
        const int first = g_state.pick_list_rows + 1;
        EnsureCells({static_cast<int16_t>(kPickListColumn), static_cast<int16_t>(first),
                     static_cast<int16_t>(kPickListColumn), static_cast<int16_t>(first + grow - 1)},
                    CellFlags::kText);
        g_state.pick_list_rows = static_cast<int16_t>(g_state.pick_list_rows + grow);
    }
    return StoreCellText(kPickListColumn, n, line);
}

}  // namespace

// lo starts at 1, so its complement is negative on every miss. A name that belongs before row 2
// gives ~2 = -3, and ~(-3) gives back 2. A missing or too short row reports an error and ends the
// search as a miss.
int FindName(std::string_view name) {
    int lo = 1;
    int hi = g_state.range_name_count;
    std::string text;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (!ReadCellText(kRangeNameColumn, mid, text) ||
            text.size() < static_cast<size_t>(kNameCoordinateBytes)) {
            vm::StoreError(kNameTableCorrupt);
            return ~lo;
        }
        const std::string_view entry(text.data(), text.size() - kNameCoordinateBytes);
        const int c = CompareNames(entry, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return ~lo;
}

int FindTypedName(std::string_view name) {
    const int row = FindName(name);
    if (row > 0 || std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return row;
    // Names are kept in upper case; one typed in lower case means the same name.
    const int upper = FindName(core::AsciiUpperCase(name));
    return upper > 0 ? upper : row;
}

bool NameRange(int row, CellRange& out) {
    if (row < 1 || row > g_state.range_name_count) return false;
    std::string text;
    if (!ReadCellText(kRangeNameColumn, row, text) ||
        text.size() < static_cast<size_t>(kNameCoordinateBytes))
        return false;
    const size_t n = text.size() - kNameCoordinateBytes;
    // Columns are stored less 1, so that 1 to 256 fit in a byte as 0 to 255.
    out.first_column = static_cast<int16_t>(static_cast<uint8_t>(text[n]) + 1);
    out.last_column = static_cast<int16_t>(static_cast<uint8_t>(text[n + 1]) + 1);
    out.first_row = GetWord(text, n + 2);
    out.last_row = GetWord(text, n + 4);
    if (out.last_row < 1) out.last_row = g_state.last_row;  // -1: down to the last row
    return true;
}

std::string NameAt(int row) {
    std::string text;
    if (row < 1 || row > g_state.range_name_count || !ReadCellText(kRangeNameColumn, row, text) ||
        text.size() < static_cast<size_t>(kNameCoordinateBytes))
        return {};
    text.resize(text.size() - kNameCoordinateBytes);
    return text;
}

NameStatus CreateName(std::string_view name, const CellRange& range) {
    if (name.empty() || name.size() > static_cast<size_t>(kMaxNameLength))
        return NameStatus::kInvalidName;
    CellRange r = range;
    // -1 must stay the last row's mark, so only the columns are put in order then.
    if (r.last_row != -1)
        NormaliseRange(r);
    else if (r.first_column > r.last_column)
        std::swap(r.first_column, r.last_column);
    std::string text(name);
    text += static_cast<char>(r.first_column - 1);
    text += static_cast<char>(r.last_column - 1);
    PutWord(text, r.first_row);
    PutWord(text, r.last_row);

    // A name already in the table is overwritten in its row, so order and count stay the same.
    const int found = FindName(name);
    if (found > 0)
        return StoreCellText(kRangeNameColumn, found, text) ? NameStatus::kOk
                                                            : NameStatus::kStoreFailed;
    const int row = ~found;
    // A name that sorts after all others goes to row count + 1 and has nothing to move.
    // EnsureCells then makes the cell, because StoreCellText fills only existing ones.
    if (row <= g_state.range_name_count) ShiftRows(kRangeNameColumn, row, 1);
    EnsureCells(Row(kRangeNameColumn, row), CellFlags::kText);
    ++g_state.range_name_count;
    if (!StoreCellText(kRangeNameColumn, row, text)) {
        // Take the row out again so that the table stays whole.
        ShiftRows(kRangeNameColumn, row, -1);
        --g_state.range_name_count;
        return NameStatus::kStoreFailed;
    }
    return NameStatus::kOk;
}

NameStatus DeleteName(std::string_view name) {
    const int row = FindName(name);
    if (row <= 0) return NameStatus::kNotFound;
    ShiftRows(kRangeNameColumn, row, -1);
    --g_state.range_name_count;
    return NameStatus::kOk;
}

int ListNames(int column) {
    const bool graphs = column == kGraphNameColumn;
    if (!graphs && column != kRangeNameColumn) return 0;
    const int count = graphs ? g_state.graph_name_count : g_state.range_name_count;
    // The name is what remains before a trailer of fixed size, which differs between the two
    // tables.
    const size_t trailer = graphs ? kGraphSettingsBytes : kNameCoordinateBytes;
    std::string text;
    std::string line;
    int listed = 0;
    int lines = 0;
    for (int row = 1; row <= count; ++row) {
        if (!ReadCellText(column, row, text) || text.size() < trailer) continue;
        std::string name = text.substr(0, text.size() - trailer);
        if (!graphs && !name.empty() && name.front() == kHiddenNameMark) continue;
        // Pads a short name and cuts a long one to 16 characters, which keeps the four columns
        // aligned.
        name.resize(kPickNameWidth, ' ');
        line += name;
        // Six names give one line of four and, after the loop, a second line of two. The result
        // counts names, not lines.
        if (++listed % kPickNamesPerLine == 0) {
            StorePickLine(++lines, line);
            line.clear();
        }
    }
    if (!line.empty()) StorePickLine(++lines, line);
    return listed;
}

bool ResolveName(std::string_view name, CellRange& out) {
    const int row = FindTypedName(name);
    // The row is positive only on a hit, so a miss leaves `out` unchanged.
    return row > 0 && NameRange(row, out);
}

void InstallNameResolver() { SetNameResolver(&ResolveName); }

}  // namespace sheet
