// [sheet]: the worksheet state the designer sets: extent, column widths, hidden columns,
// the global format, label prefix, protection, recalculation, iteration, stop cell, the
// cell pointer, the save mode, and the windows with their titles.
#include "screen/window.h"
#include "sheet/address.h"
#include "sheet/worksheet_state.h"
#include "sheetbuild/reader.h"

namespace sheetbuild::detail {
namespace {

// Upper limit for both `column_width` and the single widths in `widths`; the lower limit, 1,
// stands at the calls. At 240 the casts to int16_t lose nothing.
constexpr int kMaxWidth = 240;
// The state block below the current window holds the cell store's bookkeeping (built from
// the cells and names) and the extent (last_column, last_row).
constexpr int kFirstRawStateByte = 0x1290;

// A word the source may use and the number stored for it. The number is an int16_t so that it fits
// the state's fields directly; enumerators such as screen::Split are cast to it and back.
struct Choice {
    const char* name;
    int16_t value;
};

constexpr Choice kRecalculation[] = {{"automatic", 1}, {"manual", 0}};
constexpr Choice kSaveModes[] = {
    {"values", 0},      // input values, and formula values that were typed over
    {"formulas", 1},    // also the current values of formula cells
    {"everything", -1},  // fixed labels too
};

// Looks a text up in a table of choices and returns its value. The match is exact, case included,
// so "Manual" is refused where "manual" is known. Nothing returned means that the error has
// already been reported, and callers then leave the field as it was.
template <size_t N>
std::optional<int16_t> GetChoice(Reader& r, const toml::node& node, std::string_view what,
                                 const Choice (&choices)[N]) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    std::string names;
    for (const Choice& c : choices) {
        if (*s == c.name) return c.value;
        // Collected while searching: when the loop ends without a match, the list holds every
        // choice for the error text.
        names += (names.empty() ? "" : ", ") + Quoted(c.name);
    }
    r.diag.Error(PosOf(r, node), std::string(what) + " is one of " + names);
    return std::nullopt;
}

// Columns count from 1: "A" gives 1, "IV" gives 9 * 26 + 22 = 256. The column is not compared with
// the sheet's own last column, because this call is what sets it.
std::optional<int> GetColumn(Reader& r, const toml::node& node, std::string_view what) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    const auto c = ParseColumn(*s);
    if (!c) r.diag.Error(PosOf(r, node), std::string(what) + " is a column, \"A\" to \"IV\"");
    return c;
}

// Marks columns as hidden and never shows one again. A wrong item is reported and skipped while
// the others still take effect. It has to run before the windows and the pointer are read, since
// both ask sheet::ColumnHidden.
void ReadHidden(Reader& r, const toml::node& node) {
    const toml::array* a = node.as_array();
    if (!a) {
        r.diag.Error(PosOf(r, node), "hidden is a list of columns or column spans: [\"C\", \"F..H\"]");
        return;
    }
    for (const toml::node& item : *a) {
        const auto s = GetString(r, item, "a hidden column");
        if (!s) continue;
        // Without a dot the position is npos, and substr(0, npos) takes the whole text, so a
        // single column becomes a span of one.
        const size_t dot = s->find('.');
        const std::string first = s->substr(0, dot);
        std::string last = first;
        // A run of dots of whatever length separates the two ends: in "F..H" dot is 1 and end is
        // 3, which leaves "F" and "H", columns 6 to 8. With "F.." the second end is empty and
        // ParseColumn refuses it.
        if (dot != std::string::npos) {
            size_t end = dot;
            while (end < s->size() && (*s)[end] == '.') ++end;
            last = s->substr(end);
        }
        const auto c1 = ParseColumn(first), c2 = ParseColumn(last);
        // The ends are not swapped: "H..F" gives 8 and 6 and is an error.
        if (!c1 || !c2 || *c2 < *c1) {
            r.diag.Error(PosOf(r, item), Quoted(*s) + " is not a column or a span of columns");
            continue;
        }
        for (int c = *c1; c <= *c2; ++c) sheet::SetColumnHidden(c, true);
    }
}

