/*
 * Turns the TOML text of an application source into the runtime's global settings and worksheet
 * state and an Application record. ReadSource loads the file; ReadSourceText resets the state,
 * parses the text and passes the tree to Read, which runs the section readers in an order that
 * matters, as later sections are checked against what earlier ones stored. The other functions are
 * tools for those readers: getters that report a wrong value and return nothing, text conversion,
 * addresses, names and raw bytes. All share one Reader with the source lines, names, patches and
 * diagnostics, so a single run can report many errors.
 */
#include "sheetbuild/source_reader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "calc/app_functions.h"
#include "pc/cp437.h"
#include "sheet/international.h"
#include "sheet/range_names.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/commands.h"
#include "core/program_end.h"
#include "sheetbuild/reader.h"

namespace sheetbuild {
namespace detail {

// --- Positions -----------------------------------------------------------------------------

SourcePos PosOf(const Reader& r, const toml::node& node) {
    // The begin of a text value is its opening quote, not its first character; OriginOf builds on
    // that.
    const toml::source_position p = node.source().begin;
    return {r.file, static_cast<int>(p.line), static_cast<int>(p.column)};
}

SourcePos PosOf(const Reader& r, const toml::key& key) {
    const toml::source_position p = key.source().begin;
    return {r.file, static_cast<int>(p.line), static_cast<int>(p.column)};
}

// Counts the characters in the first `bytes` bytes of UTF-8 text by leaving out continuation bytes
// (10xxxxxx). In "é1" the offset 2 gives 1 and the offset 3 gives 2. An offset past the end counts
// the whole text.
int CharacterColumn(std::string_view text, size_t bytes) {
    int n = 0;
    for (size_t i = 0; i < bytes && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// The byte offset of character `column` (from 1) of a line.
size_t ByteOfColumn(std::string_view line, int column) {
    // The reverse of CharacterColumn: each step passes one lead byte and its continuation bytes.
    // In "é=1" column 2 lies at byte 2. A column past the end gives the line's length.
    size_t i = 0;
    for (int c = 1; c < column && i < line.size(); ++c) {
        ++i;
        while (i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

}  // namespace

// Finds where the content of a quoted text begins in the file, so that errors inside it can point
// at the character. It looks at the source line itself to tell one opening quote from three.
TextOrigin OriginOf(const Reader& r, const toml::node& node) {
    const SourcePos p = PosOf(r, node);
    // Also covers a node without a source position, whose line is 0: r.lines[p.line - 1] must not
    // be reached with it.
    if (p.line < 1 || p.line > static_cast<int>(r.lines.size())) return {p.line, p.column};
    const std::string_view line = r.lines[p.line - 1];
    const size_t at = ByteOfColumn(line, p.column);
    const std::string_view rest = line.substr(std::min(at, line.size()));
    if (rest.substr(0, 3) == "'''" || rest.substr(0, 3) == "\"\"\"") {
        // Nothing follows the three quotes, so the content starts at column 1 of the next line.
        // The size test also holds for files with CR LF, because SplitLines has removed the CR.
        if (rest.size() == 3) return {p.line + 1, 1};  // the line break after ''' is dropped
        return {p.line, p.column + 3};
    }
    return {p.line, p.column + 1};
}

SourcePos InText(const Reader& r, const TextOrigin& origin, int line_index, int column_index) {
    if (line_index == 0) return {r.file, origin.line, origin.column + column_index};
    return {r.file, origin.line + line_index, 1 + column_index};
}

// --- Values ---------------------------------------------------------------------------------

int Distance(std::string_view a, std::string_view b) {
    // One row of the usual table is enough: after pass i, row[j] is the distance between the first
    // i bytes of `a` and the first j bytes of `b`.
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // Keeps the previous pass's row[j - 1], which has been overwritten by the time row[j]
        // needs it.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// Reports each key that is not in `known`, with the nearest known key as a hint. It does not stop
// the caller or remove the key, so the known keys of the same table are still read.
void CheckKeys(Reader& r, const toml::table& table, std::initializer_list<std::string_view> known,
               std::string_view where) {
    for (auto&& [key, value] : table) {
        bool found = false;
        std::string_view nearest;
        int best = 3;  // at most two letters off
        for (const std::string_view k : known) {
            found = found || key.str() == k;
            // Strictly smaller, so of two equally near keys the one listed first is suggested.
            // "colum_width" is 1 away from "column_width" and gets the hint; a key 3 or more away
            // from all of them leaves `nearest` empty.
            if (const int d = Distance(key.str(), k); d < best) best = d, nearest = k;
        }
        if (!found)
            r.diag.Error(PosOf(r, key),
                         "unknown key " + Quoted(key.str()) + " in " + std::string(where) +
                             (nearest.empty() ? "" : " (did you mean " + Quoted(nearest) + "?)"));
    }
}

// Like the other getters below, returns nothing only after reporting the error, so a caller just
// skips the value. The text is still UTF-8; GetText is the one that converts it.
std::optional<std::string> GetString(Reader& r, const toml::node& node, std::string_view what) {
    if (const auto* s = node.as_string()) return s->get();
    r.diag.Error(PosOf(r, node), std::string(what) + " must be a text in quotes");
    return std::nullopt;
}

// Only TOML integers pass; 3.0 is a floating-point value and is refused.
std::optional<int64_t> GetInteger(Reader& r, const toml::node& node, std::string_view what) {
    if (const auto* i = node.as_integer()) return i->get();
    r.diag.Error(PosOf(r, node), std::string(what) + " must be a whole number");
    return std::nullopt;
}

std::optional<bool> GetBool(Reader& r, const toml::node& node, std::string_view what) {
    if (const auto* b = node.as_boolean()) return b->get();
    r.diag.Error(PosOf(r, node), std::string(what) + " must be true or false");
    return std::nullopt;
}

// Both limits are allowed values. The comparison is made in 64 bits before the value is narrowed,
// so 4294967297 is reported and cannot turn into 1.
std::optional<int> GetIntegerIn(Reader& r, const toml::node& node, std::string_view what, int low,
                                int high) {
    const auto v = GetInteger(r, node, what);
    if (!v) return std::nullopt;
    if (*v < low || *v > high) {
        r.diag.Error(PosOf(r, node), std::string(what) + " must lie between " +
                                         std::to_string(low) + " and " + std::to_string(high) +
                                         ", not " + std::to_string(*v));
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

// Converts UTF-8 to the PC character set, one byte per character, or reports the first character
// that has no place there and returns nothing. Callers rely on the result's size being the number
// of characters. `pos` is the place of the first character, and errors count on from it along the
// same line.
std::optional<std::string> ToCodePage(Reader& r, std::string_view utf8, const SourcePos& pos) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    // Counts characters, while `i` counts bytes; after an "é" they stand at 1 and 2.
    int column = 0;
    while (i < utf8.size()) {
        const pc::Utf8Step step = pc::DecodeUtf8(utf8.substr(i));
        std::optional<uint8_t> byte;
        // Printable ASCII stands for itself. Control characters, 0x7F and everything above go
        // through the table, which may have no byte for them.
        if (step.status == pc::Utf8Status::Ok)
            byte = step.code_point < 0x80 && step.code_point >= 0x20 && step.code_point != 0x7F
                       ? std::optional<uint8_t>(static_cast<uint8_t>(step.code_point))
                       : pc::UnicodeToCp437(step.code_point);
        // A byte of 0 is refused like a missing one, so no converted text contains a zero byte.
        if (!byte || *byte == 0) {
            SourcePos at = pos;
            at.column += column;
            // In malformed UTF-8 the step's length is not used; a single byte is shown.
            const std::string shown(utf8.substr(i, step.status == pc::Utf8Status::Ok ? step.length : 1));
            r.diag.Error(at, "the character " + Quoted(shown) +
                                 " has no place in the PC character set");
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        i += step.status == pc::Utf8Status::Ok ? step.length : 1;
        ++column;
    }
    return out;
}

std::string TooLong(std::string_view what, size_t length, int max_length) {
    return std::string(what) + " is longer than its field: " + std::to_string(length) +
           " characters, at most " + std::to_string(max_length);
}

// Reads a text for a field of limited length. The limit applies after conversion, so "é" counts as
// 1 although it takes 2 bytes in the source. A character without a place is reported at that
// character, an excess length at the value as a whole.
std::optional<std::string> GetText(Reader& r, const toml::node& node, std::string_view what,
                                   int max_length) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    const TextOrigin o = OriginOf(r, node);
    auto text = ToCodePage(r, *s, {r.file, o.line, o.column});
    if (!text) return std::nullopt;
    if (static_cast<int>(text->size()) > max_length) {
        r.diag.Error(PosOf(r, node), TooLong(what, text->size(), max_length));
        return std::nullopt;
    }
    return text;
}

namespace {

// Reads a decimal offset, or a hexadecimal one after 0x: "0x1290" gives 4752. Signs are refused,
// so the result is never negative.
std::optional<int> ParseOffset(std::string_view key) {
    int base = 10;
    if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
        base = 16;
        key.remove_prefix(2);
    }
    // Six digits at most, the prefix not counted, keep the value far inside an int: 0xFFFFFF is
    // 16777215.
    if (key.empty() || key.size() > 6) return std::nullopt;
    int value = 0;
    for (const char c : key) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
    }
    return value;
}

// "00 1F ff" or "001Fff": pairs of hex digits, blanks between them allowed.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text) {
    std::vector<uint8_t> out;
    // The first digit of a pair while it waits for the second; -1 when none is waiting.
    int high = -1;
    for (const char c : text) {
        if (c == ' ') {
            // A blank may stand between pairs but not inside one: "00 1F" passes, "0 01F" does
            // not.
            if (high >= 0) return std::nullopt;
            continue;
        }
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        if (high < 0) {
            high = digit;
        } else {
            // "1F" gives 1 * 16 + 15 = 31.
            out.push_back(static_cast<uint8_t>(high * 16 + digit));
            high = -1;
        }
    }
    // A digit left over or a text without digits is an error, so a patch always has at least one
    // byte.
    if (high >= 0 || out.empty()) return std::nullopt;
    return out;
}

}  // namespace

// Checks a table of offsets and bytes against a block of `size` bytes and returns the patches
// without writing them, so the caller chooses when they go in. Offsets below `first` are refused.
// A wrong entry is reported and left out, and the others are kept.
std::vector<RawPatch> ReadRawBytes(Reader& r, const toml::node& node, int size, int first,
                                   std::string_view what) {
    std::vector<RawPatch> patches;
    const toml::table* t = node.as_table();
    if (!t) {
        r.diag.Error(PosOf(r, node), std::string(what) + " is a table of offsets and hex bytes: "
                                     "{ 52 = \"00 01\" }");
        return patches;
    }
    for (auto&& [key, value] : *t) {
        const auto offset = ParseOffset(key.str());
        if (!offset || *offset >= size) {
            r.diag.Error(PosOf(r, key), Quoted(key.str()) + " is not an offset in " +
                                            std::string(what) + " (0 to " + std::to_string(size - 1) + ")");
            continue;
        }
        if (*offset < first) {
            r.diag.Error(PosOf(r, key), "the bytes below offset " + std::to_string(first) + " of " +
                                            std::string(what) + " follow from the cells and names");
            continue;
        }
        const auto text = GetString(r, value, "raw bytes");
        if (!text) continue;
        auto bytes = ParseHexBytes(*text);
        if (!bytes) {
            r.diag.Error(PosOf(r, value), "raw bytes are pairs of hex digits: \"00 1F\"");
            continue;
        }
        // The patch may end exactly at the block's end: in 100 bytes, two bytes at offset 98 fit
        // and three do not.
        if (*offset + static_cast<int>(bytes->size()) > size) {
            r.diag.Error(PosOf(r, value), "the bytes run past the end of " + std::string(what) + " (" +
                                              std::to_string(size) + " bytes)");
            continue;
        }
        patches.push_back({*offset, std::move(*bytes), PosOf(r, key)});
    }
    // The table yields its entries sorted by key text, where "10" comes before "9". Sorting by
    // position restores the order of the source, so where patches overlap the one written later
    // wins.
    std::sort(patches.begin(), patches.end(), [](const RawPatch& a, const RawPatch& b) {
        return a.pos.line != b.pos.line ? a.pos.line < b.pos.line : a.pos.column < b.pos.column;
    });
    return patches;
}

// Writes the patches in order and checks no limits itself: `block` must be at least as long as the
// size ReadRawBytes was given for these patches.
void ApplyRawBytes(const std::vector<RawPatch>& patches, uint8_t* block) {
    for (const RawPatch& p : patches) std::copy(p.bytes.begin(), p.bytes.end(), block + p.offset);
}

// Reads column letters in either case as a number from 1, in base 26 without a zero: "Z" is 26,
// "AA" is 27, "IV" is 9 * 26 + 22 = 256. Two letters reach at most 702, which the last test cuts
// to what a sheet can hold. The extent of this sheet is not considered; ParseCell does that.
std::optional<int> ParseColumn(std::string_view letters) {
    if (letters.empty() || letters.size() > 2) return std::nullopt;
    int column = 0;
    for (const char ch : letters) {
        const char c = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        if (c < 'A' || c > 'Z') return std::nullopt;
        column = column * 26 + (c - 'A' + 1);
    }
    if (column > sheet::kLastSheetColumn) return std::nullopt;
    return column;
}

// Checks an address twice, against the largest possible sheet and then against this sheet's
// extent, to give each case its own message. The extent must be final before the first call. After
// a false result `column` and `row` may hold the refused address, so use them only when it returns
// true.
bool ParseCell(Reader& r, std::string_view text, const SourcePos& pos, int16_t& column,
               int16_t& row) {
    if (!sheet::ParseAddress(text, column, row, sheet::Bounds::kAnywhere) ||
        column > sheet::kLastSheetColumn || row > sheet::kMaxRow) {
        r.diag.Error(pos, Quoted(text) + " is not a cell address (A1 to IV32000)");
        return false;
    }
    if (column > sheet::g_state.last_column || row > sheet::g_state.last_row) {
        r.diag.Error(pos, Quoted(text) + " lies outside the sheet (last column " +
                              sheet::ColumnLetters(sheet::g_state.last_column) + ", last row " +
                              std::to_string(sheet::g_state.last_row) + ")");
        return false;
    }
    return true;
}

// Accepts one cell or two corners with a run of dots between them, "A1..B5" as well as "A1.B5".
// For two corners `out` is written only once both have passed.
bool ParseRangeText(Reader& r, std::string_view text, const SourcePos& pos, sheet::CellRange& out) {
    const size_t dot = text.find('.');
    // A single cell becomes a range of one cell. The comma expression copies the corner only after
    // ParseCell succeeded, and its last operand makes the result true.
    if (dot == std::string_view::npos)
        return ParseCell(r, text, pos, out.first_column, out.first_row) &&
               (out.last_column = out.first_column, out.last_row = out.first_row, true);
    size_t end = dot;
    while (end < text.size() && text[end] == '.') ++end;
    sheet::CellRange range{};
    if (!ParseCell(r, text.substr(0, dot), pos, range.first_column, range.first_row) ||
        !ParseCell(r, text.substr(end), pos, range.last_column, range.last_row))
        return false;
    sheet::NormaliseRange(range);
    out = range;
    return true;
}

// Finds a name regardless of case; only a to z are folded, as in DefineName. Names are stored in
// the code page, so `name` has to be in it too. The pointer leads into r.names: do not keep it
// across a DefineName, which appends there.
const NameDefinition* FindDefinedName(const Reader& r, std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    const auto it = r.name_index.find(upper);
    return it == r.name_index.end() ? nullptr : &r.names[it->second];
}

namespace {

constexpr int kMaxNameCharacters = 16;  // the width of a name in pick lists
constexpr std::string_view kNotInNames = " \t+-*/^=<>&(),;\"@#$";

}  // namespace

// Adds a range name to the Reader if it passes all checks; after an error the names stay as they
// were. The range is taken as given, so the caller has to check its addresses.
void DefineName(Reader& r, std::string_view name, const sheet::CellRange& range,
                const SourcePos& pos) {
    auto text = ToCodePage(r, name, pos);
    if (!text) return;
    if (text->empty()) {
        r.diag.Error(pos, "a range name needs at least one character");
        return;
    }
    if (static_cast<int>(text->size()) > kMaxNameCharacters) {
        r.diag.Error(pos, TooLong("the range name " + Quoted(name), text->size(), kMaxNameCharacters));
        return;
    }
    // A backslash and one character names a macro that a key or start-up runs ("\A",
    // "\0", "\@"); formulas never read it, so any character but a blank will do.
    const bool macro_key_name = text->size() == 2 && (*text)[0] == '\\' && (*text)[1] != ' ' && (*text)[1] != '\t';
    const size_t bad = macro_key_name ? std::string::npos : text->find_first_of(kNotInNames);
    if (bad != std::string::npos) {
        r.diag.Error(pos, "the range name " + Quoted(name) + " holds " + Quoted(text->substr(bad, 1)) +
                              ", which formulas read as an operator");
        return;
    }
    // Only whether the text parses matters; `as_range` is thrown away. With kAnywhere a name such
    // as "A1" is refused even when that cell lies outside this sheet.
    sheet::CellRange as_range{};
    if (sheet::ParseRange(*text, as_range, sheet::Bounds::kAnywhere)) {
        r.diag.Error(pos, "the range name " + Quoted(name) + " reads as a cell address");
        return;
    }
    // Folded before the search and the storing, so "tax" and "Tax" are one name and the second is
    // reported as defined twice.
    for (char& c : *text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (const NameDefinition* d = FindDefinedName(r, *text)) {
        r.diag.Error(pos, "the range name " + Quoted(*text) + " is defined twice (first at line " +
                              std::to_string(d->pos.line) + ")");
        return;
    }
    // The size before the push is the index the new entry gets, so this line must come first. An
    // index stays right when r.names grows.
    r.name_index[*text] = r.names.size();
    r.names.push_back({*text, range, pos});
}

namespace {

// What a new application starts from where the fresh machine's values do not suit a
// prepared application.
void ApplyBuilderDefaults() {
    // These values stand wherever the source leaves out the key: without `column_width` both
    // windows use 9. They must therefore be in place before the first section reader runs.
    sheet::WorksheetState& s = sheet::g_state;
    for (int w = 1; w <= 2; ++w) {
        s.default_widths[w] = 9;
        s.window_attribute_word2[w] = 0x0100;  // general format
    }
    s.automatic_recalculation = 1;
    s.global_protection = 1;
    s.pointer_column = 1;
    s.pointer_row = 1;
    const sheet::SecretField none = sheet::ScrambleSecret("");
    std::copy(none.begin(), none.end(), sheet::g_settings.encryption_key);
    std::copy(none.begin(), none.end(), sheet::g_settings.password);
    calc::ClearAppFunctions();
    sheet::ResetSettingsStrings();
}

// Line n of the file is element n - 1. The views point into `text`, which must live as long as
// they are used.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    // With `<=` an empty text gives one empty line, and a line break at the end is followed by an
    // empty last line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Null means either that the section is missing, which is no error here, or that it is not a
// table, which has been reported. Callers skip it in both cases.
const toml::table* Section(Reader& r, const toml::table& root, std::string_view name) {
    const toml::node* node = root.get(name);
    if (!node) return nullptr;
    if (const toml::table* t = node->as_table()) return t;
    r.diag.Error(PosOf(r, *node), "[" + std::string(name) + "] must be a table");
    return nullptr;
}

// Runs the section readers in the order they depend on each other and goes on after errors, so
// that one run shows as many as possible.
void Read(Reader& r, const toml::table& root) {
    CheckKeys(r, root,
              {"application", "settings", "colours", "title", "sheet", "functions", "names",
               "macros", "templates", "cells", "menus", "messages"},
              "the source");
    if (const toml::table* t = Section(r, root, "application"))
        ReadApplication(r, *t);
    else
        r.diag.Error({r.file, 1, 1}, "the source has no [application] with the application's name");
    // Settings and colours come before the raw settings bytes, which could otherwise be
    // overwritten by them.
    if (const toml::table* t = Section(r, root, "settings")) ReadSettings(r, *t);
    if (const toml::table* t = Section(r, root, "colours")) ReadColours(r, *t);
    // Raw bytes go over everything the names set.
    ApplyRawBytes(r.settings_raw, sheet::SettingsBytes());
    // The patches went straight into the block, past the settings readers, so what is derived from
    // the block is brought up to date here. Without patches there is nothing to redo.
    if (!r.settings_raw.empty()) sheet::UpdateInternationalFromSettings();
    if (const toml::table* t = Section(r, root, "title")) ReadTitle(r, *t);
    // Must precede every reader that calls ParseCell: the addresses are checked against the extent
    // stored here.
    if (const toml::table* t = Section(r, root, "sheet")) ReadSheet(r, *t);
    if (const toml::table* t = Section(r, root, "functions")) ReadFunctions(r, *t);
    if (const toml::table* t = Section(r, root, "names")) ReadNames(r, *t);
    // Section accepts only tables, and macros come as an array of tables, so the type is checked
    // here.
    if (const toml::node* m = root.get("macros")) {
        if (const toml::array* a = m->as_array())
            ReadMacros(r, *a);
        else
            r.diag.Error(PosOf(r, *m), "macros are given as [[macros]] tables");
    }
    if (const toml::table* t = Section(r, root, "templates")) ReadTemplates(r, *t);
    if (const toml::table* t = Section(r, root, "cells")) ReadCellListings(r, *t);
    BuildWorksheet(r);
    // Comes after BuildWorksheet so that the designer's bytes have the last word over what the
    // keys and the build stored. Unlike the settings patches they are left out when there are
    // errors.
    if (!r.diag.HasErrors()) ApplyRawBytes(r.state_raw, sheet::StateBytes());
    // Both readers are called even when the source has no such section; they get a null pointer
    // then.
    ReadMenus(r, Section(r, root, "menus"));
    ReadMessages(r, Section(r, root, "messages"));
}

}  // namespace
}  // namespace detail

// Reads a source already in memory; `file_name` serves only for positions. The runtime's state is
// global, so each call replaces what an earlier one set up. After a false result `app` and that
// state hold only what was read until then.
bool ReadSourceText(std::string_view text, const std::string& file_name, Application& app,
                    Diagnostics& diagnostics) {
    app = Application{};
    app.source = {file_name, 1, 1};
    detail::Reader r(app, diagnostics);
    r.file = file_name;
    r.lines = detail::SplitLines(text);
    PrepareWorksheet();
    detail::ApplyBuilderDefaults();
    toml::table root;
    try {
        // A syntax error leaves no tree to read, so it is the one error reported and the sections
        // are not tried.
        root = toml::parse(text, file_name);
    } catch (const toml::parse_error& e) {
        const toml::source_position p = e.source().begin;
        diagnostics.Error({file_name, static_cast<int>(p.line), static_cast<int>(p.column)},
                          std::string(e.description()));
        return false;
    }
    try {
        // The worksheet store can end the program by throwing; here that becomes an ordinary
        // error, and the function returns false below.
        detail::Read(r, root);
    } catch (const core::ProgramEnd&) {
        diagnostics.Error({file_name, 1, 1}, "the worksheet store stopped (out of memory?)");
    }
    // Warnings, such as a pointer in a hidden column, do not make the reading fail.
    return !diagnostics.HasErrors();
}

bool ReadSource(const std::string& path, Application& app, Diagnostics& diagnostics) {
    // Binary mode hands the bytes over unchanged, CR included; SplitLines takes the CR off for the
    // positions.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diagnostics.Error({path, 1, 1}, "cannot read the file");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary string lives until the call returns, which covers the Reader's views into it.
    return ReadSourceText(text.str(), path, app, diagnostics);
}

}  // namespace sheetbuild
