// A fresh machine, virtual store, worksheet state, value stack and cell store for each
// test, with small helpers to put cells in and read them back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/program_end.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace sheet::testing {

// Row `row` of the emulated screen as text, trailing blanks removed: the messages the store
// and the evaluator show.
inline std::string ScreenLine(int row) {
    std::string s;
    for (int c = 0; c < pc::kScreenColumns; ++c)
        s += static_cast<char>(pc::ScreenCell(row, c) & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        startup::StartFreshWorksheet();
    }
    void TearDown() override {
        EXPECT_EQ(CheckCellStore(), "");
        SetBeforeRecordsMove(nullptr);
        core::ResetExitHandlers();
    }

    static CellRange Cell(int column, int row) {
        return {static_cast<int16_t>(column), static_cast<int16_t>(row),
                static_cast<int16_t>(column), static_cast<int16_t>(row)};
    }
    static CellRange Block(int c1, int r1, int c2, int r2) {
        return {static_cast<int16_t>(c1), static_cast<int16_t>(r1), static_cast<int16_t>(c2),
                static_cast<int16_t>(r2)};
    }

    // A number cell holding `value`.
    static void PutNumber(int column, int row, double value) {
        EnsureCells(Cell(column, row), CellFlags::kNumber);
        ASSERT_TRUE(Find(column, row));
        ASSERT_TRUE(SetNumber(value));
    }
    // A text cell holding `text` exactly.
    static void PutText(int column, int row, std::string_view text) {
        EnsureCells(Cell(column, row), CellFlags::kText);
        ASSERT_TRUE(Find(column, row));
        ASSERT_EQ(PushString(text), StackStatus::kOk);
        ASSERT_EQ(StoreText(Prefix::kLiteral), StoreStatus::kOk);
    }
    // A compact label through the merging path.
    static void PutLabel(int column, int row, std::string_view text, uint8_t label_byte = 0) {
        ASSERT_EQ(PushString(text), StackStatus::kOk);
        ASSERT_EQ(StoreCompactLabel(column, row, label_byte), StoreStatus::kOk);
    }

    // The text of the cell, or "<none>" when there is no cell.
    static std::string TextAt(int column, int row) {
        if (!Find(column, row)) return "<none>";
        std::string s(TextLength(), '\0');
        ReadText(s.data(), static_cast<int>(s.size()));
        return s;
    }
    static double NumberAt(int column, int row) {
        if (!Find(column, row)) return -1;
        return ReadNumber();
    }

    // The records of a column as (first row, rows it stands for).
    static std::vector<std::pair<int, int>> Records(int column) {
        std::vector<std::pair<int, int>> out;
        for (bool more = StartColumnWalk(column, 1); more; more = NextInColumn())
            out.emplace_back(g_cursor.record->row, g_cursor.record->Span());
        return out;
    }
};

}  // namespace sheet::testing
