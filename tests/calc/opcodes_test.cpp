/*
 * Checks the operation tables and the functions that read them. An operation has a number, used in
 * stored code, and an executable word, a dense handler index; the tests cover names, argument
 * counts and flags by number, the mapping between number and word, the length of an operand, and
 * the in-place conversion of whole code between the two forms. Conversion depends on the operand
 * lengths, since it must step over operands without changing them.
 */
#include "calc/opcodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "code_builder.h"

namespace calc {
namespace {

using namespace calc::testing;

TEST(Opcodes, NameTableTexts) {
    // The position in this list is the operation number. Names repeat here, "-" at 8 and 10 and
    // "+" at 9 and 23, so distinct names are only required from 256 on.
    const char* const source_level[] = {
        "REAL#", "CELL", "RANGE", "EOF", ")", "INT", "STR", "LONG", "-", "+", "-", "*", "/",
        "^", "=", "<>", "<=", ">=", "<", ">", "#AND#", "#OR#", "#NOT#", "+", "&",
        "", "", "", "", "", "",  // 25-30
    };
    for (int n = 0; n < static_cast<int>(std::size(source_level)); ++n)
        EXPECT_STREQ(kOperations[n].name, source_level[n]) << n;
    const struct {
        int number;
        const char* name;
    } functions[] = {{31, "@NA"}, {48, "@CHOOSE"}, {59, "@IF"}, {79, "@CELLPOINTER"},
                     {108, "@CELL"}, {114, "@APP"}, {115, "@@"}, {121, "@DDB"}};
    for (const auto& f : functions) EXPECT_STREQ(kOperations[f.number].name, f.name) << f.number;
    // Every operation that exists has a name of its own kind: distinct for the internal ones.
    std::set<std::string> internal;
    for (int n = 256; n < kOperationCount; ++n)
        if (Exists(n)) {
            EXPECT_TRUE(internal.insert(kOperations[n].name).second) << n;
        }
}

// Several names begin with another function's whole name: a prefix match could give @CELLPOINTER
// (79) for "@CELL" (108). Anything that is not a function's full name gives -1.
TEST(Opcodes, FindFunctionMatchesWholeNamesIgnoringCase) {
    const struct {
        const char* name;
        int number;
    } cases[] = {
        {"@SUM", 80},  {"@sum", 80},   {"@Sum", 80}, {"@S", 111}, {"@N", 112},
        {"@@", 115},   {"@CELL", 108}, {"@CELLPOINTER", 79},
        {"@SU", -1},   {"@SUMS", -1},  {"SUM", -1},  {"@", -1},  {"@+", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindFunction(c.name), c.number) << c.name;
}

TEST(Opcodes, ArgumentCountsAndFlags) {
    EXPECT_EQ(kArgumentCount[38], 0);    // @PI
    EXPECT_EQ(kArgumentCount[63], 2);    // @ROUND
    EXPECT_EQ(kArgumentCount[106], 4);   // @REPLACE
    EXPECT_EQ(kArgumentCount[48], kAnyArguments);
    EXPECT_EQ(kArgumentCount[114], kAnyArguments);
    const int spill_before[] = {13, 39, 40, 41, 43, 44, 45, 46, 49, 50, 65, 66, 67, 68, 69};
    int flagged = 0;
    for (int n = 0; n < 256; ++n) flagged += (kOperationFlags[n] & kSpillBeforeOperation) != 0;
    // The total and the membership loop work together: 15 flagged numbers in all, and each of the
    // 15 listed ones flagged, leaves no room for an unlisted one.
    EXPECT_EQ(flagged, static_cast<int>(std::size(spill_before)));
    for (int n : spill_before) EXPECT_TRUE(kOperationFlags[n] & kSpillBeforeOperation) << n;
    EXPECT_EQ(kOperationFlags[59], kSpillBeforeArguments);  // @IF only
}

TEST(Opcodes, ExecutableWordsAreDenseAndConvertBack) {
    std::set<uint16_t> words;
    int existing = 0;
    for (int n = 0; n < kOperationCount; ++n) {
        const uint16_t w = ExecutableWord(n);
        if (!Exists(n)) {
            EXPECT_EQ(w, 0) << n;  // the handler that does nothing
            continue;
        }
        ++existing;
        EXPECT_NE(w, 0) << n;
        EXPECT_TRUE(words.insert(w).second) << n;
        EXPECT_EQ(OperationOfWord(w), n) << n;
    }
    // The words are distinct and not 0, so a largest word equal to their count proves there is no
    // gap. Words 1, 2 and 4 would give 4 against a count of 3.
    EXPECT_EQ(*words.rbegin(), existing);  // indices 1..existing, none skipped
    EXPECT_EQ(kHandlerCount, existing + 1);
    EXPECT_EQ(OperationOfWord(0), -1);
    EXPECT_EQ(OperationOfWord(static_cast<uint16_t>(existing + 1)), -1);
    EXPECT_EQ(OperationOfWord(ExecutableWord(Op::kEnd)), 508);
}

TEST(Opcodes, VariableOperands) {
    // Str also writes the two-byte operation word, hence the + 2 below; the operand is 2 + 3 = 5
    // bytes.
    const Bytes str = Str("abc");              // length word, 3 characters
    EXPECT_EQ(OperandBytes(6, str.data() + 2, 5), 5);
    EXPECT_EQ(OperandBytes(6, str.data() + 2, 4), -1);  // runs past the code
    const Bytes choose = Code({W(2), W(0), W(4), W(8)});  // n = 2: (2 + 2) words
    EXPECT_EQ(OperandBytes(48, choose.data(), 8), 8);
    const Bytes start = Code({Bytes{0, 1, 0}, W(20)});
    EXPECT_EQ(OperandBytes(257, start.data(), 5), 5);
    // With the high bit set in the word, three more bytes belong to the operand: 3 + 2 + 3 = 8,
    // against 5 for the start above.
    const Bytes single = Code({Bytes{0, 1, 0}, W(0x8003), Bytes{6, 34, 0}});  // + the cell
    EXPECT_EQ(OperandBytes(257, single.data(), 8), 8);
    EXPECT_EQ(OperandBytes(262, single.data(), 7), -1);
    EXPECT_EQ(OperandBytes(1, nullptr, 3), 3);
    EXPECT_EQ(OperandBytes(25, nullptr, 0), 0);    // unused numbers have no operand
    EXPECT_EQ(OperandBytes(512, nullptr, 10), -1);
}

TEST(Opcodes, ConvertCodeBothWays) {
    // The INT operand 508 has the same value as the final operation, so a conversion that replaced
    // words without stepping over operands would damage it and fail the comparison below.
    const Bytes stored = Code({O(454), Range(1, 1, 2, 3), O(462), O(80), Str("x\x05"), Int(508),
                               O(9), O(508)});
    Bytes code = stored;
    ASSERT_TRUE(ConvertCode(code, CodeForm::kStored, CodeForm::kExecutable));
    EXPECT_EQ(ReadWord(code.data()), ExecutableWord(Op::kSumStart));
    EXPECT_EQ(ReadWord(code.data() + 2), ExecutableWord(Op::kRange));
    ASSERT_TRUE(ConvertCode(code, CodeForm::kExecutable, CodeForm::kStored));
    EXPECT_EQ(code, stored);  // operands (the INT 508 too) untouched
    // Operation 9 converts in the code above, so the refusal comes from 300.
    Bytes bad = Code({O(9), O(300)});
    EXPECT_FALSE(ConvertCode(bad, CodeForm::kStored, CodeForm::kExecutable));
}

}  // namespace
}  // namespace calc
