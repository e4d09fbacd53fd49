// The cell-reading forms (by coordinates and by direct position), the strict-integer
// switch, the conversions, and the operators' constant-operand, cell-operand and reversed
// forms that only stored code contains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

// Puts one cell of each storage state into row 1, so that a test picks a state by its column
// number alone. Later tests rely on these positions, above all E1 with 7 and D1 with "abc".
class FormsTest : public EvalTest {
  protected:
    // A1 absent; B1 blank number; C1 blank text; D1 "abc"; E1 int 7; F1 int 0; G1 2.5;
    // H1 0.0; I1 ERR; J1 NA; K1 a chained text; L1 a compact label.
    void SetUp() override {
        // The base class has to set up the fresh worksheet before any cell can be written.
        EvalTest::SetUp();
        State(2, 1, CellFlags::kBlank);
        // The kind argument matters here: a blank cell of number kind reads as int16 0 in the
        // value form, one of text kind as an empty string.
        State(3, 1, CellFlags::kBlank, CellFlags::kText);
        PutText(4, 1, "abc");
        Integer(5, 1, 7);
        Integer(6, 1, 0);
        PutNumber(7, 1, 2.5);
        PutNumber(8, 1, 0.0);
        State(9, 1, CellFlags::kErr);
        State(10, 1, CellFlags::kNa);
        PutText(11, 1, "a text longer than six");
        PutLabel(12, 1, "lab");
    }
};

// The expected result of one row 1 cell under each of the three reading forms. The numbers beside
// the fields are the stored operation and its direct-position counterpart.
struct FormCase {
    int column;
    const char* value;    // CELL, 263
    const char* number;   // 265, 264
    const char* logical;  // 256, 267
};

// The result types are part of the rule. An integer cell gives an int32 even when it holds 0,
// while absent and blank cells give an int16 0. ERR and NA pass through every form, the logical
// one included, and text counts as 0 except in the value form.
constexpr FormCase kForms[] = {
    {1, "int16 0", "int16 0", "int16 0"},                             // absent
    {2, "int16 0", "int16 0", "int16 0"},                             // blank
    {3, "string \"\"", "int16 0", "int16 0"},                         // blank text kind
    {4, "string \"abc\"", "int16 0", "int16 0"},                      // text
    {5, "int32 7", "int32 7", "int16 1"},                             // integer
    {6, "int32 0", "int32 0", "int16 0"},                             // integer 0
    {7, "double 2.5", "double 2.5", "int16 1"},                       // number
    {8, "double 0", "double 0", "int16 0"},                           // number 0
    {9, "ERR", "ERR", "ERR"},                                         // ERR
    {10, "NA", "NA", "NA"},                                           // NA
    {11, "string \"a text longer than six\"", "int16 0", "int16 0"},  // chained text
    {12, "string \"lab\"", "int16 0", "int16 0"},                     // compact label
};

TEST_F(FormsTest, ThreeReadingFormsByCoordinatesAndDirectly) {
    // The stored operation is the same in both passes; EvalCode decides whether operands of
    // existing cells become direct positions. A1 does not exist, so it has no position to point at
    // and is read by its coordinates both times.
    for (const bool direct : {false, true}) {
        for (const FormCase& c : kForms) {
            SCOPED_TRACE(std::string(direct ? "direct " : "coordinates ") +
                         sheet::AddressText(c.column, 1));
            EXPECT_EQ(EvalCode(CellOp(1, c.column, 1), direct), c.value);
            EXPECT_EQ(EvalCode(CellOp(265, c.column, 1), direct), c.number);
            EXPECT_EQ(EvalCode(CellOp(256, c.column, 1), direct), c.logical);
        }
    }
}

