/*
 * Turns text into cell addresses and ranges and back again. ParseRangeOrName takes the top string
 * of the value stack, tries it as a range through ParseRange and ParseAddress, and only then asks
 * the installed name resolver. The two parsers write their results only on success, so a caller's
 * variables survive a refusal. The sheet limits come from the shared worksheet state, so the same
 * text can be refused in one sheet and accepted in another.
 */
#include "sheet/address.h"

#include <utility>

#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace sheet {
namespace {

NameResolver g_resolver = nullptr;

constexpr int kInvalidCoordinate = 10;  // the store's error number

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// 0 means "not a letter", which ends the column part in ParseAddress.
int LetterValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    return 0;
}

}  // namespace

bool ParseAddress(std::string_view text, int16_t& column, int16_t& row, Bounds bounds) {
    size_t i = 0;
    int col = 0;
    bool letters = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Skips a "$" before, between or after the letters, so "$B$7" reads as column 2, row 7.
        if (c == '$') continue;
        const int v = LetterValue(c);
        if (!v) break;
        // Base 26 without a zero digit: "AB" gives 1, then 1 * 26 + 2 = 28.
        col = col * 26 + v;
        // Tested after each letter, so a long run of letters is refused before the number can
        // overflow.
        if (col > kLastParsedColumn) return false;
        letters = true;
    }
    if (!letters) return false;
    int r = 0;
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        // Tested before the digit is added: 3200 may still take a 9 and become 32009, which fits
        // the 16-bit row, while 3201 takes no further digit.
        if (r > 3200) return false;
        r = r * 10 + (text[i] - '0');
        digits = true;
    }
    // Refuses a column without a row ("B") and anything left after the digits ("B7X").
    if (!digits || i != text.size()) return false;
    // Row 0 names no cell: refused like any other malformed address.
    if (col < 1 || r < 1) return false;
    if (bounds == Bounds::kWorksheet && (col > g_state.last_column || r > g_state.last_row))
        return false;
    column = static_cast<int16_t>(col);
    row = static_cast<int16_t>(r);
    return true;
}

bool ParseRange(std::string_view text, CellRange& out, Bounds bounds) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    const size_t dot = text.find('.');
    CellRange r{};
    if (dot == std::string_view::npos) {
        if (!ParseAddress(text, r.first_column, r.first_row, bounds)) return false;
        r.last_column = r.first_column;
        r.last_row = r.first_row;
    } else {
        // The whole run of dots is one separator, so "A1.B5" and "A1...B5" are equal. "A1." leaves
        // an empty second address, which ParseAddress refuses.
        size_t second = dot;
        while (second < text.size() && text[second] == '.') ++second;
        if (!ParseAddress(text.substr(0, dot), r.first_column, r.first_row, bounds) ||
            !ParseAddress(text.substr(second), r.last_column, r.last_row, bounds))
            return false;
    }
    NormaliseRange(r);
    out = r;
    return true;
}

bool ParseRangeOrName(CellRange& out, Report report, Bounds bounds) {
    if (TopIs(ValueType::kString)) {
        const std::string_view text = TopText();
        if (ParseRange(text, out, bounds)) return true;
        // Asked only when the text is no valid range, so a name spelled like a cell inside the
        // bounds is never looked up. The bounds are not applied to the range a name gives.
        if (g_resolver && g_resolver(text, out)) return true;
    }
    if (report == Report::kShow) vm::StoreError(kInvalidCoordinate);
    return false;
}

void NormaliseRange(CellRange& r) {
    if (r.first_column > r.last_column) std::swap(r.first_column, r.last_column);
    if (r.first_row > r.last_row) std::swap(r.first_row, r.last_row);
}

int WriteColumnLetters(int column, char* out) {
    if (column < 1) return 0;
    if (column <= 26) {
        out[0] = static_cast<char>('A' + column - 1);
        return 1;
    }
    const int rest = column % 26;
    // column - 1 keeps multiples of 26 with the right first letter: 52 gives 51 / 26 = 1, "A", and
    // rest 0, "Z", so "AZ"; 53 gives "BA".
    out[0] = static_cast<char>((column - 1) / 26 + 64);
    out[1] = static_cast<char>(rest == 0 ? 'Z' : rest + 64);
    return 2;
}

std::string ColumnLetters(int column) {
    char letters[2];
    // The buffer has no terminator; the returned count sets the length, and 0 gives an empty
    // string.
    return std::string(letters, WriteColumnLetters(column, letters));
}

std::string AddressText(int column, int row) {
    if (column < 1 || row < 1) return {};
    return ColumnLetters(column) + std::to_string(row);
}

std::string RangeText(const CellRange& r) {
    if (r.first_column < 1 || r.first_row < 1 || r.last_column < 1 || r.last_row < 1) return {};
    return AddressText(r.first_column, r.first_row) + ".." + AddressText(r.last_column, r.last_row);
}

void SetNameResolver(NameResolver resolver) {
    g_resolver = resolver;
}

}  // namespace sheet
