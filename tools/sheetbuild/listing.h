// The readable listing `dump` prints of a loaded application: its settings by name, the
// sheet, the title screen, the range names, the cells, the formulas in calculation order
// with their code disassembled, the menu tree, the messages that differ from the standard
// table and the add-in functions.
#pragma once

#include <string>

#include "sheetbuild/source_writer.h"

namespace sheetbuild {

// The listing of the program's state and `records`.
std::string ApplicationListing(const ApplicationRecords& records);

}  // namespace sheetbuild
