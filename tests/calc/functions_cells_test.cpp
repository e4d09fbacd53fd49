// The @functions that read the worksheet beyond a cell's value: @CELL's attributes from
// the cell store and the worksheet state, the lookups' walk over the records of a column
// (runs of labels, blank cells, page boundaries), a full text buffer, and @APP with the
// application functions and the add-in slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/app_functions.h"
#include "core/messages.h"
#include "core/notices.h"
#include "evaluator_fixture.h"
#include "sheet/worksheet_state.h"

namespace calc {
namespace {

using namespace calc::testing;
using sheet::CellFlags;

struct Case {
    const char* expression;
    const char* value;
};

void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const int fill = g_compile.fill;
        const CompileResult r = CompileText(c.expression);
        ASSERT_TRUE(r.Ok()) << c.expression;
        const int before = sheet::StackDepth();
        ASSERT_EQ(RunCompiled(g_compile.start), RunStatus::kOk);
        EXPECT_EQ(Describe(sheet::Top()), c.value) << c.expression;
        sheet::PopTo(before);
        g_compile.fill = fill;
    }
}

std::string g_file_name;
std::string_view FileName() { return g_file_name; }

TEST_F(EvalTest, CellAttributesFromTheStoreAndTheWorksheetState) {
    PutText(1, 1, "left");                             // A1 a label
    PutLabel(2, 1, "^fixed");                          // B1 a compact label, centred
    Integer(3, 1, 7);                                  // C1 a number, then protected
    ASSERT_TRUE(sheet::Find(3, 1));
    ASSERT_TRUE(sheet::SetFlags(sheet::g_cursor.flags | CellFlags::kProtected));
    State(4, 1, CellFlags::kBlank, CellFlags::kText);  // D1 blank
    Formula(5, 1, "\"a\"&\"b\"");                      // E1 a formula with a text value
    MarkAllChanged();
    Recalculate();
    sheet::g_state.column_widths[2] = 14;
    sheet::g_state.default_widths[1] = 9;
    sheet::g_state.default_widths[2] = 12;
    g_file_name = "C:\\DATA\\SALES.WK1";
    g_information_hooks.worksheet_file = FileName;
    Check({
        {"@CELL(\"type\",A1)", "string \"l\""},
        {"@CELL(\"type\",B1)", "string \"l\""},
        {"@CELL(\"type\",D1)", "string \"b\""},
        {"@CELL(\"type\",E1)", "string \"v\""},  // a formula is a value whatever it gives
        {"@CELL(\"contents\",E1)", "string \"ab\""},
        {"@CELL(\"prefix\",B1)", "string \"^\""},
        {"@CELL(\"prefix\",D1)", "string \"\""},
        {"@CELL(\"prefix\",E1)", "string \"\""},
        {"@CELL(\"protect\",A1)", "int16 0"},
        {"@CELL(\"protect\",B1)", "int16 1"},  // fixed labels are always protected
        {"@CELL(\"protect\",C1)", "int16 1"},
        {"@CELL(\"protect\",Z9)", "int16 1"},  // and so are cells that do not exist
        {"@CELL(\"width\",B1..C2)", "int16 14"},
        {"@CELL(\"Width\",A1)", "int16 9"},  // no width of its own: the window's default
        {"@CELL(\"filename\",A1)", "string \"C:\\DATA\\SALES.WK1\""},
    });
    sheet::g_state.current_window = 2;
    Check({{"@CELL(\"width\",A1)", "int16 12"}});
    g_information_hooks.worksheet_file = nullptr;
    Check({{"@CELL(\"filename\",A1)", "string \"\""}});
}

TEST_F(EvalTest, CellPointerFollowsThePointer) {
    Integer(3, 4, 99);
    sheet::g_state.pointer_column = 3;
    sheet::g_state.pointer_row = 4;
    Check({
        {"@CELLPOINTER(\"contents\")", "int32 99"},
        {"@CELLPOINTER(\"address\")", "string \"$C$4\""},
        {"@CELLPOINTER(\"ROW\")*100+@CELLPOINTER(\"COL\")", "int16 403"},
    });
}

TEST_F(EvalTest, LookupsWalkRunsBlanksAndPageBoundaries) {
    // A1..A3 a run of labels, A4 blank, A5 10, A6 20; B the values beside them.
    for (int r = 1; r <= 3; ++r) PutLabel(1, r, "head");
    State(1, 4, CellFlags::kBlank);
    Integer(1, 5, 10);
    Integer(1, 6, 20);
    for (int r = 1; r <= 6; ++r) Integer(2, r, r * 100);
    ASSERT_EQ(Records(1).size(), 4u);  // the run is one record
    Check({
        {"@VLOOKUP(0,A1..B6,1)", "int32 400"},   // the run is stepped over; blank is 0
        {"@VLOOKUP(15,A1..B6,1)", "int32 500"},
        {"@VLOOKUP(-1,A1..B6,1)", "ERR"},
        {"@VLOOKUP(\"head\",A1..B6,1)", "int32 100"},
        {"@VLOOKUP(\"head\",A2..B6,0)", "int16 0"},  // the run's second row starts the range
        {"@VLOOKUP(15,A5..B9,1)", "int32 500"},
        {"@VLOOKUP(25,A5..B9,1)", "int16 0"},  // B9: rows past the records are keys of 0
    });
    // Keys 0, 2, 4, ... in column D, far more records than a cell page holds.
    constexpr int kRows = 3000;
    sheet::EnsureCells(Block(4, 1, 5, kRows), CellFlags::kNumber);
    for (int r = 1; r <= kRows; ++r) {
        ASSERT_TRUE(sheet::Find(4, r));
        ASSERT_TRUE(sheet::SetInteger(2 * (r - 1)));
        ASSERT_TRUE(sheet::Find(5, r));
        ASSERT_TRUE(sheet::SetNumber(r + 0.5));
    }
    Check({
        {"@VLOOKUP(2731,D1..E3000,1)", "double 1366.5"},  // across the first page's end
        {"@VLOOKUP(5998,D1..E3000,1)", "double 3000.5"},
        {"@VLOOKUP(1E9,D1..E3000,0)", "int32 5998"},
        {"@VLOOKUP(1E9,D2000..E3000,1)", "double 3000.5"},
    });
}

