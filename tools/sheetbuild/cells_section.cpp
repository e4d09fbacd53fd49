// [cells], [names], [[macros]] and [templates], and building the worksheet from them: the
// range names, the cells with their attributes and the formula chain.
#include <algorithm>
#include <cstdio>
#include <set>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "pc/cp437.h"
#include "sheet/cell_batch.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/range_names.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/cell_listing.h"
#include "sheetbuild/commands.h"
#include "sheetbuild/formula_order.h"
#include "sheetbuild/reader.h"

namespace sheetbuild::detail {
namespace {

using Kind = CellEntry::Kind;

constexpr int kMaxLabelLength = 240;  // what the line editor lets a user type
// CheckAttributeCount accepts up to 256 different attribute triples in one worksheet and reports
// the cell that brings the 257th.
constexpr int kAttributeEntries = 256;

// The prefix is read from the global sheet state at each call, so the state must hold the sheet's
// default prefix before any listing is read.
char DefaultPrefix() { return static_cast<char>(sheet::g_state.default_label_prefix & 0xFF); }

// Fills e.marks, then checks the marks that depend on the cell's kind, so e.kind and e.number must
// be set before the call. Mistakes are only reported: the caller still keeps the cell, and
// BuildWorksheet stops on the recorded errors before it places anything.
void MarksOf(Reader& r, CellEntry& e, std::string_view marks, const SourcePos& at) {
    if (const auto err = ParseMarks(marks, e.marks)) {
        SourcePos p = at;
        // The parser gives a byte offset into the marks, while a source column counts characters,
        // so the offset is converted before it is added.
        p.column += CharacterColumn(marks, err->offset);
        r.diag.Error(p, err->text);
        return;
    }
    if (e.marks.integers && e.kind != Kind::kFormula)
        r.diag.Error(at, "integers is a mark of formula cells");
    if (e.marks.real && e.kind != Kind::kNumber) r.diag.Error(at, "real is a mark of number cells");
    // The double is filled in before the type changes, so the type never claims a value that is
    // not there yet. With `real`, a whole number such as 12 takes the kNumber flag in BaseFlags
    // and goes through SetNumber in StoreContents as 12.0.
    if (e.marks.real && e.kind == Kind::kNumber) {
        e.number.real = e.number.AsDouble();
        e.number.type = sheet::ValueType::kDouble;
    }
}

// A label's content as typed: its prefix (or `default_prefix`) and its text in the code
// page.
bool LabelContent(Reader& r, std::string_view typed, bool prefixed, char default_prefix,
                  const SourcePos& at, CellEntry& e) {
    // When a prefix is taken off, this position moves one column with the text, so that mistakes
    // found during the conversion point at the right character.
    SourcePos text_at = at;
    if (prefixed) {
        // `prefixed` may only be true for a text that is not empty, because front() of an empty
        // view is undefined.
        e.prefix = typed.front();
        typed.remove_prefix(1);
        ++text_at.column;
    } else {
        e.prefix = default_prefix;
    }
    auto text = ToCodePage(r, typed, text_at);
    if (!text) return false;
    // The length is measured on the converted text and without the prefix: 240 code page
    // characters pass, 241 are reported. The UTF-8 source may take more bytes than that.
    if (static_cast<int>(text->size()) > kMaxLabelLength) {
        r.diag.Error(at, TooLong("the label", text->size(), kMaxLabelLength));
        return false;
    }
    // Kind and text are set only once all checks have passed. On failure the entry is half filled,
    // and callers must drop it.
    e.kind = Kind::kLabel;
    e.text = std::move(*text);
    return true;
}

// Goes through the listing line by line; `index` counts the lines from 0 so that InText can place
// an error in the source. A bad line is reported and skipped, and reading goes on, so one run
// shows the mistakes of many lines.
void ReadListing(Reader& r, const toml::node& node) {
    const auto text = GetString(r, node, "a cell listing");
    if (!text) return;
    const TextOrigin origin = OriginOf(r, node);
    // The currency text comes from the international settings, so these must be in place before
    // the listings are read. It is converted because the listing lines are UTF-8.
    const std::string currency = pc::Cp437TextToUtf8(sheet::g_international.Currency());
    std::string_view rest = *text;
    for (int index = 0; !rest.empty(); ++index) {
        // Without a newline find() gives npos, and the minimum turns that into the length of the
        // rest, so a last line without a line end is read too.
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        // Removes the line and its newline, but never more than is left. For "ab\ncd" the first
        // pass has end = 2 and removes 3 bytes; the second has end = 2 and removes only 2, which
        // leaves nothing and ends the loop.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const ListingLine l = ParseListingLine(line, currency);
        auto at = [&](size_t byte) { return InText(r, origin, index, CharacterColumn(line, byte)); };
        if (l.kind == ListingLine::Kind::kNothing) continue;
        if (l.kind == ListingLine::Kind::kError) {
            r.diag.Error(at(l.error_at), l.error);
            continue;
        }
        CellEntry e;
        e.pos = at(l.address_at);
        e.content = at(l.text_at);
        if (!ParseCell(r, l.address, e.pos, e.column, e.row)) continue;
        bool ok = true;
        if (l.content == ListingLine::Content::kLabel) {
            ok = LabelContent(r, l.text, l.prefixed, DefaultPrefix(), e.content, e);
        } else if (l.content == ListingLine::Content::kValue) {
            auto token = ToCodePage(r, l.text, e.content);
            ok = token.has_value();
            if (ok) {
                // Whatever TextToNumber does not take as a number is kept as a formula. A mistyped
                // number therefore shows up only later, when BuildWorksheet compiles it.
                e.number = calc::TextToNumber(*token);
                e.kind = e.number.IsNumber() ? Kind::kNumber : Kind::kFormula;
                e.text = std::move(*token);
            }
        }
        if (!ok) continue;
        // The marks are read after the content because MarksOf checks integers and real against
        // the kind just found.
        MarksOf(r, e, l.marks, at(l.marks_at));
        r.cells.push_back(std::move(e));
    }
}

}  // namespace

void ReadCellListings(Reader& r, const toml::table& t) {
    // Listings in the order they stand in the source (tables iterate by key).
    std::vector<const toml::node*> listings;
    for (auto&& [key, node] : t) listings.push_back(&node);
    // Sorting by source position undoes the key order of the table: with "zeta" written above
    // "alpha", zeta is read first. The reading order also decides which of two entries for the
    // same cell SortedCells keeps.
    std::sort(listings.begin(), listings.end(), [&](const toml::node* a, const toml::node* b) {
        return a->source().begin < b->source().begin;
    });
    for (const toml::node* n : listings) ReadListing(r, *n);
}

void ReadNames(Reader& r, const toml::table& t) {
    for (auto&& [key, node] : t) {
        const auto text = GetString(r, node, "a range name's range");
        if (!text) continue;
        // "A10..D*": down to the worksheet's last row, kept as such in the name table.
        std::string range_text = *text;
        // All three tests must hold: more than one character, a star at the end and a dot
        // somewhere. A lone "*" or a name ending in a star goes on to ParseRangeText unchanged.
        const bool to_last_row = range_text.size() > 1 && range_text.back() == '*' &&
                                 range_text.find('.') != std::string::npos;
        if (to_last_row) {
            range_text.pop_back();
            // The star is replaced by a real row so that ParseRangeText sees an ordinary range.
            // With a last row of 500, "A10..D*" is parsed as "A10..D500". The sheet's size must be
            // known by now.
            range_text += std::to_string(sheet::g_state.last_row);
        }
        sheet::CellRange range{};
        if (!ParseRangeText(r, range_text, PosOf(r, node), range)) continue;
        // The open end is put back only after parsing. Code that reads the range must expect a
        // negative last row; CheckValidations turns it back into the sheet's last row.
        if (to_last_row) range.last_row = -1;
        DefineName(r, key.str(), range, PosOf(r, key));
    }
}

// Writes each macro as labels down one column from its first cell. The name covers that first cell
// only, not all the lines.
void ReadMacros(Reader& r, const toml::array& macros) {
    for (const toml::node& node : macros) {
        const toml::table* t = node.as_table();
        if (!t) {
            r.diag.Error(PosOf(r, node), "a macro is a [[macros]] table");
            continue;
        }
        CheckKeys(r, *t, {"name", "at", "lines"}, "[[macros]]");
        const toml::node* name = t->get("name");
        const toml::node* at = t->get("at");
        const toml::node* lines = t->get("lines");
        if (!name || !at || !lines) {
            r.diag.Error(PosOf(r, node), "a macro needs its name, the cell it starts at (at) "
                                         "and its lines");
            continue;
        }
        const auto name_text = GetString(r, *name, "the macro's name");
        const auto at_text = GetString(r, *at, "the macro's first cell");
        const toml::array* a = lines->as_array();
        if (!a) r.diag.Error(PosOf(r, *lines), "lines is a list of texts, one a cell");
        int16_t column = 0, row = 0;
        // The name, the address text and the list have each been read before this test, so
        // mistakes in more than one of them are reported together.
        if (!name_text || !at_text || !a || !ParseCell(r, *at_text, PosOf(r, *at), column, row))
            continue;
        DefineName(r, *name_text, {column, row, column, row}, PosOf(r, *name));
        ++r.app.macros;
        for (size_t i = 0; i < a->size(); ++i) {
            const toml::node& line = *a->get(i);
            const auto s = GetString(r, line, "a macro line");
            if (!s) continue;
            CellEntry e;
            e.column = column;
            // The row comes from the line's index, not from the number of lines stored, so a
            // rejected line leaves a gap and does not move the lines below it. For a macro at row
            // 5, the line with i = 2 goes to row 7.
            e.row = static_cast<int16_t>(row + i);
            e.pos = PosOf(r, line);
            const TextOrigin o = OriginOf(r, line);
            e.content = {r.file, o.line, o.column};
            if (e.row > sheet::g_state.last_row) {
                r.diag.Error(e.pos, "the macro's line " + std::to_string(i + 1) +
                                        " lies below the sheet's last row");
                continue;
            }
            // Macro text is never aligned: an unprefixed line gets the apostrophe.
            const bool prefixed = !s->empty() && sheet::AlignmentOfPrefix(s->front()) >= 0;
            // An empty line counts as unprefixed, which keeps LabelContent from taking the first
            // character of an empty text. A line that starts with a prefix character keeps that
            // prefix.
            if (!LabelContent(r, *s, prefixed, '\'', e.content, e)) continue;
            r.cells.push_back(std::move(e));
        }
    }
}

namespace {

// A template table row's label cell.
void TemplateLabel(Reader& r, int16_t column, int16_t row, const toml::node& node,
                   std::string_view what) {
    // Unlike LabelContent, this does not look for a typed prefix: the text is stored whole behind
    // an apostrophe, so a first character that could be a prefix stays part of the mask or range
    // text.
    const auto s = GetText(r, node, what, kMaxLabelLength);
    if (!s) return;
    CellEntry e;
    e.column = column;
    e.row = row;
    e.kind = Kind::kLabel;
    e.prefix = '\'';
    e.text = *s;
    e.pos = e.content = PosOf(r, node);
    r.cells.push_back(std::move(e));
}

}  // namespace

// Lays out a table four columns wide with one row a template: help topic, range, mask and
// validation. A key that is not given leaves its cell out. It also records the table's name, its
// position and the cell above it in the reader, for the checks made when the worksheet is built.
void ReadTemplates(Reader& r, const toml::table& t) {
    CheckKeys(r, t, {"at", "name", "rows"}, "[templates]");
    const toml::node* at = t.get("at");
    const toml::node* rows = t.get("rows");
    if (!at || !rows) {
        r.diag.Error(PosOf(r, t), "[templates] needs the table's first cell (at) and its rows");
        return;
    }
    const auto at_text = GetString(r, *at, "the template table's first cell");
    const toml::array* a = rows->as_array();
    if (!a || a->empty()) r.diag.Error(PosOf(r, *rows), "rows is a list of templates");
    int16_t column = 0, row = 0;
    if (!at_text || !a || a->empty() || !ParseCell(r, *at_text, PosOf(r, *at), column, row)) return;
    if (row < 2) {
        r.diag.Error(PosOf(r, *at), "the cell above the template table receives each entry: "
                                    "the table cannot start on row 1");
        return;
    }
    // Computed as int, so the limits are tested before the values are narrowed to int16_t. A table
    // at row 5 with 3 templates ends at row 7, and its fourth column is column + 3.
    const int last_row = row + static_cast<int>(a->size()) - 1;
    if (column + 3 > sheet::g_state.last_column || last_row > sheet::g_state.last_row) {
        r.diag.Error(PosOf(r, *at), "the template table (four columns, one row a template) "
                                    "does not fit in the sheet");
        return;
    }
    std::string name = "TEMPLATES";
    if (const toml::node* n = t.get("name"))
        if (const auto s = GetString(r, *n, "the template table's name")) name = *s;
    r.template_name = name;
    DefineName(r, name,
               {column, row, static_cast<int16_t>(column + 3), static_cast<int16_t>(last_row)},
               PosOf(r, t.get("name") ? *t.get("name") : *at));
    // From here on SortedCells refuses any entry for the cell above the table, and BuildWorksheet
    // looks for a label that sets the table.
    r.template_table = true;
    r.templates_pos = PosOf(r, *at);
    r.transfer_column = column;
    r.transfer_row = static_cast<int16_t>(row - 1);
    for (size_t i = 0; i < a->size(); ++i) {
        const toml::node& item = *a->get(i);
        const toml::table* tt = item.as_table();
        if (!tt) {
            r.diag.Error(PosOf(r, item), "a template is a table: { range = \"B3\", mask = \"999\" }");
            continue;
        }
        CheckKeys(r, *tt, {"range", "mask", "validation", "help"}, "a template");
        // The row follows the template's index, so a template that is skipped after an error does
        // not shift the ones below it.
        const auto at_row = static_cast<int16_t>(row + i);
        const toml::node* range = tt->get("range");
        if (!range) {
            r.diag.Error(PosOf(r, item), "a template names the range it applies to");
            continue;
        }
        if (const auto s = GetString(r, *range, "the template's range")) {
            sheet::CellRange cells{};
            int16_t c = 0, rw = 0;
            // A text with a dot is taken as a range and is left to ParseRangeText to judge; one
            // without a dot must parse as a single address, such as "B3".
            const bool address = s->find('.') != std::string::npos ||
                                 sheet::ParseAddress(*s, c, rw, sheet::Bounds::kAnywhere);
            // A defined name is accepted before the text is tried as an address or range, so the
            // names must be defined before the templates are read.
            if (!FindDefinedName(r, *s) && !address) {
                r.diag.Error(PosOf(r, *range), "the template's range " + Quoted(*s) +
                                                   " is not a range name of the source or a range");
                continue;
            }
            // `cells` serves only this check. The table gets the text as written, not the parsed
            // range.
            if (!FindDefinedName(r, *s) && !ParseRangeText(r, *s, PosOf(r, *range), cells)) continue;
            TemplateLabel(r, static_cast<int16_t>(column + 1), at_row, *range, "the template's range");
        }
        if (const toml::node* m = tt->get("mask"))
            TemplateLabel(r, static_cast<int16_t>(column + 2), at_row, *m, "the template's mask");
        if (const toml::node* v = tt->get("validation")) {
            if (const auto s = GetString(r, *v, "the template's validation")) {
                // The text is used twice: as a label in the table for the running application, and
                // here for CheckValidations, which must wait until all cells have been read.
                r.validations.push_back({*s, OriginOf(r, *v)});
                TemplateLabel(r, static_cast<int16_t>(column + 3), at_row, *v,
                              "the template's validation");
            }
        }
        if (const toml::node* h = tt->get("help")) {
            // The limits 0 to 32767 make the cast to int16_t below exact.
            if (const auto topic = GetIntegerIn(r, *h, "the help topic", 0, 32767)) {
                CellEntry e;
                e.column = column;
                e.row = at_row;
                e.kind = Kind::kNumber;
                e.number.type = sheet::ValueType::kInt16;
                e.number.int16 = static_cast<int16_t>(*topic);
                e.pos = e.content = PosOf(r, *h);
                // Exempts this number from the warning about protected numbers in BuildWorksheet.
                e.template_help = true;
                r.cells.push_back(std::move(e));
            }
        }
        ++r.app.templates;
    }
}

// --- Building ------------------------------------------------------------------------------

namespace {

// Formulas are kept in the same order as the graph given to OrderFormulas, so the integers in its
// order and cycles are positions in this list.
struct Compiled {
    // The index of the cell in the reader's cells, not in the sorted list from SortedCells.
    size_t entry;
    std::vector<uint8_t> code;  // stored expression code, END included
};

// Compiles a formula's text into stored code (operation numbers), or reports why it does
// not compile at the character where the parser stopped.
bool CompileFormula(Reader& r, std::string_view text, const SourcePos& at, std::vector<uint8_t>& out) {
    // `accepted` serves both as the count in the message and as the distance to the mistake: with
    // the formula at column 10 and 4 characters accepted, the error is placed at column 14.
    calc::CompileResult result;
    const bool ok = CompileStored(text, out, result);
    if (!ok) {
        SourcePos p = at;
        p.column += result.accepted;
        // What is wrong comes last, after the count of characters accepted.
        std::string what = std::string("the formula does not compile: ") +
                           calc::CompileStatusText(result.status) + " (" +
                           std::to_string(result.accepted) + " of " +
                           std::to_string(text.size()) + " characters accepted)";
        if (result.status == calc::CompileStatus::kSyntax)
            what += ": " + calc::CompileErrorText(result, text);
        r.diag.Error(p, what);
    }
    return ok;
}

std::string CellName(int column, int row) { return sheet::AddressText(column, row); }

// Tells the two ways of storing a label apart. BaseFlags, Batch, StoreContents and
// CheckAttributeCount must all agree on it. A label marked only `unprotected` is still compact,
// since its protection fits in the cell flags and needs no attribute triple.
bool CompactLabel(const CellEntry& e) { return e.kind == Kind::kLabel && !e.marks.NeedsAttributes(); }

uint16_t BaseFlags(const CellEntry& e) {
    const uint16_t protection = e.marks.Protected() ? sheet::CellFlags::kProtected : 0;
    switch (e.kind) {
        case Kind::kBlank: return sheet::CellFlags::kNumber | sheet::CellFlags::kBlank | protection;
        case Kind::kNumber:
            return (e.number.type == sheet::ValueType::kDouble ? sheet::CellFlags::kNumber
                                                               : sheet::CellFlags::kInteger) |
                   protection;
        case Kind::kFormula: return sheet::CellFlags::kNumber | sheet::CellFlags::kFormula | protection;
        case Kind::kLabel:
            if (!CompactLabel(e)) return sheet::CellFlags::kText | protection;
            // A compact label has no attribute triple, so its alignment is kept in the flags word.
            // The prefix must be a real one: AlignmentOfPrefix can return a negative value, which
            // would set the high bits too.
            return static_cast<uint16_t>(sheet::CellFlags::kCompactLabel | protection |
                                         sheet::AlignmentOfPrefix(e.prefix));
    }
    return 0;
}

// Drops repeated cells (reporting them) and returns the rest sorted by column and row.
std::vector<size_t> SortedCells(Reader& r) {
    // Indices are sorted and not the cells themselves, so the reader's cells stay where they are
    // and other indices into them remain valid.
    std::vector<size_t> order(r.cells.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort is stable, so entries for the same cell stay in reading order and the first one
    // read is the one kept.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CellEntry &x = r.cells[a], &y = r.cells[b];
        return x.column != y.column ? x.column < y.column : x.row < y.row;
    });
    std::vector<size_t> kept;
    for (const size_t i : order) {
        const CellEntry& e = r.cells[i];
        if (!kept.empty()) {
            // Equal addresses are next to each other after the sort, so comparing with the last
            // kept entry finds every repeat, a third or fourth one included.
            const CellEntry& p = r.cells[kept.back()];
            if (p.column == e.column && p.row == e.row) {
                // Reported at the later line, naming the earlier (macros and templates are
                // read before the listings).
                const SourcePos& first = p.pos.line <= e.pos.line ? p.pos : e.pos;
                const SourcePos& second = p.pos.line <= e.pos.line ? e.pos : p.pos;
                r.diag.Error(second, CellName(e.column, e.row) + " is given twice (first at line " +
                                         std::to_string(first.line) + ")");
                continue;
            }
        }
        // An entry refused here is never kept, so a second entry for the same cell gets this error
        // as well, not the one about repeated cells.
        if (r.template_table && e.column == r.transfer_column && e.row == r.transfer_row) {
            r.diag.Error(e.pos, CellName(e.column, e.row) + " lies above the template table, "
                                    "where each template entry is placed");
            continue;
        }
        kept.push_back(i);
    }
    return kept;
}

void CheckAttributeCount(Reader& r, const std::vector<size_t>& cells) {
    std::set<std::tuple<uint16_t, uint16_t, uint16_t>> triples;
    for (const size_t i : cells) {
        const CellEntry& e = r.cells[i];
        // Compact labels take no entry in the attribute table, so they do not count towards the
        // limit.
        if (CompactLabel(e)) continue;
        sheet::AttributeTriple t = e.marks.Attributes();
        // A label's alignment is part of its first attribute word. Two labels with the same marks
        // but different alignments therefore need two entries.
        if (e.kind == Kind::kLabel) t.word1 = static_cast<uint16_t>(
                                        (t.word1 & ~sheet::Alignment::kMask) | sheet::AlignmentOfPrefix(e.prefix));
        triples.insert({t.word1, t.word2, t.word3});
        // Tested after the insertion, so 256 triples pass. The function returns at the first
        // excess, which gives one error and not one for each further cell.
        if (static_cast<int>(triples.size()) > kAttributeEntries) {
            r.diag.Error(e.pos, "more than 256 different combinations of marks and label "
                                "alignments: the attribute table is full");
            return;
        }
    }
}

// Enters the names sorted by name, whatever their order in the source. It runs before any formula
// or validation is compiled, so the name table is filled by then. The pointers stay valid because
// nothing is added to the definitions meanwhile.
void CreateNames(Reader& r) {
    std::vector<const NameDefinition*> sorted;
    for (const NameDefinition& d : r.names) sorted.push_back(&d);
    std::sort(sorted.begin(), sorted.end(),
              [](const NameDefinition* a, const NameDefinition* b) { return a->name < b->name; });
    for (const NameDefinition* d : sorted)
        if (sheet::CreateName(d->name, d->range) != sheet::NameStatus::kOk)
            r.diag.Error(d->pos, "the range name " + Quoted(d->name) + " cannot be stored");
    r.app.names = static_cast<int>(r.names.size());
}

// Validation texts of templates are evaluated while the application runs; compiling them
// now finds their mistakes at build time.
void CheckValidations(Reader& r) {
    for (const auto& [text, origin] : r.validations) {
        const SourcePos at{r.file, origin.line, origin.column};
        auto code_page = ToCodePage(r, text, at);
        if (!code_page) continue;
        // A leading colon means that a range does the validating; any other text is compiled as a
        // formula. For ":B3..B9" the range is "B3..B9", and B9 must be a formula cell.
        if (!code_page->empty() && code_page->front() == ':') {
            const std::string range = code_page->substr(1);
            sheet::CellRange cells{};
            if (const NameDefinition* d = FindDefinedName(r, range))
                cells = d->range;
            else if (!ParseRangeText(r, range, at, cells))
                continue;
            // The range's last cell does the validating: it must be a formula cell.
            const int last_row = cells.last_row < 0 ? sheet::g_state.last_row : cells.last_row;
            // The search goes through the entries read from the source, since no cell has been
            // placed in the worksheet yet.
            const bool formula =
                std::any_of(r.cells.begin(), r.cells.end(), [&](const CellEntry& e) {
                    return e.kind == Kind::kFormula && e.column == cells.last_column &&
                           e.row == last_row;
                });
            if (!formula)
                r.diag.Error(at, "the validation's range ends in " +
                                     CellName(cells.last_column, last_row) +
                                     ", which is not a formula cell: the runtime would refuse "
                                     "every entry (\"Invalid template validation formula\")");
            continue;
        }
        // The compiled code is thrown away; only the errors that CompileFormula reports are
        // wanted.
        std::vector<uint8_t> code;
        CompileFormula(r, *code_page, at, code);
    }
}

// Each run of equal fixed labels in consecutive rows becomes one run record.
std::vector<sheet::BatchCell> Batch(Reader& r, const std::vector<size_t>& cells,
                                    std::vector<size_t>& record_entries) {
    // record_entries[k] is the entry behind batch[k]. The code cells are added at the end and have
    // no such partner, so the batch is longer than record_entries when there are formulas. `cells`
    // must be sorted, or runs would not be found.
    std::vector<sheet::BatchCell> batch;
    for (size_t k = 0; k < cells.size(); ++k) {
        const CellEntry& e = r.cells[cells[k]];
        const uint16_t flags = BaseFlags(e);
        if (CompactLabel(e) && !batch.empty()) {
            sheet::BatchCell& last = batch.back();
            const CellEntry& first = r.cells[record_entries.back()];
            // The run bit is masked out because it is set once a second cell has joined. Equal
            // labels in A3, A4 and A5 give one record at row 3 with span 3; the same label in A7
            // starts a new record, since 3 + 3 is 6. Comparing the flags keeps labels with
            // different protection or alignment apart.
            if (last.column == e.column && last.row + last.span == e.row &&
                (last.flags & ~sheet::LabelBits::kRun) == flags && CompactLabel(first) &&
                first.text == e.text) {
                last.flags |= sheet::LabelBits::kRun;
                ++last.span;
                continue;
            }
        }
        batch.push_back({e.column, e.row, flags, 1});
        record_entries.push_back(cells[k]);
    }
    // The formulas' code cells, in the code columns after the worksheet's.
    for (const size_t i : cells) {
        // This second pass follows the same sorted order, so the code cells are in column and row
        // order as well.
        const CellEntry& e = r.cells[i];
        if (e.kind == Kind::kFormula)
            batch.push_back({static_cast<int16_t>(e.column + sheet::kCodeColumnBase), e.row,
                             sheet::CellFlags::kText, 1});
    }
    return batch;
}

// Find moves the cursor to the cell, and the calls after it work on the cell at the cursor, so it
// must come first and the cell must already have been placed. For a run of equal labels, one call
// stores the text for all `span` cells.
bool StoreContents(const CellEntry& e, int span) {
    if (!sheet::Find(e.column, e.row)) return false;
    if (CompactLabel(e))
        return sheet::StoreLabelAt(sheet::CursorPosition(), e.text, span) == sheet::StoreStatus::kOk;
    if (sheet::SetAttributes(e.marks.Attributes()) != sheet::StoreStatus::kOk) return false;
    switch (e.kind) {
        case Kind::kBlank:
        // A formula cell gets only its attributes here. Its code is loaded by BuildWorksheet, and
        // its value comes from the recalculation.
        case Kind::kFormula: return true;
        case Kind::kNumber:
            // A data file carries 16-bit integers and doubles only: a larger whole number
            // comes back from it as a double, so it is one here too, and the formulas over
            // it compute at build time what they compute at run time.
            if (e.number.type == sheet::ValueType::kInt16) return sheet::SetInteger(e.number.int16);
            // A whole number such as 40000, which does not fit in 16 bits, ends up here as
            // 40000.0.
            return sheet::SetNumber(e.number.AsDouble());
        case Kind::kLabel:
            // The prefix is pushed together with the text, because StoreText is told to interpret
            // it.
            if (sheet::PushString(std::string(1, e.prefix) + e.text) != sheet::StackStatus::kOk)
                return false;
            return sheet::StoreText(sheet::Prefix::kInterpret) == sheet::StoreStatus::kOk;
    }
    return false;
}

// Names the cells of a cycle and closes it with the first one, as in "A1 -> B1 -> A1". The cycle
// must not be empty.
std::string CycleText(const Reader& r, const std::vector<Compiled>& formulas, const std::vector<int>& cycle) {
    std::string s;
    for (const int i : cycle) {
        const CellEntry& e = r.cells[formulas[i].entry];
        s += CellName(e.column, e.row) + " -> ";
    }
    const CellEntry& first = r.cells[formulas[cycle.front()].entry];
    return s + CellName(first.column, first.row);
}

}  // namespace

