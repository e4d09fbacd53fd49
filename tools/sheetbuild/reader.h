// The source reader's shared state and helpers, for the files that read one section each
// (settings_section.cpp, sheet_section.cpp, cells_section.cpp, menus_section.cpp,
// messages_section.cpp). Not for use outside the reader.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/number_text.h"
#include "sheet/address.h"
#include "sheetbuild/cell_marks.h"
#include "sheetbuild/diagnostics.h"
#include "sheetbuild/source.h"

namespace sheetbuild::detail {

// One cell as the source gives it, before it goes into the cell store.
struct CellEntry {
    enum class Kind : uint8_t { kBlank, kNumber, kLabel, kFormula };
    int16_t column = 0;
    int16_t row = 0;
    Kind kind = Kind::kBlank;
    calc::NumberValue number;
    std::string text;  // code page: a label's text without its prefix, or the formula
    char prefix = '\'';
    CellMarks marks;
    SourcePos pos;      // the address
    SourcePos content;  // the content's first character
    bool template_help = false;  // the help topic of a template row, made by the builder
};

// Where a string value's text begins, so that positions inside it can be named: the line
// and column of its first character (after the opening quotes, and after the line break
// that follows opening triple quotes).
struct TextOrigin {
    int line = 0;
    int column = 0;
};

struct NameDefinition {
    std::string name;  // upper case
    sheet::CellRange range;
    SourcePos pos;
};

// Bytes of the settings block or the worksheet state that no name covers, written over
// the block once the named values are in place.
struct RawPatch {
    int offset = 0;
    std::vector<uint8_t> bytes;
    SourcePos pos;
};

struct Reader {
    std::string file;
    std::vector<std::string_view> lines;  // the source text, for positions inside strings
    Application& app;
    Diagnostics& diag;

    std::vector<CellEntry> cells;        // in source order
    std::vector<NameDefinition> names;   // in source order
    std::map<std::string, size_t> name_index;  // upper-case name -> entry of `names`

    // From [sheet]: the stop cell (column 0: none) and whether cycles may iterate.
    int16_t stop_column = 0;
    int16_t stop_row = 0;
    SourcePos stop_pos;
    bool iteration = false;
    bool template_table = false;  // [templates] made a table
    SourcePos templates_pos;
    std::string template_name;
    int16_t transfer_column = 0;  // the cell above the template table
    int16_t transfer_row = 0;
    std::vector<RawPatch> settings_raw;  // [settings] raw
    std::vector<RawPatch> state_raw;     // [sheet] raw
    // Template validation texts, checked once the names exist.
    std::vector<std::pair<std::string, TextOrigin>> validations;

    Reader(Application& a, Diagnostics& d) : app(a), diag(d) {}
};

// --- Positions -----------------------------------------------------------------------------

SourcePos PosOf(const Reader& r, const toml::node& node);
SourcePos PosOf(const Reader& r, const toml::key& key);

TextOrigin OriginOf(const Reader& r, const toml::node& string_node);
// The position of character `column_index` (counted in characters from 0) of line
// `line_index` of the string's text.
SourcePos InText(const Reader& r, const TextOrigin& origin, int line_index, int column_index);

// Characters (UTF-8 code points) in the first `bytes` bytes of `text`.
int CharacterColumn(std::string_view text, size_t bytes);

// --- Values ---------------------------------------------------------------------------------

// Edit distance, for "did you mean" in unknown names.
int Distance(std::string_view a, std::string_view b);

// Reports every key of `table` that is not in `known` ("unknown key "x" in [sheet]"), with
// the nearest known key when one is close.
void CheckKeys(Reader& r, const toml::table& table, std::initializer_list<std::string_view> known,
               std::string_view where);

std::optional<std::string> GetString(Reader& r, const toml::node& node, std::string_view what);
std::optional<int64_t> GetInteger(Reader& r, const toml::node& node, std::string_view what);
std::optional<bool> GetBool(Reader& r, const toml::node& node, std::string_view what);
// An integer within low..high.
std::optional<int> GetIntegerIn(Reader& r, const toml::node& node, std::string_view what,
                                int low, int high);

// UTF-8 text to the PC code page. A character the code page does not have is reported at
// its position (`origin` for a string value, else `pos`) and gives nullopt.
std::optional<std::string> ToCodePage(Reader& r, std::string_view utf8, const SourcePos& pos);
// A string value in the code page, at most `max_length` characters ("longer than its
// field" otherwise).
std::optional<std::string> GetText(Reader& r, const toml::node& node, std::string_view what,
                                   int max_length);

// "the text is longer than its field: N characters, at most M".
std::string TooLong(std::string_view what, size_t length, int max_length);

// An address of a worksheet cell within the sheet's extent; false after an error.
bool ParseCell(Reader& r, std::string_view text, const SourcePos& pos, int16_t& column,
               int16_t& row);
// A range (or one address) within the sheet's extent; false after an error.
bool ParseRangeText(Reader& r, std::string_view text, const SourcePos& pos,
                    sheet::CellRange& out);
// A raw table, { OFFSET = "HEX BYTES", ... }: offsets in decimal or 0x hex, each run
// inside the block's `size` bytes and none starting below `first`. Errors are reported;
// the runs that are sound are returned in the order they stand in the source.
std::vector<RawPatch> ReadRawBytes(Reader& r, const toml::node& node, int size, int first,
                                   std::string_view what);
// Writes the runs over `block`.
void ApplyRawBytes(const std::vector<RawPatch>& patches, uint8_t* block);

// A column given by its letters ("A" to "IV").
std::optional<int> ParseColumn(std::string_view letters);

// The name's range: [names] and the builder's own names (macros, templates).
const NameDefinition* FindDefinedName(const Reader& r, std::string_view name);
// Adds a range name, checking that it is a usable name and not defined twice.
void DefineName(Reader& r, std::string_view name, const sheet::CellRange& range,
                const SourcePos& pos);

// --- Sections -------------------------------------------------------------------------------

void ReadApplication(Reader& r, const toml::table& table);
void ReadSettings(Reader& r, const toml::table& table);
void ReadColours(Reader& r, const toml::table& table);
void ReadTitle(Reader& r, const toml::table& table);
void ReadSheet(Reader& r, const toml::table& table);
void ReadFunctions(Reader& r, const toml::table& table);
void ReadNames(Reader& r, const toml::table& table);
void ReadMacros(Reader& r, const toml::array& macros);
void ReadTemplates(Reader& r, const toml::table& table);
void ReadCellListings(Reader& r, const toml::table& table);
void ReadMenus(Reader& r, const toml::table* table);
void ReadMessages(Reader& r, const toml::table* table);

// Creates the names, the cells and the formula chain in the program's state.
void BuildWorksheet(Reader& r);

}  // namespace sheetbuild::detail
