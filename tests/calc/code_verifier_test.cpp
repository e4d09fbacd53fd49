// The check of stored formula code before loading: everything the parser makes passes and
// ends with one value, every way hand-made code could make the evaluator read below its
// base or jump into the middle of an operation is refused, and the stack effects the check
// assumes hold for the evaluator.
#include "calc/code_verifier.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "calc/code_loader.h"
#include "calc/disassembler.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "code_builder.h"
#include "evaluator_fixture.h"
#include "sheet/range_names.h"

namespace calc {
namespace {

using namespace calc::testing;

// An operation with a word operand (jumps, constants).
Bytes WithWord(int number, int word) {
    // The result is 4 bytes long. JUMP and IFJUMP count forward from behind the operand and
    // JUMPBACK counts backward from there: a JUMP 4 at [21] goes to 21 + 4 + 4 = 29, and a
    // JUMPBACK 17 at [17] goes to 17 + 4 - 17 = 4.
    Bytes b = O(number);
    PutWord(b, word);
    return b;
}
// @CHOOSE's operand: n, the alternatives' offsets, their total length.
Bytes Choose(std::initializer_list<int> words) {
    // The offsets count from the first byte behind this operand. In Choose({2, 0, 12, 16}) placed
    // at [4], the operation takes 2 + 4 * 2 = 10 bytes, so the alternatives start at [14] and [26]
    // and end at [30]. The caller must keep n equal to the number of offsets, since nothing here
    // checks it.
    Bytes b = O(Op::kFnChoose);
    for (int w : words) PutWord(b, w);
    return b;
}
// The 8 bytes of a double operand.
Bytes RealBytes(double d) {
    // Real puts its own operation word in front; dropping those 2 bytes leaves an operand that
    // another operation, such as 270 or 327, can carry.
    const Bytes r = Real(d);
    return Bytes(r.begin() + 2, r.end());
}
// An application call: the count of values it takes, then the function's code, one byte each. With
// code 114 the function's name lies as a text below the counted values, so App(1, 114) needs two
// entries on the stack, while App(1, 156) needs one.
Bytes App(int count, int code) {
    Bytes b = O(Op::kFnApp);
    b.push_back(static_cast<uint8_t>(count));
    b.push_back(static_cast<uint8_t>(code));
    return b;
}
// The stored formula of A1 with `code` after its start.
Bytes StoredFormula(const Bytes& code) {
    // The start takes 7 bytes: operation word, column, row word and length word. The length must
    // be exactly the size of `code`, or the loader refuses the formula for that reason and not for
    // the one under test. Offsets in a verdict count from `code`, not from this start.
    return Code({CellOp(257, 1, 1), W(static_cast<int>(code.size())), code});
}
// The operations after a (not single-reference) formula start.
Bytes BodyOf(const Bytes& stored) { return Bytes(stored.begin() + 7, stored.end()); }

// Turns a verdict into text for failure messages, such as "underflow at 4".
std::string Why(CodeVerdict v) {
    // Indexed by the numeric value of the check, so the names must stay in the order of
    // CodeCheck's enumerators, with one entry for each.
    static const char* const kNames[] = {"ok", "malformed", "unknown operation", "bad target",
                                         "underflow", "depths disagree", "endless loop"};
    return std::string(kNames[static_cast<int>(v.check)]) + " at " + std::to_string(v.offset);
}

// Gives each test an evaluator sheet with a reset parser, no application functions and an empty
// chain, so neither a registered name nor a loaded formula carries over from one test to the next.
class VerifierTest : public EvalTest {
  protected:
    // The base fixture is set up first; the resets below then work on a sheet that is ready.
    void SetUp() override {
        EvalTest::SetUp();
        ResetParser();
        ClearAppFunctions();
        ResetChain();
    }
    // The parser is reset while the base fixture's sheet still stands, in the reverse order of
    // SetUp.
    void TearDown() override {
        ResetParser();
        EvalTest::TearDown();
    }
};

// --- What the parser makes ---------------------------------------------------------------

struct Group {
    const char* what;
    bool database;  // compiled with A1..C9 as the database input range
    std::vector<const char*> expressions;
};

// Takes each expression through the whole path of a formula: compile, convert to stored form, put
// the formula start in front, verify, load. The operation numbers met on the way are collected,
// and the end of the test demands that the table has exercised the listed ones, so a new function
// in the function range needs a case here.
TEST_F(VerifierTest, EverythingTheParserMakesLoadsAndEndsWithOneValue) {
    // Must precede the loop, since the @THREEONE cases compile against this registration. The
    // hand-made App pieces in the other tests use the same code, 156.
    ASSERT_TRUE(RegisterAppFunction(156, "@THREEONE("));
    ASSERT_EQ(sheet::CreateName("TOTAL", {2, 2, 3, 4}), sheet::NameStatus::kOk);
    const Group groups[] = {
        {"constants and operators", false,
         {"", "1", "32760", "1.5", "1E300*1E300", "\"a\"", "A1", "-A1", "--A1", "+A1",
          "#NOT#A1", "#NOT##NOT#(A1=1)", "A1+A2-A3*A4/A5^A6", "A1-2", "2^3^2", "-2^2",
          "A1=1#AND#A2<>2#OR#A3<=3", "A1>=1#AND#A2<2#OR#A3>3", "\"a\"&\"b\"&A1",
          "1-A1*A2", "1/(A1+A2)", "2^(A1+1)", "1<(A1+A2)", "1>(A1+A2)", "1<=(A1+A2)",
          "1>=(A1+A2)", "1=(A1+A2)", "1<>(A1+A2)", "A1#AND#(A2+A3)", "(((((A1)))))",
          "A1..B3+1", "TOTAL*2"}},
        {"functions of fixed arguments", false,
         {"@NA", "@ERR", "@PI", "@FALSE", "@TRUE", "@RAND", "@NOW", "@ABS(-2)",
          "@INT(2.5)", "@SQRT(4)", "@LOG(10)", "@LN(1)", "@SIN(1)", "@COS(1)", "@TAN(1)",
          "@ATAN(1)", "@ASIN(0.5)", "@ACOS(0.5)", "@EXP(1)", "@ISNA(@NA)", "@ISERR(1/0)",
          "@DAY(A1)", "@MONTH(A1)", "@YEAR(A1)", "@HOUR(0.5)", "@MINUTE(0.5)",
          "@SECOND(0.5)", "@ISNUMBER(A1)", "@ISSTRING(\"a\")", "@LENGTH(\"abc\")",
          "@VALUE(\"12\")", "@CHAR(65)", "@CODE(\"A\")", "@DATEVALUE(\"1-Jan-90\")",
          "@TIMEVALUE(\"12:00\")", "@CELLPOINTER(\"row\")", "@COLS(A1..B2)", "@ROWS(TOTAL)",
          "@UPPER(\"a\")", "@LOWER(\"A\")", "@PROPER(\"ab\")", "@TRIM(\" a \")",
          "@CLEAN(\"a\")", "@S(A1..A2)", "@N(A1)", "@@(\"A1\")", "@ATAN2(1,2)", "@MOD(7,3)",
          "@ROUND(1.5,0)", "@STRING(1.5,2)", "@NPV(0.1,A1..A5)", "@IRR(0.1,A1..A5)",
          "@REPEAT(\"ab\",3)", "@LEFT(\"abc\",1)", "@RIGHT(\"abc\",1)", "@CELL(\"type\",A1)",
          "@EXACT(\"a\",\"A\")", "@DATE(90,1,2)", "@PMT(1000,0.1,12)", "@PV(100,0.1,12)",
          "@FV(100,0.1,12)", "@TIME(12,0,0)", "@MID(\"abc\",1,1)", "@FIND(\"b\",\"abc\",0)",
          "@VLOOKUP(1,A1..C5,2)", "@HLOOKUP(1,A1..C5,2)", "@INDEX(A1..C5,1,2)",
          "@DSUM(A1..C9,1,E1..E2)", "@DAVG(A1..C9,1,E1..E2)", "@DCOUNT(A1..C9,1,E1..E2)",
          "@DMIN(A1..C9,1,E1..E2)", "@DMAX(A1..C9,1,E1..E2)", "@DVAR(A1..C9,1,E1..E2)",
          "@DSTD(A1..C9,1,E1..E2)", "@RATE(2,1,10)", "@TERM(1,0.1,10)", "@CTERM(0.1,2,1)",
          "@SLN(100,10,5)", "@REPLACE(\"abc\",0,1,\"x\")", "@SYD(100,10,5,1)",
          "@DDB(100,10,5,1)", "@ROUND(A1+A2*A3,A4)", "@MOD(1,A1*A2)"}},
        {"ranges named by @@", false,
         {"@SUM(@@(\"A1..A3\"))", "@COLS(@@(\"A1..B2\"))", "@VLOOKUP(1,@@(\"A1..C5\"),2)",
          "@DSUM(@@(\"A1..C9\"),1,@@(\"E1..E2\"))", "@THREEONE(@@(\"A1\"))"}},
        {"aggregates", false,
         {"@SUM(A1..A3)", "@SUM(A1..A3,5,B1,B2..B4,A1*2)", "@AVG(A1,A2..A3)", "@COUNT(A1..B9,C1,1)",
          "@MIN(1,A1..A3)", "@MAX(A1..A3,2)", "@VAR(A1..A9)", "@STD(A1,2,A3)",
          "@SUM(@SUM(A1..A3),@MAX(B1..B3,@MIN(C1,C2)))", "@SUM(TOTAL)"}},
        {"@IF and @CHOOSE", false,
         {"@IF(A1,1,2)", "@IF(A1>1,\"a\",\"b\")&\"c\"", "@CHOOSE(A1,1,2,3)", "@CHOOSE(1,A1,A2)",
          "@IF(@IF(A1,A2,A3),@IF(A4,1,2),3)",
          "@IF(A1>1,@CHOOSE(A2,1,@IF(A3,2,3),4),@IF(@ISNA(A4),5,@CHOOSE(1,6,7)))",
          "@CHOOSE(A1,@IF(A2,1,2),@SUM(A1..A3),@CHOOSE(A3,1,2))",
          "@SUM(@IF(A1,1,2),A1..A3,@CHOOSE(1,A2,A3))", "1+@IF(A1,2,3)*@CHOOSE(A2,4,5)",
          "@IF(A1,@SUM(A1..A3),@AVG(B1..B3))", "@CHOOSE(@IF(A1,0,1),\"x\",\"y\")"}},
        {"application functions", false,
         {"@THREEONE(A1..B2,5)", "@threeone", "@APP(\"X\",1)", "@APP(\"X\",A1..B2,@IF(A1,1,2))",
          "@THREEONE(1,2,3)+1"}},
        {"database-relative references", true,
         {"B2", "B5+1", "-B5", "@SUM(A2..B3)", "@COLS(A2..B3)", "@DSUM(A2..C3,1,A2..C3)",
          "@IF(B2,B3,D2)", "@CHOOSE(B2,B3,B4)", "@SUM(A2..D3)", "B2&C2"}},
    };
    // Filled only from bodies that are disassembled below; an expression stored as a single
    // reference adds nothing to it.
    std::set<int> seen;
    // Each case gets a row of its own in column A, so the formulas load one after another into the
    // same chain instead of replacing each other.
    int row = 1;
    for (const Group& g : groups) {
        for (const char* text : g.expressions) {
            SCOPED_TRACE(std::string(g.what) + ": " + text);
            // Columns 1 to 3 and rows 1 to 9, that is A1..C9. The range is in force only while
            // this expression is compiled.
            if (g.database) g_database.input = {1, 1, 3, 9};
            // Remembered so that the buffer's fill mark can be put back after the case; otherwise
            // every expression of the table would add to what the compile buffer holds.
            const int fill = g_compile.fill;
            const CompileResult r = CompileText(text);
            // Cleared before the assertion below, which leaves the test on failure and would
            // otherwise leave the database range set.
            g_database.input = {0, 0, 0, 0};
            ASSERT_TRUE(r.Ok());
            // Copies the code out of the compile buffer before the fill mark goes back, because a
            // later compilation may write over that place.
            Bytes code = LastCompiled(r);
            g_compile.fill = fill;
            const Bytes stored = MakeFormulaCode(1, row, code);
            // The length word lies at byte 5, behind the operation word (2) and the cell (3). With
            // the single-reference bit set, as for the plain expression A1, what follows is a bare
            // 3-byte cell operand and no operations, so there is no body to verify or disassemble;
            // such a formula is only loaded.
            if ((ReadWord(stored.data() + 5) & kStartSingleReference) == 0) {
                const Bytes body = BodyOf(stored);
                const CodeVerdict v = VerifyFormulaCode(body);
                EXPECT_EQ(v.check, CodeCheck::kOk) << Why(v) << "\n" << Listing(body);
                // Passing the check does not by itself mean one value, as the hand-made forms
                // show, so the count is tested separately.
                EXPECT_EQ(v.values, 1) << Listing(body);
                for (const DisassemblyLine& l : DisassembleLines(body, CodeForm::kStored))
                    seen.insert(l.number);
            }
            // The loader is tried on both forms, including the single references that skipped the
            // check above.
            EXPECT_EQ(LoadStoredCode(1 + sheet::kCodeColumnBase, row, stored), LoadStatus::kOk);
            ++row;
        }
    }
    // The table covers every function (@IF compiles to jumps), every operator the parser
    // writes and every internal operation it places.
    std::vector<int> missing;
    // @IF is left out because it never appears under its own number: the parser writes jumps for
    // it. Its handler is covered by hand-made code instead.
    for (int n = kFirstFunction; n <= kLastFunction; ++n)
        if (n != Number(Op::kFnIf) && !seen.count(n)) missing.push_back(n);
    for (int n : {0, 1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                  24, 260, 266, 268, 269, 304, 305, 306, 308, 448, 450, 451, 452, 454, 455,
                  456, 462, 463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 477, 478, 479,
                  506})
        if (!seen.count(n)) missing.push_back(n);
    // All absent numbers are gathered first and reported together, so one run shows everything the
    // table lacks.
    EXPECT_TRUE(missing.empty()) << "not compiled by any case: " << ::testing::PrintToString(missing);
}

// --- Hand-made code the chain may hold -----------------------------------------------------

struct Accepted {
    const char* what;
    Bytes code;
    int values;  // what every path ends with (-1: none ends)
};

// Code the parser need not produce but which a file may hold. Acceptance depends on sound stack
// use and jumps, not on the number of values left: empty code and code leaving two values both
// pass and load.
TEST_F(VerifierTest, HandMadeFormsThatAreSound) {
    // The counts can be followed by hand. In the counting loop, INT 0 leaves one value, +1 keeps
    // one and A2 makes two. A true condition is taken off, so [4] is reached again with one. NA
    // stays on the stack and reaches the JUMP at [21] with two. False leaves one and INT 9 makes
    // two. Every path thus ends with 2.
    const Accepted accepted[] = {
        {"nothing at all", {}, 0},
        {"no value", O(Op::kSpill), 0},
        {"two values", Code({Int(1), Int(2)}), 2},
        {"END ends the formula; what follows is never run", Code({Int(4), O(Op::kEnd), Int(5)}), 1},
        {"operators with constants",
         Code({CellAt(2, 1), WithWord(272, 1), Code({O(271), W(1), W(0)}), Code({O(270), RealBytes(2)}),
               Code({O(279), W(1), Bytes{'x'}}), WithWord(281, 1), WithWord(282, 0),
               WithWord(331, 2), WithWord(334, 2), WithWord(337, 1), WithWord(340, 1),
               WithWord(348, 1), WithWord(351, 1), WithWord(354, 1), WithWord(367, 1),
               WithWord(315, 1), WithWord(318, 1), Code({O(320), W(1), W(0)}),
               Code({O(327), RealBytes(2)})}),
         1},
        {"operators with cells",
         Code({CellOp(283, 2, 1), CellOp(284, 2, 1), CellOp(296, 2, 1), CellOp(297, 2, 1),
               CellOp(299, 2, 1), CellOp(307, 2, 1), CellOp(309, 2, 1), CellOp(310, 2, 1),
               O(9)}),
         1},
        {"operators with database-relative cells",
         Code({CellOp(433, 2, 1), CellOp(434, 2, 1), CellOp(447, 2, 1), CellOp(449, 2, 1),
               CellOp(429, 2, 1), CellOp(432, 2, 1), O(11)}),
         1},
        {"cells read as logical values, numbers and bad references",
         Code({CellOp(256, 2, 1), CellOp(265, 2, 1), CellOp(302, 2, 1)}), 3},
        {"reversed operators and exchanged functions",
         Code({Int(1), Int(2), O(266), Int(3), O(268), Int(4), O(269), Int(5), O(298), Int(6),
               O(303), Int(7), O(319)}),
         1},
        {"conversions and STORE",
         Code({Int(1), O(504), O(507), O(509), O(510), O(511), CellOp(505, 2, 1), Int(2)}), 1},
        {"@IF's handler with its three values", Code({Int(1), Int(2), Int(3), O(59)}), 1},
        {"@APP written out, and a registered one with no arguments",
         Code({Str("X"), Int(1), App(1, 114), App(0, 156), O(9)}), 1},
        {"@@ results as ranges",
         Code({Str("A1"), O(304), Str("A1"), O(305), Str("A1"), O(306), Str("A1"), O(308)}), 1},
        {"accumulating cells", Code({O(454), CellOp(457, 2, 1), CellOp(461, 2, 1), O(80)}), 1},
        {"a JUMP over code nothing else reaches to the end",
         Code({Int(1), WithWord(452, 4), Int(2)}), 1},
        {"@CHOOSE with no alternatives: the index stands", Code({Int(0), Choose({0, 0})}), 1},
        // [0] INT 0, [4] +1, [8] A2, [13] IFJUMP to 25: true jumps back to [4] holding what
        // it held there; NA lands on the JUMP at [21]; false pushes 9.
        {"a counting loop whose JUMPBACK agrees with its target",
         Code({Int(0), WithWord(272, 1), CellAt(1, 2), WithWord(472, 8), WithWord(453, 17),
               WithWord(452, 4), Int(9)}),
         2},
        // Whether a way out is ever taken is not decided: IFJUMP on a constant true.
        {"a JUMPBACK loop whose way out is never taken",
         Code({Int(1), WithWord(472, 8), WithWord(453, 12), WithWord(452, 4), Int(5)}), 1},
        // [0] JUMP to [12], [4] INT 1, [8] JUMP to the end, [12] JUMPBACK to [4].
        {"a JUMPBACK loop left by a JUMP past it",
         Code({WithWord(452, 8), Int(1), WithWord(452, 4), WithWord(453, 12)}), 1},
    };
    int row = 1;
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.what);
        // The check gets the bare operations; the same code is then wrapped in a formula start for
        // the loader, which must come to the same answer.
        const CodeVerdict v = VerifyFormulaCode(c.code);
        EXPECT_EQ(v.check, CodeCheck::kOk) << Why(v) << "\n" << Listing(c.code);
        // Compared even where code is skipped: with INT 4, END, INT 5 the count is 1, because the
        // value behind END is never pushed.
        EXPECT_EQ(v.values, c.values);
        EXPECT_EQ(LoadStoredCode(1 + sheet::kCodeColumnBase, row++, StoredFormula(c.code)),
                  LoadStatus::kOk);
    }
}

