/*
 * Turns the worksheet held in the program's global state, and the title, menu, message and
 * function records handed in, into TOML source text that builds the same application again.
 * Capture copies the state into a snapshot of cells, formulas, names and warnings, and Writer
 * turns that snapshot into sections, leaving out much of what equals a build from an almost empty
 * source. WriteSourceAs proves the text by reading it back: a first text shows which bytes the
 * named keys miss, a second carries those bytes raw and is compared with the snapshot. Reading
 * back overwrites the global state, so the snapshot has to be taken first. ListCells and
 * SettingText only read the current state.
 */
#include "sheetbuild/source_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/number_text.h"
#include "calc/opcodes.h"
#include "core/messages.h"
#include "pc/cp437.h"
#include "screen/window.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/settings_fields.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/cell_listing.h"
#include "sheetbuild/cell_marks.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/default_menus.h"
#include "sheetbuild/diagnostics.h"
#include "sheetbuild/formula_text.h"
#include "sheetbuild/source_reader.h"
#include "sheetbuild/worksheet_image.h"
#include "ui/menu_commands.h"
#include "ui/messages.h"

namespace sheetbuild {
namespace {

using F = sheet::CellFlags;

constexpr int kFirstRawStateByte = 0x1290;  // what lies below follows from cells and names
constexpr int kMachineSettingsEnd = 12;     // length word and display flags: not the source's
// Widths from 1 to this value are written under their own keys; any other width is left out of
// them.
constexpr int kMaxWidth = 240;

// --- Text forms -------------------------------------------------------------------------

// Code-page text as the source writes it: every byte as the glyph it shows (0xFF, which
// shows as a blank, as the no-break space that reads back as 0xFF).
std::string Utf8(std::string_view code_page) {
    std::string out;
    for (const char c : code_page) {
        // Plain char may be signed, so the byte is made unsigned before it is compared with 0xFF;
        // as a signed value it would be -1 and would not match.
        const auto b = static_cast<uint8_t>(c);
        if (b == 0xFF)
            out += "\u00A0";
        else
            out += pc::Cp437ToUtf8(b);
    }
    return out;
}

// Only control characters and DEL count as unprintable. Bytes from 0x80 up pass, so multi-byte
// UTF-8 text is accepted, and so is empty text.
bool Printable(std::string_view utf8) {
    for (const char c : utf8)
        if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// A TOML string: literal when it can be, else basic with escapes.
std::string Quote(std::string_view utf8) {
    // A TOML literal string knows no escapes, so an apostrophe or a control character forces the
    // basic form. A backslash needs nothing here: \A becomes '\A'.
    if (utf8.find('\'') == std::string_view::npos && Printable(utf8))
        return "'" + std::string(utf8) + "'";
    std::string s = "\"";
    for (const char c : utf8) {
        // In a basic string the double quote would end the text and the backslash would start an
        // escape, so both get a backslash in front.
        if (c == '"' || c == '\\') {
            s += '\\';
            s += c;
        } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%04X", static_cast<unsigned>(static_cast<uint8_t>(c)));
            s += b;
        } else {
            s += c;
        }
    }
    return s + "\"";
}

// A key: bare when it can be.
std::string Key(std::string_view utf8) {
    // The test for empty text is needed because all_of holds for an empty range; an empty key must
    // be quoted in TOML.
    const bool bare = !utf8.empty() && std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
    return bare ? std::string(utf8) : Quote(utf8);
}

// A multi-line string of listing lines: literal unless a line needs escapes.
std::string MultiLine(const std::vector<std::string>& lines) {
    // One line that cannot stand in a literal string turns the whole block into the basic form,
    // since both forms cannot be mixed within one string.
    bool literal = true;
    for (const std::string& l : lines)
        literal = literal && Printable(l) && l.find("'''") == std::string::npos;
    std::string s;
    if (literal) {
        // TOML drops the line break right after the opening quotes, so the first listing line
        // starts the value with nothing before it. The last line ends with a line break like the
        // others.
        s = "'''\n";
        for (const std::string& l : lines) s += l + "\n";
        return s + "'''";
    }
    s = "\"\"\"\n";
    for (const std::string& l : lines) {
        for (const char c : l) {
            // Every double quote is escaped, so three of them in a row inside a line cannot close
            // the string early.
            if (c == '"' || c == '\\') {
                s += '\\';
                s += c;
            } else if (static_cast<uint8_t>(c) < 0x20 || c == 0x7F) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04X",
                              static_cast<unsigned>(static_cast<uint8_t>(c)));
                s += b;
            } else {
                s += c;
            }
        }
        s += "\n";
    }
    return s + "\"\"\"";
}

// Two lower-case digits for each byte with one blank between them: the bytes 10 and 255 give "0a
// ff". Zero bytes give empty text.
std::string Hex(const uint8_t* bytes, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%s%02x", i ? " " : "", bytes[i]);
        s += b;
    }
    return s;
}

std::string Address(int column, int row) {
    return sheet::AddressText(column, row);
}

// --- Marks ------------------------------------------------------------------------------

std::string Joined(const std::string& a, const std::string& b) {
    // The blank goes in only when both sides have text, so the marks get no leading or trailing
    // blank. ListingText compares marks character by character, so a stray blank would count as a
    // difference.
    return a.empty() ? b : b.empty() ? a : a + " " + b;
}

// --- What the state holds ---------------------------------------------------------------

struct CellLine {
    // One line of the cell listing in parts; ListingText puts the parts together.
    int16_t column;
    int16_t row;
    bool formula = false;
    // Empty for a blank cell. A label starts with its alignment prefix character, so even a label
    // without text has one character here.
    std::string content;  // UTF-8, as typed
    std::string marks;
    // Set for labels stored in the compact form. Macros and Templates accept only these as macro
    // lines and template texts.
    bool fixed_label = false;
};

// A range name with its coordinates decoded to columns and rows counted from 1. The name stays in
// the code page and becomes UTF-8 only when it is written.
struct NameEntry {
    std::string name;        // code page
    sheet::CellRange range;  // last row -1: to the sheet's last row
};

// Everything taken from the global state before any rebuild replaces it. The later comparison with
// the rebuilt worksheet uses `image`, so this must not be refreshed in between.
struct Captured {
    WorksheetImage image;
    std::vector<CellLine> cells;     // the sheet's cells, column by column
    std::vector<CellLine> formulas;  // the formula cells, in chain order
    std::vector<NameEntry> names;
    std::vector<std::string> warnings;
};

// A number as typed: text that reads back as the same value in the same kind of cell.
std::string NumberContent(const sheet::CellRecord& rec, bool& real) {
    // Tries ever more digits until the text reads back as exactly the stored value, so the
    // shortest fitting text wins: 1.75 is tried as 2 and 1.8 before 1.75 fits. `real` tells the
    // caller that the text alone would give an integer cell.
    real = false;
    if (rec.Kind() == F::kInteger) return std::to_string(rec.Integer());
    const double d = rec.Number();
    // Infinities and NaN have no typed form, and NaN would not even equal itself in the checks
    // below.
    if (!std::isfinite(d)) return "0";
    // A whole number is written in full (46000, not 4.6e+04) while that stays short.
    const bool whole = d == std::floor(d) && std::fabs(d) < 1e15;
    // Seventeen significant digits identify any double, so the loop needs no more. A whole number
    // starts at 0, which picks the form without an exponent; others start at one digit.
    for (int digits = whole ? 0 : 1; digits <= 17; ++digits) {
        char b[64];
        if (digits == 0)
            std::snprintf(b, sizeof b, "%.0f", d);
        else
            std::snprintf(b, sizeof b, "%.*g", digits, d);
        std::string text = b;
        // snprintf's point is replaced by the worksheet's own decimal character before the text is
        // read back and returned. With a comma set there, 1.5 becomes 1,5.
        for (char& c : text)
            if (c == '.') c = sheet::g_international.decimal;
        const calc::NumberValue n = calc::TextToNumber(text);
        // A whole number beyond 16 bits makes a floating-point cell as it is; a smaller one
        // needs the mark.
        if (n.type != sheet::ValueType::kInt16 && n.IsNumber() && n.AsDouble() == d) return text;
        // Reached with a match only when the text reads as a 16-bit integer although the cell
        // holds floating point: a stored 5.0 gives "5" with the mark, while 46000 has already
        // returned above without it.
        if (n.IsNumber() && n.AsDouble() == d) {
            real = true;
            return text;
        }
    }
    return "0";
}

