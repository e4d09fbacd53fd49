/*
 * Drives the value stack through its push, append, text and exchange operations and checks the
 * levels left behind. A level holds a type and a value, while the bytes of strings lie one after
 * another in a text buffer shared by the levels. The string on top ends where the used text ends,
 * so it can grow or shrink in place, and popping it frees its bytes. A refused operation returns a
 * status and leaves depth and text as they were. The stack is global, so each test starts by
 * resetting it.
 */
#include "sheet/value_stack.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/messages.h"

namespace sheet {
namespace {

class ValueStackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetValueStack();
        // Another test may have installed its own message texts, and AppendMessage reads the
        // current ones.
        ui::UseStandardMessages();
    }
};

TEST_F(ValueStackTest, TypedLevelsKeepTheirValues) {
    ASSERT_EQ(PushInt16(-7), StackStatus::kOk);
    ASSERT_EQ(PushInt32(100000), StackStatus::kOk);
    ASSERT_EQ(PushDouble(2.5), StackStatus::kOk);
    ASSERT_EQ(PushString("abc"), StackStatus::kOk);
    ASSERT_EQ(PushNa(), StackStatus::kOk);
    ASSERT_EQ(PushErr(), StackStatus::kOk);
    ASSERT_EQ(PushRange({1, 2, 3, 4}), StackStatus::kOk);
    ASSERT_EQ(StackDepth(), 7);

    EXPECT_EQ(Top().type, ValueType::kRange);
    EXPECT_EQ(Top().slot.range.last_row, 4);
    EXPECT_EQ(Below(1).type, ValueType::kErr);
    EXPECT_EQ(Below(2).type, ValueType::kNa);
    EXPECT_EQ(Text(Below(3)), "abc");
    EXPECT_EQ(Below(4).slot.number, 2.5);
    EXPECT_EQ(Below(5).slot.integer, 100000);
    // A 16-bit integer is kept in the length field of its level, not in the slot that holds the
    // wider types.
    EXPECT_EQ(Below(6).length, -7);
}

TEST_F(ValueStackTest, PushBeyondLevel50IsRefusedAndChangesNothing) {
    for (int i = 1; i <= kTopLevel; ++i)
        ASSERT_EQ(PushInt16(static_cast<int16_t>(i)), StackStatus::kOk);
    EXPECT_EQ(PushInt16(99), StackStatus::kLevelsFull);
    EXPECT_EQ(PushString("x"), StackStatus::kLevelsFull);
    EXPECT_EQ(PushDouble(1), StackStatus::kLevelsFull);
    EXPECT_EQ(StackDepth(), kTopLevel);
    EXPECT_EQ(Top().length, kTopLevel);
}

TEST_F(ValueStackTest, TextBeyondTheBufferIsRefusedAndChangesNothing) {
    // Leaves 10 bytes: 11 are refused, 4 fit, and of the remaining 6 a 7-byte append is refused
    // while 6 bytes fill the buffer to the last byte.
    const std::string big(kTextBufferBytes - 10, 'a');
    ASSERT_EQ(PushString(big), StackStatus::kOk);
    EXPECT_EQ(PushString(std::string(11, 'b')), StackStatus::kTextFull);
    EXPECT_EQ(StackDepth(), 1);
    ASSERT_EQ(PushString(std::string(4, 'b')), StackStatus::kOk);
    EXPECT_EQ(AppendText("1234567"), StackStatus::kTextFull);
    EXPECT_EQ(AppendFill('-', 7), StackStatus::kTextFull);
    EXPECT_EQ(TopText(), "bbbb");
    EXPECT_EQ(AppendText("123456"), StackStatus::kOk);
    EXPECT_EQ(TextRoom(), 0);
    EXPECT_EQ(AppendChar('z'), StackStatus::kTextFull);
    EXPECT_EQ(TopText(), "bbbb123456");
}

TEST_F(ValueStackTest, StringsAreContiguousAndPoppingFreesText) {
    ASSERT_EQ(PushString("one"), StackStatus::kOk);
    ASSERT_EQ(PushInt16(5), StackStatus::kOk);
    ASSERT_EQ(PushString("two"), StackStatus::kOk);
    EXPECT_EQ(Top().start, 3);  // right after "one", the integer takes no text
    EXPECT_EQ(TextEnd(), 6);
    Pop();
    Pop();
    EXPECT_EQ(TextEnd(), 3);
    ASSERT_EQ(PushString("three"), StackStatus::kOk);
    EXPECT_EQ(Top().start, 3);
    EXPECT_EQ(Text(Below(1)), "one");
    PopTo(0);
    EXPECT_EQ(StackDepth(), 0);
    Pop();  // never below the base
    EXPECT_EQ(StackDepth(), 0);
    EXPECT_EQ(TextEnd(), 0);
}

