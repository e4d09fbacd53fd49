// Dialogs run by the menu runner: the view and edit states, check boxes with their masks,
// radio buttons, text fields and their fill, OK and CANCEL, and values put back.
#include "dialog/dialog_box.h"

#include <gtest/gtest.h>

#include "dialog/dialog_slots.h"
#include "dialog/popup.h"
#include "dialog/runner_fixture.h"
#include "sheet/worksheet_state.h"

namespace dialog {
namespace {

using menu_test::Build;
using menu_test::Command;
using menu_test::Item;
using menu_test::Sub;
using runner_test::Input;
using runner_test::Keys;
using runner_test::operator+;
using runner_test::RunnerTest;
using runner_test::Typed;
namespace key = core::key;

Item Entry(std::string text, int16_t type, int16_t slot, std::array<uint8_t, 4> box,
           std::vector<Item> children = {}) {
    Item i = menu_test::Typed(std::move(text), type, std::move(children));
    i.fields.command = slot;
    i.fields.box = box;
    return i;
}

// The dialog box at column 10, row 5, 50 wide and 12 high.
constexpr int kLeft = 10;
constexpr int kTop = 5;
constexpr int kWidth = 50;
constexpr int kHeight = 12;

std::vector<Item> Options() {
    return {
        Entry("&Inverted", kInvertedCheckBox, 41, {12, 7, 3, 0}),  // value 3: mask 4
        Entry("&Bell off", kCheckBox, 42, {12, 8, 1, 0}),          // value 1: mask 1
        Entry("&Left", kRadioButton, 43, {30, 7, 1, 0}),
        Entry("&Right", kRadioButton, 43, {30, 8, 2, 0}),
        Entry("&Header", kTextField, 31, {12, 10, 10, 19}),
        Entry("Title", kTextItem, 0, {40, 10, 0, 0}),
    };
}
Item OptionsDialog() {
    return Entry("Options", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight}, Options());
}

class Dialogs : public RunnerTest {
  protected:
    void SetUp() override {
        RunnerTest::SetUp();
        sheet::g_settings.dialog_display = 1;
    }
    // Runs the dialog straight, in the edit state.
    int32_t Edit(const std::vector<Input>& keys, bool* ran_out = nullptr) {
        return Run(ui::FirstChild(ui::FirstChild(0)), keys, ran_out);
    }
    static std::string Text(int column, int row, int count) { return Cells(column, row, count); }
};

TEST_F(Dialogs, AnInvertedCheckBoxShowsItsClearBitAndSetsIt) {
    Build({{"/", {Sub("&Settings", {OptionsDialog()})}}});
    bool ran_out = false;
    Edit({}, &ran_out);
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Text(12, 7, 12), "[X] Inverted");  // bit 4 of the slot is clear
    EXPECT_EQ(Attr(16, 7), Colour(27));          // highlighted, its hot key in the edit state
    EXPECT_EQ(Attr(17, 7), Colour(25));
    Edit(Keys({key::kEnter}), &ran_out);
    EXPECT_EQ(SlotWord(41), 4);
    EXPECT_EQ(Text(12, 7, 4), "[ ] ");
    Edit(Keys({key::kEnter}), &ran_out);  // and clears it again
    EXPECT_EQ(SlotWord(41), 0);
}

TEST_F(Dialogs, TheEditStateAddsButtonsAndTheViewStateItsF2Line) {
    Build({{"/", {Sub("&Settings", {OptionsDialog(), Command("&Apply", 1000)})}}});
    bool ran_out = false;
    // the submenu's dialog opens beside its items in the view state
    RunMain(Typed("s"), &ran_out);
    EXPECT_EQ(Text(kLeft + 8, kTop + kHeight - 2, 34), " Press F2 (EDIT) to edit settings ");
    EXPECT_EQ(Attr(kLeft + 8, kTop + kHeight - 2), Colour(25));
    EXPECT_EQ(Text(kLeft + (kWidth - 7) / 2, kTop, 7), "Options");
    EXPECT_EQ(Attr(16, 7), Colour(24));  // no hot keys in the view state
    EXPECT_EQ(Text(kLeft, kTop + kHeight - 3, 2), "\xC3\xC4");
    // F2: the buttons on the second row from the bottom
    RunMain(Typed("s") + Keys({key::kF2}), &ran_out);
    EXPECT_EQ(Text(kLeft + kWidth - 21, kTop + kHeight - 2, 8), "   OK   ");
    EXPECT_EQ(Text(kLeft + kWidth - 11, kTop + kHeight - 2, 8), " CANCEL ");
    EXPECT_EQ(Attr(16, 7), Colour(27));
    // locked settings: F2 does nothing and the line is not shown
    sheet::g_settings.settings_locked = 1;
    RunMain(Typed("s") + Keys({key::kF2}), &ran_out);
    EXPECT_EQ(Text(kLeft + kWidth - 21, kTop + kHeight - 2, 8), std::string(8, ' '));
    EXPECT_EQ(Attr(16, 7), Colour(24));
}