// --- Hand-made code that is refused --------------------------------------------------------

struct Refused {
    const char* what;
    Bytes code;
    // The reason is compared as well as the refusal, so a piece of code must contain just the
    // fault its row names, or an earlier finding may hide it.
    CodeCheck check;
    int offset;  // the operation found wrong
};

// Each row pins both the reason and the place of the refusal, then shows that the loader turns the
// same code away and that nothing of it reaches the chain.
TEST_F(VerifierTest, CodeThatWouldBreakTheEvaluatorIsRefused) {
    using C = CodeCheck;
    // For a bad target the offset is that of the jump, not of the place it names. Where counts
    // disagree, it is the operation leading into the meeting place: with INT 1, IFJUMP 12, INT 2,
    // INT 3, JUMP 4, INT 4, the NA path reaches [16] with one value and the true path with two,
    // and the verdict names the INT 3 at [12]. An IFJUMP also lands, for NA and ERR, 4 bytes ahead
    // of its target, where the JUMP closing the true branch stands, so both places must begin an
    // operation.
    const Refused refused[] = {
        // Values taken that the formula never pushed.
        {"+ alone", O(9), C::kUnderflow, 0},
        {"+ with one operand", Code({Int(1), O(9)}), C::kUnderflow, 4},
        {"& with one operand", Code({Str("a"), O(24)}), C::kUnderflow, 5},
        {"unary minus of nothing", O(8), C::kUnderflow, 0},
        {"reversed - with one operand", Code({Int(1), O(266)}), C::kUnderflow, 4},
        {"+ a constant with no left operand", WithWord(272, 1), C::kUnderflow, 0},
        {"+ a cell with no left operand", CellOp(284, 2, 1), C::kUnderflow, 0},
        {"@IF's handler with two values", Code({Int(1), Int(2), O(59)}), C::kUnderflow, 8},
        {"@ATAN2 exchanged with one value", Code({Int(1), O(298)}), C::kUnderflow, 4},
        {"@MID with two of its three", Code({Str("ab"), Int(1), O(73)}), C::kUnderflow, 10},
        {"@VLOOKUP with its key only", Code({Int(1), Range(1, 1, 2, 2), O(85)}), C::kUnderflow, 12},
        {"an aggregate's result with no accumulator", O(80), C::kUnderflow, 0},
        {"a value accumulated into nothing", Code({Int(1), O(467)}), C::kUnderflow, 4},
        {"a cell accumulated into nothing", CellOp(457, 2, 1), C::kUnderflow, 0},
        {"@APP counting more values than were pushed", Code({Int(1), App(2, 156)}), C::kUnderflow, 4},
        {"@APP written out with no name", App(0, 114), C::kUnderflow, 0},
        {"@@ as a range with no text", O(304), C::kUnderflow, 0},
        {"STORE of nothing", CellOp(505, 2, 1), C::kUnderflow, 0},
        {"a conversion of nothing", O(509), C::kUnderflow, 0},
        {"IFJUMP with no condition", WithWord(472, 8), C::kUnderflow, 0},
        {"@CHOOSE with no index", Code({Choose({1, 0, 4}), Int(1)}), C::kUnderflow, 0},
        {"an alternative taking the value below the formula", Code({Int(0), Choose({1, 0, 2}), O(9)}),
         C::kUnderflow, 12},
        {"a false branch taking the value below the formula",
         Code({Int(1), WithWord(472, 8), Int(2), WithWord(452, 2), O(9)}), C::kUnderflow, 16},
        // Paths meeting with different counts.
        {"@IF whose true branch leaves nothing",
         Code({Int(1), WithWord(472, 4), WithWord(452, 4), Int(2)}), C::kDepthsDisagree, 4},
        {"@IF whose true branch leaves two values",
         Code({Int(1), WithWord(472, 12), Int(2), Int(3), WithWord(452, 4), Int(4)}),
         C::kDepthsDisagree, 12},
        {"@CHOOSE alternatives leaving different counts",
         Code({Int(0), Choose({2, 0, 12, 16}), Int(1), Int(2), WithWord(452, 4), Int(3)}),
         C::kDepthsDisagree, 22},
        {"a JUMPBACK coming round with one more value", Code({Int(1), WithWord(453, 8)}),
         C::kDepthsDisagree, 4},
        // Loops nothing can leave.
        {"a JUMPBACK to itself (the fuzzer's loop)", Code({Int(1), WithWord(453, 4)}),
         C::kEndlessLoop, 4},
        {"a JUMPBACK loop with no way out", Code({Int(1), O(Op::kSpill), WithWord(453, 6)}),
         C::kEndlessLoop, 6},
        {"a JUMPBACK loop whose JUMP stays inside it",
         Code({Int(1), O(Op::kSpill), WithWord(452, 0), WithWord(453, 10)}), C::kEndlessLoop, 10},
        {"END on a path holding fewer values than the others end with",
         Code({Int(1), WithWord(472, 6), O(Op::kEnd), WithWord(452, 4), Int(2)}),
         C::kDepthsDisagree, 10},
        // Targets off the operations.
        {"a JUMP into an operand", Code({WithWord(452, 1), Int(1)}), C::kBadTarget, 0},
        {"a JUMP past the end", Code({Int(1), WithWord(452, 2)}), C::kBadTarget, 4},
        {"a JUMPBACK before the start", Code({Int(1), WithWord(453, 10)}), C::kBadTarget, 4},
        {"a JUMPBACK into an operand", Code({Int(1), WithWord(453, 6)}), C::kBadTarget, 4},
        {"an IFJUMP target inside an operand", Code({Int(1), WithWord(472, 6), Int(2), Int(3)}),
         C::kBadTarget, 4},
        {"an IFJUMP whose NA/ERR landing is inside an operand",
         Code({Int(1), WithWord(472, 6), Str("ab"), Int(3)}), C::kBadTarget, 4},
        {"an IFJUMP whose NA/ERR landing is the IFJUMP itself",
         Code({Int(1), WithWord(472, 0), Int(2)}), C::kBadTarget, 4},
        {"an IFJUMP past the end", Code({Int(1), WithWord(472, 40)}), C::kBadTarget, 4},
        {"a @CHOOSE alternative inside an operand", Code({Int(0), Choose({1, 1, 4}), Int(1)}),
         C::kBadTarget, 4},
        {"a @CHOOSE alternative past the end", Code({Int(0), Choose({1, 40, 4}), Int(1)}),
         C::kBadTarget, 4},
        {"the end of @CHOOSE's alternatives inside an operand",
         Code({Int(0), Choose({1, 0, 3}), Int(1)}), C::kBadTarget, 4},
        {"the end of @CHOOSE's alternatives past the end",
         Code({Int(0), Choose({1, 0, 40}), Int(1)}), C::kBadTarget, 4},
        // Operations whose effect in formula code is not known.
        {"a parenthesis marker", Code({Int(1), O(4)}), C::kUnknownOperation, 4},
        {"criteria and-then", Code({Int(1), WithWord(473, 0)}), C::kUnknownOperation, 4},
        {"criteria text match", Code({Str("a"), Str("b"), O(476)}), C::kUnknownOperation, 10},
        {"an unknown operation no path reaches", Code({Int(1), WithWord(452, 2), O(4)}),
         C::kUnknownOperation, 8},
        {"an unused number", Code({Int(1), O(300)}), C::kUnknownOperation, 4},
        {"a number past 511", W(600), C::kUnknownOperation, 0},
        {"a direct cell", Code({O(263), Bytes{0, 0, 0}}), C::kUnknownOperation, 0},
        // Operations that do not fit.
        {"an operand past the end", Code({O(5), Bytes{1}}), C::kMalformed, 0},
        {"half an operation word", Code({Int(1), Bytes{9}}), C::kMalformed, 4},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        const CodeVerdict v = VerifyFormulaCode(c.code);
        EXPECT_EQ(v.check, c.check) << Why(v) << "\n" << Listing(c.code);
        EXPECT_EQ(v.offset, c.offset);
        // Row 1 can serve for every case, because a refused formula leaves nothing behind in the
        // chain.
        EXPECT_EQ(LoadStoredCode(1 + sheet::kCodeColumnBase, 1, StoredFormula(c.code)),
                  LoadStatus::kBadCode);
    }
    // Holds only if every one of the loads above left the chain empty, so a single partly loaded
    // formula would show here.
    EXPECT_FALSE(ChainHasFormulas());
}

