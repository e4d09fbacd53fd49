/*
 * Finds the mask that governs a cell and makes text obey it. BuildTemplate searches the table on
 * the sheet for the smallest range around the cell, takes its mask or derives one from the cell's
 * format, and leaves the result in g_template. Typing goes through TypeIntoTemplate, which tests
 * the character against the mask character at the cursor and moves on over literals;
 * FitTextToTemplate replays an existing text through that same path. A line has the mask's length
 * throughout, so one index serves both.
 */
#include "entry/templates.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/value_stack.h"

namespace entry {

// Where the table lies on the sheet: first_row 0 means there is none, the column after
// first_column holds the range texts and the one after that the masks.
TemplateTable g_template_table;
// Overwritten by each BuildTemplate call, so an editor holding a pointer to it must finish before
// the next call.
Template g_template;

void ResetTemplates() {
    g_template_table = TemplateTable{};
    g_template = Template{};
}

namespace {

// Characters a P position accepts: those of file names.
constexpr std::string_view kFileNameCharacters =
    "#$%&()*-.0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz{}~";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The cell's text (text cells and compact labels), false for any other cell.
bool CellText(int column, int row, std::string& out) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return false;
    // Find has moved the shared sheet cursor to the cell; the flags, the length and the text below
    // are all read through it.
    const uint16_t kind = sheet::g_cursor.flags & sheet::CellFlags::kKindMask;
    if (kind != sheet::CellFlags::kText && kind != sheet::CellFlags::kCompactLabel) return false;
    if ((sheet::g_cursor.flags & sheet::CellFlags::kStateMask) != sheet::CellFlags::kValue)
        return false;
    out.assign(static_cast<size_t>(sheet::TextLength()), '\0');
    sheet::ReadText(out.data(), static_cast<int>(out.size()));
    return true;
}

// A range text of the table (address, range or range name) as a range.
bool RangeOfText(std::string_view text, sheet::CellRange& out) {
    // The text is parsed from the value stack, so the depth is restored whether parsing succeeds
    // or not. Errors are quiet because a bad text only takes its row out of the search.
    const int level = sheet::StackDepth();
    if (sheet::PushString(text) != sheet::StackStatus::kOk) return false;
    const bool ok = sheet::ParseRangeOrName(out, sheet::Report::kQuiet);
    sheet::PopTo(level);
    return ok;
}

// The mask's decimal point (a literal), or -1.
int DecimalPosition(const Template& t) {
    for (size_t i = 0; i < t.mask.size(); ++i)
        if (t.mask[i] == t.decimal) return static_cast<int>(i);
    return -1;
}

// The first literal of a mask: the separator that closes a date's digit group.
char FirstSeparator(std::string_view mask) {
    // The result is 0 when the mask has no literal, so the caller has to rule out a typed 0 before
    // comparing.
    for (char c : mask)
        if (!IsMaskCharacter(c)) return c;
    return 0;
}

// With mask "99-99" and `from` 0, "12-3 " becomes "11-23"; the caller then overwrites position 0
// with the new character.
void ShiftRight(std::string_view mask, std::string& line, int from) {
    // Walk the mask positions from the last one back to `from`, each taking its left
    // neighbour's character; the last one's falls off.
    int p = PreviousMaskPosition(mask, static_cast<int>(mask.size()));
    while (p > from) {
        const int left = PreviousMaskPosition(mask, p);
        if (left < from) break;
        line[p] = line[left];
        p = left;
    }
}

// The decimal point at a # or 9 position of a numeric template.
Typed TypeDecimalPoint(const Template& t, std::string& line, int& cursor) {
    // The point moves the digits rather than being stored. With mask "###.##", typing 1, 2 and the
    // point turns "12 .  " into " 12.  " and puts the cursor at 4. Past the point, or in a mask
    // without one, it is refused.
    const int dp = DecimalPosition(t);
    if (dp < 0 || cursor > dp) return Typed::kRefused;
    // Digits typed so far in the integer part, then right-aligned against the point.
    std::string digits;
    // Only digits left of the cursor are kept; whatever stood between cursor and point is blanked.
    for (int p = FirstMaskPosition(t.mask); p < cursor && p < dp; p = NextMaskPosition(t.mask, p))
        if (line[p] != ' ') digits += line[p];
    for (int p = FirstMaskPosition(t.mask); p < dp; p = NextMaskPosition(t.mask, p)) line[p] = ' ';
    int p = PreviousMaskPosition(t.mask, dp);
    for (int i = static_cast<int>(digits.size()) - 1; i >= 0 && p >= 0; --i) {
        line[p] = digits[i];
        p = PreviousMaskPosition(t.mask, p);
    }
    cursor = NextMaskPosition(t.mask, dp);
    return Typed::kTyped;
}

// The mask's first separator at a 9 position of a date template: the digit group closes.
Typed CloseDateGroup(const Template& t, std::string& line, int& cursor) {
    // The group is the run of 9s around the cursor, which the caller has checked stands on a 9.
    int start = cursor;
    while (start > 0 && t.mask[start - 1] == '9') --start;
    int end = cursor;
    while (end < static_cast<int>(t.mask.size()) && t.mask[end] == '9') ++end;
    std::string digits;
    for (int p = start; p < cursor; ++p)
        if (line[p] != ' ') digits += line[p];
    // Groups are filled with zeros to two digits at most: in "99/99/999", 3 and the separator give
    // "03" with the cursor at 3, while 5 in the last group gives "05" and a blank.
    const int width = std::min(2, end - start);
    while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
    for (int p = start; p < end; ++p)
        line[p] = p - start < static_cast<int>(digits.size()) ? digits[p - start] : ' ';
    cursor = NextMaskPosition(t.mask, end - 1);
    return Typed::kTyped;
}

}  // namespace