// First runs all checks and collects their errors, then places the cells, stores their contents,
// loads the formula code and recalculates. Range names are created during the checks; cells are
// placed only if no error was recorded.
void BuildWorksheet(Reader& r) {
    const std::vector<size_t> cells = SortedCells(r);
    CheckAttributeCount(r, cells);
    CreateNames(r);
    CheckValidations(r);

    // Compile every formula first: their references decide the calculation order.
    std::vector<Compiled> formulas;
    std::vector<FormulaCell> graph;
    // Goes through all entries read, including repeated cells that SortedCells dropped. Those have
    // already caused an error, so their formulas never reach the worksheet.
    for (size_t i = 0; i < r.cells.size(); ++i) {
        const CellEntry& e = r.cells[i];
        if (e.kind != Kind::kFormula) continue;
        Compiled c{i, {}};
        if (!CompileFormula(r, e.text, e.content, c.code)) continue;
        // The graph and the formula list grow together, and a formula that does not compile enters
        // neither. This keeps their positions equal.
        graph.push_back({e.column, e.row, CodeReferences(c.code, sheet::g_state.last_row)});
        formulas.push_back(std::move(c));
    }
    const FormulaOrder order = OrderFormulas(graph);
    if (!r.iteration) {
        for (const std::vector<int>& cycle : order.cycles)
            r.diag.Error(r.cells[formulas[cycle.front()].entry].content,
                         "circular reference: " + CycleText(r, formulas, cycle) +
                             " (iterations in [sheet] lets the cells on a cycle iterate)");
    }
    // Column 0 stands for no stop cell.
    if (r.stop_column) {
        const bool formula = std::any_of(formulas.begin(), formulas.end(), [&](const Compiled& c) {
            return r.cells[c.entry].column == r.stop_column && r.cells[c.entry].row == r.stop_row;
        });
        if (!formula) r.diag.Error(r.stop_pos, "the stop cell must be a formula cell");
    }
    if (r.template_table) {
        bool called = false;
        for (const CellEntry& e : r.cells) {
            if (e.kind != Kind::kLabel) continue;
            // Only the letters a to z are changed, so "{TemplateTable" is found in any mix of
            // case. Every label is searched, not only the lines of macros.
            std::string upper = e.text;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            called = called || upper.find("{TEMPLATETABLE") != std::string::npos;
        }
        if (!called)
            r.diag.Warning(r.templates_pos, "no macro sets the template table: a start-up "
                                            "macro needs {TEMPLATETABLE " + r.template_name + "}");
    }
    // Numbers and the texts of labels with marks reach the cells only through the data
    // file, which cannot store into a protected cell while protection is on.
    if (sheet::g_state.global_protection != 0)
        for (const size_t i : cells) {
            const CellEntry& e = r.cells[i];
            if (!e.marks.Protected() || e.template_help) continue;
            // Formulas, blank cells and compact labels give a null pointer and no warning.
            const char* what = e.kind == Kind::kNumber                     ? "number"
                               : e.kind == Kind::kLabel && !CompactLabel(e) ? "label with marks"
                                                                            : nullptr;
            if (!what) continue;
            // What the designer can do instead; "+12" and "(12)" are numbers still.
            std::string instead = "; mark it input or unprotected, or ";
            if (e.kind == Kind::kNumber) {
                char value[32];
                // At most 15 significant digits, which fits the buffer with sign and exponent. The
                // value 12.5 leads to the suggestion "12.5+0".
                std::snprintf(value, sizeof value, "%.15g", e.number.AsDouble());
                instead += std::string("write it as a formula, such as ") + value + "+0";
            } else {
                instead += "leave out its format marks";
            }
            r.diag.Warning(e.pos, CellName(e.column, e.row) + " is a protected " + what +
                                      ": the application file keeps no value for it and the "
                                      "data file cannot store into a protected cell, so it "
                                      "is empty when the application runs" +
                                      instead);
        }
    // Warnings do not stop the build. Past this point every formula has compiled and no cell is
    // given twice.
    if (r.diag.HasErrors()) return;

    std::vector<size_t> record_entries;
    const std::vector<sheet::BatchCell> batch = Batch(r, cells, record_entries);
    if (sheet::PlaceCells(batch) != sheet::BatchStatus::kOk) {
        r.diag.Error(r.app.source, "internal error: the cells could not be placed");
        return;
    }
    for (size_t k = 0; k < record_entries.size(); ++k) {
        const CellEntry& e = r.cells[record_entries[k]];
        // The span comes from the batch record of the same index, so a run of labels is stored
        // once, through its first cell.
        if (!StoreContents(e, batch[k].span)) {
            r.diag.Error(e.pos, "the cell " + CellName(e.column, e.row) + " cannot be stored");
            return;
        }
    }

    // The chain, in calculation order.
    for (const int i : order.order) {
        const CellEntry& e = r.cells[formulas[i].entry];
        // The code goes into the cell that Batch added in the code columns for this formula, so
        // the cells must have been placed before this loop.
        const std::vector<uint8_t> stored =
            calc::MakeFormulaCode(e.column, e.row, formulas[i].code, e.marks.integers);
        if (calc::LoadStoredCode(e.column + sheet::kCodeColumnBase, e.row, stored) !=
            calc::LoadStatus::kOk) {
            r.diag.Error(e.content, "the formula's code cannot be loaded (too long or refused "
                                    "by the code check)");
            return;
        }
    }
    // A stop cell named in the source wins; one is worked out from the cycles only with iteration
    // on and none given.
    if (r.stop_column) {
        sheet::g_state.stop_cell_column = r.stop_column;
        sheet::g_state.stop_cell_row = r.stop_row;
    } else if (r.iteration && !order.cycles.empty()) {
        // Iteration evaluates the formulas from the stop cell on in every pass: the first
        // formula on a cycle makes the cycle converge.
        size_t first = order.order.size();
        for (const std::vector<int>& cycle : order.cycles)
            for (const int i : cycle)
                first = std::min<size_t>(first, std::find(order.order.begin(), order.order.end(), i) -
                                                    order.order.begin());
        const CellEntry& e = r.cells[formulas[order.order[first]].entry];
        sheet::g_state.stop_cell_column = e.column;
        sheet::g_state.stop_cell_row = e.row;
    }
    // Marking everything as changed comes first, so that the recalculation covers all the formulas
    // just loaded.
    calc::MarkAllChanged();
    calc::Recalculate();
    // An empty text means that the check found nothing wrong. It runs last, so it covers all that
    // was stored above.
    const std::string broken = sheet::CheckCellStore();
    if (!broken.empty()) r.diag.Error(r.app.source, "internal error: " + broken);

    // Counts cells and not batch records: a run of three equal labels adds three here and three to
    // the labels.
    r.app.cells = static_cast<int>(cells.size());
    r.app.formulas = static_cast<int>(formulas.size());
    r.app.labels = static_cast<int>(std::count_if(cells.begin(), cells.end(), [&](size_t i) {
        return r.cells[i].kind == Kind::kLabel;
    }));
}

}  // namespace sheetbuild::detail
