// A value of the value stack as one line of text, the form sheetbuild eval prints and the
// tests compare: "int16 61", "int32 32768", "double 0.5" (the shortest text that reads back
// as the same double), "string "cde"" (inner double quotes doubled), "NA", "ERR",
// "range A1..B2". A double held on the coprocessor reads like one in memory.
#pragma once

#include <string>

#include "sheet/value_stack.h"

namespace calc {

std::string ValueText(const sheet::StackLevel& level);

}  // namespace calc