// Decides what is a place to fill and what is a literal. A character added here also needs a case
// in AcceptedCharacter, which refuses those it does not know.
bool IsMaskCharacter(char c) {
    switch (c) {
        case '!':
        case '#':
        case '9':
        case 'A':
        case 'L':
        case 'N':
        case 'P':
        case 'X':
        case 'Y':
            return true;
        default:
            return false;
    }
}

std::string DerivedMask(calc::FormatWords words, const calc::FormatSettings& settings,
                        TemplateKind& kind) {
    using calc::Word2;
    using calc::Word3;
    if (words.word2 & Word2::kYesNo) {
        kind = TemplateKind::kLogical;
        return "L";
    }
    // An empty mask tells BuildTemplate that the format asks for no template; `kind` is then
    // untouched.
    if (!(words.word3 & Word3::kDateTime)) return {};
    const std::string sep = settings.date_setting == 3   ? "."
                            : settings.date_setting == 4 ? "-"
                                                         : "/";
    const int ts = settings.time_setting;
    const std::string tsep = ts == 2 ? "." : ts == 3 ? "," : ts == 4 ? "h" : ":";
    int code = words.word3 & Word3::kDecimals;
    // Code 0 stands for the day-month-year format.
    if (code == 0) code = calc::kDayMonthYear;
    kind = TemplateKind::kDate;
    switch (code) {
        case calc::kDayMonthYear:
            return "99-AAA-999";
        case calc::kDayMonth:
            return "99-AAA";
        case calc::kMonthYear:
            return "AAA-999";
        case calc::kLongDate:
            return "99" + sep + "99" + sep + "999";
        case calc::kShortDate:
            return "99" + sep + "99";
        default:
            break;
    }
    // The date codes have all returned above, so what is left is a time.
    kind = TemplateKind::kTime;
    switch (code) {
        case calc::kTime12Seconds:
            return "99:99:99 AM";
        case calc::kTime12:
            return "99:99 AM";
        case calc::kTime24Seconds:
            // Time setting 4 puts a letter after each group, "99h99m99s"; setting 2 gives
            // "99.99.99".
            return "99" + tsep + "99" + (ts == 4 ? "m" : tsep) + "99" + (ts == 4 ? "s" : "");
        default:
            return "99" + tsep + "99" + (ts == 4 ? "m" : "");
    }
}