// Describe writes "double 2.5" for a number in memory and for one on the coprocessor alike, so the
// string that EvalCode returns cannot tell them apart. The code is therefore run by hand here and
// the type read from the stack level before it is popped.
TEST_F(FormsTest, TheNumberFormReadsNumbersOntoTheCoprocessor) {
    for (const bool direct : {false, true}) {
        ASSERT_EQ(EvalCode(CellOp(1, 7, 1), direct), "double 2.5");
        for (const auto& [op, type] : {std::pair{1, sheet::ValueType::kDouble},
                                       std::pair{265, sheet::ValueType::kCoprocessor}}) {
            Bytes code = CellOp(op, 7, 1);
            // EvalCode appends END itself; code run by hand needs it added.
            const Bytes end = O(Op::kEnd);
            code.insert(code.end(), end.begin(), end.end());
            ASSERT_TRUE(direct ? MakeExecutable(code)
                               : ConvertCode(code, CodeForm::kStored, CodeForm::kExecutable));
            // The code goes to offset 0 of the compile buffer without moving the fill position,
            // and the run starts at that same offset.
            std::memcpy(g_compile.bytes, code.data(), code.size());
            ASSERT_EQ(RunCompiled(0), RunStatus::kOk);
            EXPECT_EQ(sheet::Top().type, type) << op;
            // The value has to go before the next pass, since TearDown expects an empty value
            // stack.
            sheet::Pop();
        }
    }
}

// Row 32000 is the last one the value form accepts, and an absent cell there reads as 0. One row
// further it gives ERR, while the number form still gives 0.
TEST_F(FormsTest, RowsAbove32000GiveErrInTheValueForm) {
    EXPECT_EQ(EvalCode(CellOp(1, 1, 32001)), "ERR");
    EXPECT_EQ(EvalCode(CellOp(265, 1, 32001)), "int16 0");
    EXPECT_EQ(EvalCode(CellOp(1, 1, 32000)), "int16 0");
}

// RunAt expects exactly one value above the starting depth. The 1 pushed first thus shows that a
// single ERR remains, whether or not an operator follows to combine the two.
TEST_F(FormsTest, BadReferenceGivesErr) {
    EXPECT_EQ(EvalCode(Code({Int(1), CellOp(302, 1, 1)})), "ERR");
    EXPECT_EQ(EvalCode(Code({Int(1), CellOp(302, 1, 1), O(Op::kAdd)})), "ERR");
}

// The 8 bytes of a double operand.
Bytes RealBytes(double d) {
    // Only the operand is built, without an operation number, so that it can follow operations
    // such as 270. Real would put operation 0 in front of it.
    Bytes b(8);
    std::memcpy(b.data(), &d, 8);
    return b;
}

// One piece of stored code without its END, which EvalCode adds, and the value it must leave; the
// name identifies the case when a check fails.
struct CodeCase {
    const char* what;
    Bytes code;
    const char* value;
};

TEST_F(FormsTest, Conversions) {
    // 509 rounds with halves away from 0, so 2.5 gives 3, whereas 511 cuts the fraction off. The
    // int16 range is tested on the truncated number: -32768.5 becomes -32768 and fits, but 32768.0
    // gives ERR. Strings count as 0 in the numeric conversions. 504 trims the ends and converts to
    // capitals, keeps the inner space, and leaves values that are not strings alone.
    const CodeCase cases[] = {
        {"logical of 5", Code({Int(5), O(507)}), "int16 1"},
        {"logical of 0.0", Code({Real(0.0), O(507)}), "int16 0"},
        {"logical of a string", Code({Text("x"), O(507)}), "int16 0"},
        {"logical of NA", Code({O(Op::kFnNa), O(507)}), "NA"},
        {"int32 of 2.5", Code({Real(2.5), O(509)}), "int32 3"},
        {"int32 of -2.5", Code({Real(-2.5), O(509)}), "int32 -3"},
        {"int32 of 2.4999", Code({Real(2.4999), O(509)}), "int32 2"},
        {"int32 of 3e9", Code({Real(3e9), O(509)}), "ERR"},
        {"int32 of a string", Code({Text("9"), O(509)}), "int32 0"},
        {"int32 of int16 7", Code({Int(7), O(509)}), "int32 7"},
        {"int32 of ERR", Code({O(Op::kFnErr), O(509)}), "ERR"},
        {"double of 3", Code({Int(3), O(510)}), "double 3"},
        {"double of a string", Code({Text("x"), O(510)}), "double 0"},
        {"int16 of 2.9", Code({Real(2.9), O(511)}), "int16 2"},
        {"int16 of -2.9", Code({Real(-2.9), O(511)}), "int16 -2"},
        {"int16 of 32767.9", Code({Real(32767.9), O(511)}), "int16 32767"},
        {"int16 of -32768.5", Code({Real(-32768.5), O(511)}), "int16 -32768"},
        {"int16 of 32768.0", Code({Real(32768.0), O(511)}), "ERR"},
        {"int16 of int32 40000", Code({Long(40000), O(511)}), "ERR"},
        {"int16 of a string", Code({Text("x"), O(511)}), "int16 0"},
        {"normalise", Code({Text("  ab c1z "), O(504)}), "string \"AB C1Z\""},
        {"normalise a number", Code({Int(4), O(504)}), "int16 4"},
        {"normalise NA", Code({O(Op::kFnNa), O(504)}), "NA"},
    };
    for (const CodeCase& c : cases) EXPECT_EQ(EvalCode(c.code), c.value) << c.what;
    // 510 gives a double in memory.
    Bytes code = Code({Int(3), O(510), O(Op::kEnd)});
    // As with the number form, the text of the value would not show where the double is held, so
    // its type is checked directly.
    ASSERT_TRUE(MakeExecutable(code));
    std::memcpy(g_compile.bytes, code.data(), code.size());
    ASSERT_EQ(RunCompiled(0), RunStatus::kOk);
    EXPECT_EQ(sheet::Top().type, sheet::ValueType::kDouble);
    sheet::Pop();
}

