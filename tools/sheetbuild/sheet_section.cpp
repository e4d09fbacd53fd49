// [sheet]: the worksheet state the designer sets: extent, column widths, hidden columns,
// the global format, label prefix, protection, recalculation, iteration, stop cell, the
// cell pointer and the save mode.
#include "sheet/worksheet_state.h"
#include "sheetbuild/reader.h"

namespace sheetbuild::detail {
namespace {

constexpr int kMaxWidth = 240;
// The state block below the current window holds the cell store's bookkeeping (built from
// the cells and names) and the extent (last_column, last_row).
constexpr int kFirstRawStateByte = 0x1290;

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

template <size_t N>
std::optional<int16_t> GetChoice(Reader& r, const toml::node& node, std::string_view what,
                                 const Choice (&choices)[N]) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    std::string names;
    for (const Choice& c : choices) {
        if (*s == c.name) return c.value;
        names += (names.empty() ? "" : ", ") + Quoted(c.name);
    }
    r.diag.Error(PosOf(r, node), std::string(what) + " is one of " + names);
    return std::nullopt;
}

std::optional<int> GetColumn(Reader& r, const toml::node& node, std::string_view what) {
    const auto s = GetString(r, node, what);
    if (!s) return std::nullopt;
    const auto c = ParseColumn(*s);
    if (!c) r.diag.Error(PosOf(r, node), std::string(what) + " is a column, \"A\" to \"IV\"");
    return c;
}

void ReadHidden(Reader& r, const toml::node& node) {
    const toml::array* a = node.as_array();
    if (!a) {
        r.diag.Error(PosOf(r, node), "hidden is a list of columns or column spans: [\"C\", \"F..H\"]");
        return;
    }
    for (const toml::node& item : *a) {
        const auto s = GetString(r, item, "a hidden column");
        if (!s) continue;
        const size_t dot = s->find('.');
        const std::string first = s->substr(0, dot);
        std::string last = first;
        if (dot != std::string::npos) {
            size_t end = dot;
            while (end < s->size() && (*s)[end] == '.') ++end;
            last = s->substr(end);
        }
        const auto c1 = ParseColumn(first), c2 = ParseColumn(last);
        if (!c1 || !c2 || *c2 < *c1) {
            r.diag.Error(PosOf(r, item), Quoted(*s) + " is not a column or a span of columns");
            continue;
        }
        for (int c = *c1; c <= *c2; ++c) sheet::SetColumnHidden(c, true);
    }
}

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
        if (const auto w = GetIntegerIn(r, value, "a column width", 1, kMaxWidth))
            sheet::g_state.column_widths[*c] = static_cast<int16_t>(*w);
    }
}

}  // namespace

void ReadSheet(Reader& r, const toml::table& t) {
    CheckKeys(r, t,
              {"last_column", "last_row", "column_width", "widths", "hidden", "format",
               "label_prefix", "protection", "recalculation", "iterations", "stop_cell",
               "pointer", "save_mode", "raw"},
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
    if (const toml::node* n = t.get("format")) {
        if (const auto text = GetString(r, *n, "format")) {
            FormatWords f;
            if (const auto e = ParseFormatMarks(*text, f)) {
                r.diag.Error(InText(r, OriginOf(r, *n), 0, CharacterColumn(*text, e->offset)), e->text);
            } else {
                for (int w = 1; w <= 2; ++w) {
                    s.window_attribute_word2[w] = f.word2;
                    s.window_attribute_word3[w] = f.word3;
                }
            }
        }
    }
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
    if (const toml::node* n = t.get("iterations")) {
        if (const auto v = GetIntegerIn(r, *n, "iterations", 0, 32767)) {
            s.first_iteration_flag = s.second_iteration_flag = *v > 0;
            s.iteration_count = static_cast<int16_t>(*v);
            r.iteration = *v > 0;
        }
    }
    if (const toml::node* n = t.get("raw"))
        r.state_raw = ReadRawBytes(r, *n, sheet::kStateBlockBytes, kFirstRawStateByte, "the worksheet state");
    if (const toml::node* n = t.get("save_mode"))
        if (const auto v = GetChoice(r, *n, "save_mode", kSaveModes)) s.save_mode = *v;
    if (const toml::node* n = t.get("pointer")) {
        if (const auto text = GetString(r, *n, "pointer")) {
            int16_t c, row;
            if (ParseCell(r, *text, PosOf(r, *n), c, row)) s.pointer_column = c, s.pointer_row = row;
        }
    }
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