// A name that does not pass gives no value, and Capture then leaves its range out of the table, so
// that formulas show the address instead.
std::optional<std::string> SourceName(std::string_view name) {
    // Names that read as names in formula text: letters, digits, "_" and a leading "!".
    if (name.empty()) return std::nullopt;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Digits may not come first and "!" may come only first: !RATE2 passes, while 2RATE, A!B
        // and any name with a lower-case letter do not.
        const bool ok = (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9') ||
                        (i == 0 && c == '!');
        if (!ok) return std::nullopt;
    }
    return std::string(name);
}

// Range names are stored as text cells in a column of their own, one per row from row 1. Each text
// is the name followed directly by its coordinate bytes, which are split off here.
std::vector<NameEntry> CaptureNames() {
    std::vector<NameEntry> names;
    for (int row = 1; row <= sheet::g_state.range_name_count; ++row) {
        if (!sheet::Find(sheet::kRangeNameColumn, row)) continue;
        // Find has selected the cell that TextLength and ReadText work on, so the three calls must
        // stay in this order. The lower limit of 0 keeps a negative length from becoming a huge
        // size.
        std::string text(static_cast<size_t>(std::max(sheet::TextLength(), 0)), '\0');
        sheet::ReadText(text.data(), static_cast<int>(text.size()));
        // Text too short to hold the coordinates is passed over; without this the subtraction
        // below would wrap round.
        if (text.size() < static_cast<size_t>(sheet::kNameCoordinateBytes)) continue;
        const size_t n = text.size() - sheet::kNameCoordinateBytes;
        const auto* c = reinterpret_cast<const uint8_t*>(text.data() + n);
        NameEntry e;
        e.name = text.substr(0, n);
        // Columns are stored counted from 0 in one byte each, rows as two bytes with the low one
        // first. The bytes 00 03 05 00 0A 00 give columns 1 to 4 and rows 5 to 10, which is
        // A5..D10. A last row of FF FF becomes -1, the mark for an open end.
        e.range.first_column = static_cast<int16_t>(c[0] + 1);
        e.range.last_column = static_cast<int16_t>(c[1] + 1);
        e.range.first_row = static_cast<int16_t>(c[2] | c[3] << 8);
        e.range.last_row = static_cast<int16_t>(c[4] | c[5] << 8);
        names.push_back(std::move(e));
    }
    return names;
}

// Walks the cell store column by column and turns each cell into a line. Formula lines are held
// back until the walk is done, because their order comes from the chain and not from the sheet.
// What a source cannot express is put into the warnings and does not stop the capture.
Captured Capture() {
    Captured c;
    c.image = CaptureWorksheet();
    c.names = CaptureNames();
    // Ranges that names stand for in formula text (visible names first, then by name).
    std::map<std::tuple<int, int, int, int>, std::string> by_range;
    // emplace keeps the first entry for a range, so running the visible names in the first pass
    // makes them win over hidden names for the same range.
    for (int pass = 0; pass < 2; ++pass)
        for (const NameEntry& n : c.names) {
            const bool hidden = !n.name.empty() && n.name[0] == sheet::kHiddenNameMark;
            if (hidden != (pass == 1)) continue;
            const auto name = SourceName(n.name);
            if (!name) continue;
            sheet::CellRange r = n.range;
            // An open-ended name is entered with the sheet's current last row, so a formula range
            // that ends there finds it.
            if (r.last_row < 0) r.last_row = sheet::g_state.last_row;
            by_range.emplace(
                std::make_tuple(r.first_column, r.first_row, r.last_column, r.last_row), *name);
        }
    // A range gets a name only when all four corners match; a part of a named range stays an
    // address. The lambda refers to by_range, which therefore has to live as long as the lambda is
    // used.
    const NameForRange names = [&](const sheet::CellRange& r) -> std::optional<std::string> {
        const auto it = by_range.find({r.first_column, r.first_row, r.last_column, r.last_row});
        if (it == by_range.end()) return std::nullopt;
        return it->second;
    };

    // Keyed by column and row, so the chain can look its cells up, and whatever is left afterwards
    // comes out in sheet order.
    std::map<std::pair<int, int>, CellLine> formula_lines;
    for (int column = 1; column <= sheet::kLastColumn; ++column) {
        // A column's cells lie between its own start and the start of the next column, as running
        // numbers. Equal numbers mean an empty column.
        const int32_t first = sheet::Ordinal(sheet::ColumnStart(column));
        const int32_t last = sheet::Ordinal(sheet::ColumnStart(column + 1));
        if (first == last) continue;
        const bool code_column =
            column >= sheet::kFirstCodeColumn && column <= sheet::kLastCodeColumn;
        if (column == sheet::kRangeNameColumn || code_column) continue;  // names, formulas' code
        // Columns past the sheet that are neither names nor formula code are only counted in a
        // warning; no line is made for their cells.
        if (column > sheet::kLastSheetColumn) {
            c.warnings.push_back(std::to_string(last - first) + " cells of internal column " +
                                 std::to_string(column) + " are not carried by a source");
            continue;
        }
        for (int32_t i = first; i < last; ++i) {
            // The record is copied, so the calls into the cell store further down cannot change it
            // under this loop.
            const sheet::CellRecord rec = *sheet::RecordForReading(sheet::PositionOf(i));
            const bool is_protected = (rec.flags & F::kProtected) != 0;
            if (rec.IsCompactLabel()) {
                if (!sheet::Find(column, rec.row)) continue;
                std::string text(static_cast<size_t>(std::max(sheet::TextLength(), 0)), '\0');
                sheet::ReadText(text.data(), static_cast<int>(text.size()));
                // In a compact label the low byte of the flags holds the label's own bits, such as
                // the alignment, and not an attribute number as in other cells.
                const uint8_t bits = static_cast<uint8_t>(rec.flags);
                if (bits & (sheet::LabelBits::kInput | sheet::LabelBits::kOpen))
                    c.warnings.push_back(Address(column, rec.row) +
                                         ": a fixed label's input bits are not carried");
                const char prefix = sheet::LabelPrefix(bits & sheet::LabelBits::kAlignmentMask);
                // One compact label can cover several rows with the same text. It becomes one line
                // for each row: a label in row 3 with a span of 3 gives lines for rows 3, 4 and 5.
                for (int k = 0; k < rec.Span(); ++k)
                    c.cells.push_back({static_cast<int16_t>(column),
                                       static_cast<int16_t>(rec.row + k), false,
                                       std::string(1, prefix) + Utf8(text),
                                       is_protected ? "" : "unprotected", true});
                continue;
            }
            // For all other cells, the masked bits of the flags are a number that AttributesAt
            // turns into the cell's attribute words.
            const sheet::AttributeTriple t = sheet::AttributesAt(rec.flags & F::kAttributeMask);
            CellLine line{static_cast<int16_t>(column), rec.row, false, {}, {}};
            if (rec.flags & F::kSkip)
                c.warnings.push_back(Address(column, rec.row) +
                                     ": the overridden mark is not carried");
            if (rec.flags & F::kFormula) {
                // A formula goes from stored code to text, and the text is then compiled again to
                // see whether it gives the same code.
                std::vector<uint8_t> code;
                bool integers = false;
                FormulaText text;
                // The code of a formula sits in a companion column, kCodeColumnBase further on, in
                // the same row as the cell.
                if (calc::ReadStoredCode(column + sheet::kCodeColumnBase, rec.row, code))
                    text = FormulaCodeText(code, integers, names);
                else
                    text.error = "its code cannot be read";
                if (!text.ok) {
                    c.warnings.push_back(Address(column, rec.row) + ": the formula has no text (" +
                                         text.error + "); written as @ERR");
                    // The cell stays a formula this way, so it keeps its place in the calculation
                    // order and its marks, even though its own text is lost.
                    text.text = "@ERR";
                } else {
                    std::vector<uint8_t> back;
                    calc::CompileResult result;
                    // The compiled bytes are wrapped by MakeFormulaCode with the same cell and the
                    // same integer setting before the comparison, since `code` is in that stored
                    // form. A difference is only reported; the text is used all the same.
                    if (!CompileStored(text.text, back, result) ||
                        calc::MakeFormulaCode(column, rec.row, back, integers) != code)
                        c.warnings.push_back(Address(column, rec.row) + ": the formula's text " +
                                             text.text + " compiles to other code");
                }
                line.formula = true;
                line.content = Utf8(text.text);
                // No alignment is passed, as that belongs to label text. The "integers" mark
                // follows the attribute marks.
                line.marks =
                    Joined(MarksText(t, is_protected, 0, false), integers ? "integers" : "");
                formula_lines[{column, rec.row}] = line;
                continue;
            }
            // These two change only for text cells, so MarksText gets alignment 0 and no label
            // text for blanks and numbers.
            uint16_t alignment = 0;
            bool label_text = false;
            switch (rec.State()) {
                // The content stays empty but the line is still added below, which keeps the
                // attributes of a formatted blank cell.
                case F::kBlank:
                    if (rec.Kind() != F::kNumber)
                        c.warnings.push_back(Address(column, rec.row) +
                                             ": a blank cell of another kind is written as blank");
                    break;
                case F::kErr:
                case F::kNa:
                    c.warnings.push_back(
                        Address(column, rec.row) +
                        ": an ERR or NA value without a formula is written as blank");
                    break;
                default:
                    if (rec.Kind() == F::kText) {
                        std::string text;
                        // When the cell cannot be found the text stays empty and the content is
                        // just the prefix character, which still reads as a label.
                        if (sheet::Find(column, rec.row)) {
                            text.assign(static_cast<size_t>(std::max(sheet::TextLength(), 0)),
                                        '\0');
                            sheet::ReadText(text.data(), static_cast<int>(text.size()));
                        }
                        // The alignment comes from the attributes, and it picks the prefix
                        // character that starts the content.
                        alignment = t.word1 & sheet::Alignment::kMask;
                        label_text = true;
                        line.content = std::string(1, sheet::LabelPrefix(alignment)) + Utf8(text);
                    } else {
                        bool real = false;
                        line.content = NumberContent(rec, real);
                        if (real) line.marks = "real";
                    }
            }
            // The marks of the attributes come first and "real" last.
            line.marks = Joined(MarksText(t, is_protected, alignment, label_text), line.marks);
            c.cells.push_back(std::move(line));
        }
    }
    // The chain decides the order of the formulas. Each match is taken out of the map, so what
    // remains afterwards are the formula cells that the chain does not list.
    for (const FormulaImage& f : c.image.formulas) {
        const auto it = formula_lines.find({f.cell.column, f.cell.row});
        if (it == formula_lines.end()) {
            c.warnings.push_back("the chain's formula of " + Address(f.cell.column, f.cell.row) +
                                 " has no formula cell");
            continue;
        }
        c.formulas.push_back(it->second);
        formula_lines.erase(it);
    }
    // These follow the chain's formulas, ordered by column and then row, so that no formula cell
    // is dropped.
    for (const auto& [cell, line] : formula_lines) {
        c.warnings.push_back(Address(cell.first, cell.second) +
                             ": a formula cell outside the chain");
        c.formulas.push_back(line);
    }
    return c;
}

