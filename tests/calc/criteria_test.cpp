// Database criteria: the text match, the code a criteria range compiles to, the step from
// one matching record to the next in either direction, and what a database function leaves
// behind (the compile buffer as it was, no input range for later compiles).
#include "calc/criteria.h"

#include <gtest/gtest.h>

#include <string>

#include "calc/disassembler.h"
#include "evaluator_fixture.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

TEST(TextMatch, PatternsAgainstTexts) {
    struct Case {
        const char* pattern;  // in capitals, as criteria code holds it
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"SMITH", "Smith", true},      // letters of the text in any case
        {"SMITH", "SMITH", true},
        {"SMITH", "Smiths", false},    // the text must end with the pattern
        {"SMITHS", "Smith", false},    // and not before it
        {"SM*", "Smithers", true},     // "*" takes the rest
        {"SM*", "Sm", true},
        {"SM*", "S", false},
        {"S*X", "Smith", true},        // what follows "*" is not looked at
        {"?MITH", "Smith", true},
        {"?MITH", "Smiths", false},
        {"?MITH", "MITH", false},
        {"~SMITH", "Jones", true},     // "~": every non-empty text the rest does not match
        {"~SMITH", "Smith", false},
        {"~SMITH", "", false},
        {"~S*", "Jones", true},
        {"~S*", "Sam", false},
        {"~", "Jones", false},
        {"", "Smith", false},          // an empty pattern or text never matches
        {"*", "", false},
        {"*", "x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatches(c.text, c.pattern), c.match) << c.pattern << " / " << c.text;
}

class CriteriaTest : public EvalTest {
  protected:
    // The input range A1..B5: NAME, AMOUNT; Smith 5, Jones 7, Smythe 9, Brown 2.
    void SetUp() override {
        EvalTest::SetUp();
        PutText(1, 1, "NAME");
        PutText(2, 1, "AMOUNT");
        const char* names[] = {"Smith", "Jones", "Smythe", "Brown"};
        const int amounts[] = {5, 7, 9, 2};
        for (int k = 0; k < 4; ++k) {
            PutText(1, 2 + k, names[k]);
            Integer(2, 2 + k, amounts[k]);
        }
    }
    void TearDown() override {
        ReleaseCriteria();
        g_database = DatabaseRanges{};
        EvalTest::TearDown();
    }

    // Compiles the criteria range against A1..B5.
    static CriteriaStatus CompileWith(sheet::CellRange criteria) {
        g_database.input = Block(1, 1, 2, 5);
        g_database.criteria = criteria;
        return CompileCriteria();
    }
    // The compiled criteria code as the disassembler lists it, operation names only.
    static std::string Operations() {
        std::string names;
        const std::span<const uint8_t> code(g_compile.bytes + g_criteria.code,
                                            g_compile.fill - g_criteria.code);
        for (const DisassemblyLine& l : DisassembleLines(code, CodeForm::kExecutable)) {
            if (!names.empty()) names += ' ';
            names += kOperations[l.number].name;
        }
        return names;
    }
    // The records found stepping in `direction` from the current record index.
    static std::string Matches(int direction) {
        std::string found;
        while (NextMatchingRecord(direction)) found += std::to_string(g_criteria.record_index);
        return found;
    }
};

TEST_F(CriteriaTest, RowsJoinWithAndThenAndOrElse) {
    // D1..E3: NAME, AMOUNT; row 2: S* and 9; row 3: BROWN.
    PutText(4, 1, "NAME");
    PutText(5, 1, "AMOUNT");
    PutText(4, 2, "S*");
    Integer(5, 2, 9);
    PutText(4, 3, "brown");
    const int fill = g_compile.fill;
    ASSERT_EQ(CompileWith(Block(4, 1, 5, 3)), CriteriaStatus::kOk);
    EXPECT_EQ(g_criteria.code, fill);
    EXPECT_EQ(Operations(),
              "CELL.DB STR TEXTMATCH ANDTHEN CELL.DB INT = ORELSE CELL.DB STR TEXTMATCH "
              "CONDITION END");
    // Smythe has both; Brown the second row.
    EXPECT_EQ(Matches(+1), "23");
    // The search stops past the last record; backwards it comes to the first.
    EXPECT_EQ(g_criteria.record_index, 4);
    EXPECT_EQ(Matches(-1), "32");
    EXPECT_EQ(g_criteria.record_index, -1);
    ReleaseCriteria();
    EXPECT_EQ(g_compile.fill, fill);
}

TEST_F(CriteriaTest, ARowWithoutCriteriaSelectsEveryRecord) {
    PutText(4, 1, "NAME");
    PutText(4, 2, "Jones");
    State(4, 3, CellFlags::kBlank);  // a blank cell gives no criterion
    ASSERT_EQ(CompileWith(Block(4, 1, 4, 3)), CriteriaStatus::kOk);
    EXPECT_EQ(Operations(), "INT END");
    EXPECT_EQ(Matches(+1), "0123");
}

TEST_F(CriteriaTest, FailuresLeaveTheCompileBufferAsItWas) {
    PutText(4, 1, "NAME");
    PutText(5, 1, "PRICE");
    PutText(4, 2, "Jones");
    Integer(5, 3, 5);
    Integer(6, 2, 1);  // F2: no field name above it
    const int fill = g_compile.fill;
    EXPECT_EQ(CompileWith(Block(4, 1, 4, 1)), CriteriaStatus::kNoCriterionRow);
    EXPECT_EQ(CompileWith(Block(4, 1, 5, 3)), CriteriaStatus::kUnknownField);
    EXPECT_EQ(g_compile.fill, fill);
    EXPECT_EQ(CompileWith(Block(6, 1, 6, 2)), CriteriaStatus::kNoFieldName);
    EXPECT_EQ(g_compile.fill, fill);
    // Nothing to step with.
    EXPECT_EQ(g_criteria.code, -1);
    EXPECT_FALSE(NextMatchingRecord(+1));
}

TEST_F(CriteriaTest, TextCriteriaThatAreFormulasReadEachRecord) {
    // D2 holds the text +B2>6: it compiles, and the AMOUNT field is numeric, so it is the
    // criterion, its B2 moved to each record; over the NAME field (text) it is a text match.
    PutText(4, 1, "AMOUNT");
    PutText(4, 2, "+B2>6");
    ASSERT_EQ(CompileWith(Block(4, 1, 4, 2)), CriteriaStatus::kOk);
    EXPECT_EQ(Operations(), "CELL.DB INT > CONDITION END");
    EXPECT_EQ(Matches(+1), "12");
    ReleaseCriteria();
    PutText(4, 1, "NAME");
    ASSERT_EQ(CompileWith(Block(4, 1, 4, 2)), CriteriaStatus::kOk);
    EXPECT_EQ(Operations(), "CELL.DB STR TEXTMATCH CONDITION END");
    EXPECT_EQ(Matches(+1), "");
}

TEST_F(CriteriaTest, FormulaCriteriaAreCopiedWithRelativeReferences) {
    // D2: +B2>=7#AND#A2<>"Smythe", a formula under NAME that reads two fields of the first
    // record.
    PutText(4, 1, "NAME");
    Formula(4, 2, "+B2>=7#AND#A2<>\"Smythe\"");
    ASSERT_EQ(CompileWith(Block(4, 1, 4, 2)), CriteriaStatus::kOk);
    EXPECT_EQ(Operations(), "CELL.DB INT >= CELL.DB STR <> #AND# CONDITION END");
    EXPECT_EQ(Matches(+1), "1");
}

TEST_F(CriteriaTest, CriteriaResultsOfNaMatchAndOfErrDoNot) {
    PutText(4, 1, "NAME");
    Formula(4, 2, "@IF(A2=\"Jones\",@NA,@IF(A2=\"Brown\",@ERR,0))");
    ASSERT_EQ(CompileWith(Block(4, 1, 4, 2)), CriteriaStatus::kOk);
    EXPECT_EQ(Matches(+1), "1");
}

TEST_F(CriteriaTest, ADatabaseFunctionLeavesNoInputRangeBehind) {
    PutText(4, 1, "NAME");
    PutText(4, 2, "S*");
    const int fill = g_compile.fill;
    EXPECT_EQ(Eval("@DSUM(A1..B5,1,D1..D2)"), "int32 14");
    EXPECT_EQ(g_compile.fill, fill);
    EXPECT_FALSE(DatabaseActive());
    EXPECT_EQ(g_eval.db_input.first_column, 0);
    // A reference in the input's first data row compiles as an ordinary cell afterwards.
    ASSERT_TRUE(CompileText("A2").Ok());
    EXPECT_EQ(ReadWord(g_compile.bytes + g_compile.start), ExecutableWord(Number(Op::kCell)));
    g_compile.fill = fill;
    // Also when the function fails.
    EXPECT_EQ(Eval("@DSUM(A1..B5,1,D1..D1)"), "ERR");
    EXPECT_FALSE(DatabaseActive());
}

TEST_F(CriteriaTest, DatabaseFunctionsNestInsideCriteria) {
    // H10..H13 a second table (VALUE 1, 2, 3), I10..I11 its criteria (+H11<=2: two
    // records). The outer criterion compares each AMOUNT with three times that count: a
    // database function inside the criteria of another, each with its own search.
    PutText(8, 10, "VALUE");
    for (int k = 1; k <= 3; ++k) Integer(8, 10 + k, k);
    PutText(9, 10, "VALUE");
    Formula(9, 11, "+H11<=2");
    PutText(4, 1, "AMOUNT");
    Formula(4, 2, "+B2>@DCOUNT(H10..H13,0,I10..I11)*3");
    EXPECT_EQ(Eval("@DCOUNT(A1..B5,0,D1..D2)"), "int32 2");
    EXPECT_EQ(Eval("@DSUM(A1..B5,1,D1..D2)"), "int32 16");
    EXPECT_FALSE(DatabaseActive());
}

TEST_F(CriteriaTest, RecalculatedFormulasWithDatabaseFunctions) {
    PutText(4, 1, "NAME");
    PutText(4, 2, "~S*");
    Formula(6, 1, "@DSUM(A1..B5,1,D1..D2)");
    Formula(6, 2, "@DAVG(A1..B5,1,D1..D2)+F1");
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(6, 1), "int32 9");
    EXPECT_EQ(Value(6, 2), "double 13.5");
    // A changed amount inside the input range reaches both through the scan.
    ASSERT_TRUE(sheet::Find(2, 5));
    ASSERT_TRUE(sheet::SetInteger(12));
    NoteChange(2, 5);
    Recalculate();
    EXPECT_EQ(Value(6, 1), "int32 19");
    EXPECT_EQ(Value(6, 2), "double 28.5");
}

}  // namespace
}  // namespace calc
