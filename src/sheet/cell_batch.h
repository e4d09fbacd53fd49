// Creating many cells at once. EnsureCells moves every later record for each block it
// fills, so building a sheet cell by cell costs time in the square of its size; a batch
// places all its records with one pass over the record sequence.
//
// The batch names cells of columns that hold no records yet (any of 1 to 798), sorted by
// column and then by row; a run record (compact label with the run bit) stands for `span`
// rows, which no later cell of its column may overlap. Each record gets its flags and row
// and a zero value (a run gets its count), ready for the cursor's write operations or
// StoreLabelAt. Records of other columns keep their contents and move as needed.
#pragma once

#include <cstdint>
#include <span>

namespace sheet {

struct BatchCell {
    int16_t column;
    int16_t row;
    uint16_t flags;
    int16_t span = 1;  // rows a run record stands for; 1 otherwise
};

enum class [[nodiscard]] BatchStatus : uint8_t {
    kOk,
    kBadCell,         // a column outside 1 to 798, a row outside 1 to 32000, or a span below 1
    kOutOfOrder,      // not sorted by column and row, or rows that overlap
    kColumnNotEmpty,  // a column of the batch already holds records
};

// Places the batch; on a refusal nothing changes. The before-records-move hook runs first
// when records of columns 1 to 256 move.
BatchStatus PlaceCells(std::span<const BatchCell> cells);

}  // namespace sheet