TEST_F(ValueStackTest, HelpersRefuseWhenTheTopIsNotAString) {
    EXPECT_EQ(AppendChar('a'), StackStatus::kNotString);  // empty stack
    ASSERT_EQ(PushDouble(1), StackStatus::kOk);
    EXPECT_EQ(AppendText("a"), StackStatus::kNotString);
    EXPECT_EQ(TrimLeadingBlanks(), StackStatus::kNotString);
    EXPECT_EQ(Substring(0, 1), StackStatus::kNotString);
    EXPECT_EQ(ConvertCase(CaseConversion::kUpper), StackStatus::kNotString);
    ASSERT_EQ(PushString("x"), StackStatus::kOk);
    // Both operands have to be strings; the number below the "x" makes it refuse, and neither
    // level is taken off.
    EXPECT_EQ(Concatenate(), StackStatus::kNotString);
    EXPECT_EQ(StackDepth(), 2);
}

TEST_F(ValueStackTest, AppendsComposeTheTopString) {
    ASSERT_EQ(PushEmptyString(), StackStatus::kOk);
    ASSERT_EQ(AppendText("At "), StackStatus::kOk);
    // Columns are counted from 1 in letters: 28 is 26 + 2, AB, and 256 below is 9 * 26 + 22, IV.
    ASSERT_EQ(AppendAddress(28, 7), StackStatus::kOk);
    ASSERT_EQ(AppendChar(' '), StackStatus::kOk);
    ASSERT_EQ(AppendRange({1, 1, 256, 32000}), StackStatus::kOk);
    ASSERT_EQ(AppendFill('*', 3), StackStatus::kOk);
    ASSERT_EQ(AppendInt16(-32768), StackStatus::kOk);
    ASSERT_EQ(AppendChar('/'), StackStatus::kOk);
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would not give an int.
    ASSERT_EQ(AppendInt32(-2147483647 - 1), StackStatus::kOk);
    ASSERT_EQ(AppendRange({0, 1, 2, 2}), StackStatus::kOk);  // a corner below 1 writes nothing
    EXPECT_EQ(TopText(), "At AB7 A1..IV32000***-32768/-2147483648");
}

TEST_F(ValueStackTest, AppendMessageUsesTheMessageTable) {
    ASSERT_EQ(PushString("B7"), StackStatus::kOk);
    ASSERT_EQ(AppendMessage(359), StackStatus::kOk);
    EXPECT_EQ(TopText(), "B7 -- Invalid Coordinate");
}

struct TextCase {
    const char* name;
    const char* input;
    // A plain function pointer, so the table can mix named functions with lambdas that capture
    // nothing and fix the arguments.
    StackStatus (*operation)();
    const char* expected;
};

// Several inputs sit on the edge of a rule. '{' follows 'z' and '[' follows 'Z' in ASCII, so they
// catch a range that is one too wide. Proper case starts a new word after a digit or apostrophe as
// well as a blank, which gives "2Nd". Codes below 0x20 go while 0x7f stays, and its literal is
// split so that 'd' is not read as another hex digit.
const TextCase kTextCases[] = {
    {"trim leading", "   a b  ", TrimLeadingBlanks, "a b  "},
    {"trim leading of blanks only", "    ", TrimLeadingBlanks, ""},
    {"trim trailing", "  a b   ", TrimTrailingBlanks, "  a b"},
    {"upper", "abc xyz AZ 09{}", [] { return ConvertCase(CaseConversion::kUpper); },
     "ABC XYZ AZ 09{}"},
    {"lower", "ABC xyz @[", [] { return ConvertCase(CaseConversion::kLower); }, "abc xyz @["},
    {"proper", "hELLO wORLD-x o'neil 2nd", [] { return ConvertCase(CaseConversion::kProper); },
     "Hello World-X O'Neil 2Nd"},
    {"control characters",
     "a\tb\rc\x1f\x7f"
     "d",
     RemoveControlCharacters,
     "abc\x7f"
     "d"},
    {"substring", "abcdef", [] { return Substring(2, 3); }, "cde"},
    {"substring clipped", "abcdef", [] { return Substring(4, 99); }, "ef"},
    {"substring past the end", "abc", [] { return Substring(7, 2); }, ""},
    {"truncate", "abcdef", [] { return TruncateTop(2); }, "ab"},
};

