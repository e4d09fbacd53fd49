// Del in READY: the cell under the pointer erased through the entry rules.
#include "commands/worksheet_commands.h"

#include "entry/entry_fixture.h"

namespace entry::testing {
namespace {

using sheet::CellFlags;

// Puts cells into the sheet, sets the security bits and the global protection flag, and calls
// EraseCurrentCell, then reads the outcome from g_messages and the cell values. One message stands
// for a refusal, none for an erase. The erase takes no arguments, so settings and pointer must be
// in place before the call.
class EraseCellTest : public EntryTest {};

TEST_F(EraseCellTest, DelKeepsWhatTheRulesRefuse) {
    struct Case {
        const char* what;
        uint8_t security;
        bool protection;
        const char* message;  // "" none
        bool label_stays;     // the fixed label is still a fixed label afterwards
    };
    const Case cases[] = {
        {"free", 0x00, false, "", false},
        {"label security", 0x04, false, "Secured cell", true},
        {"protection", 0x00, true, "Protected cell", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        // The free case erases the label, so each case puts it down again.
        PutLabel(1, 1, "'fixed");
        sheet::g_settings.security = c.security;
        sheet::g_state.global_protection = c.protection;
        sheet::g_state.pointer_column = 1;
        sheet::g_state.pointer_row = 1;
        commands::EraseCurrentCell();
        if (*c.message)
            EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(g_messages.empty());
        EXPECT_EQ((FlagsAt(1, 1) & CellFlags::kKindMask) == CellFlags::kCompactLabel,
                  c.label_stays);
        EXPECT_EQ(Value(1, 1), c.label_stays ? "text 'fixed" : "blank");
    }
}

TEST_F(EraseCellTest, DelInALabelRunErasesOnlyItsRow) {
    for (int r = 1; r <= 3; ++r) PutLabel(1, r, "'same");
    // Find moves g_cursor to the cell, and the next check reads the record there: the three equal
    // labels must share one run before the erase.
    ASSERT_TRUE(sheet::Find(1, 2));
    ASSERT_TRUE(sheet::g_cursor.record->IsRun());
    sheet::g_state.pointer_row = 2;
    commands::EraseCurrentCell();
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(Value(1, 1), "text 'same");
    EXPECT_EQ(Value(1, 2), "blank");
    EXPECT_EQ(Value(1, 3), "text 'same");
}

TEST_F(EraseCellTest, DelRefusesSecuredFormulasAndProtectedCells) {
    Formula(1, 1, "1+1");
    OpenCell(2, 1, CellFlags::kNumber | CellFlags::kProtected);
    ASSERT_TRUE(sheet::Find(2, 1));
    // SetNumber names no cell, so Find must have put the cursor on column 2 first.
    ASSERT_TRUE(sheet::SetNumber(4));
    sheet::g_settings.security = 0x02;
    commands::EraseCurrentCell();
    EXPECT_EQ(g_messages, std::vector<std::string>{"Secured cell"});
    // With security cleared, the second refusal can come only from protection. The messages are
    // not cleared in between, so both are expected, in order.
    sheet::g_settings.security = 0;
    sheet::g_state.global_protection = 1;
    sheet::g_state.pointer_column = 2;
    commands::EraseCurrentCell();
    EXPECT_EQ(g_messages, (std::vector<std::string>{"Secured cell", "Protected cell"}));
    EXPECT_EQ(Value(2, 1), "number 4");
}

}  // namespace
}  // namespace entry::testing