TEST_F(EvalTest, AFullTextBufferGivesErr) {
    // Leave 100 bytes of the text buffer free beneath the expression.
    const int room = sheet::TextRoom();
    ASSERT_EQ(sheet::PushStringOfLength(room - 100), sheet::StackStatus::kOk);
    Check({
        {"@REPEAT(\"ab\",20)", "string \"abababababababababababababababababababab\""},
        {"@REPEAT(\"ab\",60)", "ERR"},
        {"@LENGTH(@REPEAT(\"ab\",60))", "ERR"},
        {"@ISERR(@REPLACE(\"abc\",0,0,@REPEAT(\"x\",40)))", "int16 0"},
        {"@STRING(1,15)", "string \"1.000000000000000\""},
        {"@IRR(0.1,A1..A20)", "ERR"},  // 20 flows need 160 bytes of scratch
    });
    sheet::Pop();
}

// Application functions: the handler finds the arguments on the stack and must leave one
// value in their place.
void Doubled(int reason, int16_t argument) {
    ASSERT_EQ(reason, 3);
    const double v = NumberOf(sheet::Top()) * argument;
    sheet::Pop();
    (void)sheet::PushDouble(v);
}
void LeavesTwo(int, int16_t) { (void)sheet::PushInt16(1); }

std::vector<std::string> g_shown;
bool Record(std::string_view text) {
    g_shown.emplace_back(text);
    return true;
}
void NoWait() {}

int g_slot_calls = 0;
void SlotRoutine(int reason, int16_t) {
    if (reason == 0) ++g_slot_calls;
}

TEST_F(EvalTest, ApplicationFunctionsAndAddInSlots) {
    ClearAppFunctions();
    ASSERT_TRUE(RegisterAppFunction(156, "@TWICE", 2, Doubled));
    ASSERT_TRUE(RegisterAppFunction(157, "@NOTHING"));
    ASSERT_TRUE(RegisterAppFunction(158, "@TWO", 0, LeavesTwo));
    Check({
        {"@TWICE(21)+1", "double 43"},
        {"@nothing(1,2)", "NA"},  // registered without a handler
        {"@TWO(5)", "ERR"},       // left two values where there was one
        {"1+@TWO", "int16 2"},    // left one where there was none
    });
    ClearAppFunctions();

    g_shown.clear();
    core::InstallNoticePort({Record, NoWait, nullptr});
    Check({{"@APP(\"cccdummy\")", "string \"cccdummy\""}});
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0], core::ComposeMessage(core::kMessageInvalidPdf, {"CCCDUMMY"}));
    g_add_in_slots[3].routine = SlotRoutine;
    g_slot_calls = 0;
    // The name in capitals, cut or padded with blanks to 8 characters.
    Check({
        {"@APP(\"dddDUMMY\")", "string \"dddDUMMY\""},
        {"@APP(\"DDDdummyXYZ\")", "string \"DDDdummyXYZ\""},
        {"@APP(\"DDD\")", "ERR"},
        {"@APP(\"DDDDUMM\")", "ERR"},
    });
    EXPECT_EQ(g_slot_calls, 2);
    EXPECT_EQ(g_shown.size(), 1u);
    ResetAddInSlots();
    core::InstallNoticePort({});
}

TEST_F(EvalTest, StrictIntegersRoundWhatTheFunctionsSaySo) {
    Integer(1, 1, -100);
    Integer(1, 2, 60);
    Integer(1, 3, 60);
    Formula(2, 1, "@SQRT(10)", true);
    Formula(2, 2, "@AVG(1,2)", true);
    Formula(2, 3, "@IRR(0.1,A1..A3)", true);
    Formula(2, 4, "@STD(1,2,3,4)", true);
    Formula(2, 5, "@SIN(1)", true);  // not one of them: a double
    MarkAllChanged();
    Recalculate();
    EXPECT_EQ(Value(2, 1), "int32 3");
    EXPECT_EQ(Value(2, 2), "int32 2");
    EXPECT_EQ(Value(2, 3), "int32 0");
    EXPECT_EQ(Value(2, 4), "int32 1");
    EXPECT_EQ(Value(2, 5), "double 0.8414709848078965");
}

}  // namespace
}  // namespace calc