// 270-282 and 315-367: the constant is the right operand, or the left one in the reversed
// forms (315-327). Cell forms: 283-299, direct + 204, database-relative + 150 (record 0).
TEST_F(FormsTest, ConstantAndCellOperandForms) {
    // Operand order shows in the operators that are not commutative. With 10 on the stack and the
    // constant 3, operation 315 computes 3 - 10 = -7; with 3 on the stack and the constant 2,
    // operation 334 gives 3^2 = 9 but the reversed 318 gives 2^3 = 8. Operations 266, 268 and 269
    // do the same with two stack values, the upper one being the left operand. A product of 200 *
    // 200 no longer fits an int16 and comes out as int32 40000.
    const CodeCase cases[] = {
        {"+ double", Code({Int(1), O(270), RealBytes(0.5)}), "double 1.5"},
        {"+ long", Code({Int(1), O(271), W(40000 & 0xFFFF), W(0)}), "int32 40001"},
        {"+ int", Code({Int(2), O(272), W(3)}), "int16 5"},
        {"- int", Code({Int(2), O(275), W(3)}), "int16 -1"},
        {"* double", Code({Int(3), O(276), RealBytes(0.5)}), "double 1.5"},
        {"* int", Code({Int(200), O(278), W(200)}), "int32 40000"},
        {"& string", Code({Text("ab"), O(279), W(2), Bytes{'c', 'd'}}), "string \"abcd\""},
        {"#AND# int", Code({Int(1), O(281), W(0)}), "int16 0"},
        {"#OR# int", Code({Int(0), O(282), W(7)}), "int16 1"},
        {"int - a", Code({Int(10), O(315), W(3)}), "int16 -7"},
        {"int / a", Code({Int(4), O(317), W(2)}), "double 0.5"},
        {"int ^ a", Code({Int(3), O(318), W(2)}), "double 8"},
        {"long - a", Code({Int(1), O(320), W(40000), W(0)}), "int32 39999"},
        {"double - a", Code({Int(1), O(324), RealBytes(0.5)}), "double -0.5"},
        {"double / a", Code({Int(4), O(326), RealBytes(1.0)}), "double 0.25"},
        {"/ double", Code({Int(1), O(329), RealBytes(4.0)}), "double 0.25"},
        {"/ int 0", Code({Int(1), O(331), W(0)}), "ERR"},
        {"^ int", Code({Int(3), O(334), W(2)}), "double 9"},
        {"= double", Code({Real(0.5), O(335), RealBytes(0.5)}), "int16 1"},
        {"= int", Code({Int(4), O(337), W(4)}), "int16 1"},
        {"<> int", Code({Int(4), O(340), W(4)}), "int16 0"},
        {"<= int", Code({Int(4), O(348), W(3)}), "int16 0"},
        {">= long", Code({Long(40000), O(350), W(40000), W(0)}), "int16 1"},
        {"< int", Code({Int(2), O(354), W(3)}), "int16 1"},
        {"> int", Code({Int(2), O(367), W(3)}), "int16 0"},
        {"b - a", Code({Int(10), Int(3), O(266)}), "int16 -7"},
        {"b / a", Code({Int(4), Int(2), O(268)}), "double 0.5"},
        {"b ^ a", Code({Int(3), Int(2), O(269)}), "double 8"},
    };
    for (const CodeCase& c : cases) EXPECT_EQ(EvalCode(c.code), c.value) << c.what;

    // E1 holds 7, D1 "abc".
    const CodeCase cells[] = {
        {"- cell", CellOp(283, 5, 1), "int32 -7"},
        {"+ cell", Code({Int(1), CellOp(284, 5, 1)}), "int32 8"},
        {"- cell", Code({Int(1), CellOp(285, 5, 1)}), "int32 -6"},
        {"cell - a", Code({Int(1), CellOp(307, 5, 1)}), "int32 6"},
        {"cell / a", Code({Int(2), CellOp(309, 5, 1)}), "double 3.5"},
        {"cell ^ a", Code({Int(2), CellOp(310, 5, 1)}), "double 49"},
        {"= cell", Code({Int(7), CellOp(289, 5, 1)}), "int16 1"},
        {"< cell", Code({Text("abd"), CellOp(293, 4, 1)}), "int16 0"},
        {"#NOT# cell", CellOp(297, 5, 1), "int16 0"},
        {"& cell", Code({Text("x"), CellOp(299, 4, 1)}), "string \"xabc\""},
        {"+ database cell", Code({Int(1), CellOp(434, 5, 1)}), "int32 8"},
        {"cell - a, database", Code({Int(1), CellOp(429, 5, 1)}), "int32 6"},
        {"& database cell", Code({Text("x"), CellOp(449, 4, 1)}), "string \"xabc\""},
        {"database cell", CellOp(260, 5, 1), "int32 7"},
    };
    // Both passes must agree. With 1 on the stack and 7 in E1, operation 285 gives 1 - 7 = -6 and
    // the reversed 307 gives 7 - 1 = 6. The database-relative entries read E1 itself because the
    // record index is 0.
    for (const bool direct : {false, true})
        for (const CodeCase& c : cells)
            EXPECT_EQ(EvalCode(c.code, direct), c.value) << c.what << (direct ? " direct" : "");
}

