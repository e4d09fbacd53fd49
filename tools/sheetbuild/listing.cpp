/*
 * Builds one long text from two sources: the runtime's global state (settings, worksheet, windows,
 * names, cells and formula chain) and the ApplicationRecords passed in (title, menus, messages,
 * add-in functions). ApplicationListing calls one helper per section, and each appends its heading
 * and indented lines to the same string, so the order of the calls is the order of the listing.
 * The application has to be loaded before the call, because the helpers for the sheet take no
 * argument for it and read the globals as they stand.
 */
#include "sheetbuild/listing.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "calc/code_loader.h"
#include "calc/disassembler.h"
#include "core/messages.h"
#include "screen/window.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "sheet/settings_fields.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/cell_marks.h"
#include "sheetbuild/worksheet_image.h"
#include "ui/menu_commands.h"
#include "ui/messages.h"

namespace sheetbuild {
namespace {

// Text longer than the width is kept whole, so a long name pushes its line to the right instead of
// being cut.
std::string Padded(std::string s, size_t width) {
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

std::string Address(int column, int row) {
    return sheet::AddressText(column, row);
}

void Settings(std::string& out) {
    out += "settings\n";
    for (const sheet::SettingsField& f : sheet::SettingsFields()) {
        const std::string value = SettingText(f);
        // The colour fields are left to the tables below, which show them entry by entry.
        if (f.kind == sheet::FieldKind::kColours) continue;
        out += "  " + Padded(f.name, 28) + (value.empty() ? "(not a text)" : value) + "\n";
    }
    // Colour tables: the entries that differ from the fresh machine's.
    struct Table {
        const char* name;
        const uint8_t* entries;
        const std::array<uint8_t, sheet::kColourEntries>& defaults;
    };
    const Table tables[] = {
        {"colour", sheet::g_settings.colour_table, sheet::kDefaultColourTable},
        {"black_and_white", sheet::g_settings.bw_table, sheet::kDefaultMonoTable},
        {"monochrome", sheet::g_settings.mono_table, sheet::kDefaultMonoTable},
    };
    for (const Table& t : tables) {
        // Each differing entry brings its own line break and indent, so an empty string here means
        // that the table equals its defaults.
        std::string changed;
        for (int i = 0; i < sheet::kColourEntries; ++i)
            if (t.entries[i] != t.defaults[i])
                changed += "\n    " + Padded(sheet::ColourEntryNames()[i], 26) +
                           ColourAttributeText(t.entries[i]);
        out += "  " + Padded(t.name, 28) +
               (changed.empty() ? "the standard table" : "the standard table but" + changed) + "\n";
    }
}

void SheetSummary(std::string& out) {
    const sheet::WorksheetState& s = sheet::g_state;
    out += "sheet\n";
    out += "  extent      A1.." + Address(s.last_column, s.last_row) + "\n";
    out += "  widths      default " + std::to_string(s.default_widths[1]);
    // A stored width of 0 means the column has none of its own; only the other columns follow the
    // default.
    for (int c = 1; c <= sheet::kLastSheetColumn; ++c)
        if (s.column_widths[c])
            out += ", " + sheet::ColumnLetters(c) + " " + std::to_string(s.column_widths[c]);
    out += "\n";
    std::string hidden;
    for (int c = 1; c <= sheet::kLastSheetColumn; ++c)
        if (sheet::ColumnHidden(c)) hidden += " " + sheet::ColumnLetters(c);
    // Each hidden column's letters carry a leading space, which is why the word for an empty list
    // needs one too.
    out += "  hidden     " + (hidden.empty() ? std::string(" none") : hidden) + "\n";
    char words[64];
    std::snprintf(words, sizeof words, "%04X/%04X/%04X", s.window_attribute_word1[1],
                  s.window_attribute_word2[1], s.window_attribute_word3[1]);
    out += std::string("  format      ") + words + " (window 1)\n";
    out += std::string("  protection  ") + (s.global_protection ? "on" : "off") +
           ", recalculation " + (s.automatic_recalculation ? "automatic" : "manual") +
           ", iterations " + std::to_string(s.iteration_count) + ", stop cell " +
           (s.stop_cell_column ? Address(s.stop_cell_column, s.stop_cell_row) : "none") + "\n";
    // Only the low byte of the prefix word is a character; the mask drops the rest.
    out += "  pointer     " + Address(s.pointer_column, s.pointer_row) + ", label prefix " +
           std::string(1, static_cast<char>(s.default_label_prefix & 0xFF)) + ", save mode " +
           std::to_string(s.save_mode) + "\n";
    const screen::WindowSet& set = screen::Windows();
    out += "  windows     " +
           std::string(set.count == 2 ? (set.split == screen::Split::kStacked ? "2, stacked"
                                                                              : "2, side by side")
                                      : "1");
    // The first window's size is given along the direction of the split: its height when stacked,
    // its width when side by side.
    if (set.count == 2)
        out += std::string(set.synchronised ? ", synchronised" : "") + ", first " +
               std::to_string(set.split == screen::Split::kStacked ? screen::Window(1).height
                                                                   : screen::Window(1).width);
    out += "\n";
    for (int w = 1; w <= (set.count == 2 ? 2 : 1); ++w) {
        const screen::WindowLayout& l = screen::Window(w);
        out += "  window " + std::to_string(w) + "    origin " + Address(l.first_column, l.top_row);
        // title_row_before is the row just above the titles. With 0 before and 2 last the text is
        // "1..2"; with 4 before and 5 last it is "5" alone. Title columns follow the same rule.
        if (l.title_row_last > 0)
            out +=
                ", title rows " + std::to_string(l.title_row_before + 1) +
                (l.title_row_last > l.title_row_before + 1 ? ".." + std::to_string(l.title_row_last)
                                                           : "");
        if (l.title_column_last > 0)
            out += ", title columns " + sheet::ColumnLetters(l.title_column_before + 1) +
                   (l.title_column_last > l.title_column_before + 1
                        ? ".." + sheet::ColumnLetters(l.title_column_last)
                        : "");
        out += "\n";
    }
    for (int n = 1; n <= sheet::kSettingsStrings; ++n)
        if (!sheet::SettingsString(n).empty())
            out += "  string " + std::to_string(n) + "    '" +
                   SourceText(sheet::SettingsString(n)) + "'\n";
}

// Empty lines are left out but the others keep their numbers, so text on the first and third lines
// shows as 1 and 3.
void Title(const ApplicationRecords& r, std::string& out) {
    out += "title\n";
    for (int i = 0; i < kTitleLines; ++i)
        if (!r.title[i].empty())
            out += "  " + Padded(std::to_string(i + 1), 4) + SourceText(r.title[i]) + "\n";
}

void Names(std::string& out) {
    out += "names\n";
    for (int row = 1; row <= sheet::g_state.range_name_count; ++row) {
        sheet::CellRange r{};
        // A name without a range to show is skipped, so the section can have fewer lines than
        // range_name_count.
        if (!sheet::NameRange(row, r)) continue;
        const bool cell = r.first_column == r.last_column && r.first_row == r.last_row;
        out += "  " + Padded(SourceText(sheet::NameAt(row)), 18) +
               (cell ? Address(r.first_column, r.first_row) : sheet::RangeText(r)) + "\n";
    }
}

void Cells(std::string& out) {
    // The listing's formula lines and the chain are paired by index, so both must follow the
    // calculation order; a change to the order of one needs the same in the other, or code appears
    // under the wrong formula.
    const CellListing listing = ListCells();
    out += "cells\n";
    for (const std::string& l : listing.cells) out += "  " + l + "\n";
    out += "formulas, in calculation order\n";
    const std::vector<sheet::CellAddress> chain = calc::ChainFormulaCells();
    for (size_t i = 0; i < listing.formulas.size(); ++i) {
        out += "  " + listing.formulas[i] + "\n";
        // A formula line past the end of the chain is still printed, only without its code.
        if (i >= chain.size()) continue;
        std::vector<uint8_t> code;
        // A formula's code is stored in the same row as its cell, kCodeColumnBase columns further
        // on.
        if (!calc::ReadStoredCode(chain[i].column + sheet::kCodeColumnBase, chain[i].row, code))
            continue;
        for (const calc::DisassemblyLine& d : calc::DisassembleLines(code, calc::CodeForm::kStored))
            out += "        " + d.text + "\n";
    }
}

void Item(const MenuItem& item, const std::string& indent, std::string& out) {
    std::vector<std::string> details;
    // For a macro item the command word holds the column of the macro's cell and macro_row its
    // row.
    if (item.type == 2) {
        details.push_back("macro " + Address(item.command, item.macro_row));
    } else if (item.type == 1) {
        const char* name = ui::MenuCommandName(item.command);
        details.push_back("command " + std::to_string(item.command) +
                          (name ? std::string(" ") + name : ""));
    } else if (item.type != 0) {
        // A type with no text of its own shows its raw number and word, so nothing of the item is
        // lost.
        details.push_back("type " + std::to_string(item.type) + ", word " +
                          std::to_string(item.command));
    }
    // Indexed by the access value. 0 adds no detail, and 5 or more must not reach the table, so it
    // prints as "access ?".
    static const char* const kAccess[] = {"", "removed", "macro-only", "disabled", "never shown"};
    if (item.access) details.push_back(item.access < 5 ? kAccess[item.access] : "access ?");
    // A height of 0 means that the item has no box to show.
    if (item.box[3])
        details.push_back("box " + std::to_string(item.box[0]) + "," + std::to_string(item.box[1]) +
                          " " + std::to_string(item.box[2]) + "x" + std::to_string(item.box[3]));
    std::string line = indent + SourceText(item.text);
    // Padding is added only when something follows, so a bare item has no trailing spaces. At an
    // indent of 4, the details start after 20 characters unless the text is longer.
    if (!details.empty() || !item.description.empty()) line = Padded(line, indent.size() + 16);
    for (size_t i = 0; i < details.size(); ++i) line += (i ? ", " : "") + details[i];
    if (!item.description.empty())
        line += (details.empty() ? "\"" : "  \"") + SourceText(item.description) + "\"";
    out += line + "\n";
    // Children are printed right after their parent, two spaces deeper, so the indent alone shows
    // the tree.
    for (const MenuItem& c : item.children) Item(c, indent + "  ", out);
}

void Menus(const ApplicationRecords& r, std::string& out) {
    out += "menus\n";
    for (const NamedMenu& m : r.menus) {
        std::string head = "  " + SourceText(m.name);
        if (m.box[3])
            head += "  box " + std::to_string(m.box[0]) + "," + std::to_string(m.box[1]) + " " +
                    std::to_string(m.box[2]) + "x" + std::to_string(m.box[3]);
        out += head + "\n";
        for (const MenuItem& i : m.items) Item(i, "    ", out);
    }
}

// Goes through the application's messages only: a standard message that the application lacks is
// not reported.
void Messages(const ApplicationRecords& r, std::string& out) {
    out += "messages that differ from the standard table\n";
    const auto standard = ui::StandardMessages();
    int same = 0;
    for (const MessageText& m : r.messages) {
        const auto it =
            std::find_if(standard.begin(), standard.end(),
                         [&](const ui::StandardMessage& s) { return s.number == m.number; });
        // The standard text is cut to kMaxMessageLength first, so a longer one still matches its
        // cut form. The resident flag has to agree as well, so a message with unchanged text is
        // listed when only its place differs.
        if (it != standard.end() &&
            std::string(it->text).substr(0, core::kMaxMessageLength) == m.text &&
            it->resident == m.resident) {
            ++same;
            continue;
        }
        // "(its own)" marks a number that the standard table does not have.
        out += "  " + Padded(std::to_string(m.number), 6) + (m.resident ? "resident  " : "") +
               "\"" + SourceText(m.text) + "\"" + (it == standard.end() ? "  (its own)" : "") +
               "\n";
    }
    out += "  (" + std::to_string(same) + " standard messages as they are)\n";
}

void Functions(const ApplicationRecords& r, std::string& out) {
    out += "add-in functions\n";
    for (const AddInFunction& f : r.functions)
        out += "  " + std::to_string(f.code) + "  " + SourceText(f.name) + "\n";
}

}  // namespace

std::string ApplicationListing(const ApplicationRecords& records) {
    std::string out;
    // Mode digit '0' stands for a standalone application; any other digit prints as generic.
    out += "application " + records.name + " (" +
           (records.mode_digit == '0' ? "standalone" : "generic") + ")\n";
    Settings(out);
    SheetSummary(out);
    Title(records, out);
    Names(out);
    Cells(out);
    Menus(records, out);
    Messages(records, out);
    Functions(records, out);
    return out;
}

}  // namespace sheetbuild