// Sets widths column by column, apart from the default widths that `column_width` sets. A wrong
// key or value costs only its own entry; the rest of the table is still read.
void ReadWidths(Reader& r, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (!t) {
        r.diag.Error(PosOf(r, node), "widths is a table of columns: { A = 20, B = 12 }");
        return;
    }
    for (auto&& [key, value] : *t) {
        const auto c = ParseColumn(key.str());
        if (!c) {
            r.diag.Error(PosOf(r, key), Quoted(key.str()) + " is not a column");
            continue;
        }
        // The array is indexed by the column number from 1, and ParseColumn has already limited it
        // to sheet::kLastSheetColumn.
        if (const auto w = GetIntegerIn(r, value, "a column width", 1, kMaxWidth))
            sheet::g_state.column_widths[*c] = static_cast<int16_t>(*w);
    }
}

// "3" or "1..3", and "A" or "A..C": a span of rows or of columns.
std::optional<std::pair<int, int>> GetSpan(Reader& r, const toml::node& node, std::string_view what,
                                           bool columns, int last) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    const size_t dot = s->find('.');
    std::string first = s->substr(0, dot), second = first;
    if (dot != std::string::npos) {
        size_t end = dot;
        while (end < s->size() && (*s)[end] == '.') ++end;
        second = s->substr(end);
    }
    // Reads one end of the span. Columns go by their letters, rows by decimal digits alone, so
    // signs and blanks are refused.
    auto number = [&](const std::string& t) -> std::optional<int> {
        if (columns) return ParseColumn(t);
        // Five digits at most keep std::stoi within int (99999), and the test for an empty text
        // stops "1.." before std::stoi could throw on it.
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoi(t);
    };
    const auto a = number(first), b = number(second);
    // The last row or column itself is refused so that something is left to scroll. With last_row
    // 20, "1..19" passes and row 20 scrolls; "1..20" is an error. The test for less than 1 catches
    // row "0".
    if (!a || !b || *a < 1 || *b < *a || *b >= last) {
        r.diag.Error(PosOf(r, node),
                     std::string(what) + " is " +
                         (columns ? "a column or a span of columns (\"A\", \"A..B\")"
                                  : "a row or a span of rows (\"1\", \"1..3\")") +
                         " before the sheet's last " + (columns ? "column" : "row"));
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

// A window's titles: the rows and columns that stay on the screen while the rest scrolls.
// The window's first scrolling row and column follow them, or `origin` when it is given.
void ReadWindow(Reader& r, const toml::node* titles_node, const toml::node* origin_node,
                screen::WindowLayout& w, std::string_view what) {
    // The extent is read from the global state, so ReadSheet must have stored last_column and
    // last_row before it calls here.
    const sheet::WorksheetState& s = sheet::g_state;
    // The window starts at A1 when neither an origin nor titles move it.
    int top_row = 1, first_column = 1;
    bool origin = false;
    if (const toml::node* n = origin_node) {
        if (const auto text = GetString(r, *n, "origin")) {
            int16_t c, row;
            // Only an address that ParseCell accepts counts as an origin. After a refused one
            // `origin` stays false, and the titles place the window as if none had been given.
            if (ParseCell(r, *text, PosOf(r, *n), c, row))
                top_row = row, first_column = c, origin = true;
        }
    }
    // Cleared first, so a window without titles, or with titles that fail their checks, has none.
    w.title_row_before = w.title_row_last = w.title_column_before = w.title_column_last = 0;
    if (const toml::node* n = titles_node) {
        const toml::table* titles = n->as_table();
        if (!titles) {
            r.diag.Error(PosOf(r, *n), "titles is a table: { rows = \"1..2\", columns = \"A\" }");
        } else {
            CheckKeys(r, *titles, {"rows", "columns"}, std::string(what) + " titles");
            if (const toml::node* rows = titles->get("rows")) {
                if (const auto span = GetSpan(r, *rows, "rows", false, s.last_row)) {
                    // Overlap is reported, but the titles are stored all the same; reading goes on
                    // to find further errors.
                    if (origin && top_row <= span->second)
                        r.diag.Error(PosOf(r, *rows),
                                     "the title rows must lie above the origin's row");
                    // Titles are kept as the row before the first and the last row. "2..3" stores
                    // 1 and 3, and without an origin the first scrolling row becomes 4. Columns
                    // work the same way below.
                    w.title_row_before = static_cast<int16_t>(span->first - 1);
                    w.title_row_last = static_cast<int16_t>(span->second);
                    if (!origin) top_row = span->second + 1;
                }
            }
            if (const toml::node* columns = titles->get("columns")) {
                if (const auto span = GetSpan(r, *columns, "columns", true, s.last_column)) {
                    if (origin && first_column <= span->second)
                        r.diag.Error(PosOf(r, *columns),
                                     "the title columns must lie left of the origin's column");
                    // Each hidden column in the span gets its own error. This works only because
                    // ReadSheet handles `hidden` before the windows.
                    for (int c = span->first; c <= span->second; ++c)
                        if (sheet::ColumnHidden(c))
                            r.diag.Error(
                                PosOf(r, *columns),
                                "column " + sheet::ColumnLetters(c) +
                                    " is hidden, and a hidden column cannot be a title column");
                    w.title_column_before = static_cast<int16_t>(span->first - 1);
                    w.title_column_last = static_cast<int16_t>(span->second);
                    if (!origin) first_column = span->second + 1;
                }
            }
        }
    }
    w.top_row = static_cast<int16_t>(top_row);
    w.first_column = static_cast<int16_t>(first_column);
}

// The enumerators are narrowed to int16_t to fit Choice; ReadSecondWindow casts the chosen value
// back to screen::Split.
constexpr Choice kSplits[] = {{"stacked", static_cast<int16_t>(screen::Split::kStacked)},
                              {"side-by-side", static_cast<int16_t>(screen::Split::kSideBySide)}};

// Opens the second window and divides the screen. `size` belongs to the first window's layout,
// while `titles` and `origin` go to the second. If the node is not a table, the function returns
// before the window count changes.
void ReadSecondWindow(Reader& r, const toml::node& node) {
    const toml::table* t = node.as_table();
    if (!t) {
        r.diag.Error(PosOf(r, node),
                     "second_window is a table: { split = \"stacked\", size = 10 }");
        return;
    }
    CheckKeys(r, *t, {"split", "size", "synchronised", "origin", "titles"}, "second_window");
    screen::WindowSet& set = screen::Windows();
    // The table alone is enough to open the window: an empty one gives two windows, stacked, in
    // equal shares.
    set.count = 2;
    set.split = screen::Split::kStacked;
    if (const toml::node* n = t->get("split"))
        if (const auto v = GetChoice(r, *n, "split", kSplits))
            set.split = static_cast<screen::Split>(*v);
    if (const toml::node* n = t->get("synchronised"))
        if (const auto on = GetBool(r, *n, "synchronised")) set.synchronised = *on ? 1 : 0;
    // The first window's share of the screen: its rows with the border row (stacked) or its
    // columns with the row numbers (side by side); 0 shares the screen equally.
    screen::WindowLayout& first = screen::Window(1);
    // Both are cleared so that at most the one that matches the split is set afterwards. Side by
    // side with size 10 leaves height 0 and width 10. The split must therefore be known before
    // `size` is read.
    first.height = first.width = 0;
    if (const toml::node* n = t->get("size"))
        if (const auto v = GetIntegerIn(r, *n, "size", 2, 78)) {
            if (set.split == screen::Split::kStacked)
                first.height = static_cast<int16_t>(*v);
            else
                first.width = static_cast<int16_t>(*v);
        }
    ReadWindow(r, t->get("titles"), t->get("origin"), screen::Window(2), "second_window");
}
}  // namespace

