// Stored code that the load-time check accepts but that no compile makes: numbers that are
// not numbers where an integer is needed, and loops. Application files are outside input,
// so both must end in ERR, never in undefined behaviour or a hang.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;

Bytes WithWord(Op op, int word) {
    Bytes b = O(op);
    PutWord(b, word);
    return b;
}

// A REAL# constant whose eight bytes are exactly these.
Bytes RealBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return Real(d);
}

class HostileCodeTest : public EvalTest {
  protected:
    void TearDown() override {
        g_break_hook = {};
        EvalTest::TearDown();
    }
    // A break hook that answers "pending" at its `stop_at`-th question.
    static int& Questions() {
        static int questions = 0;
        return questions;
    }
    static int& StopAt() {
        static int stop_at = 0;
        return stop_at;
    }
    static void BreakAtQuestion(int n) {
        Questions() = 0;
        StopAt() = n;
        g_break_hook.pending = [] { return ++Questions() == StopAt(); };
    }
};

// Every double-to-integer conversion takes NaN and the infinities as out of range.
TEST_F(HostileCodeTest, NotANumberWhereAnIntegerIsNeededIsErr) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Bytes code;
        const char* value;
    } cases[] = {
        {"NaN to a 16-bit integer", Code({Real(kNaN), O(Op::kToInt)}), "ERR"},
        {"the issue's NaN bits to a 16-bit integer",
         Code({RealBits(0xFFFFFFFF00050005), O(Op::kToInt)}), "ERR"},
        {"+infinity to a 16-bit integer", Code({Real(kInf), O(Op::kToInt)}), "ERR"},
        {"-infinity to a 16-bit integer", Code({Real(-kInf), O(Op::kToInt)}), "ERR"},
        {"NaN to a 32-bit integer", Code({Real(kNaN), O(Op::kToLong)}), "ERR"},
        {"+infinity to a 32-bit integer", Code({Real(kInf), O(Op::kToLong)}), "ERR"},
        {"NaN as @CHOOSE's index", Code({Real(kNaN), O(Op::kFnChoose), W(2), W(0), W(4), W(8),
                                         Int(1), Int(2)}),
         "ERR"},
        {"a finite double still converts", Code({Real(-2.75), O(Op::kToInt)}), "int16 -2"},
    };
    for (const auto& c : cases) EXPECT_EQ(EvalCode(c.code), c.value) << c.what;
}

// The stored formula the fuzzer found: FORMULA.INT at E1, REAL# with NaN bits, TOINT. The
// cell became 0 instead of ERR.
TEST_F(HostileCodeTest, TheNaNFormulaOfTheApplicationFileGivesErr) {
    Integer(5, 1, 99);
    const Bytes stored = {0x02, 0x01, 0x04, 0x01, 0x00, 0x0c, 0x00, 0x00, 0x00, 0x05,
                          0x00, 0x05, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01};
    LoadCode(5, 1, stored);
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(5, 1), "ERR");
}

// The stored formula the fuzzer found: FORMULA at E1 whose code is a JUMPBACK to itself.
// Recalculate never returned; a loop nothing can leave is now refused at load.
TEST_F(HostileCodeTest, ALoopOnItselfIsRefusedAtLoad) {
    const Bytes stored = {0x01, 0x01, 0x04, 0x01, 0x00, 0x04, 0x00, 0xc5, 0x01, 0x04, 0x00};
    EXPECT_NE(LoadStoredCode(5 + sheet::kCodeColumnBase, 1, stored), LoadStatus::kOk);
}

// A stored loop with a way out that is never taken loads; a Ctrl+Break stops it, the cell
// gets ERR and the pass goes on with the next formula.
TEST_F(HostileCodeTest, AStoredLoopThatNeverLeavesStopsAtCtrlBreak) {
    // [0] INT 1, [4] IFJUMP to [16] (NA/ERR lands on [12]), [8] JUMPBACK to [0],
    // [12] JUMP to the end, [16] INT 5.
    const Bytes code = Code({Int(1), WithWord(Op::kJumpIfFalse, 8), WithWord(Op::kJumpBack, 12),
                             WithWord(Op::kJump, 4), Int(5)});
    Integer(5, 1, 99);
    LoadCode(5, 1, Code({CellOp(Op::kFormula, 5, 1), W(static_cast<int>(code.size())), code}));
    Formula(6, 1, "1+1");
    BreakAtQuestion(3);
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Questions(), 3) << "asked until a break was pending";
    EXPECT_EQ(Value(5, 1), "ERR");
    EXPECT_EQ(Value(6, 1), "int32 2");
}

// A loop whose way out is never taken (IFJUMP on a constant true), as a single expression.
TEST_F(HostileCodeTest, ALoopThatNeverLeavesStopsAtCtrlBreakInAnExpressionToo) {
    // [0] INT 1, [4] IFJUMP to [16] (NA/ERR lands on [12]), [8] JUMPBACK to [0],
    // [12] JUMP to the end, [16] INT 5.
    const Bytes code = Code({Int(1), WithWord(Op::kJumpIfFalse, 8), WithWord(Op::kJumpBack, 12),
                             WithWord(Op::kJump, 4), Int(5)});
    BreakAtQuestion(1);
    EXPECT_EQ(EvalCode(code), "ERR");
    EXPECT_EQ(Questions(), 1);
}

// Loops that end run to their end, however often they ask.
TEST_F(HostileCodeTest, ALoopThatEndsIsNotStopped) {
    // B1 counts to 1000 by STORE: [0] B1, [5] INT 1, [9] +, [11] STORE B1, [16] B1, [21] INT
    // 1000, [25] <, [27] IFJUMP to [39] (NA/ERR lands on [35]), [31] JUMPBACK to [0],
    // [35] JUMP to the end, [39] INT 7.
    Integer(1, 1, 0);
    Integer(2, 1, 0);
    const Bytes code =
        Code({CellAt(2, 1), Int(1), O(Op::kAdd), CellOp(Op::kStore, 2, 1), CellAt(2, 1),
              Int(1000), O(Op::kLt), WithWord(Op::kJumpIfFalse, 8), WithWord(Op::kJumpBack, 35),
              WithWord(Op::kJump, 4), Int(7)});
    LoadCode(1, 1, Code({CellOp(Op::kFormula, 1, 1), W(static_cast<int>(code.size())), code}));
    BreakAtQuestion(0);  // never pending
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(1, 1), "int32 7");
    EXPECT_EQ(Value(2, 1), "int32 1000");
    EXPECT_EQ(Questions(), 999 / static_cast<int>(kBreakPollInterval));
}

}  // namespace
}  // namespace calc