TEST_F(Dialogs, ATextFieldShowsItsValueFilled) {
    Build({{"/", {Sub("&Settings", {OptionsDialog()})}}});
    SetSlotText(31, "abc");
    bool ran_out = false;
    Edit({}, &ran_out);
    EXPECT_EQ(Text(12, 10, 19), "Header [abc\xFA\xFA\xFA\xFA\xFA\xFA\xFA]");
    // typed into: the new text, the rest filled again
    Edit(Typed("h") + Keys({key::kEnd, key::kEsc}) + Typed("Report") + Keys({key::kEnter}),
         &ran_out);
    EXPECT_EQ(SlotText(31), "Report");
    EXPECT_EQ(Text(12, 10, 19), "Header [Report\xFA\xFA\xFA\xFA]");
}

TEST_F(Dialogs, EscPutsEveryChangedSettingBackAndOkKeepsThem) {
    Build({{"/", {Sub("&Settings", {OptionsDialog(), Command("&Apply", 1000)})}}});
    const auto settings = [] {
        SetSlotWord(42, 0);
        SetSlotWord(43, 1);
        SetSlotText(31, "old");
    };
    // three changes in the edit state: a check box, a radio button and a text field
    const std::vector<Input> changes = Typed("s") + Keys({key::kF2}) + Typed("brh") +
                                       Keys({key::kEnd, key::kEsc}) + Typed("new") +
                                       Keys({key::kEnter});
    bool ran_out = false;
    settings();
    RunMain(changes, &ran_out);
    EXPECT_EQ(SlotWord(42), 1);
    EXPECT_EQ(SlotWord(43), 2);
    EXPECT_EQ(SlotText(31), "new");
    struct Case {
        const char* name;
        std::vector<Input> close;
        bool kept;
    };
    const Case cases[] = {
        {"Esc", Keys({key::kEsc}), false},
        {"CANCEL", Keys({key::kEnd, key::kEnter}), false},
        {"OK", Keys({key::kEnd, key::kUp, key::kEnter}), true},
    };
    for (const Case& c : cases) {
        settings();
        RunMain(changes + c.close, &ran_out);
        EXPECT_EQ(SlotWord(42), c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(SlotWord(43), c.kept ? 2 : 1) << c.name;
        EXPECT_EQ(SlotText(31), c.kept ? "new" : "old") << c.name;
        // back in the view state, showing what the settings hold
        EXPECT_EQ(Text(kLeft + 8, kTop + kHeight - 2, 34), " Press F2 (EDIT) to edit settings ")
            << c.name;
        EXPECT_EQ(Text(12, 10, 12), c.kept ? "Header [new\xFA" : "Header [old\xFA") << c.name;
    }
}

TEST_F(Dialogs, ADialogAloneInItsLevelOpensInTheEditState) {
    Build({{"/", {Sub("&Settings", {OptionsDialog()})}}});
    bool ran_out = false;
    RunMain(Typed("s"), &ran_out);
    EXPECT_EQ(Text(kLeft + kWidth - 11, kTop + kHeight - 2, 8), " CANCEL ");
    // Esc leaves the dialog and its level: back at the top
    RunMain(Typed("s") + Keys({key::kEsc}), &ran_out);
    EXPECT_EQ(Row(1), "Settings");
    EXPECT_EQ(g_popups.in_use, 0);
}

// A dialog without items of its own shows its title, its F2 line and, once edited, its
// buttons; nothing else of the tree (a first child of 0 is none, not node 0).
TEST_F(Dialogs, ADialogWithoutItems) {
    Build({{"/",
            {Sub("&Settings", {Entry("About", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight}),
                               Command("&Apply", 1000)})}}});
    bool ran_out = false;
    RunMain(Typed("s"), &ran_out);
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Row(0), "");  // no root of the menu tree drawn at its place
    EXPECT_EQ(Text(kLeft + 8, kTop + kHeight - 2, 34), " Press F2 (EDIT) to edit settings ");
    RunMain(Typed("s") + Keys({key::kF2}), &ran_out);
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(Text(kLeft + kWidth - 11, kTop + kHeight - 2, 8), " CANCEL ");
    RunMain(Typed("s") + Keys({key::kF2, key::kEsc, key::kEsc, key::kEsc}));
    EXPECT_EQ(Row(0), "");
    EXPECT_EQ(g_popups.in_use, 0);
}