TEST_F(ValueStackTest, TextHelpers) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        ResetValueStack();
        ASSERT_EQ(PushString("below"), StackStatus::kOk);
        ASSERT_EQ(PushString(c.input), StackStatus::kOk);
        EXPECT_EQ(c.operation(), StackStatus::kOk);
        EXPECT_EQ(TopText(), c.expected);
        EXPECT_EQ(Text(Below(1)), "below");
        // Trimming in front has to move the rest down in the buffer: "   a b  " ends at 5 + 8 = 13
        // before and at 5 + 5 = 10 after.
        EXPECT_EQ(TextEnd(), 5 + static_cast<int>(std::string_view(c.expected).size()));
    }
}

TEST_F(ValueStackTest, ConcatenationIsCutAt240) {
    ASSERT_EQ(PushString(std::string(200, 'a')), StackStatus::kOk);
    ASSERT_EQ(PushString(std::string(200, 'b')), StackStatus::kOk);
    ASSERT_EQ(Concatenate(), StackStatus::kOk);
    EXPECT_EQ(StackDepth(), 1);
    EXPECT_EQ(TopText(), std::string(200, 'a') + std::string(40, 'b'));
    EXPECT_EQ(TextEnd(), 240);  // the cut-off text is free again
}

TEST_F(ValueStackTest, ConcatenationOfShortStrings) {
    ASSERT_EQ(PushInt16(1), StackStatus::kOk);
    ASSERT_EQ(PushString("ab"), StackStatus::kOk);
    ASSERT_EQ(PushString(""), StackStatus::kOk);
    ASSERT_EQ(Concatenate(), StackStatus::kOk);
    ASSERT_EQ(PushString("cd"), StackStatus::kOk);
    ASSERT_EQ(Concatenate(), StackStatus::kOk);
    EXPECT_EQ(StackDepth(), 2);
    EXPECT_EQ(TopText(), "abcd");
}

TEST_F(ValueStackTest, ExchangeMovesTextsWithTheirLevels) {
    ASSERT_EQ(PushString("left"), StackStatus::kOk);
    ASSERT_EQ(PushString("right!"), StackStatus::kOk);
    // The bytes are swapped along with the levels. If only the levels changed places, "left" would
    // still lie before "right!" and appending to it would overwrite the other text.
    ASSERT_EQ(Exchange(), StackStatus::kOk);
    EXPECT_EQ(TopText(), "left");
    EXPECT_EQ(Text(Below(1)), "right!");
    ASSERT_EQ(AppendChar('+'), StackStatus::kOk);  // the top can still grow in place
    EXPECT_EQ(TopText(), "left+");
    EXPECT_EQ(Text(Below(1)), "right!");

    ASSERT_EQ(PushDouble(3.5), StackStatus::kOk);
    ASSERT_EQ(Exchange(), StackStatus::kOk);  // a number and a string
    EXPECT_EQ(TopText(), "left+");
    EXPECT_EQ(Below(1).slot.number, 3.5);
    EXPECT_EQ(Text(Below(2)), "right!");
    // "right!" and "left+" take 6 + 5 bytes; the number takes none.
    EXPECT_EQ(TextEnd(), 11);
}

TEST_F(ValueStackTest, DuplicateCopiesValuesAndTexts) {
    ASSERT_EQ(Duplicate(), StackStatus::kEmpty);
    ASSERT_EQ(PushString("dup"), StackStatus::kOk);
    ASSERT_EQ(Duplicate(), StackStatus::kOk);
    ASSERT_EQ(AppendChar('!'), StackStatus::kOk);
    EXPECT_EQ(TopText(), "dup!");
    EXPECT_EQ(Text(Below(1)), "dup");
    ASSERT_EQ(PushInt32(-4), StackStatus::kOk);
    ASSERT_EQ(Duplicate(), StackStatus::kOk);
    EXPECT_EQ(Top().slot.integer, -4);
    // A number records the text end as its start although it owns no text: "dup" and "dup!" make 3
    // + 4 = 7.
    EXPECT_EQ(Top().start, 7);
}

TEST_F(ValueStackTest, ReplacingAStringTopFreesItsText) {
    ASSERT_EQ(PushString("abc"), StackStatus::kOk);
    ASSERT_EQ(PushString("defg"), StackStatus::kOk);
    ReplaceTopDouble(1.25);
    EXPECT_EQ(TextEnd(), 3);
    ASSERT_EQ(PushString("h"), StackStatus::kOk);
    EXPECT_EQ(Top().start, 3);
}

}  // namespace
}  // namespace sheet