std::string BuildTemplate(int column, int row) {
    // Reset first, so that each early return leaves no mask of an earlier cell behind. The
    // separators are set next because the numeric test further down compares against them.
    g_template = Template{};
    g_template.decimal = sheet::g_international.decimal;
    g_template.thousands = sheet::g_international.thousands;
    const TemplateTable& table = g_template_table;
    if (table.first_row == 0) return {};

    // The smallest range that holds the cell; the first of equal ones.
    int best_row = 0;
    long best_area = 0;
    for (int r = table.first_row; r <= table.last_row; ++r) {
        std::string text;
        sheet::CellRange range{};
        // A row without a range text, or with one that does not parse, is passed over.
        if (!CellText(table.first_column + 1, r, text) || !RangeOfText(text, range)) continue;
        if (column < range.first_column || column > range.last_column || row < range.first_row ||
            row > range.last_row)
            continue;
        // Both ends count: columns 1 to 3 and rows 1 to 10 make 30 cells. The cast comes before
        // the multiplication so that the product is computed as a long.
        const long area = static_cast<long>(range.last_column - range.first_column + 1) *
                          (range.last_row - range.first_row + 1);
        if (best_row == 0 || area < best_area) {
            best_row = r;
            best_area = area;
        }
    }
    if (best_row == 0) return {};

    // The target cell: does it exist, is it a text cell, and its format words.
    bool exists = false;
    bool text_cell = false;
    calc::FormatWords words;
    {
        sheet::ReadOnlyLookups read_only;
        exists = sheet::Find(column, row);
        const uint16_t kind = sheet::g_cursor.flags & sheet::CellFlags::kKindMask;
        // The cursor's flags describe the cell only when Find succeeded, hence the test of
        // `exists` first.
        text_cell =
            exists && (kind == sheet::CellFlags::kText || kind == sheet::CellFlags::kCompactLabel);
        sheet::LoadAttributes();
        words = calc::CellFormatWords(sheet::g_cursor.attributes.word2,
                                      sheet::g_cursor.attributes.word3, text_cell,
                                      sheet::g_state.current_window);
    }

    std::string mask;
    TemplateKind kind = TemplateKind::kText;
    // A row without a mask text still selects the range; the mask then comes from the cell's
    // format.
    if (!CellText(table.first_column + 2, best_row, mask) || mask.empty()) {
        mask = DerivedMask(words, calc::CurrentFormatSettings(), kind);
        if (mask.empty()) return {};
    } else {
        const bool all_numeric = std::all_of(mask.begin(), mask.end(), [&](char c) {
            return c == '#' || c == '9' || c == g_template.decimal || c == g_template.thousands;
        });
        // An existing cell decides by its own type, whatever the mask looks like; only a missing
        // cell is judged by the mask. So "###.##" is numeric on a missing cell and text on a text
        // cell.
        kind = (!exists && all_numeric) || (exists && !text_cell) ? TemplateKind::kNumeric
                                                                  : TemplateKind::kText;
    }
    g_template.row = static_cast<int16_t>(best_row);
    g_template.kind = kind;
    g_template.mask = mask;
    return mask;
}

int FirstMaskPosition(std::string_view mask) {
    return NextMaskPosition(mask, -1);
}

// Starts after `position`, so -1 finds the first one. The mask's length is returned when none is
// left, and callers use that as the end position.
int NextMaskPosition(std::string_view mask, int position) {
    int p = position + 1;
    while (p < static_cast<int>(mask.size()) && !IsMaskCharacter(mask[p])) ++p;
    return std::min<int>(p, static_cast<int>(mask.size()));
}

// Starts before `position`, so the mask's length finds the last one; -1 means there is none.
int PreviousMaskPosition(std::string_view mask, int position) {
    int p = std::min<int>(position, static_cast<int>(mask.size())) - 1;
    while (p >= 0 && !IsMaskCharacter(mask[p])) --p;
    return p;
}

std::string EmptyTemplateLine(std::string_view mask) {
    std::string line(mask);
    for (char& c : line)
        if (IsMaskCharacter(c)) c = ' ';
    return line;
}