TEST_F(Dialogs, ValuesBeyondTheRecordAreaAreNotPutBack) {
    // 26 text fields of 19 characters: 520 bytes, the last does not fit into 512
    std::vector<Item> fields;
    for (int i = 0; i < 26; ++i) fields.push_back(Entry("F", kTextField, 31, {1, 1, 4, 19}));
    fields.push_back(Entry("&Last", kCheckBox, 42, {1, 2, 1, 0}));
    Build({{"/", {Sub("&Settings", {Entry("Many", ui::kDialog, 0, {0, 0, 60, 10}, fields)})}}});
    SetSlotText(31, std::string(19, 'x'));
    Edit(Typed("l") + Keys({key::kEsc}));
    EXPECT_EQ(SlotWord(42), 1);  // changed, recorded too late to be restored
}

// Groups, sub-dialogs, list values, byte fields and callbacks.
class DialogParts : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        ResetDialogCallbacks();
    }
    void TearDown() override {
        ResetDialogCallbacks();
        Dialogs::TearDown();
    }
    static std::vector<Item> Parts() {
        return {
            Entry("&Align", kGroupItem, 0, {12, 6, 20, 4},
                  {Entry("&Left", kRadioButton, 43, {14, 7, 1, 0}),
                   Entry("&Right", kRadioButton, 43, {14, 8, 2, 0})}),
            Entry("&Width", kByteField, 44, {34, 7, 3, 3}),
            Entry("Now", kListValue, 43, {34, 9, 0, 0},
                  {Entry("leftwards", kRadioButton, 0, {0, 0, 1, 0}),
                   Entry("rightwards", kRadioButton, 0, {0, 0, 2, 0})}),
            Entry("&More", kSubDialogButton, 0, {12, 11, 0, 0},
                  {Entry("Inner", ui::kDialog, 0, {20, 8, 30, 8},
                         {Entry("&Flag", kCheckBox, 45, {22, 10, 1, 0})})}),
        };
    }
};

TEST_F(DialogParts, TabEntersAGroupAndLeavesItAfterItsLast) {
    Build({{"/",
            {Sub("&Settings",
                 {Entry("Parts", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight}, Parts())})}}});
    SetSlotWord(43, 1);
    bool ran_out = false;
    // Tab on the group goes into it, Tab on its last item out to the field after it
    Edit(Keys({key::kTab, key::kTab, key::kTab}), &ran_out);
    EXPECT_EQ(Attr(35, 7), Colour(25));  // Width highlighted
    // Shift+Tab on the group's first item closes the group first, then goes to the item
    // before the group: round to the last, CANCEL
    Edit(Keys({key::kTab, key::kShiftTab}), &ran_out);
    EXPECT_EQ(Text(kLeft + kWidth - 12, kTop + kHeight - 2, 10), "\x10 CANCEL \x11");
    EXPECT_EQ(Attr(17, 7), Colour(24));  // Left is not highlighted any more
    // Right inside the group chooses among its buttons
    Edit(Keys({key::kEnter, key::kDown, key::kEnter}), &ran_out);
    EXPECT_EQ(SlotWord(43), 2);
    EXPECT_EQ(Text(14, 8, 4), "(*) ");
    EXPECT_EQ(Text(14, 7, 4), "( ) ");
    EXPECT_EQ(Text(34, 9, 14), "Now rightwards");  // the list value follows the slot
}

