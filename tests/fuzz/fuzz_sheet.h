// The worksheet the fuzz targets run against: a fresh machine and store with a few cells
// that formulas can name.
//
//   A1..D3  numbers (column * 10 + row)      B4  the label "text"
//   E1      a number cell marked as a formula (the cell the stored code belongs to)
//
// A formula loop is stopped as a user would stop it: Ctrl+Break is always pending.
#pragma once

#include <cstdint>

#include "calc/evaluator.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "startup/fresh_worksheet.h"

namespace fuzz {

constexpr int kFormulaColumn = 5;
constexpr int kFormulaRow = 1;

inline sheet::CellRange OneCell(int column, int row) {
    return {static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(column),
            static_cast<int16_t>(row)};
}

inline void FreshSheet() {
    startup::StartFreshWorksheet();
    calc::g_break_hook.pending = [] { return true; };
    for (int column = 1; column <= 4; ++column)
        for (int row = 1; row <= 3; ++row) {
            sheet::EnsureCells(OneCell(column, row), sheet::CellFlags::kNumber);
            if (sheet::Find(column, row)) sheet::SetNumber(column * 10 + row);
        }
    sheet::EnsureCells(OneCell(2, 4), sheet::CellFlags::kText);
    if (sheet::Find(2, 4) && sheet::PushString("text") == sheet::StackStatus::kOk)
        (void)sheet::StoreText(sheet::Prefix::kLiteral);
    sheet::EnsureCells(OneCell(kFormulaColumn, kFormulaRow), sheet::CellFlags::kNumber);
    if (sheet::Find(kFormulaColumn, kFormulaRow))
        sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula);
}

}  // namespace fuzz