// Returns the character to store, which may be the upper-case form of the one typed; 0 means
// refused.
char AcceptedCharacter(char m, char c, TemplateKind kind) {
    const bool numeric = kind == TemplateKind::kNumeric;
    switch (m) {
        case '!':
            return Upper(c);
        case '#':
            if (IsDigit(c) || c == ' ' || c == '+' || c == '-') return c;
            // Outside numeric templates the decimal point is an ordinary character here.
            return !numeric && c == sheet::g_international.decimal ? c : 0;
        case '9':
            return IsDigit(c) ? c : 0;
        case 'A':
            return IsLetter(c) ? c : 0;
        case 'L': {
            const char u = Upper(c);
            return u == 'Y' || u == 'N' || u == 'T' || u == 'F' ? u : 0;
        }
        case 'N':
            return IsLetter(c) || IsDigit(c) ? c : 0;
        case 'P':
            return c != 0 && kFileNameCharacters.find(c) != std::string_view::npos ? c : 0;
        case 'X':
            return c;
        case 'Y': {
            const char u = Upper(c);
            return u == 'Y' || u == 'N' ? u : 0;
        }
        default:
            return 0;
    }
}

Typed TypeIntoTemplate(const Template& t, std::string& line, int& cursor, char c, bool overtype) {
    const int size = static_cast<int>(t.mask.size());
    // A full line leaves the cursor at the mask's length, so further characters are refused here.
    if (cursor < 0 || cursor >= size || !IsMaskCharacter(t.mask[cursor])) return Typed::kRefused;
    const char m = t.mask[cursor];
    // The decimal point and the date separator are tested before the ordinary rules, which would
    // refuse them at these positions.
    if (t.kind == TemplateKind::kNumeric && c == t.decimal && (m == '#' || m == '9'))
        return TypeDecimalPoint(t, line, cursor);
    if (t.kind == TemplateKind::kDate && m == '9' && c != 0 && c == FirstSeparator(t.mask))
        return CloseDateGroup(t, line, cursor);
    const char accepted = AcceptedCharacter(m, c, t.kind);
    if (!accepted) return Typed::kRefused;
    // The shift must come before the store, or the new character would be copied to the right as
    // well.
    if (!overtype) ShiftRight(t.mask, line, cursor);
    line[cursor] = accepted;
    cursor = NextMaskPosition(t.mask, cursor);
    return Typed::kTyped;
}

std::string FitTextToTemplate(const Template& t, std::string_view original) {
    std::string text(original);
    const bool numeric = t.kind == TemplateKind::kNumeric;
    // Take the mask's literals out of the text, each at or after the previous one.
    size_t from = 0;
    for (char m : t.mask) {
        if (IsMaskCharacter(m) || (numeric && m == t.decimal)) continue;
        const size_t at = text.find(m, from);
        if (at == std::string::npos) continue;
        text.erase(at, 1);
        from = at;
    }
    if (numeric) {
        // A missing point is added so that replaying it aligns the digits: "12" in "###.##"
        // becomes " 12.  ".
        size_t point = text.find(t.decimal);
        if (point == std::string::npos) {
            text += t.decimal;
            point = text.size() - 1;
        }
        const int dp = DecimalPosition(t);
        int room = 0;
        for (int p = FirstMaskPosition(t.mask); p < (dp < 0 ? static_cast<int>(t.mask.size()) : dp);
             p = NextMaskPosition(t.mask, p))
            ++room;
        // Leading characters that have no room are cut: "12345.6" in "###.##" becomes "345.6".
        // Once the three places are full the cursor already stands past the point, so the point
        // itself is refused and the 6 lands at position 4.
        if (static_cast<int>(point) > room) text.erase(0, point - room);
    }
    std::string line = EmptyTemplateLine(t.mask);
    int cursor = FirstMaskPosition(t.mask);
    for (char c : text) {
        if (cursor >= static_cast<int>(t.mask.size())) break;
        // A refused blank leaves its position empty and moves on, which keeps later characters in
        // their columns; other refused characters are dropped.
        if (TypeIntoTemplate(t, line, cursor, c, true) == Typed::kRefused && c == ' ')
            cursor = NextMaskPosition(t.mask, cursor);
    }
    return line;
}

}  // namespace entry
