// Input templates: the masks that fix what may be typed where in a cell entry.
//
// A template applies to the cells of a range listed in the application's template table
// (set by a macro; not saved). Each row of the table, first column c:
//
//   c     help topic number shown when validation fails (optional)
//   c+1   the range the row applies to (address or range name, as text)
//   c+2   the mask text; empty or not a text: the mask comes from the cell's format
//   c+3   validation: an expression as text, or ":" and a range whose last cell is a formula
//
// The cell above the table's first cell is the transfer cell: the entered value goes there
// before validation. Mask characters (every other character is a literal, shown in place
// and skipped by the cursor):
//
//   !  any character, made upper case      N  a letter or a digit
//   #  digit, blank, + or -                P  a character allowed in file names
//   9  a digit                             X  any character
//   A  a letter                            Y  Y or N, upper case
//   L  Y, N, T or F, upper case
//
// The decimal point at a # or 9 position of a numeric template aligns the digits typed so
// far before the mask's decimal point; the mask's first separator typed at a 9 position of
// a date template closes the digit group ("3-" gives "03-").
//
// Template lines have exactly the mask's length; positions count from 0 here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/format.h"

namespace entry {

enum class TemplateKind : uint8_t { kText = 0, kNumeric = 1, kLogical = 2, kDate = 3, kTime = 4 };

// The range TEMPLATETABLE names; not in force while its first row is 0.
struct TemplateTable {
    int16_t first_column;
    int16_t first_row;
    int16_t last_column;
    int16_t last_row;
};
extern TemplateTable g_template_table;

// The template that applies during one entry (row 0 and an empty mask: none).
struct Template {
    int16_t row = 0;  // worksheet row of the template table that applies
    TemplateKind kind = TemplateKind::kText;
    std::string mask;
    char decimal = '.';  // the decimal point and thousands separator in force
    char thousands = ',';
    bool Active() const { return !mask.empty(); }
};
extern Template g_template;

// No table, no template in force (application load, tests).
void ResetTemplates();
// The template state of an entry is cleared on every exit.
inline void ClearTemplate() {
    g_template = Template{};
}

bool IsMaskCharacter(char c);

// The mask a date, time or logical format gives (and its kind), or an empty mask when the
// format has none.
std::string DerivedMask(calc::FormatWords words, const calc::FormatSettings& settings,
                        TemplateKind& kind);

// Finds the table row that applies to the cell (the smallest range holding it; the first of
// equal ones), sets g_template and returns its mask (empty: no template).
std::string BuildTemplate(int column, int row);

// --- Template lines -------------------------------------------------------------------------

int FirstMaskPosition(std::string_view mask);                   // mask.size() when there is none
int NextMaskPosition(std::string_view mask, int position);      // mask.size() past the last
int PreviousMaskPosition(std::string_view mask, int position);  // -1 before the first

// The mask with every mask character replaced by a blank.
std::string EmptyTemplateLine(std::string_view mask);

// The character the mask position takes for `c` (converted), or 0 when it refuses it.
char AcceptedCharacter(char mask_char, char c, TemplateKind kind);

enum class Typed : uint8_t { kTyped, kRefused };
// Types one character at the cursor: the mask decides; in insert mode the characters from
// the cursor on shift one mask position right first (literals stay, the last falls off).
// The cursor moves to the next mask position (for the decimal point: past the mask's
// decimal point; for a date separator: past the closed group).
Typed TypeIntoTemplate(const Template& t, std::string& line, int& cursor, char c, bool overtype);

// Re-enters an existing text into the template: its literals are taken out in order, the
// rest typed into an empty line as if by hand. The cursor of the result is the first mask
// position.
std::string FitTextToTemplate(const Template& t, std::string_view text);

}  // namespace entry
