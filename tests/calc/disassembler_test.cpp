/*
 * Compares the text listing of formula code with exact strings. The builders assemble the code as
 * bytes, which are disassembled first as a whole program, then one operation at a time for various
 * operand layouts, and last with the hex column and with code that cannot be decoded. A listing
 * line holds a four-digit hex offset, the operation number in decimal, its name and its operands.
 */
#include "calc/disassembler.h"

#include <gtest/gtest.h>

#include <string>

#include "calc/opcodes.h"
#include "code_builder.h"

namespace calc {
namespace {

using namespace calc::testing;

TEST(Disassembler, OneOperationALine) {
    // The offsets follow from the sizes: RANGE starts at 0002 and takes eight bytes, two for its
    // number and six for the corners, which puts SUMRANGE at 000A.
    const Bytes code = Code({O(454), Range(1, 1, 2, 3), O(462), O(80), Int(1), O(9), O(508)});
    EXPECT_EQ(Disassemble(code, CodeForm::kStored),
              "0000 454 SUMSTART\n"
              "0002 2 RANGE A1..B3\n"
              "000A 462 SUMRANGE\n"
              "000C 80 @SUM\n"
              "000E 5 INT 1\n"
              "0012 9 +\n"
              "0014 508 END\n");
    // Executable code lists the same.
    Bytes executable = code;
    ASSERT_TRUE(ConvertCode(executable, CodeForm::kStored, CodeForm::kExecutable));
    EXPECT_EQ(Disassemble(executable, CodeForm::kExecutable), Disassemble(code, CodeForm::kStored));
}

TEST(Disassembler, Operands) {
    // Jump distances count from the end of the operand: JUMP 6 ends at 4, so its target is 4 + 6 =
    // 000A, and JUMPBACK 4 returns to 0000.
    const struct {
        Bytes code;
        const char* line;
    } cases[] = {
        {Real(2.5), "0000 0 REAL# 2.5"},
        {Long(-70000), "0000 7 LONG -70000"},
        {Int(-3), "0000 5 INT -3"},
        {Str("a\"b"), "0000 6 STR \"a\"\"b\""},
        {Str("\x01"), "0000 6 STR \"\\x01\""},
        {CellAt(27, 100), "0000 1 CELL AA100"},
        {CellOp(260, 256, 2), "0000 260 CELL.DB IV2"},
        {RangeOp(450, 1, 1, 3, 9), "0000 450 DBINPUT A1..C9"},
        {Code({O(263), Bytes{0x02, 0x91, 0x00}}), "0000 263 CELL.D [258:0024]"},  // page 0x102, offset 36
        {Code({O(3), W(2559)}), "0000 3 EOF page 2559"},
        {Code({O(452), W(6)}), "0000 452 JUMP 6 -> 000A"},
        {Code({O(453), W(4)}), "0000 453 JUMPBACK 4 -> 0000"},
        {Code({O(114), W(2 | 156 << 8)}), "0000 114 @APP 2 args, code 156"},
        {Code({O(48), W(2), W(0), W(8), W(12)}), "0000 48 @CHOOSE 2 [0 8] 12"},
        {Code({CellOp(257, 5, 10), W(20)}), "0000 257 FORMULA E10 length 20"},
        {Code({CellOp(258, 13, 34), W(0x8003), Bytes{6, 34, 0}}),
         "0000 258 FORMULA.INT M34 length 3 single G34"},
        {O(266), "0000 266 RSUB"},
    };
    for (const auto& c : cases) {
        const auto lines = DisassembleLines(c.code, CodeForm::kStored);
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0].text, c.line);
    }
}

TEST(Disassembler, HexAndInvalidCode) {
    EXPECT_EQ(Disassemble(Int(1), CodeForm::kStored, true), "0000 5 INT 1  | 05 00 01 00\n");
    // An unknown operation ends the listing with a line of its own; so does a cut operand.
    const auto lines = DisassembleLines(Code({Int(1), O(300), Int(2)}), CodeForm::kStored);
    // INT 1 takes four bytes, so operation 300 is met at 0004. It is 0x012C, shown low byte first,
    // and the INT 2 behind it is not listed.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].number, -1);
    EXPECT_EQ(lines[1].text, "0004 ??? 2C 01");
    Bytes cut = Str("abc");
    // The string operand now ends one byte too early.
    cut.pop_back();
    EXPECT_EQ(DisassembleLines(cut, CodeForm::kStored).back().number, -1);
}

}  // namespace
}  // namespace calc
