// Calculation order: every formula after the formulas whose cells it reads, so that one
// pass of the chain brings the sheet up to date. Formulas that read each other (a circular
// reference) cannot be ordered so; they are found and listed.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sheet/address.h"

namespace sheetbuild {

struct FormulaCell {
    int16_t column;
    int16_t row;
    std::vector<sheet::CellRange> reads;  // cells and ranges its code reads
};

struct FormulaOrder {
    // Indices into the formulas, in calculation order. Formulas that do not depend on each
    // other keep their source order; the formulas of a cycle come together, in source
    // order, after everything they read outside the cycle.
    std::vector<int> order;
    // Each circular reference: the formulas along one cycle, each reading the next and the
    // last reading the first (a formula that reads itself is a cycle of one).
    std::vector<std::vector<int>> cycles;
};

FormulaOrder OrderFormulas(std::span<const FormulaCell> formulas);

// The cells and ranges stored formula code reads (operation numbers, coordinates). A
// range whose last row is 0 or less reaches `last_row`.
std::vector<sheet::CellRange> CodeReferences(std::span<const uint8_t> stored, int last_row);

}  // namespace sheetbuild
