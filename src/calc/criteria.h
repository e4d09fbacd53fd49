// Database criteria: the records of an input range that a criteria range selects.
//
// The input range's first row holds the field names; each row below it is one record
// (record k is the row first row + 1 + k). The criteria range's first row holds field
// names too; each row below it is one criterion row. The criteria range is compiled once
// into criteria code -- ordinary formula code with four operations of its own -- and that
// code runs once per record, with the record index added to every database-relative
// reference:
//
//   row 1:  C11 ANDTHEN j  C12 ANDTHEN j  C13          criteria of a row: all must hold
//           ORELSE j                                   rows: any one will do
//   row 2:  C21 ANDTHEN j  C22
//           CONDITION END
//
// ANDTHEN (473) reduces the top to a condition; 1 is removed and the row goes on, 0 stays
// and jumps to the next ANDTHEN of the row or to its end. ORELSE (474) does the same the
// other way round: 0 is removed and the next row is tried, 1 stays and jumps to the next
// ORELSE or to the final CONDITION (475), which reduces the top: a number is 1 when not 0,
// a string 0, NA 1 and ERR 0.
//
// A criterion by the kind of its cell:
//   formula    the formula's code, its references inside the input range or anywhere in
//              its first data row made database-relative
//   text       compiled as an expression with the input range set; when that fails, or
//              the field's first data cell is text (or absent), a text match (476) of the
//              field's first data cell against the text in capitals:
//                  "*" the rest of the text   "?" any one character   "~..." anything but
//              (letters without regard to case; an empty text or pattern never matches)
//   number, ERR, NA   the field's first data cell = the value
// Absent and blank criterion cells, and empty texts, are skipped; a criterion row without
// any criterion selects every record, wherever it stands.
#pragma once

#include <cstdint>
#include <string_view>

#include "sheet/address.h"

namespace calc {

enum class [[nodiscard]] CriteriaStatus : uint8_t {
    kOk,
    kNoCriterionRow,   // the criteria range has no row below its field names
    kNoFieldName,      // a criterion with no field name above it
    kUnknownField,     // a field name the input range's first row does not have
    kTooLong,          // the code does not fit the compile buffer
};

// The search over the records: the compiled code, the record being tested (-1 before the
// first) and the direction.
struct CriteriaSearch {
    sheet::CellRange input;
    int code = -1;          // offset of the criteria code in the compile buffer
    int record_index = -1;
    int direction = 1;
    int saved_fill = 0;     // the compile buffer's positions before compiling
    int saved_start = 0;
};

extern CriteriaSearch g_criteria;

// Compiles the criteria range of g_database against its input range, at the compile
// buffer's fill position; the record index becomes -1. On failure the compile buffer is as
// it was. Both ranges must have been normalised, with corners from A1 on.
CriteriaStatus CompileCriteria();

// Steps the record index in `direction` (+1 or -1) and runs the criteria code for each
// record until one matches (true) or the records end (false). A record whose code gives
// NA matches; ERR, or a run that cannot be made, does not.
bool NextMatchingRecord(int direction);

// Puts the compile buffer's positions back as CompileCriteria found them.
void ReleaseCriteria();

// The number of records of the input range.
inline int RecordCount(const sheet::CellRange& input) { return input.last_row - input.first_row; }

// The text match of criteria code: `pattern` (in capitals) against `text`.
bool TextMatches(std::string_view text, std::string_view pattern);

}  // namespace calc
