// The control panel, the status line and the mode word: indicators at their columns, the
// status texts of held keys, text expansion, mode words and their override, the cell line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/recalc.h"
#include "core/key_state.h"
#include "pc/keyboard.h"
#include "screen/mouse_events.h"
#include "screen_fixture.h"

namespace screen_test {
namespace {

using screen::ExpandText;
using screen::StatusText;

// Checks the control panel, the status line and the mode word by changing global state, having the
// screen drawn and reading characters and attributes back from screen memory. A test sets flags,
// cells or settings, calls Draw or a redraw function, then compares whole stretches of a line, so
// stray characters are caught as well as missing ones. Some calls act at once on a screen that is
// set up, while settings written directly need a redraw before they show. Table tests that change
// lasting state call Start again for each case, so one case does not colour the next.
constexpr int kStatusRow = 25;

// Builds the date as the @ mark in a text expands to it: two-digit day, month name, then two year
// digits for 1900 to 1999 and four otherwise. 5 March 1994 gives "05-Mar-94", while the same day
// in 2024 gives "05-Mar-2024". The length is therefore 9 or 11, and callers have to work with
// size() instead of a fixed width.
std::string Today() {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const pc::DosDateTime t = pc::GetDosDateTime();
    // Room for two digits and the terminating zero.
    char day[3];
    std::snprintf(day, sizeof day, "%02d", t.day);
    const std::string year = t.year >= 1900 && t.year <= 1999 ? std::to_string(t.year).substr(2) : std::to_string(t.year);
    // The month counts from 1 and the table from 0.
    return std::string(day) + "-" + kMonths[t.month - 1] + "-" + year;
}

// Adds to the base fixture the removal of the status sources a test may have installed.
class StatusLineTest : public ScreenTest {
protected:
    // The sources are program-wide, so they are emptied here; otherwise a CMD or RO from one test
    // would show in the line of the next.
    void TearDown() override {
        screen::InstallStatusSources({});
        ScreenTest::TearDown();
    }
};

TEST_F(StatusLineTest, IndicatorsStandAtTheirColumnsAndTheModeWordAtTheEnd) {
    // Set before Draw, which reads the flags when it paints the line.
    pc::BiosSetShiftFlags(pc::kShiftNumLock | pc::kShiftCapsLock);
    // The first source switches CMD on; the second, left null here, is the one for RO.
    screen::InstallStatusSources({[] { return true; }, nullptr});
    Draw();
    // NUM, CAP and CMD begin at columns 24, 28 and 32 and end at 34; 41 blanks then lead to READY
    // in columns 76 to 80. The word reaches the last column, so Text has no trailing blanks to
    // trim.
    EXPECT_EQ(Text(kStatusRow), std::string(23, ' ') + "NUM CAP CMD" + std::string(41, ' ') + "READY");
    EXPECT_EQ(Attrs(kStatusRow, 24, 3), "717171");
    EXPECT_EQ(Attrs(kStatusRow, 23, 1), "17") << "the rest of the line in colour entry 0";
    EXPECT_EQ(Attrs(kStatusRow, 76, 5), "4747474747");
}

// Switches on one indicator at a time on a fresh screen and expects its word at its column with
// only blanks before it.
TEST_F(StatusLineTest, EachIndicatorWhileItsStateIsOn) {
    struct Case {
        const char* text;
        int column;
        // A plain function pointer, so the lambdas capture nothing and work on global state alone.
        void (*set)();
    };
    const Case cases[] = {
        {"OVR", 3, [] { core::g_key_event.overwrite = 1; }},
        {"END", 7, [] { core::g_key_event.end_prefix = 1; }},
        {"ALL", 11, [] { sheet::g_state.save_mode = -1; }},
        {"BOTH", 11, [] { sheet::g_state.save_mode = 1; }},
        {"SUB", 16, [] { sheet::g_state.combine_mode = -1; }},
        {"ADD", 16, [] { sheet::g_state.combine_mode = 1; }},
        {"SCR", 20, [] { pc::BiosSetShiftFlags(pc::kShiftScrollLock); }},
        {"CALC", 36, [] { calc::g_recalc.needed = true; }},
        {"RO", 41, [] { screen::InstallStatusSources({nullptr, [] { return true; }}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Clears what the case before switched on. ALL and BOTH share column 11, and SUB and ADD
        // share column 16, so leftovers would mix.
        Start(Config());
        Draw();
        // The blank line before the change shows that the word comes from set() and was not there
        // already. 45 columns reach past RO, which ends at column 42.
        EXPECT_EQ(Text(kStatusRow, 1, 45), std::string(45, ' '));
        c.set();
        screen::RedrawStatusLine();
        // For CALC at column 36 this is 35 blanks and the word, 39 characters, so an indicator
        // wrongly lit further left fails the comparison too.
        const std::string expected = std::string(c.column - 1, ' ') + c.text;
        EXPECT_EQ(Text(kStatusRow, 1, static_cast<int>(expected.size())), expected);
        // Takes back the source of the RO case, so that a case added after it starts without one.
        screen::InstallStatusSources({});
    }
}

// Num Lock stays on throughout, so NUM at column 24 tells whether the indicators or a status text
// are showing. With Alt and Ctrl held together, the Alt text wins.
TEST_F(StatusLineTest, AHeldKeyShowsItsStatusText) {
    pc::BiosSetShiftFlags(pc::kShiftNumLock);
    screen::SetStatusText(StatusText::kAlt, "Alt+R Report");
    screen::SetStatusText(StatusText::kCtrl, "Ctrl text");
    Draw();
    EXPECT_EQ(Text(kStatusRow, 24, 3), "NUM") << "nothing held: the indicators";
    struct Case {
        uint8_t held;
        const char* shown;
    };
    const Case cases[] = {
        {pc::kShiftAlt, "Alt+R Report"},
        {pc::kShiftCtrl, "Ctrl text"},
        {pc::kShiftAlt | pc::kShiftCtrl, "Alt+R Report"},
        {pc::kShiftLeft, ""},  // no Shift text: the indicators stay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Num Lock is passed along with the held key so that NUM can come back when no text
        // applies.
        pc::BiosSetShiftFlags(static_cast<uint8_t>(pc::kShiftNumLock | c.held));
        screen::RedrawStatusLine();
        // An empty string marks the case in which the held key has no text.
        if (*c.shown != 0) {
            // The zero-length Text only supplies a std::string for the + operators. "Alt+R Report"
            // has 12 characters, so 12 blanks must follow; the last of them is column 24, where
            // the N of NUM would stand.
            EXPECT_EQ(Text(kStatusRow, 1, 24), Text(kStatusRow, 1, 0) + c.shown + std::string(24 - std::strlen(c.shown), ' '));
            EXPECT_EQ(Attr(kStatusRow, 1), 0x71);
        } else {
            EXPECT_EQ(Text(kStatusRow, 24, 3), "NUM");
        }
    }
    pc::BiosSetShiftFlags(pc::kShiftAlt | pc::kShiftNumLock);
    screen::SetStatusText(StatusText::kAlt, "");
    EXPECT_EQ(Text(kStatusRow, 24, 3), "NUM") << "an emptied Alt text gives the indicators back";
}

// Bars split a text into left, centred and right parts, # becomes the page number and @ the date.
// The middle part starts at half the width less half its own length: "centre" in 20 columns gets
// 10 - 3 = 7 blanks before it. A leading quote and its partner are dropped, the result is padded
// or cut to the width, and a negative width gives an empty string.
TEST_F(StatusLineTest, TextExpansion) {
    struct Case {
        const char* text;
        int width;
        std::string expanded;
    };
    // The date has 9 or 11 characters, so the blanks in the first case are computed from its size.
    // With 11 they are 29 on both sides: 6 + 29 + 11 + 29 + 5 = 80.
    const std::string date = Today();
    const Case cases[] = {
        {"Page #|@|Total", 80,
         "Page 1" + std::string(40 - 6 - date.size() / 2, ' ') + date +
             std::string(80 - 40 - (date.size() + 1) / 2 - 5, ' ') + "Total"},
        {"Left|Mid", 20, "Left     Mid        "},           // 20 / 2 - 4 - 3 / 2 blanks between
        {"A long left part|Mid", 20, "A long left partMid "},  // no room: no blanks
        {"|centre", 20, "       centre       "},
        {"a||z", 20, "a" + std::string(18, ' ') + "z"},
        {"\"quoted\"", 10, "quoted    "},
        {"cut to the width", 6, "cut to"},
        {"left|right   ", 20, "left    right       "},  // trailing blanks go first
        {"anything", -1, ""},
    };
    Draw();  // texts are trimmed once the screen is set up
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandText(c.text, c.width), c.expanded);
    }
}

// A backslash and a cell address expand to what the cell displays: a label without its prefix, a
// number in its format, nothing for a missing cell. Letters may be lower case, a range gives its
// first cell, and a name that cannot be resolved stays as written.
TEST_F(StatusLineTest, ABackslashTextShowsACellsContents) {
    Label(1, 1, "'hello");
    Number(2, 1, 1234.5, kProtected, {0x2000, 0, 0x0012});  // 2 decimals with separators
    State(3, 1, CellFlags::kNa);
    struct Case {
        const char* text;
        const char* expanded;
    };
    const Case cases[] = {
        {"\\A1", "hello"}, {"\\b1", "1,234.50"}, {"\\C1", "@NA"}, {"\\D1", ""}, {"\\A1..B2", "hello"}, {"\\nosuch", "\\nosuch"},
    };
    // The text is still padded to the width, here three characters and five blanks.
    EXPECT_EQ(ExpandText("\\A1", 8), "\\A1     ") << "before the screen is set up the text stays";
    Draw();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The expansion comes back at the full 12 columns, so the expected text is padded
        // likewise.
        EXPECT_EQ(ExpandText(c.text, 12), c.expanded + std::string(12 - std::strlen(c.expanded), ' '));
    }
}

TEST_F(StatusLineTest, PanelLinesShowTheApplicationTexts) {
    Draw();
    // No redraw follows, because setting a text on a screen that is set up shows it at once.
    screen::SetPanelText(2, "Second|line");
    screen::SetPanelText(3, "\"Third\"");
    EXPECT_EQ(Text(1), "A1:");
    // The same centring as in text expansion: 80 / 2 - 6 - 4 / 2 = 32 blanks after "Second".
    EXPECT_EQ(Text(2), "Second" + std::string(32, ' ') + "line");
    EXPECT_EQ(Text(3), "Third");
    // The last column has the panel colour too, so the line is painted to its full width and not
    // just under the text.
    EXPECT_EQ(Attrs(3, 80, 1), "71");
    screen::SetPanelText(1, "My application");
    EXPECT_EQ(Text(1), "My application") << "a line-1 text replaces the cell line";
    screen::MovePointerTo(2, 2);
    EXPECT_EQ(Text(1), "My application");
    // The cell line is still kept up to date behind the application text, with its two trailing
    // blanks.
    EXPECT_EQ(screen::g_panel.cell_line, "B2:  ");
}

// Runs through the modes on one screen without restarting, so that a shorter word follows a longer
// one, as EDIT follows POINT. A mode number without a word of its own, 3 here, shows READY.
TEST_F(StatusLineTest, ModeWords) {
    Draw();
    struct Case {
        int16_t mode;
        const char* word;
        uint8_t colour;
    };
    const Case cases[] = {
        {core::kModeWait, "WAIT", 0xCF}, {core::kModePoint, "POINT", 0x47}, {core::kModeEdit, "EDIT", 0x47},
        {core::kModeMenu, "MENU", 0x47}, {core::kModeFind, "FIND", 0x47},  {core::kModeReady, "READY", 0x47},
        {3, "READY", 0x47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        screen::SetMode(c.mode);
        // The word ends in column 80: WAIT with four letters starts at 77, POINT with five at 76.
        const int start = 81 - static_cast<int>(std::strlen(c.word));
        // Columns 75 to 80 are compared, so WAIT must have two blanks before it.
        EXPECT_EQ(Text(kStatusRow).substr(74), std::string(start - 75, ' ') + c.word);
        EXPECT_EQ(Attr(kStatusRow, start), c.colour);
        EXPECT_EQ(Attr(kStatusRow, start - 1), 0x17) << "the longer word before is blanked";
    }
}

// An override replaces the mode word, a pair of quotes hides it, and an empty string gives the
// word back to the mode.
TEST_F(StatusLineTest, ModeOverrideReplacesOrHidesTheWord) {
    Draw();
    screen::SetModeOverride("CALCULATING!");
    // Twelve characters ending in column 80 start at column 69, which is index 68.
    EXPECT_EQ(Text(kStatusRow).substr(68), "CALCULATING!");
    screen::SetModeOverride("\"\"");
    EXPECT_EQ(Text(kStatusRow), "");
    screen::SetModeOverride("");
    screen::SetMode(core::kModePoint);
    EXPECT_EQ(Text(kStatusRow).substr(75), "POINT");

    sheet::g_settings.mode_on_line1 = 1;  // the word on line 1 instead
    // The setting is written directly, so the whole screen is drawn again to move the word from
    // the status line.
    screen::RedrawAll();
    EXPECT_EQ(Text(1).substr(75), "POINT");
    EXPECT_EQ(Text(kStatusRow), "");
}

TEST_F(StatusLineTest, ANormalStatusTextKeepsTheModeWordOffIt) {
    screen::SetStatusText(StatusText::kNormal, "Press F1 for help");
    Draw();
    // The text fills 17 columns and 58 blanks lead to READY at column 76.
    EXPECT_EQ(Text(kStatusRow), "Press F1 for help" + std::string(58, ' ') + "READY");
    EXPECT_EQ(Attr(kStatusRow, 30), 0x71);
    screen::SetMode(core::kModeWait);
    EXPECT_EQ(Text(kStatusRow), "Press F1 for help" + std::string(59, ' ') + "WAIT");
    // Column 76 held the R of READY. With a normal status text in force it returns to 0x71, not to
    // the 0x17 of a plain status line.
    EXPECT_EQ(Attr(kStatusRow, 76), 0x71) << "blanked in the status colour";
}

// A cell line holds the address, the protection mark, F for a formula, the kind in brackets and
// the contents. The mark is U for an unprotected cell and PR for a protected one while protection
// is on; with protection off nothing takes its place, which leaves two blanks, as in "B2:  (V)
// -3".
TEST_F(StatusLineTest, CellLines) {
    struct Case {
        const char* what;
        void (*make)();
        int column;
        int row;
        const char* line;
    };
    // kSkip turns (V) into (VOV) and (L) into (LOV). An erased label keeps its kind and prefix, a
    // hidden cell ends after its address, and labels_hidden takes away the address itself.
    const Case cases[] = {
        {"unprotected formula", [] { Number(3, 7, 12.5, CellFlags::kFormula); }, 3, 7, "C7: U F (V) 12.5"},
        {"missing cell", [] {}, 1, 1, "A1:  "},
        {"protected, protection on",
         [] {
             Label(1, 1, "^title");
             sheet::g_state.global_protection = 1;
         },
         1, 1, "A1: PR (L) ^title"},
        {"protected, protection off", [] { Number(2, 2, -3); }, 2, 2, "B2:  (V) -3"},
        {"overridden value", [] { Number(4, 4, 1E20, kProtected | CellFlags::kSkip | CellFlags::kFormula); }, 4, 4,
         "D4:  F (VOV) 1.00000E+20"},
        {"overridden label",
         [] {
             Label(1, 2, "'x");
             ASSERT_TRUE(sheet::Find(1, 2));
             ASSERT_TRUE(sheet::SetFlags(static_cast<uint16_t>(sheet::g_cursor.flags | CellFlags::kSkip)));
         },
         1, 2, "A2:  (LOV) 'x"},
        {"fixed label",
         [] {
             ASSERT_EQ(sheet::PushString("\"fixed"), sheet::StackStatus::kOk);
             ASSERT_EQ(sheet::StoreCompactLabel(5, 5, 0), sheet::StoreStatus::kOk);
         },
         5, 5, "E5: U (F) \"fixed"},
        {"empty label", [] { Label(6, 6, "'"); }, 6, 6, "F6:  (L) '"},
        {"erased label keeps its prefix",
         [] {
             Label(2, 6, "^gone");
             ASSERT_TRUE(sheet::Find(2, 6));
             ASSERT_TRUE(sheet::SetFlags(
                 static_cast<uint16_t>((sheet::g_cursor.flags & ~CellFlags::kStateMask) | CellFlags::kBlank)));
         },
         2, 6, "B6:  (L) ^"},
        {"blank value", [] { Blank(3, 6, 0, sheet::kDefaultAttributes); }, 3, 6, "C6: U (V) "},
        {"NA", [] { State(1, 3, CellFlags::kNa, 0); }, 1, 3, "A3: U (V) @NA"},
        {"ERR", [] { State(1, 4, CellFlags::kErr); }, 1, 4, "A4:  (V) @ERR"},
        {"hidden", [] { Number(1, 5, 7, kProtected, {0x2080, 0x4200, 0}); }, 1, 5, "A5:  "},
        {"labels hidden",
         [] {
             Number(1, 6, 0.25);
             sheet::g_settings.labels_hidden = -1;
         },
         1, 6, " (V) 0.25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Some cases set global protection or hide the labels, which must not reach the cases
        // after them.
        Start(Config());
        c.make();
        // The line is built straight from the sheet without drawing, so trailing blanks are not
        // trimmed and count in the comparison.
        EXPECT_EQ(screen::BuildCellLine(c.column, c.row), c.line);
    }
}

// The bar needs a machine with a mouse, a started driver and the setting, all in place before
// Draw.
TEST_F(StatusLineTest, TheMouseBarStandsRightOfTheWindows) {
    Start(Config(pc::AdapterClass::Vga, true));
    screen::StartMouse();
    sheet::g_settings.mouse_bar = 1;
    Draw();
    // Rows 4 to 8 of column 79 hold one symbol each: the left, right, up and down arrowheads of
    // the PC character set and a question mark. The ? is no hex digit, so it ends the escape
    // before it.
    EXPECT_EQ(Text(4, 79, 1) + Text(5, 79, 1) + Text(6, 79, 1) + Text(7, 79, 1) + Text(8, 79, 1), "\x11\x10\x1E\x1F?");
    EXPECT_EQ(Attr(6, 79), 0x30);
}

TEST_F(StatusLineTest, PromptBoxWithPullDownMenus) {
    Draw();
    screen::OpenPromptBox(" Y to Confirm");
    EXPECT_EQ(Text(2), " Y to Confirm") << "without pull-down menus the prompt is on line 2";

    sheet::g_settings.pull_down_menus = 1;
    sheet::g_settings.edit_box_left = 10;
    sheet::g_settings.edit_box_top = 8;
    Draw();
    // Read after the second Draw, so that it holds just what the box is about to cover.
    const std::string before = Text(9);
    screen::OpenPromptBox("Sure?");
    // Five characters of text and two borders make the box seven wide, columns 10 to 16. The text
    // stands one row below the top edge, and the shadow falls in column 17.
    EXPECT_EQ(Text(8, 10, 7), "\xDA\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Text(9, 10, 7), "\xB3Sure?\xB3");
    EXPECT_EQ(Attr(9, 11), 0x71);
    EXPECT_EQ(Attr(9, 17), 0x07) << "the shadow";
    screen::ClosePromptBox();
    EXPECT_EQ(Text(9), before);
}

}  // namespace
}  // namespace screen_test