// --- The stack effects hold for the evaluator ----------------------------------------------

// An operand for operation `number`: constants 1, cells and ranges at Z98..Z99, an @APP of
// one value, jumps of 0, @CHOOSE with no alternatives.
Bytes SomeOperand(int number) {
    // The operand's shape comes from the operation table, so a new operand kind needs a case here;
    // without one the function returns no bytes and the operation would be tested malformed.
    switch (kOperations[number].operand) {
        case Operand::kReal: return RealBytes(1);
        // The low word comes first, so these two words make the 32-bit value 1.
        case Operand::kLong: return Code({W(1), W(0)});
        case Operand::kInt:
        // A distance of 0 makes a forward jump go on with the next operation, so the code behind
        // it still runs.
        case Operand::kJump: return W(0);
        case Operand::kPage: return W(0);
        case Operand::kCell:
        // Column byte 25 is column 26, Z, and the word 99, 0 is row 99. A direct operand gets the
        // same 3 bytes only to have the right length; those operations are expected to be refused.
        case Operand::kDirect: return Bytes{25, 99, 0};
        // Both column bytes come before the two row words, the same order RangeOp writes.
        case Operand::kRange: return Code({Bytes{25, 25}, W(98), W(99)});
        case Operand::kString: return Code({W(1), Bytes{'x'}});
        case Operand::kApp: return Bytes{1, 156};
        case Operand::kChoose: return Code({W(0), W(0)});
        // A start for cell A1 announcing no code, which makes the operand complete although starts
        // are refused inside a body.
        case Operand::kStart: return Code({Bytes{0, 1, 0}, W(0)});
        case Operand::kNone:
        case Operand::kUnused: break;
    }
    return {};
}

