// Value formats and display text: a value turned into text.
//
// Two layers. NumberToText is the general number text: the shortest faithful decimal form
// of a double (editing, results, and the input of the format engine). FormatValue lays a
// number, ERR or NA into a field of W characters followed by T blanks according to the
// cell's format words; FormatDateTime does dates, times, yes/no and the plus/minus bar.
// Whatever does not fit becomes W + T asterisks. Labels are not formatted here: the
// worksheet window lays them out.
//
// The module reads the settings only through FormatSettings, which CurrentFormatSettings
// takes from the international settings, the settings block and the zero text; it shows
// nothing and reads no keys. It lives in calc, below the screen and cell entry that use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheet/cell_store.h"
#include "sheet/value_stack.h"

namespace calc {

// --- Format words -------------------------------------------------------------------------

// Word 2 of a cell's attribute triple.
struct Word2 {
    static constexpr uint16_t kGeneral = 0x0100;    // decimals adapt to the width
    static constexpr uint16_t kGlobal = 0x0200;     // use the window's global format words
    static constexpr uint16_t kPlusSign = 0x0800;   // "+" in front of positive numbers
    static constexpr uint16_t kBar = 0x1000;        // plus/minus bar
    static constexpr uint16_t kYesNo = 0x2000;      // "Y" or "N"
};

// Word 3 of a cell's attribute triple.
struct Word3 {
    static constexpr uint16_t kDecimals = 0x000F;      // decimal places, or the date code
    static constexpr uint16_t kThousands = 0x0010;     // separators between groups of three
    static constexpr uint16_t kPointAlways = 0x0020;   // decimal point even with no decimals
    static constexpr uint16_t kScientific = 0x0040;
    static constexpr uint16_t kWholeNumber = 0x0080;   // rounded to a 32-bit integer first
    static constexpr uint16_t kDropZeros = 0x0100;     // trailing zeros of the decimals go
    static constexpr uint16_t kCurrency = 0x0200;
    static constexpr uint16_t kPercent = 0x0400;       // times 100, then "%"
    static constexpr uint16_t kDateTime = 0x0800;      // date or time, code in kDecimals
    static constexpr uint16_t kCreditDebit = 0x1000;   // "CR" after negatives, "DR" after others
    static constexpr uint16_t kZeroBlank = 0x4000;     // a zero value shows blank
    static constexpr uint16_t kParentheses = 0x8000;   // negatives in parentheses
};

// The codes in the low four bits of word 3 with kDateTime.
enum DateTimeCode : uint16_t {
    kDayMonthYear = 1,     // DD-Mmm-YY (code 0 shows the same)
    kDayMonth = 2,         // DD-Mmm
    kMonthYear = 3,        // Mmm-YY
    kLongDate = 4,         // by the date setting: MM/DD/YY, DD/MM/YY, DD.MM.YY, YY-MM-DD
    kShortDate = 5,        // by the date setting: MM/DD, DD/MM, DD.MM, MM-DD
    kTime12Seconds = 6,    // HH:MM:SS AM
    kTime12 = 7,           // HH:MM AM
    kTime24Seconds = 8,    // HH, separator, MM, separator, SS (setting 4: 13h05m09s)
    kTime24 = 9,           // HH, separator, MM; also every code above
};

struct FormatWords {
    uint16_t word2 = 0;
    uint16_t word3 = 0;
    friend bool operator==(const FormatWords&, const FormatWords&) = default;
};

// The words a cell displays with in window `window` (1 or 2): its own words 2 and 3, or,
// when word 2 has kGlobal and the cell is not a text cell, the window's global words from
// the worksheet state block (offsets 0x129C + 2w and 0x12A2 + 2w).
FormatWords CellFormatWords(uint16_t word2, uint16_t word3, bool text_cell, int window);

// --- Values -------------------------------------------------------------------------------

// What a caller has to display: a double, a 32-bit integer (16-bit integers widen to it),
// ERR or NA. Strings and ranges are not values to format.
struct DisplayValue {
    enum class Kind : uint8_t { kNumber, kInteger, kErr, kNa };
    Kind kind = Kind::kNumber;
    double number = 0;    // kNumber
    int32_t integer = 0;  // kInteger

    static DisplayValue Number(double v) { return {Kind::kNumber, v, 0}; }
    static DisplayValue Integer(int32_t v) { return {Kind::kInteger, 0, v}; }
    static DisplayValue Err() { return {Kind::kErr, 0, 0}; }
    static DisplayValue Na() { return {Kind::kNa, 0, 0}; }

    bool IsNumeric() const { return kind == Kind::kNumber || kind == Kind::kInteger; }
    // The number as a double (0 for ERR and NA).
    double AsDouble() const;
    bool IsZero() const { return IsNumeric() && AsDouble() == 0; }
    bool IsNegative() const { return IsNumeric() && AsDouble() < 0; }
};

// A value-stack level as a display value: 16- and 32-bit integers, doubles (also those the
// evaluator holds on the coprocessor: they must have been spilled), ERR and NA. Nothing for
// strings and ranges.
std::optional<DisplayValue> DisplayValueOf(const sheet::StackLevel& level);
// A cell record's value: numbers, integers, ERR and NA. Nothing for blank and text cells.
std::optional<DisplayValue> DisplayValueOfCell(const sheet::CellRecord& record);

// --- Settings -----------------------------------------------------------------------------

struct FormatSettings {
    char thousands = ',';
    char decimal = '.';
    std::string_view currency = "$";
    bool currency_before = true;
    bool parentheses_allowed = false;  // word-3 kParentheses counts only when allowed
    int zero_display = 0;              // 0 zeros shown; any other: zero values show the zero text
    std::string_view zero_text;        // may start with a label prefix that aligns it
    int date_setting = 0;              // 1 M/D, 0 and 2 D/M, 3 D.M, 4 Y-M-D (long), M-D (short)
    int time_setting = 0;              // 1 ":", 2 ".", 3 ",", 4 h m s; others ":"
};

// The settings in force: separators and currency from the international settings, the
// parentheses, zero display, date and time settings from the settings block, the zero text
// from the seventh settings string. The views stay valid until those settings change.
FormatSettings CurrentFormatSettings();

// --- Fields -------------------------------------------------------------------------------

struct Field {
    int width;     // W: the text is right-aligned in it
    int trailing;  // T: blanks after it
};

// The field of a value in a column: W = column width - 1 and T = 1, except that percent
// cells and negative values shown in parentheses take the whole column (W = width, T = 0).
// A column of width 0 or less has no field (0, 0).
Field CellField(int column_width, FormatWords words, const DisplayValue& value,
                const FormatSettings& settings);

// --- Text ---------------------------------------------------------------------------------

// The general number text: 15 significant digits, trailing zeros dropped; fixed for decimal
// exponents -8 to 14 ("0.0012", "123.5"), else scientific ("1.E+15", "1.5E-10"). Zero is
// "0". `decimal` is the decimal point character. A value that is not finite (never left by
// the evaluator) gives "ERR".
std::string NumberToText(double value, char decimal);
std::string NumberToText(double value);  // with the international decimal point

// The display text of a number, ERR or NA in W + T characters exactly (negative W or T
// count as 0).
std::string FormatValue(const DisplayValue& value, FormatWords words, int width, int trailing,
                        const FormatSettings& settings);

// Dates, times, yes/no and the plus/minus bar in W + T characters exactly; the cell-entry
// templates start from this text. Zero is not treated apart here. Words with none of those
// formats give FormatValue's text.
std::string FormatDateTime(const DisplayValue& value, FormatWords words, int width, int trailing,
                           const FormatSettings& settings);

}  // namespace calc
