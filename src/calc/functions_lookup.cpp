// Lookup and information: @VLOOKUP @HLOOKUP @INDEX @COLS @ROWS @@ @S @N @CELL
// @CELLPOINTER.
//
// The functions whose argument must be a reference find it in the current range operand
// (the RANGE, or @@'s range, that the code puts just before the function). A range with a
// corner before A1 (what @@ of a text that is not an address leaves) gives ERR.
#include <cstring>

#include "calc/function_args.h"
#include "core/ascii.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "vm/virtual_store.h"

namespace calc {

InformationHooks g_information_hooks;

namespace {

using namespace fn;
using sheet::CellFlags;
using sheet::CellPosition;
using sheet::CellRecord;

// The range operand, normalised; false when a corner lies before A1.
bool RangeOperand(sheet::CellRange& r) {
    r = g_eval.range;
    sheet::NormaliseRange(r);
    return r.first_column >= 1 && r.first_row >= 1;
}

// Replaces the n arguments with the value of cell (column, row).
Flow CellValueResult(int n, int column, int row) {
    sheet::PopTo(sheet::StackDepth() - n);
    return Pushed(PushCellValue(column, row));
}

// --- Keys ---------------------------------------------------------------------------------

enum class Key : uint8_t {
    kZero,    // absent or blank: counts as 0
    kNumber,  // a number or integer cell
    kLabel,   // a text cell (a label or a formula's text) or a compact label
    kNa,
    kErr,
};

inline Key KeyOf(const CellRecord& rec, double& v) {
    switch (rec.State()) {
        case CellFlags::kBlank: return Key::kZero;
        case CellFlags::kErr: return Key::kErr;
        case CellFlags::kNa: return Key::kNa;
        default: break;
    }
    switch (rec.Kind()) {
        case CellFlags::kNumber:
            v = rec.Number();
            return Key::kNumber;
        case CellFlags::kInteger:
            v = rec.Integer();
            return Key::kNumber;
        default:
            return Key::kLabel;
    }
}

// Whether the label at `p` is `text`, byte for byte.
bool LabelEquals(CellPosition p, std::string_view text) {
    sheet::ReadOnlyLookups read_only;
    if (!DesignatePosition(p)) return false;
    if (sheet::TextLength() != static_cast<int>(text.size())) return false;
    char buffer[sheet::kMaxJoinedLength + 1];
    if (text.size() > sizeof buffer) {
        // Longer than any label a formula makes: compare through the scratch.
        sheet::ReadText(g_scratch, sheet::kTextBufferBytes);
        return std::memcmp(g_scratch, text.data(), text.size()) == 0;
    }
    sheet::ReadText(buffer, static_cast<int>(sizeof buffer));
    return std::memcmp(buffer, text.data(), text.size()) == 0;
}

// What a search found: the key's index in the range (from 0), or an error value.
struct Match {
    ValueType error = ValueType::kInt16;  // ERR or NA met, or ERR for no match
    int index = -1;
};

// The numeric search: the last key <= x, stopping at the first key greater than x; labels
// are stepped over, absent and blank keys count as 0. The first key compared already
// greater than x, or no key compared at all, is no match.
struct NumericSearch {
    double x;
    Match m;
    bool stopped = false;

