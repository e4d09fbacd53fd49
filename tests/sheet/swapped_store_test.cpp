// The cell store on a machine with little conventional memory and no EMS: most pages live
// in the swap file, so every record access may load and evict pages underneath.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/program_end.h"
#include "pc/machine.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/reset_all.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace sheet {
namespace {

class SwappedStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::path(::testing::TempDir()) / "sheet_swap";
        std::filesystem::create_directories(folder_);
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        // A paragraph is 16 bytes, so 8 * 1024 paragraphs are 128 KB, or eight pages of 16 KB. The
        // extra 0x200 add 8 KB, too little for a ninth page.
        config.conventional_paragraphs = 8 * 1024 + 0x200;  // room for 8 pages
        config.drives = {{'C', folder_.string()}};
        pc::ResetMachine(config);
        // The environment has to be set before vm::ReadEnvironment reads it, and the cell store is
        // initialised last because its pages live in the virtual store.
        pc::SetEnvironment("NOEMS", "1");
        pc::SetEnvironment("VMPATH", std::nullopt);
        pc::SetEnvironment("TMP", std::nullopt);
        startup::ResetAll();
        vm::ReadEnvironment();
        InitCellStore();
    }
    void TearDown() override {
        vm::ReleaseAll();
        core::ResetExitHandlers();
        std::filesystem::remove_all(folder_);
    }
    std::filesystem::path folder_;
};

// For the rows stored here the text is 29 to 31 characters long, too long to lie inside a record,
// so it takes three chained slots.
std::string Label(int column, int row) {
    return "cell " + std::to_string(column) + "/" + std::to_string(row) + " with a chained text";
}

TEST_F(SwappedStoreTest, RecordsAndTextsSurviveSwapping) {
    const int columns = 6, rows = 3000;  // 18,000 records: 14 cell pages
    for (int c = 1; c <= columns; ++c) {
        EnsureCells({static_cast<int16_t>(c), 1, static_cast<int16_t>(c), rows},
                    CellFlags::kNumber);
        StartRowCursor(c, 1);
        for (int r = 1; r <= rows; ++r) {
            ASSERT_TRUE(NextRow());
            if (r % 10) {
                ASSERT_TRUE(SetNumber(c * 10000 + r));
            } else {
                // 1,800 texts pass through here, far more than the value stack has levels, so
                // StoreText has to take each one off again.
                ASSERT_EQ(PushString(Label(c, r)), StackStatus::kOk);
                ASSERT_EQ(StoreText(Prefix::kLiteral), StoreStatus::kOk);
            }
        }
    }
    EXPECT_TRUE(vm::Statistics().swap_open);
    // A record in column 0 moves every other record across swapped pages.
    EnsureCells({0, 1, 0, 1}, CellFlags::kNumber);
    EXPECT_EQ(Ordinal(ColumnStart(1)), 1);
    ShiftRows(1, 100, 5);
    DeleteRows({2, 1, 3, 50});
    for (int c = 1; c <= columns; ++c) {
        // Steps of 7 reach both kinds of cell: row 50 holds a text, row 57 a number. In columns 2
        // and 3 the rows after the deleted ones keep their numbers.
        for (int r = (c == 2 || c == 3) ? 51 : 1; r <= rows; r += 7) {
            // ShiftRows moved column 1 down by 5 from row 100 on, so the 10106 written to row 106
            // is found at row 111.
            const int at = (c == 1 && r >= 100) ? r + 5 : r;
            ASSERT_TRUE(Find(c, at)) << c << "/" << r;
            if (r % 10) {
                ASSERT_EQ(ReadNumber(), c * 10000 + r) << c << "/" << r;
            } else {
                std::string s(TextLength(), '\0');
                ReadText(s.data(), static_cast<int>(s.size()));
                ASSERT_EQ(s, Label(c, r));
            }
        }
    }
    EXPECT_EQ(CheckCellStore(), "");
    EXPECT_EQ(vm::CheckStore(), "");
    EXPECT_GT(vm::Statistics().swap_reads, 0u);
    EXPECT_GT(vm::Statistics().swap_writes, 0u);
}

}  // namespace
}  // namespace sheet