// A listing line that reads back as it was meant.
std::string ListingText(const CellLine& l, std::vector<std::string>& warnings) {
    std::string address = Address(l.column, l.row);
    std::string line = address;
    // The content starts after at least five characters and at least one blank: A1 is padded with
    // three blanks, AB1234 with one.
    line.resize(std::max<size_t>(line.size() + 1, 5), ' ');
    line += l.content;
    const std::string currency = pc::Cp437TextToUtf8(sheet::g_international.Currency());
    // The line is tested with the parser used for listings and must return the same address,
    // content and marks. That catches any text whose own characters would be taken for marks.
    auto reads_back = [&](const std::string& text) {
        const ListingLine p = ParseListingLine(text, currency);
        if (p.kind != ListingLine::Kind::kCell || p.address != address) return false;
        // A line without content must be recognised as a blank cell and not as a cell with empty
        // text.
        if (l.content.empty())
            return p.content == ListingLine::Content::kBlank && p.marks == l.marks;
        return std::string(p.text) == l.content && std::string(p.marks) == l.marks;
    };
    std::string padded = line;
    if (!l.marks.empty()) {
        // The marks are lined up at the fortieth character, or one blank after the content when
        // that is longer.
        padded.resize(std::max<size_t>(padded.size() + 1, 40), ' ');
        padded += "| " + l.marks;
    }
    if (reads_back(padded)) return padded;
    // A label whose text holds a "|" between blanks, or ends in a blank, ends with a "|".
    const std::string closed = line + " |" + (l.marks.empty() ? "" : " " + l.marks);
    if (reads_back(closed)) return closed;
    // Neither form reads back, so the caller gets the plain form together with a warning.
    warnings.push_back(address + ": the cell's text cannot be written in a listing");
    return padded;
}

// --- Writing ----------------------------------------------------------------------------

struct Defaults {
    // What the builder produces when a source sets nothing: `image` for settings and sheet state,
    // `app` for the standard menus. Values equal to these can be left out of the written source.
    WorksheetImage image;
    Application app;
};

// Builds a source that holds only a name and captures the result. This replaces the worksheet in
// the global state, so Capture has to run before it.
Defaults BuilderDefaults() {
    Defaults d;
    Diagnostics diag;
    ReadSourceText("[application]\nname = \"X\"\n", "<defaults>", d.app, diag);
    d.image = CaptureWorksheet();
    return d;
}

// Gives the TOML value of one settings field out of a block of bytes. `ok` is false when the value
// has no form under the field's name; the bytes can then still be carried by the raw table.
std::string SettingValue(const sheet::SettingsField& f, const uint8_t* block, bool& ok) {
    ok = true;
    using K = sheet::FieldKind;
    // One byte is read as unsigned, two bytes as a signed word with the low byte first: FF FF
    // gives -1, while a single FF gives 255.
    const int word = f.bytes == 1
                         ? block[f.offset]
                         : static_cast<int16_t>(block[f.offset] | block[f.offset + 1] << 8);
    switch (f.kind) {
        case K::kNumber:
            return std::to_string(word);
        case K::kFlag:
            // A flag byte that is neither of its two known values is written as its number, so the
            // value is not lost.
            if (word == f.on) return "true";
            if (word == f.off) return "false";
            return std::to_string(word);
        case K::kBit:
            // The field shares its byte or word with others, so only the bit in `on` is looked at.
            return (word & f.on) ? "true" : "false";
        case K::kChoice:
            // A value without a name in the choice list is written as its number.
            for (const sheet::FieldChoice& c : f.choices)
                if (c.value == word) return Quote(c.name);
            return std::to_string(word);
        case K::kChar: {
            const auto ch = static_cast<uint8_t>(word & 0xFF);
            // A zero character, or a word with something in its high byte, cannot be written as
            // one character. The break leads to the result without a text form at the end.
            if (ch == 0 || (f.bytes == 2 && (word & 0xFF00))) break;
            return Quote(Utf8(std::string(1, static_cast<char>(ch))));
        }
        case K::kText: {
            const char* text = reinterpret_cast<const char*>(block + f.offset);
            // The text ends at the first zero byte or, when it fills the field, at the field's
            // length, as no terminator is guaranteed then.
            return Quote(Utf8(std::string(text, strnlen(text, f.bytes))));
        }
        case K::kSecret:
            // The bytes are written as they are stored, two upper-case digits each without blanks,
            // in an inline table whose key tells this form from plain text.
            return "{ scrambled = \"" + [&] {
                std::string h;
                char b[4];
                for (int i = 0; i < f.bytes; ++i) {
                    std::snprintf(b, sizeof b, "%02X", block[f.offset + i]);
                    h += b;
                }
                return h;
            }() + "\" }";
        // Colour tables have a section of their own, which Colours writes entry by entry.
        case K::kColours:
            break;
    }
    ok = false;
    return {};
}

