// The validation of a template entry: the row's validation cell decides whether the value
// on top of the value stack may be stored.
//
//   blank or missing       valid
//   "expression"           evaluated; valid when it gives exactly 0 as a 16-bit integer
//   ":range", or no text   the range's last cell (or the validation cell itself) must be a
//                          formula cell; recalculated alone, 0 is valid
//
// Before the test the value is put into the transfer cell, the cell above the template
// table, so that the expression or formula can look at it; it keeps the last entered value.
#pragma once

namespace entry {

// True when the entry may be stored. Invalid entries beep (and show the row's help topic);
// a table on row 1 shows "No room for transfer cell!" and a validation that cannot be
// worked out "Invalid template validation formula". The value stays on the stack.
bool ValidateTemplateEntry(int column, int row);

}  // namespace entry