// Each push is an INT 1 of 4 bytes; a count of 0 gives empty code, which is how the search for an
// operation's needs begins.
Bytes Pushes(int count) {
    Bytes b;
    for (int k = 0; k < count; ++k) b = Code({b, Int(1)});
    return b;
}

// The evaluator runs a chain above a guard value it must never reach.
class GuardTest : public VerifierTest {
  protected:
    // Loads `code` as A1's formula alone in the chain and recalculates with the guard below
    // the chain's base; true when the guard is still there, alone.
    static bool GuardSurvives(const Bytes& stored) {
        // Drops the formula of the previous call, so Recalculate has only this one to run.
        ResetChain();
        // A refusal is reported as a failure of its own; otherwise a false result would look like
        // a lost guard.
        if (LoadStoredCode(1 + sheet::kCodeColumnBase, 1, stored) != LoadStatus::kOk) {
            ADD_FAILURE() << "refused";
            return false;
        }
        // Pushed after loading and before the recalculation. The stack must be empty on entry,
        // since the test below expects the guard to be its only entry.
        if (sheet::PushString("guard") != sheet::StackStatus::kOk) return false;
        // Without this mark the recalculation could pass over the formula, and the guard would
        // survive without anything having been tried.
        MarkAllChanged();
        Recalculate();
        // Depth and content are both needed. A formula that consumes the guard and leaves a result
        // also ends with depth 1, and one that leaves an extra value above the guard ends with
        // depth 2.
        const bool intact =
            sheet::StackDepth() == 1 && Describe(sheet::Top()) == "string \"guard\"";
        // Empties the stack whatever the outcome, so a failed case does not spoil the next call.
        sheet::PopTo(0);
        return intact;
    }
};