// Lists where two blocks differ, with the bytes of `want`. Each unbroken run of differing bytes
// becomes one entry under its first offset: for 1 2 3 4 against 1 9 9 4 the result is 1 = "02 03".
// Equal blocks give empty text, and `to` itself is not compared.
std::string RawTable(const uint8_t* want, const uint8_t* have, int from, int to, bool hex_offsets) {
    std::string s;
    for (int i = from; i < to;) {
        if (want[i] == have[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < to && want[j] != have[j]) ++j;
        char key[16];
        // The settings block uses decimal offsets as keys and the state block four hex digits, as
        // the last argument says.
        std::snprintf(key, sizeof key, hex_offsets ? "0x%04X" : "%d", i);
        s += std::string(s.empty() ? "" : ", ") + key + " = \"" +
             Hex(want + i, static_cast<size_t>(j - i)) + "\"";
        i = j;
    }
    return s;
}

// The access value is the index into the list. A value of 5 or more gives null, which the caller
// has to check before using it.
const char* AccessName(uint8_t access) {
    static const char* const kNames[] = {"enabled", "removed", "macro-only", "disabled", "never"};
    return access < 5 ? kNames[access] : nullptr;
}

// Builds one source text in `out`. Its fields are filled by position in WriteSourceAs, so adding
// or moving a field means changing both places there. The first four fields are references, and
// what they refer to must outlive the Writer.
struct Writer {
    const ApplicationRecords& records;
    const Captured& cap;
    const Defaults& defaults;
    std::vector<std::string>& warnings;
    std::map<std::pair<int, int>, std::string> cell_names;  // single cells that names stand for
    bool structured = true;  // macros and the template table in sections of their own
    std::string out;
    // What [[macros]] and [templates] carry, left out of [names] and [cells].
    std::set<std::pair<int, int>> taken_cells;
    // Names in the code page, as in NameEntry, that already have a macro or template section.
    std::set<std::string> taken_names;
    // Macro and template sections are made up before the names and cells are written but come
    // after them in the text, so their lines wait here.
    std::vector<std::string> structure_lines;

    void Line(const std::string& s) { out += s + "\n"; }

    void Application(const std::string& about) {
        Line("# The application source of " + about + ", written by sheetbuild dump --source.");
        Line("");
        Line("[application]");
        Line("name = " + Quote(records.name));
        // The digit '0' is what an absent key stands for, so the key appears only for another
        // digit.
        if (records.mode_digit != '0') Line("mode = \"generic\"");
        // The data file extension takes the four bytes from offset 240 of the settings block and
        // may fill them without a zero at the end, hence strnlen.
        const char* ext = reinterpret_cast<const char*>(cap.image.settings.data() + 240);
        const std::string extension(ext, strnlen(ext, 4));
        if (extension != "WK1") Line("data_extension = " + Quote(Utf8(extension)));
        if (!cap.image.strings[5].empty()) Line("help_file = " + Quote(Utf8(cap.image.strings[5])));
        if (!cap.image.strings[6].empty()) Line("zero_text = " + Quote(Utf8(cap.image.strings[6])));
        int strings = 0;
        // The list runs up to the last string that is not empty. Empty ones before it are written
        // too, because the position in the list is what identifies a string: with only the first
        // and third set, the second is written as ''.
        for (int i = 0; i < 5; ++i)
            if (!cap.image.strings[i].empty()) strings = i + 1;
        if (strings) {
            std::string s = "strings = [";
            for (int i = 0; i < strings; ++i)
                s += std::string(i ? ", " : "") + Quote(Utf8(cap.image.strings[i]));
            Line(s + "]");
        }
    }

    // `raw` holds the bytes that the named keys did not rebuild. It is empty in the first round,
    // whose result is used to find them.
    void Settings(const std::string& raw) {
        std::vector<std::string> lines;
        for (const sheet::SettingsField& f : sheet::SettingsFields()) {
            // Both are written elsewhere, the colours by Colours and the extension by Application.
            if (f.kind == sheet::FieldKind::kColours ||
                std::string_view(f.name) == "data_extension")
                continue;
            bool ok = false;
            const std::string have = SettingValue(f, cap.image.settings.data(), ok);
            if (!ok) continue;
            bool dok = false;
            const std::string def = SettingValue(f, defaults.image.settings.data(), dok);
            // The two values are compared as written text. When the default has no text form the
            // value is written, as there is nothing to compare it with.
            if (dok && def == have) continue;
            lines.push_back(std::string(f.name) + " = " + have);
        }
        if (!raw.empty()) lines.push_back("raw = { " + raw + " }");
        if (lines.empty()) return;
        Line("");
        Line("[settings]");
        for (const std::string& l : lines) Line(l);
    }

    void Colours() {
        struct Table {
            const char* key;
            int offset;
        };
        // The three colour tables lie in the settings block at these byte offsets, each with
        // kColourEntries one-byte entries in the order of ColourEntryNames.
        constexpr Table kTables[] = {{"colour", 62}, {"black_and_white", 96}, {"monochrome", 130}};
        std::vector<std::string> lines;
        for (const Table& t : kTables) {
            std::string entries;
            for (int i = 0; i < sheet::kColourEntries; ++i) {
                const uint8_t have = cap.image.settings[t.offset + i];
                // Only entries that differ from the builder's own are written, so a section lists
                // the changes and not whole tables.
                if (have == defaults.image.settings[t.offset + i]) continue;
                entries += std::string(entries.empty() ? "" : ", ") + sheet::ColourEntryNames()[i] +
                           " = \"" + ColourAttributeText(have) + "\"";
            }
            if (!entries.empty()) lines.push_back(std::string(t.key) + " = { " + entries + " }");
        }
        if (lines.empty()) return;
        Line("");
        Line("[colours]");
        for (const std::string& l : lines) Line(l);
    }

    void Title() {
        // Empty lines after the last line with text are dropped; those before it stay, so each
        // line keeps its place on the screen.
        int last = 0;
        for (int i = 0; i < kTitleLines; ++i)
            if (!records.title[i].empty()) last = i + 1;
        if (!last) return;
        Line("");
        Line("[title]");
        Line("lines = [");
        for (int i = 0; i < last; ++i) {
            std::string text = records.title[i];
            std::string selector;
            // A line may start with a colour number in braces, and the source uses the entry's
            // name there. Only the selector is replaced; the rest of the line follows unchanged.
            if (!text.empty() && text[0] == '{') {
                const size_t close = text.find('}');
                const std::string number =
                    close == std::string::npos ? "" : text.substr(1, close - 1);
                // The limit of two characters keeps atoi in range. Text that is no number gives 0,
                // which the comparison below turns away because it is not written "0".
                const int entry =
                    number.empty() || number.size() > 2 ? -1 : std::atoi(number.c_str());
                // Writing the number again and comparing it accepts only the plain form: {7} is
                // taken, {07} is not.
                if (entry >= 0 && entry < sheet::kColourEntries &&
                    std::to_string(entry) == number) {
                    selector = std::string("{") + sheet::ColourEntryNames()[entry] + "}";
                    text = text.substr(close + 1);
                } else {
                    warnings.push_back("title line " + std::to_string(i + 1) +
                                       " starts with a brace that is no colour");
                }
            }
            Line("  " + Quote(selector + Utf8(text)) + ",");
        }
        Line("]");
    }

    void Sheet(const std::string& raw) {
        // The images hold plain bytes, so they are copied into structures of their own before
        // fields are read; `st` is the captured sheet and `dt` the builder's default.
        sheet::WorksheetState st, dt;
        std::memcpy(&st, cap.image.state.data(), sizeof st);
        std::memcpy(&dt, defaults.image.state.data(), sizeof dt);
        std::vector<std::string> lines;
        // This and the keys below are written only when the value lies in the range the key is
        // meant for. Any other value gets no named key here.
        if (st.last_column != dt.last_column && st.last_column >= 1 &&
            st.last_column <= sheet::kLastSheetColumn)
            lines.push_back("last_column = \"" + sheet::ColumnLetters(st.last_column) + "\"");
        if (st.last_row != dt.last_row && st.last_row >= 1)
            lines.push_back("last_row = " + std::to_string(st.last_row));
        if (st.default_widths[1] != dt.default_widths[1] && st.default_widths[1] >= 1 &&
            st.default_widths[1] <= kMaxWidth)
            lines.push_back("column_width = " + std::to_string(st.default_widths[1]));
        std::string widths;
        // The limits also leave out columns whose entry is 0. No comparison with the defaults is
        // made, so each column with a width of its own is listed.
        for (int c = 1; c <= sheet::kLastSheetColumn; ++c)
            if (st.column_widths[c] >= 1 && st.column_widths[c] <= kMaxWidth)
                widths += std::string(widths.empty() ? "" : ", ") + sheet::ColumnLetters(c) +
                          " = " + std::to_string(st.column_widths[c]);
        if (!widths.empty()) lines.push_back("widths = { " + widths + " }");
        std::string hidden;
        // There is one bit for each column, starting with the lowest bit of the first byte: column
        // 10 is bit 1 of byte 1. Neighbouring hidden columns are joined, so C, D and E become
        // "C..E".
        for (int c = 1; c <= sheet::kLastSheetColumn; ++c) {
            auto is_hidden = [&](int col) {
                return (st.hidden_columns[(col - 1) / 8] >> ((col - 1) % 8)) & 1;
            };
            if (!is_hidden(c)) continue;
            int e = c;
            while (e < sheet::kLastSheetColumn && is_hidden(e + 1)) ++e;
            hidden += std::string(hidden.empty() ? "" : ", ") + "\"" + sheet::ColumnLetters(c) +
                      (e > c ? ".." + sheet::ColumnLetters(e) : "") + "\"";
            // The loop's own step then moves to the column after the run, which is known not to be
            // hidden or lies past the sheet.
            c = e;
        }
        if (!hidden.empty()) lines.push_back("hidden = [" + hidden + "]");
        if (st.window_attribute_word2[1] != dt.window_attribute_word2[1] ||
            st.window_attribute_word3[1] != dt.window_attribute_word3[1]) {
            // The reader's format words for a window: the marks' words as they are.
            FormatWords f{st.window_attribute_word2[1], st.window_attribute_word3[1]};
            // The format is written only if its text parses back to the same two words; a false
            // result of ParseFormatMarks counts as success here.
            if (auto text = FormatMarksText(static_cast<uint16_t>(f.word2 | 0x4000), f.word3)) {
                FormatWords back;
                if (!ParseFormatMarks(*text, back) && back.word2 == f.word2 &&
                    back.word3 == f.word3)
                    lines.push_back("format = " + Quote(*text));
            }
        }
        // Only the three alignment prefixes can be written; any other character gets no key.
        const int prefix = st.default_label_prefix;
        if (prefix != dt.default_label_prefix && (prefix == '\'' || prefix == '"' || prefix == '^'))
            lines.push_back("label_prefix = " + Quote(std::string(1, static_cast<char>(prefix))));
        if (st.global_protection != dt.global_protection &&
            (st.global_protection == 0 || st.global_protection == 1))
            lines.push_back(std::string("protection = ") +
                            (st.global_protection ? "true" : "false"));
        if (st.automatic_recalculation != dt.automatic_recalculation &&
            (st.automatic_recalculation == 0 || st.automatic_recalculation == 1))
            lines.push_back(std::string("recalculation = \"") +
                            (st.automatic_recalculation ? "automatic" : "manual") + "\"");
        if (st.iteration_count > 0)
            lines.push_back("iterations = " + std::to_string(st.iteration_count));
        if (st.stop_cell_column >= 1 && st.stop_cell_column <= sheet::kLastSheetColumn &&
            st.stop_cell_row >= 1)
            lines.push_back("stop_cell = \"" + Address(st.stop_cell_column, st.stop_cell_row) +
                            "\"");
        // Column and row are written together as one address even when only one of them differs
        // from the default.
        if ((st.pointer_column != dt.pointer_column || st.pointer_row != dt.pointer_row) &&
            st.pointer_column >= 1 && st.pointer_column <= sheet::kLastSheetColumn &&
            st.pointer_row >= 1)
            lines.push_back("pointer = \"" + Address(st.pointer_column, st.pointer_row) + "\"");
        if (st.save_mode != dt.save_mode &&
            (st.save_mode == 0 || st.save_mode == 1 || st.save_mode == -1))
            lines.push_back(std::string("save_mode = \"") +
                            (st.save_mode == 0   ? "values"
                             : st.save_mode == 1 ? "formulas"
                                                 : "everything") +
                            "\"");
        // The windows: the first one's titles, and the second window when there is one.
        screen::WindowSet ws;
        // The window layout is part of the state bytes, at an offset of its own, and is copied out
        // like the state itself.
        std::memcpy(&ws, cap.image.state.data() + screen::kWindowSetOffset, sizeof ws);
        auto titles = [&](const screen::WindowLayout& w) {
            std::string t;
            // Title rows run from the one after title_row_before up to title_row_last: 0 and 2
            // give "1..2", 0 and 1 give "1". They are written only when the range is not empty,
            // ends before the sheet's last row and lies above the window's top row.
            if (w.title_row_last > 0 && w.title_row_before >= 0 &&
                w.title_row_before < w.title_row_last && w.title_row_last < st.last_row &&
                w.title_row_last < w.top_row)
                t += "rows = \"" + std::to_string(w.title_row_before + 1) +
                     (w.title_row_last > w.title_row_before + 1
                          ? ".." + std::to_string(w.title_row_last)
                          : "") +
                     "\"";
            // The same rules for columns: the range must not be empty, must end before the last
            // usable column and must lie left of the window's first column.
            if (w.title_column_last > 0 && w.title_column_before >= 0 &&
                w.title_column_before < w.title_column_last &&
                w.title_column_last < std::min<int>(st.last_column, sheet::kLastSheetColumn) &&
                w.title_column_last < w.first_column)
                t += std::string(t.empty() ? "" : ", ") + "columns = \"" +
                     sheet::ColumnLetters(w.title_column_before + 1) +
                     (w.title_column_last > w.title_column_before + 1
                          ? ".." + sheet::ColumnLetters(w.title_column_last)
                          : "") +
                     "\"";
            return t.empty() ? t : "{ " + t + " }";
        };
        if (const std::string t = titles(ws.windows[0]); !t.empty())
            lines.push_back("titles = " + t);
        if (ws.count == 2) {
            const bool stacked = ws.split == screen::Split::kStacked;
            const screen::WindowLayout& second = ws.windows[1];
            std::string w =
                std::string("split = \"") + (stacked ? "stacked" : "side-by-side") + "\"";
            // The size is that of the first window, its height when the windows are stacked and
            // its width when they stand side by side. Outside 2 to 78 the key is left out.
            const int size = stacked ? ws.windows[0].height : ws.windows[0].width;
            if (size >= 2 && size <= 78) w += ", size = " + std::to_string(size);
            if (ws.synchronised == 1) w += ", synchronised = true";
            if (second.first_column >= 1 && second.first_column <= sheet::kLastSheetColumn &&
                second.top_row >= 1)
                w += ", origin = \"" + Address(second.first_column, second.top_row) + "\"";
            if (const std::string t = titles(second); !t.empty()) w += ", titles = " + t;
            lines.push_back("second_window = { " + w + " }");
        }
        if (!raw.empty()) lines.push_back("raw = { " + raw + " }");
        if (lines.empty()) return;
        Line("");
        Line("[sheet]");
        for (const std::string& l : lines) Line(l);
    }

    void Functions() {
        if (records.functions.empty()) return;
        Line("");
        Line("[functions]");
        for (const AddInFunction& f : records.functions)
            Line(Quote(Utf8(f.name)) + " = " + std::to_string(f.code));
    }

    // A name as the source's [names] takes it (a backslash and one character, such as "\@",
    // names a macro and takes any character but a blank).
    static bool SourceNameOk(const std::string& name) {
        // These characters would be read as operators, separators or blanks within a formula. The
        // length limit counts code-page bytes.
        constexpr std::string_view kNotInNames = " \t+-*/^=<>&(),;\"@#$";
        const bool macro_key_name = name.size() == 2 && name[0] == '\\' && name[1] != ' ' && name[1] != '\t';
        // A name that reads as a range, such as B12, is refused, since a reference to it would
        // mean the cell.
        sheet::CellRange as_range{};
        return !name.empty() && name.size() <= 16 &&
               (macro_key_name || name.find_first_of(kNotInNames) == std::string::npos) &&
               !sheet::ParseRange(name, as_range, sheet::Bounds::kAnywhere);
    }

    void Names() {
        std::vector<std::string> lines;
        for (const NameEntry& n : cap.names) {
            // Names that a macro or template section defines are skipped, otherwise the source
            // would define them twice.
            if (taken_names.count(n.name)) continue;
            if (!SourceNameOk(n.name)) {
                warnings.push_back("the range name " + Quoted(Utf8(n.name)) +
                                   " is not carried by a source");
                continue;
            }
            const sheet::CellRange& r = n.range;
            std::string range = Address(r.first_column, r.first_row);
            // An open end is written as the column and a star, such as A5..D*, so it follows the
            // sheet's last row. A single cell is written as one address.
            if (r.last_row < 0)
                range += ".." + sheet::ColumnLetters(r.last_column) + "*";
            else if (r.last_column != r.first_column || r.last_row != r.first_row)
                range += ".." + Address(r.last_column, r.last_row);
            lines.push_back(Key(Utf8(n.name)) + " = \"" + range + "\"");
        }
        if (lines.empty()) return;
        Line("");
        Line("[names]");
        for (const std::string& l : lines) Line(l);
    }

    void Cells() {
        // Every entry in taken_cells comes from cap.cells, so equal counts mean that all cells
        // went into macro or template sections.
        if (cap.cells.size() == taken_cells.size() && cap.formulas.empty()) return;
        Line("");
        Line("[cells]");
        // The other cells row by row, the formulas in calculation order.
        std::vector<CellLine> cells;
        for (const CellLine& l : cap.cells)
            if (!taken_cells.count({l.column, l.row})) cells.push_back(l);
        // The captured cells stand column by column, while the listing reads row by row. The
        // formulas below are not sorted, because their order is the calculation order.
        std::stable_sort(cells.begin(), cells.end(), [](const CellLine& a, const CellLine& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        if (!cells.empty()) {
            std::vector<std::string> lines;
            for (const CellLine& l : cells) lines.push_back(ListingText(l, warnings));
            Line("cells = " + MultiLine(lines));
        }
        if (!cap.formulas.empty()) {
            std::vector<std::string> lines;
            for (const CellLine& l : cap.formulas) lines.push_back(ListingText(l, warnings));
            Line("formulas = " + MultiLine(lines));
        }
    }

    std::string MacroText(int column, int row) {
        // A macro is named by the name of its first cell when there is one, else by the address,
        // so that the menu text stays readable.
        const auto it = cell_names.find({column, row});
        return it != cell_names.end() ? Quote(Utf8(it->second))
                                      : "\"" + Address(column, row) + "\"";
    }

    // --- Macros and the template table ------------------------------------------------------

    static bool IsPrefix(char c) { return sheet::AlignmentOfPrefix(c) >= 0; }

    // A cell that a structure has already taken counts as absent, so two sections cannot claim the
    // same cell.
    const CellLine* CellAt(const std::map<std::pair<int, int>, const CellLine*>& at, int column,
                           int row) const {
        const auto it = at.find({column, row});
        return it == at.end() || taken_cells.count({column, row}) ? nullptr : it->second;
    }

    // A fixed label as the builder makes it for a macro line or a template text: protected,
    // no marks.
    static bool PlainLabel(const CellLine* l) { return l && l->fixed_label && l->marks.empty(); }

    // Macros: the names of single cells that start with "\" or that menu items run, with the
    // fixed labels from that cell down.
    void Macros(const std::map<std::pair<int, int>, const CellLine*>& at) {
        std::set<std::pair<int, int>> run_by_menus;
        // The lambda calls itself for submenus, which needs a std::function that it can refer to
        // by name.
        std::function<void(const std::vector<MenuItem>&)> walk =
            [&](const std::vector<MenuItem>& items) {
                for (const MenuItem& i : items) {
                    // A macro item holds the cell to run: the column in `command` and the row in
                    // `macro_row`.
                    if (i.type == 2) run_by_menus.insert({i.command, i.macro_row});
                    walk(i.children);
                }
            };
        for (const NamedMenu& m : records.menus) walk(m.items);
        // All starting cells are collected before any macro's lines are read, because the lines of
        // one macro must stop at the start of the next, wherever that name stands in the list.
        std::set<std::pair<int, int>> starts;
        std::vector<const NameEntry*> macros;
        for (const NameEntry& n : cap.names) {
            const sheet::CellRange& r = n.range;
            if (r.first_column != r.last_column || r.first_row != r.last_row) continue;
            const bool macro = (!n.name.empty() && n.name[0] == '\\') ||
                               run_by_menus.count({r.first_column, r.first_row});
            if (!macro || !SourceNameOk(n.name) ||
                !PlainLabel(CellAt(at, r.first_column, r.first_row)))
                continue;
            // When two names stand for the same cell the first becomes the macro; the other
            // remains an ordinary entry in [names].
            if (!starts.insert({r.first_column, r.first_row}).second) continue;
            macros.push_back(&n);
        }
        // In the order they stand in the sheet, column by column.
        std::stable_sort(macros.begin(), macros.end(), [](const NameEntry* a, const NameEntry* b) {
            return std::make_pair(a->range.first_column, a->range.first_row) <
                   std::make_pair(b->range.first_column, b->range.first_row);
        });
        for (const NameEntry* n : macros) {
            const int column = n->range.first_column;
            std::vector<std::string> lines;
            // The lines run down from the named cell until something other than a plain fixed
            // label, or until another macro's first cell. With names on H1 and H4 and labels in H1
            // to H5, the first macro gets three lines and the second two.
            for (int row = n->range.first_row; row <= sheet::g_state.last_row; ++row) {
                const CellLine* l = CellAt(at, column, row);
                if (!PlainLabel(l) || (row != n->range.first_row && starts.count({column, row})))
                    break;
                // The first character is the prefix that Capture put there, so a fixed label's
                // content is not empty. 'HELLO is written as HELLO, but ''X stays whole, since 'X
                // alone would be read as prefix and text.
                const std::string text = l->content.substr(1);
                // An apostrophe goes without saying unless the text starts like a prefix.
                lines.push_back(l->content[0] == '\'' && (text.empty() || !IsPrefix(text[0]))
                                    ? text
                                    : l->content);
                taken_cells.insert({column, row});
            }
            taken_names.insert(n->name);
            structure_lines.push_back("");
            structure_lines.push_back("[[macros]]");
            structure_lines.push_back("name = " + Quote(Utf8(n->name)));
            structure_lines.push_back("at = \"" + Address(column, n->range.first_row) + "\"");
            std::string list = "lines = [";
            for (size_t i = 0; i < lines.size(); ++i) list += (i ? ", " : "") + Quote(lines[i]);
            structure_lines.push_back(list + "]");
        }
    }

    // The template table: a name four columns wide that a macro sets with {TEMPLATETABLE
    // NAME} (or the name TEMPLATES), each row the help topic, the range, the mask and the
    // validation, as the builder lays them out.
    void Templates(const std::map<std::pair<int, int>, const CellLine*>& at) {
        // All fixed-label text is joined and put in upper case, so that the search for the command
        // that sets the table does not depend on how the macro was typed.
        std::string texts;
        for (const CellLine& l : cap.cells)
            if (l.fixed_label) texts += l.content + "\n";
        for (char& c : texts)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        for (const NameEntry& n : cap.names) {
            const sheet::CellRange& r = n.range;
            // The table must be four columns wide and leave a row above it. An open-ended name has
            // the last row -1 and fails here too.
            if (r.last_column != r.first_column + 3 || r.first_row < 2 ||
                r.last_row < r.first_row || !SourceNameOk(n.name) || taken_names.count(n.name))
                continue;
            if (n.name != "TEMPLATES" &&
                texts.find("{TEMPLATETABLE " + n.name + "}") == std::string::npos)
                continue;
            if (at.count({r.first_column, r.first_row - 1})) continue;  // the entry's cell
            bool ok = true;
            std::vector<std::string> rows;
            for (int row = r.first_row; ok && row <= r.last_row; ++row) {
                const CellLine* help = CellAt(at, r.first_column, row);
                const CellLine* range = CellAt(at, r.first_column + 1, row);
                const CellLine* mask = CellAt(at, r.first_column + 2, row);
                const CellLine* check = CellAt(at, r.first_column + 3, row);
                auto apostrophe = [](const CellLine* l) {
                    return PlainLabel(l) && l->content[0] == '\'';
                };
                // Each row needs a range text; mask and validation may be missing, but when
                // present they must be plain labels with the apostrophe prefix, as the written row
                // has no place for another alignment.
                ok = apostrophe(range) && (!mask || apostrophe(mask)) &&
                     (!check || apostrophe(check));
                // The help topic must be a plain unsigned integer of at most 32767 without marks.
                // At most five digits also keeps stoi from overflowing.
                if (help)
                    ok = ok && !help->fixed_label && !help->formula && help->marks.empty() &&
                         !help->content.empty() && help->content.size() <= 5 &&
                         help->content.find_first_not_of("0123456789") == std::string::npos &&
                         std::stoi(help->content) <= 32767;
                // The cell map holds no formulas, so a formula inside the table is looked for
                // separately; it would be lost if the row were written as template texts.
                for (int c = r.first_column; c <= r.last_column; ++c)
                    ok = ok && !std::any_of(cap.formulas.begin(), cap.formulas.end(),
                                            [&](const CellLine& f) {
                                                return f.column == c && f.row == row;
                                            });
                if (!ok) break;
                std::string t = "  { range = " + Quote(range->content.substr(1));
                if (mask) t += ", mask = " + Quote(mask->content.substr(1));
                if (check) t += ", validation = " + Quote(check->content.substr(1));
                if (help) t += ", help = " + help->content;
                rows.push_back(t + " },");
            }
            // One unfit row drops the whole candidate, and the next name is tried. Cells are taken
            // only after this point, so a dropped candidate leaves nothing marked.
            if (!ok) continue;
            for (int row = r.first_row; row <= r.last_row; ++row)
                for (int c = r.first_column; c <= r.last_column; ++c)
                    if (at.count({c, row})) taken_cells.insert({c, row});
            taken_names.insert(n.name);
            structure_lines.push_back("");
            structure_lines.push_back("[templates]");
            structure_lines.push_back("at = \"" + Address(r.first_column, r.first_row) + "\"");
            // TEMPLATES is the name used when the key is absent, so only another name is written.
            if (n.name != "TEMPLATES") structure_lines.push_back("name = " + Quote(Utf8(n.name)));
            structure_lines.push_back("rows = [");
            for (const std::string& t : rows) structure_lines.push_back(t);
            structure_lines.push_back("]");
            return;  // one table
        }
    }

    void Structures() {
        if (!structured) return;
        std::map<std::pair<int, int>, const CellLine*> at;
        // The map points into cap.cells, which stays unchanged for the Writer's whole life.
        for (const CellLine& l : cap.cells) at[{l.column, l.row}] = &l;
        // Templates goes first, so the fixed labels of the table are already taken when Macros
        // looks for lines and cannot end up in a macro.
        Templates(at);
        Macros(at);
    }

    void WriteStructures() {
        for (const std::string& l : structure_lines) Line(l);
    }

    // Writes one menu item as an inline table and calls itself for its submenu. `path` is the
    // menu's name followed by the hot keys down to this item and serves only to name the place in
    // warnings.
    void Item(const MenuItem& item, const std::string& indent, const std::string& path) {
        std::string s = indent + "{ text = " + Quote(Utf8(item.text));
        if (!item.description.empty()) s += ", description = " + Quote(Utf8(item.description));
        // The type decides the form: 0 is a submenu, 1 a command, 2 a macro, and any higher one is
        // written as its number.
        const bool typed = item.type > 2;
        if (item.type == 2) {
            s += ", macro = " + MacroText(item.command, item.macro_row);
            if (!item.children.empty())
                warnings.push_back("menu " + path + ": a macro item's submenu is not carried");
        } else if (item.type == 1) {
            // A command with a known name is written by that name, any other by its number.
            const char* name = ui::MenuCommandName(item.command);
            s += ", command = " + (name ? Quote(name) : std::to_string(item.command));
        } else if (typed) {
            s += ", type = " + std::to_string(item.type);
            if (item.command) s += ", command = " + std::to_string(item.command);
        } else {
            if (item.command)
                warnings.push_back("menu " + path + ": a submenu's command word is not carried");
            if (item.children.empty())
                warnings.push_back("menu " + path + ": a submenu without items is not carried");
        }
        // The row word belongs to macro items only; elsewhere a value in it has no key and is
        // reported.
        if (item.macro_row && item.type != 2)
            warnings.push_back("menu " + path + ": the row word is not carried");
        // Access 0 is "enabled", the state of an item without the key, so it is not written.
        if (item.access) {
            const char* a = AccessName(item.access);
            if (a)
                s += std::string(", access = \"") + a + "\"";
            else
                warnings.push_back("menu " + path + ": access state " +
                                   std::to_string(item.access) + " is not carried");
        }
        // A box of four zeros counts as not set and gets no key.
        if (item.box != std::array<uint8_t, 4>{})
            s += ", box = [" + std::to_string(item.box[0]) + ", " + std::to_string(item.box[1]) +
                 ", " + std::to_string(item.box[2]) + ", " + std::to_string(item.box[3]) + "]";
        if (item.children.empty()) {
            Line(s + " },");
            return;
        }
        Line(s + ", items = [");
        for (const MenuItem& c : item.children)
            Item(c, indent + "  ", path + Utf8(std::string(1, c.hot_key)));
        Line(indent + "] },");
    }

    // Compares two item lists in order and down through all submenus; one different field at any
    // depth makes the lists differ.
    static bool SameItems(const std::vector<MenuItem>& a, const std::vector<MenuItem>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const MenuItem &x = a[i], &y = b[i];
            if (x.type != y.type || x.access != y.access || x.text != y.text ||
                x.description != y.description || x.command != y.command ||
                x.macro_row != y.macro_row || x.box != y.box || !SameItems(x.children, y.children))
                return false;
        }
        return true;
    }

    void Menus() {
        std::vector<const NamedMenu*> written;
        for (const NamedMenu& m : records.menus) {
            // A menu that matches the builder's menu of the same name in box and items is left
            // out, since every build supplies it. A menu with one change is written whole.
            const NamedMenu* standard = nullptr;
            for (const NamedMenu& d : defaults.app.menus)
                if (d.name == m.name) standard = &d;
            if (standard && m.box == standard->box && SameItems(m.items, standard->items)) continue;
            written.push_back(&m);
        }
        if (written.empty()) return;
        Line("");
        Line("[menus]");
        for (const NamedMenu* m : written) {
            // A menu with a box becomes a table with `box` and `items`; without one it is just the
            // list of items. The closing line has to match the form chosen here.
            const bool boxed = m->box != std::array<uint8_t, 4>{};
            std::string head = Key(Utf8(m->name)) + " = ";
            if (boxed)
                head += "{ box = [" + std::to_string(m->box[0]) + ", " + std::to_string(m->box[1]) +
                        ", " + std::to_string(m->box[2]) + ", " + std::to_string(m->box[3]) +
                        "], items = [";
            else
                head += "[";
            Line(head);
            for (const MenuItem& item : m->items)
                Item(item, "  ", Utf8(m->name) + Utf8(std::string(1, item.hot_key)));
            Line(boxed ? "] }" : "]");
        }
    }

    void Messages() {
        std::vector<std::string> lines;
        const auto standard = ui::StandardMessages();
        for (const MessageText& m : records.messages) {
            const auto it =
                std::find_if(standard.begin(), standard.end(),
                             [&](const ui::StandardMessage& s) { return s.number == m.number; });
            const bool known = it != standard.end();
            // The standard text is cut to the longest message length before the comparison, so a
            // long standard message stored in its cut form does not count as changed.
            if (known && m.text == std::string(it->text).substr(0, core::kMaxMessageLength) &&
                m.resident == it->resident)
                continue;
            // Numbers below 1 and messages that the program has built in are reported and not
            // written.
            if (m.number < 1 || core::BuiltInText(m.number)) {
                warnings.push_back("message " + std::to_string(m.number) +
                                   " cannot be changed by a source");
                continue;
            }
            // A message outside the standard set counts as not resident unless stated, so the
            // longer form is used only when the flag departs from what a short entry means.
            const bool resident_differs = known ? m.resident != it->resident : m.resident;
            std::string value = Quote(Utf8(m.text));
            if (resident_differs)
                value =
                    "{ text = " + value + ", resident = " + (m.resident ? "true" : "false") + " }";
            lines.push_back(std::to_string(m.number) + " = " + value);
        }
        // Leaving out a message cannot be expressed, because a build adds every standard one; its
        // absence is therefore reported.
        for (const ui::StandardMessage& s : standard)
            if (std::none_of(records.messages.begin(), records.messages.end(),
                             [&](const MessageText& m) { return m.number == s.number; }))
                warnings.push_back("message " + std::to_string(s.number) +
                                   " is missing: a source carries every standard message");
        if (lines.empty()) return;
        Line("");
        Line("[messages]");
        for (const std::string& l : lines) Line(l);
    }

    void All(const std::string& about, const std::string& settings_raw,
             const std::string& state_raw) {
        // The names of single cells have to be known before any menu is written, as macro items
        // refer to them. emplace keeps the first name when a cell has several.
        for (const NameEntry& n : cap.names)
            if (n.range.first_column == n.range.last_column &&
                n.range.first_row == n.range.last_row)
                cell_names.emplace(std::make_pair(n.range.first_column, n.range.first_row), n.name);
        // This must come before Names and Cells: it fills taken_names and taken_cells, which those
        // two use to leave out what the macro and template sections carry.
        Structures();
        Application(about);
        Settings(settings_raw);
        Colours();
        Title();
        Sheet(state_raw);
        Functions();
        Names();
        Cells();
        WriteStructures();
        Menus();
        Messages();
    }
};

// Names the first difference in the title, menus, messages or functions, worded to follow "the
// source rebuilds another"; empty text means that these agree. Order counts, and the sizes are
// compared first so that the indexes below are valid for both lists.
std::string CompareRecords(const ApplicationRecords& want, const Application& got) {
    if (want.title != got.title) return "the title screen";
    if (want.menus.size() != got.menus.size()) return "the number of menus";
    for (size_t i = 0; i < want.menus.size(); ++i) {
        if (want.menus[i].name != got.menus[i].name) return "the order of the menus";
        if (want.menus[i].box != got.menus[i].box ||
            !Writer::SameItems(want.menus[i].items, got.menus[i].items))
            return "menu " + want.menus[i].name;
    }
    if (want.messages.size() != got.messages.size()) return "the number of messages";
    for (size_t i = 0; i < want.messages.size(); ++i)
        if (want.messages[i].number != got.messages[i].number ||
            want.messages[i].text != got.messages[i].text ||
            want.messages[i].resident != got.messages[i].resident)
            return "message " + std::to_string(want.messages[i].number);
    if (want.functions.size() != got.functions.size()) return "the add-in functions";
    for (size_t i = 0; i < want.functions.size(); ++i)
        if (want.functions[i].code != got.functions[i].code ||
            want.functions[i].name != got.functions[i].name)
            return "add-in function " + want.functions[i].name;
    return {};
}

}  // namespace

// Lists the cells of the worksheet as it stands, without building anything, so the global state is
// not replaced as it is by WriteSource. The warnings of the capture and of lines that do not read
// back end up in one list.
CellListing ListCells() {
    CellListing listing;
    const Captured cap = Capture();
    listing.warnings = cap.warnings;
    // Sorted on a copy, as the capture is constant and stands column by column. The formulas keep
    // their calculation order.
    std::vector<CellLine> cells = cap.cells;
    std::stable_sort(cells.begin(), cells.end(), [](const CellLine& a, const CellLine& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    for (const CellLine& l : cells) listing.cells.push_back(ListingText(l, listing.warnings));
    for (const CellLine& l : cap.formulas)
        listing.formulas.push_back(ListingText(l, listing.warnings));
    return listing;
}

// Reads the field from the settings block now in use. Empty text means that the value has no text
// form, as for colour tables.
std::string SettingText(const sheet::SettingsField& field) {
    bool ok = false;
    std::string text = SettingValue(field, sheet::SettingsBytes(), ok);
    return ok ? text : std::string();
}

std::string SourceText(std::string_view code_page) {
    return Utf8(code_page);
}

ApplicationRecords RecordsOf(const Application& app) {
    // The values are given by position, so their order must match the fields of
    // ApplicationRecords.
    return {app.name, app.mode_digit, app.title, app.menus, app.messages, app.functions};
}

namespace {

// Writes the source, with macros and the template table in sections of their own or, when
// `structured` is false, as plain names and cells.
WrittenSource WriteSourceAs(const ApplicationRecords& records, const std::string& about,
                            const Captured& cap, const Defaults& defaults, bool structured) {
    WrittenSource result;
    result.warnings = cap.warnings;

    // A first text by names only; what it builds shows which bytes need raw forms.
    std::vector<std::string> ignored;
    // Warnings of this first text are thrown away, because the second Writer goes through the same
    // data and reports them again.
    Writer first{records, cap, defaults, ignored, {}, structured, {}, {}, {}, {}};
    first.All(about, "", "");
    Application app;
    Diagnostics diag;
    // Reading the text builds the worksheet in the global state, which the comparison below then
    // captures. If it does not read, the first text is handed back with the errors and no second
    // round is made.
    if (!ReadSourceText(first.out, about, app, diag)) {
        result.text = first.out;
        result.warnings.push_back("the written source does not read back:\n" + diag.Text());
        return result;
    }
    const WorksheetImage named = CaptureWorksheet();
    // Whatever still differs after a build from named keys alone is carried as raw bytes. The
    // comparison of the settings starts after the machine's own bytes and that of the state at
    // kFirstRawStateByte.
    const std::string settings_raw =
        RawTable(cap.image.settings.data(), named.settings.data(), kMachineSettingsEnd,
                 sheet::kSettingsBlockBytes, false);
    const std::string state_raw = RawTable(cap.image.state.data(), named.state.data(),
                                           kFirstRawStateByte, sheet::kStateBlockBytes, true);

    // A fresh Writer is needed, since the first one's output and its sets of taken cells and names
    // are already filled.
    Writer writer{records, cap, defaults, result.warnings, {}, structured, {}, {}, {}, {}};
    writer.All(about, settings_raw, state_raw);
    result.text = writer.out;
    Diagnostics check;
    // The final text is read once more, because raw bytes were added to it and only a complete
    // build can show that the result agrees.
    if (!ReadSourceText(result.text, about, app, check)) {
        result.warnings.push_back("the written source does not read back:\n" + check.Text());
        return result;
    }
    result.rebuilt = RecordsOf(app);
    const std::string image_difference = FirstDifference(cap.image, CaptureWorksheet());
    const std::string records_difference = CompareRecords(records, app);
    if (!image_difference.empty())
        result.warnings.push_back("the source rebuilds another worksheet: " + image_difference);
    if (!records_difference.empty())
        result.warnings.push_back("the source rebuilds another " + records_difference);
    // Set only when both the worksheet and the records agree; WriteSource uses this to choose
    // between the two forms.
    result.exact = image_difference.empty() && records_difference.empty();
    return result;
}

}  // namespace

WrittenSource WriteSource(const ApplicationRecords& records, const std::string& about) {
    // The order matters: BuilderDefaults and every reading back replace the global state, so the
    // capture comes first. Afterwards the state holds the last worksheet that was built and not
    // the one that was captured.
    const Captured cap = Capture();
    const Defaults defaults = BuilderDefaults();
    // Macros and templates read back as sections of their own where they rebuild the same;
    // else (a file made elsewhere) as the names and cells they are.
    WrittenSource structured = WriteSourceAs(records, about, cap, defaults, true);
    // An inexact result is dropped with its warnings, and the plain form is returned whether or
    // not it is exact; its own warnings then tell what differs.
    if (structured.exact) return structured;
    return WriteSourceAs(records, about, cap, defaults, false);
}

}  // namespace sheetbuild
