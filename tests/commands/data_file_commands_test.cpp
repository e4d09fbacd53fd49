// The Get and Combine commands with their prompts, keys from a script: what each asks, when
// the menu stays open, and the recalculation that follows a Get but not a Combine.
#include <deque>
#include <string>
#include <vector>

#include "commands/data_file_commands.h"
#include "core/key_reader.h"
#include "core/messages.h"
#include "files/data_records.h"
#include "pc/video.h"
#include "sheet/settings_block.h"
#include "ui/menu_dispatch.h"

namespace files::testing::data_files {
namespace {

// Type appends to this queue and ScriptKey takes keys from its front, so one script can answer
// several prompts in turn.
std::deque<core::KeyCode> g_keys_left;
// The screen's rows as text when the last key is asked for.
std::vector<std::string> g_rows_at_last_key;

// A screen cell holds the character in its low byte and the attribute above it; the mask drops the
// attribute, so rows compare as plain text.
std::string RowText(int row) {
    std::string text;
    for (int c = 0; c < pc::kScreenColumns; ++c)
        text += static_cast<char>(pc::ScreenCell(row, c) & 0xFF);
    return text;
}

// Returning false on an empty queue tells the key reader that the script has no key to give.
bool ScriptKey() {
    if (g_keys_left.empty()) return false;
    // The rows are copied before the last key is handed over. For "data~" that key is Enter, so
    // the copy shows the prompt still open with "data" typed.
    if (g_keys_left.size() == 1) {
        g_rows_at_last_key.clear();
        for (int r = 0; r < pc::g_video.rows; ++r) g_rows_at_last_key.push_back(RowText(r));
    }
    core::g_key_event.key = g_keys_left.front();
    g_keys_left.pop_front();
    return true;
}

// Characters as themselves, "~" Enter, "`" Esc.
void Type(std::string_view keys) {
    // The cast to unsigned char keeps characters above 0x7F from becoming negative key codes where
    // char is signed.
    for (char c : keys)
        g_keys_left.push_back(c == '~' ? core::key::kEnter : c == '`' ? core::key::kEsc : static_cast<unsigned char>(c));
}

class DataFileCommandTest : public DataFileTest {
  protected:
    // Each test starts with A1 = 1 and B1 = A1*2 already computed as 2, so a later 2 in B1 means
    // it was not recalculated. The record coordinates count from 0: column 0, row 0 is A1 and
    // column 0, row 1 is A2.
    void SetUp() override {
        DataFileTest::SetUp();
        g_keys_left.clear();
        core::InstallKeyReader({ScriptKey});
        PutNumber(1, 1, 1);
        PutFormula(2, 1, "A1*2");
        calc::MarkAllChanged();
        calc::Recalculate();
        WriteFile("D:\\DATA.WK1", Records().Begin().Integer(0, 0, 5).Label(0, 1, "'note").End().bytes());
    }
    void TearDown() override {
        // A key left over means a prompt closed earlier than the script expected, or was not asked
        // at all.
        EXPECT_TRUE(g_keys_left.empty()) << "every key was read";
        core::InstallKeyReader({});
        DataFileTest::TearDown();
    }
};

TEST_F(DataFileCommandTest, GetRecalculatesWhenRecalculationIsAutomatic) {
    struct Case {
        int16_t automatic;
        const char* formula;
        bool calc_shown;
    };
    // The file brings 5 into A1. With automatic recalculation B1 becomes 5*2 = 10 and nothing is
    // pending; without it B1 keeps 2 and the needed flag is set.
    for (const Case& c : {Case{1, "10", false}, Case{0, "2", true}}) {
        SCOPED_TRACE(c.automatic);
        sheet::g_state.automatic_recalculation = c.automatic;
        calc::g_recalc.needed = false;
        ReleaseReservation();
        Type("DATA~");  // the default extension and the current directory complete the name
        EXPECT_EQ(commands::GetCommand(commands::kGetCode), 0);
        EXPECT_EQ(ValueAt(1, 1), "5");
        EXPECT_EQ(ValueAt(1, 2), "'note");
        EXPECT_EQ(ValueAt(2, 1), c.formula);
        EXPECT_EQ(calc::g_recalc.needed, c.calc_shown);
        EXPECT_EQ(g_reservation.name, "D:\\DATA.WK1");
        EXPECT_EQ(sheet::g_state.combine_mode, kCombineCopy);
        // Puts A1 back to 1 and B1 to 2. Otherwise the second case would start with B1 at 10 and
        // could not show the old value 2 being kept.
        PutNumber(1, 1, 1);
        calc::MarkAllChanged();
        calc::Recalculate();
    }
}

TEST_F(DataFileCommandTest, GetClearsTheOverriddenMarksFirst) {
    // Find must come first: it places the cursor whose flags are read and then written back with
    // the skip mark added.
    ASSERT_TRUE(sheet::Find(2, 1) && sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kSkip));
    sheet::g_state.automatic_recalculation = 1;
    Type("DATA~");
    EXPECT_EQ(commands::GetCommand(commands::kGetCode), 0);
    EXPECT_FALSE(Overridden(2, 1));
    // With the mark still set, the recalculation would have passed over B1 and left 2.
    EXPECT_EQ(ValueAt(2, 1), "10");
}

TEST_F(DataFileCommandTest, NoAnswerKeepsTheMenuOpen) {
    struct Case {
        int code;
        const char* keys;
    };
    // The order matters at the end: the three submode entries need no keys, and the subtract entry
    // comes last, which the final check of the combine mode relies on. In "PART~~" the first Enter
    // answers the range prompt and the second gives an empty file name.
    const Case cases[] = {
        {commands::kGetCode, "~"},
        {commands::kGetCode, "`"},
        {commands::kCombineFileCode, "~"},
        {commands::kCombineRangeCode, "`"},       // the range prompt cancelled
        {commands::kCombineRangeCode, "PART~~"},  // then no file name
        {commands::kCombineCopyCode, ""},
        {commands::kCombineAddCode, ""},
        {commands::kCombineSubtractCode, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Type(c.keys);
        EXPECT_EQ(ui::DispatchMenuCommand(c.code), ui::MenuResult::kStay) << "through the menu's dispatch";
    }
    EXPECT_EQ(ValueAt(1, 1), "1") << "nothing loaded";
    EXPECT_EQ(sheet::g_state.combine_mode, kCombineSubtract) << "the last submode chosen";
}

TEST_F(DataFileCommandTest, CombineAddsAtThePointerAndLeavesTheRecalculation) {
    sheet::g_state.automatic_recalculation = 1;
    calc::g_recalc.needed = false;
    // Choosing the submode only sets the combine mode, so it has to come before the file command
    // that loads with it.
    EXPECT_EQ(commands::CombineCommand(commands::kCombineAddCode), 2);
    Type("DATA~");
    EXPECT_EQ(ui::DispatchMenuCommand(commands::kCombineFileCode), ui::MenuResult::kDone);
    // The file's 5 is added to the 1 already in A1.
    EXPECT_EQ(ValueAt(1, 1), "6");
    EXPECT_EQ(ValueAt(1, 2), "none") << "labels do not add";
    EXPECT_EQ(ValueAt(2, 1), "2") << "no recalculation after a Combine";
    EXPECT_TRUE(calc::g_recalc.needed);
    EXPECT_FALSE(ReservationHeld());
}

TEST_F(DataFileCommandTest, TheFileNamePromptCompletesAndChecksTheName) {
    struct Case {
        const char* keys;
        std::string answer;
    };
    // The extension passed in is added only when none was typed, so OTHER.PRN keeps its own. Names
    // come back in upper case, with outer spaces removed and the drive and directory filled in.
    const Case cases[] = {
        {"data~", "D:\\DATA.WK1"},
        {"D:\\OTHER.PRN~", "D:\\OTHER.PRN"},
        {"  spaced  ~", "D:\\SPACED.WK1"},
        {"*.WK1~x~", "D:\\X.WK1"},  // a pattern is no answer: the bell, then again
        {"D:\\NODIR\\A~", ""},        // refused by the name check, which says why
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Type(c.keys);
        EXPECT_EQ(commands::FileNamePrompt(124, "WK1"), c.answer);
    }
    // Exactly one message over all the cases: the rejected pattern shows none.
    EXPECT_EQ(g_shown, std::vector<std::string>{"Directory does not exist"});
}

// With pull-down menus the prompt is asked in a framed box at the edit box's place, and the
// screen beneath comes back afterwards; without them it is on the second panel line.
TEST_F(DataFileCommandTest, WithPullDownMenusThePromptIsInABox) {
    sheet::SettingsBlock& s = sheet::g_settings;
    s.pull_down_menus = 1;
    s.edit_box_left = 4;
    s.edit_box_top = 10;
    s.edit_box_right = 60;
    s.edit_box_bottom = 13;
    // Filling the whole screen with one letter makes any cell the prompt touches, or fails to
    // restore, stand out.
    for (int r = 0; r < pc::g_video.rows; ++r)
        for (int c = 0; c < pc::kScreenColumns; ++c) pc::ScreenCell(r, c) = 0x0700 | 'w';
    const std::string before = RowText(11);
    Type("data~");
    EXPECT_EQ(commands::FileNamePrompt(124, "WK1"), "D:\\DATA.WK1");
    // Stops the test here if the copy was not taken, since the checks below index into it.
    ASSERT_EQ(g_rows_at_last_key.size(), static_cast<size_t>(pc::g_video.rows));
    // This refers into the copied rows, which are cleared and refilled when the next prompt reads
    // its last key, so it must not be used after the second prompt.
    const std::string& line = g_rows_at_last_key[11];
    EXPECT_EQ(static_cast<uint8_t>(g_rows_at_last_key[10][4]), 0xDA) << "the frame's corner";
    EXPECT_EQ(static_cast<uint8_t>(line[4]), 0xB3);
    EXPECT_EQ(static_cast<uint8_t>(line[60]), 0xB3) << "as wide as the edit box";
    EXPECT_NE(line.find(core::Message(124)), std::string::npos) << line;
    EXPECT_NE(line.find("data"), std::string::npos) << "the answer typed inside: " << line;
    EXPECT_EQ(line.substr(0, 4), "wwww") << "the sheet left of the box stays";
    EXPECT_EQ(g_rows_at_last_key[1], std::string(80, 'w')) << "the panel line is left alone";
    EXPECT_EQ(RowText(11), before) << "the screen beneath comes back";
    EXPECT_EQ(RowText(10), std::string(80, 'w'));

    s.pull_down_menus = 0;
    Type("data~");
    EXPECT_EQ(commands::FileNamePrompt(124, "WK1"), "D:\\DATA.WK1");
    EXPECT_EQ(g_rows_at_last_key[1].substr(0, core::Message(124).size()), core::Message(124));
    EXPECT_EQ(g_rows_at_last_key[11], before) << "no box";
}

}  // namespace
}  // namespace files::testing::data_files