// Stores the [sheet] keys in the global worksheet state and keeps the raw bytes, the iteration
// switch and the stop cell in the Reader. Each key is optional; a missing or refused one leaves
// the value set before, such as a builder default. The order counts: extent, then hidden columns,
// then windows and pointer.
void ReadSheet(Reader& r, const toml::table& t) {
    CheckKeys(r, t,
              {"last_column", "last_row", "column_width", "widths", "hidden", "format",
               "label_prefix", "protection", "recalculation", "iterations", "stop_cell", "pointer",
               "save_mode", "titles", "second_window", "raw"},
              "[sheet]");
    sheet::WorksheetState& s = sheet::g_state;
    // The extent first: every address after it is checked against it.
    if (const toml::node* n = t.get("last_column"))
        if (const auto c = GetColumn(r, *n, "last_column")) s.last_column = static_cast<int16_t>(*c);
    if (const toml::node* n = t.get("last_row"))
        if (const auto v = GetIntegerIn(r, *n, "last_row", 1, sheet::kMaxRow))
            s.last_row = static_cast<int16_t>(*v);
    if (const toml::node* n = t.get("column_width"))
        if (const auto w = GetIntegerIn(r, *n, "column_width", 1, kMaxWidth))
            s.default_widths[1] = s.default_widths[2] = static_cast<int16_t>(*w);
    if (const toml::node* n = t.get("widths")) ReadWidths(r, *n);
    if (const toml::node* n = t.get("hidden")) ReadHidden(r, *n);
    // The words are stored only when the whole text parses, so a wrong format changes nothing.
    if (const toml::node* n = t.get("format")) {
        if (const auto text = GetString(r, *n, "format")) {
            FormatWords f;
            if (const auto e = ParseFormatMarks(*text, f)) {
                // The parser gives a byte offset into the UTF-8 text, but positions count
                // characters, hence CharacterColumn before InText adds the offset to the place
                // where the text starts.
                r.diag.Error(InText(r, OriginOf(r, *n), 0, CharacterColumn(*text, e->offset)), e->text);
            } else {
                for (int w = 1; w <= 2; ++w) {
                    s.window_attribute_word2[w] = f.word2;
                    s.window_attribute_word3[w] = f.word3;
                }
            }
        }
    }
    // Exactly one of three characters is accepted. If the value is not a text, GetString has
    // reported it and `p` is empty, so neither branch runs and there is no second error.
    if (const toml::node* n = t.get("label_prefix")) {
        const auto p = GetString(r, *n, "label_prefix");
        if (p && (*p == "'" || *p == "\"" || *p == "^"))
            s.default_label_prefix = (*p)[0];
        else if (p)
            r.diag.Error(PosOf(r, *n), "label_prefix is \"'\" (left), \"\\\"\" (right) or \"^\" (centred)");
    }
    if (const toml::node* n = t.get("protection"))
        if (const auto on = GetBool(r, *n, "protection")) s.global_protection = *on ? 1 : 0;
    if (const toml::node* n = t.get("recalculation"))
        if (const auto v = GetChoice(r, *n, "recalculation", kRecalculation)) s.automatic_recalculation = *v;
    // A count of 0 clears both flags and r.iteration, and a larger one sets all three; the count
    // itself is stored either way. 32767 is the most an int16_t holds.
    if (const toml::node* n = t.get("iterations")) {
        if (const auto v = GetIntegerIn(r, *n, "iterations", 0, 32767)) {
            s.first_iteration_flag = s.second_iteration_flag = *v > 0;
            s.iteration_count = static_cast<int16_t>(*v);
            r.iteration = *v > 0;
        }
    }
    // [sheet] has no origin key, so the first window begins right after its titles. Without
    // `titles` its title and origin fields are not touched here.
    if (const toml::node* n = t.get("titles"))
        ReadWindow(r, n, nullptr, screen::Window(1), "[sheet]");
    if (const toml::node* n = t.get("second_window")) ReadSecondWindow(r, *n);
    // The bytes are only checked and kept here. Read writes them into the state after
    // BuildWorksheet, and only if there were no errors. Offsets below 0x1290 (4752) are refused.
    if (const toml::node* n = t.get("raw"))
        r.state_raw = ReadRawBytes(r, *n, sheet::kStateBlockBytes, kFirstRawStateByte, "the worksheet state");
    if (const toml::node* n = t.get("save_mode"))
        if (const auto v = GetChoice(r, *n, "save_mode", kSaveModes)) s.save_mode = *v;
    if (const toml::node* n = t.get("pointer")) {
        if (const auto text = GetString(r, *n, "pointer")) {
            int16_t c, row;
            if (ParseCell(r, *text, PosOf(r, *n), c, row)) {
                s.pointer_column = c, s.pointer_row = row;
                // The runtime moves it on to a column it shows.
                if (sheet::ColumnHidden(c))
                    r.diag.Warning(PosOf(r, *n), "the pointer's column " + sheet::ColumnLetters(c) +
                                                     " is hidden: the pointer starts in the next "
                                                     "column shown");
            }
        }
    }
    // Goes to the Reader, not to the worksheet state. Column, row and position are set together,
    // and only for an address within the extent.
    if (const toml::node* n = t.get("stop_cell")) {
        if (const auto text = GetString(r, *n, "stop_cell")) {
            int16_t c, row;
            if (ParseCell(r, *text, PosOf(r, *n), c, row)) {
                r.stop_column = c;
                r.stop_row = row;
                r.stop_pos = PosOf(r, *n);
            }
        }
    }
}

}  // namespace sheetbuild::detail