// For every operation the check knows: as many values before it as it takes, then a value
// and a "+" for each value it leaves. The evaluator must never consume the guard: an
// operation taking more than the check allows, or leaving fewer than it counts, would.
TEST_F(GuardTest, TheEvaluatorTakesNoMoreThanTheCheckAllows) {
    // Puts a formula in A1 before the loop; each call of GuardSurvives then loads its hand-made
    // code for the same cell.
    Formula(1, 1, "0");
    std::vector<int> refused;
    for (int n = 0; n < kOperationCount; ++n) {
        if (!Exists(n) || n == Number(Op::kEnd)) continue;  // END: nothing after it runs
        SCOPED_TRACE(std::string(kOperations[n].name) + " " + std::to_string(n));
        // The operand is built to fit, so a refusal below comes from the operation itself or from
        // what a jump of 0 does, not from missing bytes.
        const Bytes operation = Code({O(n), SomeOperand(n)});
        // Finds by trial how many values the operation takes, adding one push for as long as the
        // check reports underflow. For + (9), 0 and 1 pushes underflow and 2 pass, so `takes` ends
        // as 2 and v.values as 1.
        int takes = 0;
        CodeVerdict v = VerifyFormulaCode(Code({Pushes(takes), operation}));
        while (v.check == CodeCheck::kUnderflow && takes < 5)
            v = VerifyFormulaCode(Code({Pushes(++takes), operation}));
        // Still underflowing after 5 pushes means an operation needing more than the search
        // allows; the limit must then be raised.
        ASSERT_NE(v.check, CodeCheck::kUnderflow);
        // A verdict other than underflow does not go away with more pushes, so the number is noted
        // for the comparison at the end and the evaluator is not run on it.
        if (v.check != CodeCheck::kOk) {
            refused.push_back(n);
            continue;
        }
        // Builds the probe. For + this gives INT 1, INT 1, +, INT 0, +. If the evaluator left
        // nothing where the check counts one value, the last + would need the guard as its left
        // operand and destroy it. An operation leaving no value gets only the INT 0.
        Bytes code = Code({Pushes(takes), operation, Int(0)});
        for (int k = 0; k < v.values; ++k) code = Code({code, O(9)});
        // Confirms the arithmetic of the probe itself: v.values results and the added 0 make
        // v.values + 1 values, and v.values additions bring them down to one.
        ASSERT_EQ(VerifyFormulaCode(code).values, 1);
        EXPECT_TRUE(GuardSurvives(StoredFormula(code))) << Listing(code);
    }
    // Refused whatever comes before them: the loader's and linker's forms, ")", the
    // criteria operations, IFJUMP, whose NA/ERR short-cut cannot land ahead of it with a
    // jump of 0, and JUMPBACK 0, a loop on itself.
    const std::vector<int> expected = {3,   4,   257, 258, 259, 261, 262, 263, 264, 267, 311,
                                       313, 314, 453, 472, 473, 474, 475, 476, 487, 488, 489, 490,
                                       491, 492, 493, 494, 495, 496, 497, 498, 499, 500, 501,
                                       503};
    // The loop runs upwards, so the expected list must be in ascending order. An operation the
    // check learns to accept must be taken out of it, and a newly refused one added.
    EXPECT_EQ(refused, expected);
}