TEST_F(FormsTest, ExchangedFunctionOperandsTakeBothValues) {
    // 298, 303, 319 exchange the two top values and run @ATAN2, @MOD, @ROUND: the upper
    // value is the first argument, and the 5 beneath stays.
    struct Case {
        int op;
        Bytes lower, upper;
        const char* value;
    };
    // Each result is added to the 5, which shows both that two values were consumed and that the
    // order was exchanged. @MOD(7, 3) is 1 and gives 6; without the exchange @MOD(3, 7) would be 3
    // and give 8.
    const Case cases[] = {
        {298, Int(0), Int(1), "double 5"},    // @ATAN2(1, 0): the angle of (1, 0)
        {303, Int(3), Int(7), "int16 6"},     // @MOD(7, 3) is 1
        {319, Int(1), Real(2.46), "double 7.5"},  // @ROUND(2.46, 1) is 2.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvalCode(Code({Int(5), c.lower, c.upper, O(c.op), O(Op::kAdd)})), c.value)
            << c.op;
}

TEST_F(FormsTest, DatabaseRelativeOperandsAddTheRecordIndex) {
    Integer(5, 3, 70);  // E3
    // The operand names row 1, and 1 + 2 = 3 selects E3. E1 exists as well, so a missing offset
    // would show up as 7 instead of 70.
    g_eval.record_index = 2;
    EXPECT_EQ(EvalCode(CellOp(260, 5, 1)), "int32 70");
    // The index lives in the shared evaluation registers and stays until it is set again.
    g_eval.record_index = 0;
    EXPECT_EQ(EvalCode(CellOp(260, 5, 1)), "int32 7");
}

TEST_F(FormsTest, RangeValuesForApplicationFunctions) {
    EXPECT_EQ(EvalCode(RangeOp(448, 1, 2, 3, 4)), "range A2..C4");
    // A last row of 0 in the operand stands for the last row of the sheet, so the same columns now
    // reach down to C500.
    sheet::g_state.last_row = 500;
    EXPECT_EQ(EvalCode(RangeOp(448, 1, 2, 3, 0)), "range A2..C500");
    // 308 turns the text on top of the stack into a range value; text that names no range becomes
    // ERR.
    EXPECT_EQ(EvalCode(Code({Text("B2..C3"), O(308)})), "range B2..C3");
    EXPECT_EQ(EvalCode(Code({Text("nowhere"), O(308)})), "ERR");
}

TEST_F(FormsTest, JumpsForwardAndBackward) {
    // JUMP +8 -> JUMPBACK 12 -> INT 7 -> JUMP +4 -> END.
    const Bytes code =
        Code({O(Op::kJump), W(8), Int(7), O(Op::kJump), W(4), O(Op::kJumpBack), W(12)});
    // By offsets: the JUMP at 0 ends at 4 and goes to 12, the JUMPBACK there ends at 16 and
    // returns to 4, INT 7 runs, and the JUMP at 8 ends at 12 and goes to 16, where EvalCode has
    // put END.
    EXPECT_EQ(EvalCode(code), "int16 7");
}

TEST_F(FormsTest, JumpsLeavingTheCodeAbandonIt) {
    // The operand of the jump ends at offset 8, so 400 back lies before the start of the code and
    // 3000 forward far behind its END. The 1 already pushed is dropped in favour of a single ERR.
    EXPECT_EQ(EvalCode(Code({Int(1), O(Op::kJumpBack), W(400)})), "ERR");
    EXPECT_EQ(EvalCode(Code({Int(1), O(Op::kJump), W(3000)})), "ERR");
}

TEST_F(FormsTest, StoreMovesTheTopIntoACell) {
    // Into an existing cell, then into an absent one, created with (0, 0x4200, 0).
    EXPECT_EQ(EvalCode(Code({Int(5), CellOp(505, 5, 1), Int(1)})), "int16 1");
    // Operation 505 takes the value off the stack, which is why each piece of code ends with an
    // INT 1 as its result. The int16 5 reads back from the cell as an int32.
    EXPECT_EQ(Value(5, 1), "int32 5");
    EXPECT_EQ(EvalCode(Code({Text("new"), CellOp(505, 20, 9), Int(1)})), "int16 1");
    EXPECT_EQ(Value(20, 9), "string \"new\"");
    // Find places the cursor on the new cell, and LoadAttributes then fills in the attributes that
    // the next check reads.
    ASSERT_TRUE(sheet::Find(20, 9));
    sheet::LoadAttributes();
    EXPECT_EQ(sheet::g_cursor.attributes, (sheet::AttributeTriple{0, 0x4200, 0}));
}

// A row inside a run of equal labels gets a record of its own before the value goes in;
// the rows around it keep their label.
TEST_F(FormsTest, StoreIntoARowOfALabelRun) {
    for (int r = 1; r <= 3; ++r) PutLabel(20, r, "run");  // T1..T3: one run record
    // Without a single shared record the test would not exercise the splitting of a run.
    ASSERT_EQ(Records(20).size(), 1u);
    // The middle row is the harder case, since the run has to continue on both sides of the new
    // value.
    EXPECT_EQ(EvalCode(Code({Int(7), CellOp(505, 20, 2), Int(1)})), "int16 1");
    EXPECT_EQ(Value(20, 1), "string \"run\"");
    EXPECT_EQ(Value(20, 2), "int32 7");
    EXPECT_EQ(Value(20, 3), "string \"run\"");
    EXPECT_EQ(EvalCode(Code({Text("new"), CellOp(505, 20, 3), Int(1)})), "int16 1");
    EXPECT_EQ(Value(20, 1), "string \"run\"");
    EXPECT_EQ(Value(20, 3), "string \"new\"");
}

// Direct positions carry a page's bits 8 to 11 in the low bits of their offset word.
TEST_F(EvalTest, DirectPositionsOnPagesAbove255) {
    // 11 full columns: 352,000 records, so that column L's lie on page 257.
    sheet::EnsureCells({1, 1, 11, 32000}, CellFlags::kNumber);
    Integer(12, 1, 21);
    ASSERT_TRUE(sheet::Find(12, 1));
    // A page number that fits in eight bits would let the test pass without using the extra page
    // bits at all.
    ASSERT_GE(sheet::g_cursor.page, 256);
    // The reference is tried inside an expression, alone as a whole formula, and below as the cell
    // operand of an addition, where 1 + 21 = 22.
    Formula(13, 1, "L1*2");  // M1
    Formula(13, 2, "L1");    // single reference
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(13, 1), "int32 42");
    EXPECT_EQ(Value(13, 2), "int32 21");
    EXPECT_EQ(EvalCode(Code({Int(1), CellOp(284, 12, 1)})), "int32 22");
}