    // A key of `rows` equal entries from index `at` (a gap of absent keys, a blank cell).
    void Key(int at, double key, int rows) {
        // Only a key above x exactly can be above it in memory comparison.
        if (key > x && CompareInMemory(key, x) > 0) {
            stopped = true;
            return;
        }
        m.index = at + rows - 1;
    }
};

Match NoMatch(Match m) {
    if (m.error == ValueType::kInt16 && m.index < 0) m.error = ValueType::kErr;
    return m;
}

// One key met by a search (x a number when `text` is null), standing for `rows` entries
// from `index`: true when the search ends with it (a match, NA or ERR, a number key above
// x), `result` then being what it found.
bool Meet(NumericSearch& search, const std::string_view* text, Key key, double v, int index,
          int rows, CellPosition where, Match& result) {
    switch (key) {
        case Key::kNa:
        case Key::kErr:
            search.m.error = key == Key::kNa ? ValueType::kNa : ValueType::kErr;
            result = search.m;
            return true;
        case Key::kZero:
        case Key::kNumber:
            if (text) return false;
            search.Key(index, v, rows);
            if (!search.stopped) return false;
            result = NoMatch(search.m);
            return true;
        case Key::kLabel:
            if (!text || !LabelEquals(where, *text)) return false;
            search.m.index = index;
            result = search.m;
            return true;
    }
    return false;
}

// Searches the keys of column `column`, rows first..last, walking the column's records in
// order page by page (a gap between records is a run of absent keys); number and integer
// keys side by side, what tables hold most, are compared in a loop of their own.
Match SearchColumn(int column, int first, int last, const StackLevel& x) {
    const CellPosition end = sheet::ColumnStart(column + 1);
    CellPosition at;
    {
        sheet::ReadOnlyLookups read_only;
        if (sheet::Find(column, first))
            at = sheet::CursorPosition();
        else if (sheet::g_cursor.insert_page >= 0)
            at = {sheet::g_cursor.insert_page, sheet::g_cursor.insert_offset};
        else
            at = end;
    }
    const bool numeric = !IsString(x);
    NumericSearch search{NumberOf(x), {}};
    const std::string_view text = numeric ? std::string_view() : sheet::Text(x);
    constexpr uint16_t kKindState = CellFlags::kKindMask | CellFlags::kStateMask;
    int row = first;
    while (row <= last) {
        const bool more = !(at == end);
        const uint8_t* base = more ? vm::PageForReading(at.page) : nullptr;
        const auto* rec = more ? reinterpret_cast<const CellRecord*>(base + at.offset) : nullptr;
        const auto* stop = more ? reinterpret_cast<const CellRecord*>(
                                      base + (at.page == end.page ? end.offset : sheet::kPageFill))
                                : nullptr;
        if (numeric) {
            for (; rec < stop && rec->row == row && row <= last; ++rec, ++row) {
                const uint16_t kind_state = rec->flags & kKindState;
                double key;
                if (kind_state == CellFlags::kNumber)
                    key = rec->Number();
                else if (kind_state == CellFlags::kInteger)
                    key = rec->Integer();
                else
                    break;
                if (key > search.x && CompareInMemory(key, search.x) > 0) return NoMatch(search.m);
                search.m.index = row - first;
            }
            if (row > last) break;
        }
        if (rec == stop) {  // the page's records are done: on to the next page, or the end
            at = !more || at.page == end.page
                     ? end
                     : CellPosition{static_cast<int16_t>(at.page + 1), 0};
            if (more && !(at == end)) continue;
            rec = nullptr;
        } else {
            at = {at.page, static_cast<int16_t>(reinterpret_cast<const uint8_t*>(rec) - base)};
        }
        const int record_row = rec ? rec->row : last + 1;
        if (record_row > row) {  // rows row .. record_row - 1 have no cell
            const int gap_end = std::min(record_row - 1, last);
            if (numeric) {
                search.Key(row - first, 0, gap_end - row + 1);
                if (search.stopped) break;
            }
            row = gap_end + 1;
            continue;
        }
        double v = 0;
        const Key key = KeyOf(*rec, v);
        const int rows = std::min(rec->LastRow(), last) - row + 1;
        Match result;
        if (Meet(search, numeric ? nullptr : &text, key, v, row - first, rows, at, result))
            return result;
        row += rows;
        at = sheet::NextPosition(at);
    }
    return NoMatch(search.m);
}

// The keys of row `row`, columns first..last, one lookup each.
Match SearchRow(int row, int first, int last, const StackLevel& x) {
    const bool numeric = !IsString(x);
    NumericSearch search{NumberOf(x), {}};
    const std::string_view text = numeric ? std::string_view() : sheet::Text(x);
    for (int column = first; column <= last; ++column) {
        CellPosition at;
        bool found;
        {
            sheet::ReadOnlyLookups read_only;
            found = sheet::Find(column, row);
            at = sheet::CursorPosition();
        }
        double v = 0;
        const Key key = found ? KeyOf(*sheet::RecordForReading(at), v) : Key::kZero;
        Match result;
        if (Meet(search, numeric ? nullptr : &text, key, v, column - first, 1, at, result))
            return result;
    }
    return NoMatch(search.m);
}

// @VLOOKUP(x, range, offset) and @HLOOKUP: the code leaves x and the offset, then sets the
// range.
Flow Lookup(bool vertical) {
    Flow flow;
    if (Errors(2, flow)) return flow;
    sheet::CellRange r;
    int offset = 0;
    if (!RangeOperand(r) || !Int16Of(sheet::Top(), offset)) return ErrResult(2);
    const int extent = vertical ? r.last_column - r.first_column : r.last_row - r.first_row;
    if (offset < 0 || offset > extent) return ErrResult(2);
    const StackLevel& x = Arg(0, 2);
    const Match m = vertical ? SearchColumn(r.first_column, r.first_row, r.last_row, x)
                             : SearchRow(r.first_row, r.first_column, r.last_column, x);
    if (m.error != ValueType::kInt16) return TypeResult(2, m.error);
    if (IsString(x) && offset == 0) return Int16Result(2, m.index);
    return vertical ? CellValueResult(2, r.first_column + offset, r.first_row + m.index)
                    : CellValueResult(2, r.first_column + m.index, r.first_row + offset);
}

// --- @CELL --------------------------------------------------------------------------------

enum class Attribute : uint8_t {
    kContents,
    kType,
    kProtect,
    kWidth,
    kPrefix,
    kAddress,
    kRow,
    kCol,
    kFilename,
};

constexpr struct {
    std::string_view name;
    Attribute attribute;
} kAttributes[] = {
    {"CONTENTS", Attribute::kContents},  // the cell's value
    {"TYPE", Attribute::kType},          // "b" blank, "l" label, "v" anything else
    {"PROTECT", Attribute::kProtect},    // 1 protected (absent cells and fixed labels are)
    {"WIDTH", Attribute::kWidth},        // the column's width, else the window's default
    {"PREFIX", Attribute::kPrefix},      // a label's prefix character, else empty
    {"ADDRESS", Attribute::kAddress},    // "$A$1"
    {"ROW", Attribute::kRow},            // the row number
    {"COL", Attribute::kCol},            // the column number
    {"FILENAME", Attribute::kFilename},  // the current worksheet file
};

bool FindAttribute(std::string_view text, Attribute& out) {
    for (const auto& a : kAttributes) {
        if (a.name.size() != text.size()) continue;
        bool equal = true;
        for (size_t i = 0; i < text.size() && equal; ++i)
            equal = core::AsciiUpper(text[i]) == a.name[i];
        if (equal) {
            out = a.attribute;
            return true;
        }
    }
    return false;
}

inline bool IsLabel(uint16_t flags) {
    const uint16_t kind = flags & CellFlags::kKindMask;
    if (kind == CellFlags::kCompactLabel) return true;
    return kind == CellFlags::kText && !(flags & CellFlags::kFormula);
}

// Replaces the attribute (the top) with the attribute of cell (column, row).
Flow CellAttribute(int column, int row) {
    Attribute attribute;
    if (!IsString(sheet::Top()) || !FindAttribute(sheet::TopText(), attribute)) {
        SetType(sheet::Top(), ValueType::kErr);
        return Flow::kNext;
    }
    if (attribute == Attribute::kContents) return CellValueResult(1, column, row);
    bool found;
    uint16_t flags = 0;
    char prefix = 0;
    {
        sheet::ReadOnlyLookups read_only;
        found = sheet::Find(column, row);
        if (found) {
            flags = sheet::g_cursor.flags;
            if (IsLabel(flags) && (flags & CellFlags::kStateMask) != CellFlags::kBlank) {
                sheet::LoadAttributes();
                prefix = sheet::LabelPrefix(sheet::g_cursor.attributes.word1);
            }
        }
    }
    const bool blank = !found || (flags & CellFlags::kStateMask) == CellFlags::kBlank;
    switch (attribute) {
        case Attribute::kType:
            return StringResult(1, blank ? "b" : IsLabel(flags) ? "l" : "v");
        case Attribute::kProtect: {
            const bool compact = (flags & CellFlags::kKindMask) == CellFlags::kCompactLabel;
            return Int16Result(1, !found || compact || (flags & CellFlags::kProtected));
        }
        case Attribute::kWidth: {
            const int own = column < 261 ? sheet::g_state.column_widths[column] : 0;
            const int window = sheet::g_state.current_window == 2 ? 2 : 1;
            return Int16Result(1, own ? own : sheet::g_state.default_widths[window]);
        }
        case Attribute::kPrefix:
            return StringResult(1, prefix ? std::string_view(&prefix, 1) : std::string_view());
        case Attribute::kAddress: {
            const std::string text = "$" + sheet::ColumnLetters(column) + "$" + std::to_string(row);
            return StringResult(1, text);
        }
        case Attribute::kRow:
            return Int16Result(1, row);
        case Attribute::kCol:
            return Int16Result(1, column);
        case Attribute::kFilename:
            return StringResult(1, g_information_hooks.worksheet_file
                                       ? g_information_hooks.worksheet_file()
                                       : std::string_view());
        case Attribute::kContents:
            break;
    }
    return Flow::kNext;
}

}  // namespace

Flow FnVlookup() {
    return Lookup(true);
}
Flow FnHlookup() {
    return Lookup(false);
}

// @INDEX(range, column, row): the code leaves column and row, then sets the range; both
// count from 0 and must stay inside it.
Flow FnIndex() {
    Flow flow;
    if (Errors(2, flow)) return flow;
    sheet::CellRange r;
    int column = 0, row = 0;
    if (!RangeOperand(r) || !Int16Of(Arg(0, 2), column) || !Int16Of(Arg(1, 2), row) ||
        column < 0 || row < 0 || column > r.last_column - r.first_column ||
        row > r.last_row - r.first_row)
        return ErrResult(2);
    return CellValueResult(2, r.first_column + column, r.first_row + row);
}

Flow FnCols() {
    sheet::CellRange r;
    if (!RangeOperand(r)) return Pushed(Ok(sheet::PushErr()));
    return Pushed(Ok(sheet::PushInt16(static_cast<int16_t>(r.last_column - r.first_column + 1))));
}

Flow FnRows() {
    sheet::CellRange r;
    if (!RangeOperand(r)) return Pushed(Ok(sheet::PushErr()));
    return Pushed(Ok(sheet::PushInt16(static_cast<int16_t>(r.last_row - r.first_row + 1))));
}

// @@(text): the value of the cell the text names (a range: its first cell).
Flow FnAt() {
    sheet::CellRange r{};
    if (!IsString(sheet::Top()) || !sheet::ParseRange(sheet::TopText(), r)) return ErrResult(1);
    return CellValueResult(1, r.first_column, r.first_row);
}

// @S(range): the top-left cell's text; "" for anything but text, NA and ERR.
Flow FnS() {
    sheet::CellRange r;
    if (!RangeOperand(r)) return Pushed(Ok(sheet::PushErr()));
    if (!PushCellValue(r.first_column, r.first_row)) return Flow::kAbandon;
    StackLevel& t = sheet::Top();
    if (!IsString(t) && !IsError(t.type)) {
        sheet::Pop();
        return Pushed(Ok(sheet::PushEmptyString()));
    }
    return Flow::kNext;
}

// @N(range): the top-left cell's number; 0 for anything but a number, NA and ERR.
Flow FnN() {
    sheet::CellRange r;
    if (!RangeOperand(r)) return Pushed(Ok(sheet::PushErr()));
    if (!PushCellValue(r.first_column, r.first_row)) return Flow::kAbandon;
    if (IsString(sheet::Top())) {
        sheet::Pop();
        return Pushed(Ok(sheet::PushInt16(0)));
    }
    return Flow::kNext;
}

// @CELL(attribute, range): of the range's top-left cell.
Flow FnCellInfo() {
    sheet::CellRange r;
    if (!RangeOperand(r)) return ErrResult(1);
    return CellAttribute(r.first_column, r.first_row);
}

// @CELLPOINTER(attribute): of the cell the cell pointer stands on.
Flow FnCellPointer() {
    const int column = sheet::g_state.pointer_column, row = sheet::g_state.pointer_row;
    if (column < 1 || row < 1) return ErrResult(1);
    return CellAttribute(column, row);
}

}  // namespace calc