// The jumps' paths as the evaluator takes them, with conditions and indexes of every kind.
TEST_F(GuardTest, ConditionsAndIndexesOfEveryKindKeepTheCount) {
    // @CHOOSE counts its alternatives from 0, so index 1 of (2,3) gives 3, and 5 or -1 gives ERR.
    // A text condition counts as false. NA and ERR become the result themselves without either
    // branch running, which in the last case skips the inner @CHOOSE altogether.
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"@IF(1,2,3)", "int32 2"},      {"@IF(0,2,3)", "int32 3"},
        {"@IF(@NA,2,3)", "NA"},         {"@IF(@ERR,2,3)", "ERR"},
        {"@IF(\"a\",2,3)", "int32 3"}, {"@CHOOSE(1,2,3)", "int32 3"},
        {"@CHOOSE(0,2,3)", "int32 2"},  {"@CHOOSE(5,2,3)", "ERR"},
        {"@CHOOSE(@NA,2,3)", "NA"},     {"@CHOOSE(-1,2,3)", "ERR"},
        {"@IF(@NA,@CHOOSE(1,2,3),4)", "NA"},
    };
    Formula(1, 1, "0");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const int fill = g_compile.fill;
        const CompileResult r = CompileText(c.expression);
        ASSERT_TRUE(r.Ok());
        const Bytes code = LastCompiled(r);
        g_compile.fill = fill;
        // Must come before the value is read: this call loads the formula and recalculates A1.
        EXPECT_TRUE(GuardSurvives(MakeFormulaCode(1, 1, code)));
        // The surviving guard shows that the count was kept; the value shows that the intended
        // path was taken, since a wrong branch could leave the right count.
        EXPECT_EQ(Value(1, 1), c.value);
    }
}

}  // namespace
}  // namespace calc