// A formula beginning with 258 computes in 32-bit integers.
TEST_F(FormsTest, StrictIntegerSwitch) {
    PutNumber(1, 5, 2.5);   // A5
    PutNumber(1, 6, 1.4);   // A6
    PutNumber(1, 7, -2.5);  // A7
    struct StrictCase {
        const char* expression;
        const char* strict;
        const char* plain;
    };
    // Rounding and truncation differ by operation: 7/2 is cut to 3, but @AVG(1,2) rounds 1.5 up to
    // 2. @SUM rounds each number before adding: A5 and A6 give 3 + 1 = 4, and 2 and 1.5 give 2 + 2
    // = 4. A result beyond the int32 range is ERR under the switch, while plain formulas go on in
    // double.
    const StrictCase cases[] = {
        {"A5", "int32 3", "double 2.5"},  // number cells rounded, halves away from 0
        {"A7", "int32 -3", "double -2.5"},
        {"A5*2", "int32 6", "double 5"},
        {"7/2", "int32 3", "double 3.5"},  // two integers: truncated
        {"-7/2", "int32 -3", "double -3.5"},
        {"40000/3", "int32 13333", "double 13333.333333333334"},
        {"7/0", "ERR", "ERR"},
        {"2^0.5", "int32 1", "double 1.4142135623730951"},  // "^" rounded
        {"2^2", "int32 4", "double 4"},
        {"2147483647+1", "ERR", "double 2147483648"},
        {"-(-2147483647-1)", "ERR", "double 2147483648"},
        {"@AVG(1,2)", "int32 2", "double 1.5"},
        {"@SUM(A5..A6)", "int32 4", "double 3.9"},
        {"@SUM(2,1.5)", "int32 4", "double 3.5"},
    };
    // Each case takes one row, strict in column B and plain in column C. The checking loop below
    // starts at row 1 again and must walk the cases in the same order.
    int row = 1;
    for (const StrictCase& c : cases) {
        Formula(2, row, c.expression, true);
        Formula(3, row, c.expression, false);
        ++row;
    }
    MarkAllChanged();
    Recalculate();
    row = 1;
    for (const StrictCase& c : cases) {
        EXPECT_EQ(Value(2, row), c.strict) << c.expression;
        EXPECT_EQ(Value(3, row), c.plain) << c.expression;
        ++row;
    }
}

TEST_F(FormsTest, StrictIntegersReadTheNumberFormAsTheValueForm) {
    // 265 on a text cell: 0 normally; the text under the strict-integer switch.
    const Bytes start = CellOp(258, 13, 1);  // M1
    const Bytes plain = CellOp(257, 13, 2);  // M2
    const Bytes read = CellOp(265, 4, 1);    // D1 "abc"
    // These formulas serve to create M1 and M2 with the formula bit set, which LoadCode does not
    // do. ResetChain then empties the chain, so that the hand-written code takes their place.
    Formula(13, 1, "0");
    Formula(13, 2, "0");
    ResetChain();
    // A formula start is followed by the length of its body in bytes. The two bodies are
    // identical, so the differing results come from the start operation alone, 258 against 257.
    LoadCode(13, 1, Code({start, W(static_cast<int>(read.size())), read}));
    LoadCode(13, 2, Code({plain, W(static_cast<int>(read.size())), read}));
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(13, 1), "string \"abc\"");
    EXPECT_EQ(Value(13, 2), "int32 0");
}

}  // namespace
}  // namespace calc
