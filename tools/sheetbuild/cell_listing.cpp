/*
 * Splits one line of a cell listing into address, content and marks. ParseListingLine cuts off the
 * address, then lets the next character decide between marks alone, a label (passed to Label) and
 * a value token. The views in the result point into the caller's line, which must outlive them,
 * and the offsets count from its start.
 */
#include "sheetbuild/cell_listing.h"

namespace sheetbuild {
namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The bar is both a label prefix and the separator before marks, so ParseListingLine tests for the
// separator first.
bool Prefix(char c) { return c == '\'' || c == '"' || c == '^' || c == '\\' || c == '|'; }

// A "|" at `i` that separates the marks: a blank before it, a blank or the end after it.
bool Separator(std::string_view s, size_t i) {
    return s[i] == '|' && i > 0 && Blank(s[i - 1]) && (i + 1 == s.size() || Blank(s[i + 1]));
}

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && Blank(s[i])) ++i;
    return i;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

// A label from `at` to the last separator (or the end).
void Label(std::string_view line, size_t at, ListingLine& out) {
    // The search starts after the label's first character, so a "|" prefix is not taken for a
    // separator. Later hits replace earlier ones: "A1 'a | b | input" gives the text "'a | b" and
    // the marks "input".
    size_t sep = std::string_view::npos;
    for (size_t i = at + 1; i < line.size(); ++i)
        if (Separator(line, i)) sep = i;
    out.content = ListingLine::Content::kLabel;
    out.text_at = at;
    out.text = TrimRight(line.substr(at, sep == std::string_view::npos ? line.size() - at : sep - at));
    out.prefixed = Prefix(line[at]);
    if (sep != std::string_view::npos) {
        // With the separator at the end of the line this is line.size(), where substr still gives
        // an empty view.
        out.marks_at = SkipBlanks(line, sep + 1);
        out.marks = TrimRight(line.substr(out.marks_at));
    }
}

}  // namespace

bool StartsValue(std::string_view text, std::string_view currency) {
    if (text.empty()) return false;
    const char c = text.front();
    if ((c >= '0' && c <= '9') || std::string_view(".+-$(,#@").find(c) != std::string_view::npos)
        return true;
    // The whole currency string must lead the text: with "kr", "kr5" starts a value and "k5" does
    // not.
    return !currency.empty() && text.substr(0, currency.size()) == currency;
}

ListingLine ParseListingLine(std::string_view line, std::string_view currency) {
    ListingLine out;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t i = SkipBlanks(line, 0);
    if (i == line.size() || line[i] == '#') return out;
    out.kind = ListingLine::Kind::kCell;
    out.address_at = i;
    while (i < line.size() && !Blank(line[i])) ++i;
    out.address = line.substr(out.address_at, i - out.address_at);
    i = SkipBlanks(line, i);
    if (i == line.size()) return out;  // a blank cell
    // The blank after the bar decides: "A1 | input" is a blank cell with marks, "A1 |input" a
    // non-printing label.
    if (Separator(line, i) || (line[i] == '|' && (i + 1 == line.size() || Blank(line[i + 1])))) {
        out.marks_at = SkipBlanks(line, i + 1);
        out.marks = TrimRight(line.substr(out.marks_at));
        return out;
    }
    if (Prefix(line[i]) || !StartsValue(line.substr(i), currency)) {
        Label(line, i, out);
        return out;
    }
    // A number or a formula: one token, in which blanks inside a string do not count.
    const size_t start = i;
    bool in_string = false;
    // A doubled quote inside a string flips the state twice and so leaves it unchanged. A bar
    // without a blank before it stays in the token, as in "5|input".
    while (i < line.size() && (in_string || !Blank(line[i]))) {
        if (line[i] == '"') in_string = !in_string;
        ++i;
    }
    if (in_string) {
        out.kind = ListingLine::Kind::kError;
        out.error_at = start;
        out.error = "the formula's string has no closing double quote";
        return out;
    }
    out.content = ListingLine::Content::kValue;
    out.text = line.substr(start, i - start);
    out.text_at = start;
    i = SkipBlanks(line, i);
    if (i == line.size()) return out;
    if (line[i] == '|' && (i + 1 == line.size() || Blank(line[i + 1]))) {
        out.marks_at = SkipBlanks(line, i + 1);
        out.marks = TrimRight(line.substr(out.marks_at));
        return out;
    }
    // Text that begins like a value ends up here: "A1 12 Main St" reads 12 as the token and
    // reports offset 6, where "Main" starts.
    out.kind = ListingLine::Kind::kError;
    out.error_at = i;
    out.error = "a formula or number has no blanks in it; marks follow \"|\" and a label "
                "starts with its prefix";
    return out;
}

}  // namespace sheetbuild