TEST_F(DialogParts, ByteFieldsAndSubDialogs) {
    Build({{"/",
            {Sub("&Settings",
                 {Entry("Parts", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight}, Parts())})}}});
    SetSlotWord(44, 0x3307);  // the field is the slot's first byte
    bool ran_out = false;
    Edit({}, &ran_out);
    EXPECT_EQ(Text(34, 7, 11), "Width [7\xFA\xFA]");
    Edit(Typed("w") + Keys({key::kRight, key::kEsc}) + Typed("12x5") + Keys({key::kEnter}),
         &ran_out);
    EXPECT_EQ(SlotWord(44), 0x3300 + 125);  // digits only; the byte beside it kept
    // the sub-dialog opens one level deeper and gives the parent's window back when it closes
    SetSlotWord(45, 0);
    Edit(Typed("m"), &ran_out);
    EXPECT_EQ(Text(22, 10, 8), "[ ] Flag");
    Edit(Typed("mf") + Keys({key::kEsc}), &ran_out);
    EXPECT_EQ(SlotWord(45), 0);          // Esc put the inner dialog's value back
    EXPECT_EQ(Text(34, 7, 5), "Width");  // the outer dialog is drawn again
    Edit(Typed("mf") + Keys({key::kEnd, key::kUp, key::kEnter}), &ran_out);
    EXPECT_EQ(SlotWord(45), 1);  // OK in the inner dialog keeps it
}

int g_calls = 0;
int RefuseOdd(int mode, ui::MenuNode& item) {
    ++g_calls;
    if (mode != kCallbackAfterChange) return 1;
    return SlotWord(item.command) % 2 == 0 ? 1 : 0;
}
int g_edits = 0;
int EditTwice(int mode, ui::MenuNode&) {
    if (mode == kCallbackSize) return 8;
    if (mode == kCallbackEdit) return ++g_edits >= 2 ? 1 : 0;
    return 1;
}

TEST_F(DialogParts, CallbacksRefuseChanges) {
    SetDialogCallback(20, RefuseOdd);
    SetDialogCallback(0, EditTwice);
    Item refused = Entry("&Odd", kCheckBox, 46, {12, 7, 1, 0});
    refused.fields.sequence = 0;
    Item field = Entry("&Range", kCallbackField, 47, {12, 9, 8, 0});
    Build({{"/",
            {Sub("&Settings", {Entry("Callbacks", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight},
                                     {refused, field})})}}});
    ui::Node(ui::FindByPath("/S"))->type = ui::kSubmenu;
    // the check box's callback: number 20 in its callback field
    ui::MenuNode* dialog = ui::Node(ui::FirstChild(ui::FindByPath("/S")));
    ui::Node(dialog->first_child)->saved_description = 20;
    SetSlotWord(46, 0);
    bool ran_out = false;
    Edit(Typed("o"), &ran_out);
    EXPECT_EQ(SlotWord(46), 0);  // 1 is odd: refused, the value stays
    EXPECT_GT(g_calls, 0);
    // a callback field that refuses shows "Invalid input!" and is edited again
    g_edits = 0;
    Edit(Typed("r") + Keys({'x'}), &ran_out);
    EXPECT_EQ(g_edits, 2);
    EXPECT_EQ(g_popups.in_use, 1);  // the message box is closed again
}

// A field whose new value its callback refuses is edited again; leaving that edit with Esc
// keeps the value it had before, not the refused one.
TEST_F(DialogParts, ARefusedFieldValueDoesNotStay) {
    SetDialogCallback(20, RefuseOdd);
    Item width = Entry("&Width", kByteField, 44, {12, 7, 3, 3});
    Build({{"/",
            {Sub("&Settings",
                 {Entry("Fields", ui::kDialog, 0, {kLeft, kTop, kWidth, kHeight}, {width})})}}});
    ui::MenuNode* dialog = ui::Node(ui::FirstChild(ui::FindByPath("/S")));
    ui::Node(dialog->first_child)->saved_description = 20;
    struct Case {
        std::vector<Input> keys;
        int16_t value;
        const char* shown;
    };
    const Case cases[] = {
        {Typed("w") + Keys({key::kDel, '7', key::kEnter, key::kEsc}), 4, "Width [4\xFA\xFA]"},
        {Typed("w") + Keys({key::kDel, '7', key::kEnter, key::kDel, '8', key::kEnter}), 8,
         "Width [8\xFA\xFA]"},
    };
    for (const Case& c : cases) {
        SetSlotWord(44, 4);
        bool ran_out = false;
        Edit(c.keys, &ran_out);
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(SlotWord(44), c.value);
        EXPECT_EQ(Text(12, 7, 11), c.shown);
    }
}

}  // namespace
}  // namespace dialog
