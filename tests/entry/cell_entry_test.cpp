// Cell entry: who may type where, what a typed text becomes, templates with their
// conversions and validation, overriding formulas, and recalculation after the entry.
#include "entry/cell_entry.h"
#include "entry_fixture.h"

namespace entry::testing {
namespace {

using sheet::CellFlags;

class CellEntryTest : public EntryTest {};

TEST_F(CellEntryTest, SecurityAndProtectionDecideBeforeTheEditor) {
    // A1 none; B1 an open number; C1 a fixed label; D1 a formula; E1 a flagged cell;
    // F1 a closed text cell; G1 a formula that may be overwritten.
    OpenCell(2, 1, CellFlags::kNumber);
    PutLabel(3, 1, "'x");
    Formula(4, 1, "1+1");
    OpenCell(5, 1, CellFlags::kNumber | CellFlags::kProtected);
    OpenCell(6, 1);
    SetWords(6, 1, {0, 0x4200, 0});
    Formula(7, 1, "2");
    SetWords(7, 1, {0x2400, 0x4200, 0});
    struct Case {
        uint8_t security;
        bool protection;
        int column;
        int message;
    };
    const Case cases[] = {
        {0x00, false, 1, 0},
        {0x01, false, 1, kMessageSecuredCell},  // no cell at the position
        {0x10, false, 1, kMessageSecuredCell},  // the user's bit, no macro running
        {0x01, false, 2, 0},
        {0x04, false, 3, kMessageSecuredCell},  // a fixed label
        {0x04, false, 6, kMessageSecuredCell},  // neither formula nor open
        {0x04, false, 2, 0},
        {0x02, false, 4, kMessageSecuredCell},  // a formula cell
        {0x02, false, 7, 0},                    // ...unless its attribute allows it
        {0x00, true, 1, kMessageProtectedCell},
        {0x00, true, 2, 0},
        {0x00, true, 3, kMessageProtectedCell},
        {0x00, true, 5, kMessageProtectedCell},  // the protected flag
        {0x00, true, 6, kMessageProtectedCell},
        {0x00, true, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "security " << int(c.security) << " column " << c.column);
        sheet::g_settings.security = c.security;
        sheet::g_state.global_protection = c.protection;
        EXPECT_EQ(CheckEntryAllowed(c.column, 1), c.message);
    }
    // A refused entry opens no editor: the keys stay unread and the cell keeps its content.
    sheet::g_settings.security = 0x01;
    sheet::g_state.global_protection = 0;
    sheet::g_state.pointer_column = 1;
    Type("~");
    EnterCell(entry_kind::kNewEntry, '5');
    EXPECT_EQ(Value(1, 1), "none");
    EXPECT_EQ(g_messages, std::vector<std::string>{"Secured cell"});
    EXPECT_EQ(g_script.size(), 1u) << "Enter was not read";
    g_script.clear();
}

TEST_F(CellEntryTest, TypedTextsBecomeValues) {
    OpenCell(2, 1, CellFlags::kNumber);
    struct Case {
        std::string_view keys;
        std::string_view value;
    };
    const Case cases[] = {
        {"42~", "number 42"},
        {"+2*3~", "number 6"},       // an expression is stored as its value
        {"$5~", "number 5"},         // the currency character starts a value
        {"abc~", "text 'abc"},       // the default prefix
        {"^Title~", "text ^Title"},  // a prefix of its own is kept
        {"\"right~", "text \"right"},
        {"@ERR~", "ERR"},
        {"@NA~", "NA"},
        {"+\"ab\"&\"cd\"~", "text 'abcd"},  // a text result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EnterAt(2, 1, c.keys);
        EXPECT_EQ(Value(2, 1), c.value);
    }
    EXPECT_TRUE(g_messages.empty());
}

TEST_F(CellEntryTest, TheDefaultPrefixOfTheApplication) {
    sheet::g_state.default_label_prefix = '^';
    EnterAt(1, 1, "abc~");
    EXPECT_EQ(Value(1, 1), "text ^abc");
}

TEST_F(CellEntryTest, NewCellsAreProtectedAndOpen) {
    EnterAt(3, 4, "7~");
    const uint16_t flags = FlagsAt(3, 4);
    EXPECT_TRUE(flags & CellFlags::kProtected);
    ASSERT_TRUE(sheet::Find(3, 4));
    sheet::LoadAttributes();
    EXPECT_EQ(sheet::g_cursor.attributes, (sheet::AttributeTriple{0x2000, 0x4200, 0}));
}

TEST_F(CellEntryTest, ABadExpressionKeepsTheEditorOpenWithItsText) {
    OpenCell(1, 1, CellFlags::kNumber);
    ASSERT_TRUE(sheet::Find(1, 1));
    ASSERT_TRUE(sheet::SetNumber(9));
    const int before = Bells();
    // "2*" does not evaluate: bell, the same text comes back; "3" and Enter complete it.
    EnterAt(1, 1, "2*~3~");
    EXPECT_EQ(Bells() - before, 1);
    EXPECT_EQ(Value(1, 1), "number 6");
    // Cancelled after a refusal: the old value stays.
    EnterAt(1, 1, "2*~{ESC}{ESC}");
    EXPECT_EQ(Value(1, 1), "number 6");
}

TEST_F(CellEntryTest, TheKindLockBeepsAndKeepsEditing) {
    sheet::g_settings.security = 0x08;
    OpenCell(1, 1, CellFlags::kNumber);
    OpenCell(2, 1);
    const int before = Bells();
    EnterAt(1, 1, "word~{ESC}{ESC}");
    EXPECT_EQ(Bells() - before, 1);
    EXPECT_EQ(Value(1, 1), "blank");
    EnterAt(2, 1, "12~");
    EXPECT_EQ(Value(2, 1), "text '12") << "digits stay a text in a text cell";
    EnterAt(1, 1, "12~");
    EXPECT_EQ(Value(1, 1), "number 12");
}

TEST_F(CellEntryTest, LogicalCellsTakeYesAndNo) {
    OpenCell(1, 1, CellFlags::kNumber);
    SetWords(1, 1, {0x2000, calc::Word2::kYesNo, 0});
    struct Case {
        std::string_view keys;
        std::string_view value;
    };
    for (const Case& c : {Case{"Y~", "number 1"}, Case{"f~", "number 0"}, Case{"t~", "number 1"},
                          Case{"no~", "number 0"}}) {
        SCOPED_TRACE(c.keys);
        EnterAt(1, 1, c.keys);
        EXPECT_EQ(Value(1, 1), c.value);
    }
}

TEST_F(CellEntryTest, ATypedValueOverridesAFormula) {
    PutNumber(1, 1, 2);
    Formula(2, 1, "A1*10");
    calc::MarkAllChanged();
    calc::Recalculate();
    EXPECT_EQ(Value(2, 1), "number 20");
    EnterAt(2, 1, "5~");
    EXPECT_EQ(Value(2, 1), "number 5");
    EXPECT_TRUE(FlagsAt(2, 1) & CellFlags::kFormula) << "the formula stays";
    EXPECT_TRUE(FlagsAt(2, 1) & CellFlags::kSkip) << "its value is overridden";
    EnterAt(1, 1, "3~");
    EXPECT_EQ(Value(2, 1), "number 5") << "recalculation leaves an overridden value alone";
}

TEST_F(CellEntryTest, RecalculationAfterEntry) {
    OpenCell(1, 1, CellFlags::kNumber);
    Formula(2, 1, "A1+1");
    calc::MarkAllChanged();
    calc::Recalculate();
    EnterAt(1, 1, "41~");
    EXPECT_EQ(Value(2, 1), "number 42") << "automatic: at once";
    EXPECT_FALSE(calc::g_recalc.needed);
    sheet::g_state.automatic_recalculation = 0;
    EnterAt(1, 1, "9~");
    EXPECT_EQ(Value(2, 1), "number 42") << "manual: not yet";
    EXPECT_TRUE(calc::g_recalc.needed) << "CALC shows";
    calc::Recalculate();
    EXPECT_EQ(Value(2, 1), "number 10");
    EXPECT_FALSE(calc::g_recalc.needed);
}

TEST_F(CellEntryTest, EditingStartsFromTheContents) {
    OpenCell(1, 1, CellFlags::kNumber);
    ASSERT_TRUE(sheet::Find(1, 1));
    ASSERT_TRUE(sheet::SetNumber(2.5));
    EditAt(1, 1, "0~");
    EXPECT_EQ(Value(1, 1), "number 2.5") << "2.5 and a 0";
    PutText(2, 1, "abc");
    EditAt(2, 1, "d~");
    EXPECT_EQ(Value(2, 1), "text 'abcd");
    OpenCell(3, 1, CellFlags::kNumber);
    ASSERT_TRUE(sheet::Find(3, 1));
    ASSERT_TRUE(sheet::SetFlags(
        static_cast<uint16_t>(sheet::g_cursor.flags & ~CellFlags::kStateMask) | CellFlags::kErr));
    EditAt(3, 1, "{HOME}{DEL}{DEL}{DEL}{DEL}7~");
    EXPECT_EQ(Value(3, 1), "number 7") << "the edit started from @ERR";
    EditAt(2, 1, "{ESC}~");
    EXPECT_EQ(Value(2, 1), "text 'abcd") << "an edit cleared and left empty changes nothing";
    OpenCell(4, 1);  // a blank text cell, as Del leaves one
    EditAt(4, 1, "~");
    EXPECT_EQ(Value(4, 1), "blank") << "a blank cell is edited from an empty line";
    EditAt(4, 1, "x~");
    EXPECT_EQ(Value(4, 1), "text 'x");
}

class TemplateEntryTest : public EntryTest {
  protected:
    void SetUp() override {
        EntryTest::SetUp();
        // The table at F3..I6; the transfer cell F2.
        g_template_table = {6, 3, 9, 6};
    }
    void Row(int row, std::string_view range, std::string_view mask,
             std::string_view validation = {}) {
        PutText(7, row, range);
        if (!mask.empty()) PutText(8, row, mask);
        if (!validation.empty()) PutText(9, row, validation);
    }
};

TEST_F(TemplateEntryTest, MasksShapeTheStoredValue) {
    Row(3, "A1", "(999) 999-9999");
    Row(4, "A2", "###.##");
    Row(5, "A3", "");
    OpenCell(1, 1);  // a text cell: the phone number stays a text
    OpenCell(1, 2, CellFlags::kNumber);
    OpenCell(1, 3, CellFlags::kNumber);
    SetWords(1, 3, {0x2000, 0, calc::Word3::kDateTime | 1});
    EnterAt(1, 1, "5551234567~");
    EXPECT_EQ(Value(1, 1), "text '(555) 123-4567");
    EnterAt(1, 2, "7.5~");
    EXPECT_EQ(Value(1, 2), "number 7.5");
    EnterAt(1, 3, "3-Mar91~");
    EXPECT_EQ(Value(1, 3), "number 33300") << "3 March 1991";
    // A date the calendar does not have keeps the editor open; the entry is cancelled.
    EnterAt(1, 3, "31Feb91~{ESC}");
    EXPECT_EQ(Value(1, 3), "number 33300");
    EXPECT_FALSE(g_template.Active()) << "the template state ends with the entry";
}

TEST_F(TemplateEntryTest, AMaskWithoutMaskCharactersIsNoTemplate) {
    Row(3, "A1", "---");
    Row(4, "A2", "()");
    OpenCell(1, 1, CellFlags::kNumber);
    PutText(1, 2, "abc");
    EnterAt(1, 1, "5~");
    EXPECT_EQ(Value(1, 1), "number 5") << "an empty ordinary line, not the literals";
    EditAt(1, 2, "d~");
    EXPECT_EQ(Value(1, 2), "text 'abcd") << "an edit starts from the cell's text";
    EnterAt(1, 1, "abc~");
    EXPECT_EQ(Value(1, 1), "text 'abc") << "without a template the kind may change";
}

TEST_F(TemplateEntryTest, ValidationDecides) {
    Row(3, "A1..A5", "###", "@IF(F2>100,1,0)");
    Row(4, "A2", "###", "1+");   // does not evaluate
    Row(5, "A3", "###", ":J1");  // a formula cell decides
    Formula(10, 1, "@IF(F2=7,0,1)");
    for (int r = 1; r <= 3; ++r) OpenCell(1, r, CellFlags::kNumber);
    const int before = Bells();
    EnterAt(1, 1, "150~{ESC}");
    EXPECT_EQ(Value(1, 1), "blank") << "1 refuses";
    EXPECT_EQ(Bells() - before, 1);
    EnterAt(1, 1, "50~");
    EXPECT_EQ(Value(1, 1), "number 50") << "0 accepts";
    EXPECT_EQ(Value(6, 2), "number 50") << "the transfer cell keeps the entry";
    EnterAt(1, 2, "5~{ESC}");
    EXPECT_EQ(g_messages, std::vector<std::string>{"Invalid template validation formula"});
    EnterAt(1, 3, "8~{ESC}");
    EXPECT_EQ(Value(1, 3), "blank");
    EnterAt(1, 3, "7~");
    EXPECT_EQ(Value(1, 3), "number 7");
}

TEST_F(TemplateEntryTest, ATableOnTheFirstRowHasNoTransferCell) {
    g_template_table = {6, 1, 9, 1};
    Row(1, "A5", "###", "0");
    OpenCell(1, 5, CellFlags::kNumber);
    EnterAt(1, 5, "5~{ESC}");
    EXPECT_EQ(Value(1, 5), "blank");
    EXPECT_EQ(g_messages, std::vector<std::string>{"No room for transfer cell!"});
}

}  // namespace
}  // namespace entry::testing
