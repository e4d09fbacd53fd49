// Formula text from stored formula code: what a designer would type to get that code, for
// `dump --source` and for listings.
//
// The code is read as the evaluator runs it, keeping a stack of operand texts: each
// operator takes its operands' texts and puts its own in their place, with parentheses
// where the parser's binding strengths need them. The shapes the parser gives constructs
// are read back as those constructs: @IF as its condition, jumps and spills; @CHOOSE as
// its alternatives; @SUM and the other aggregates as their start, accumulations and
// result; functions that take ranges in their code's own order.
//
// The text is written so that compiling it gives the same code wherever the parser could
// have made the code. Code the parser never makes (the build tool's combined operations,
// constants the parser cannot write) still gets a text that means the same, but its
// compiled code differs: callers that need the same bytes compile the text and compare.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "sheet/address.h"

namespace sheetbuild {

// A range name for a range of the code, or nothing: names make texts readable, and the
// parser turns them back into the same coordinates.
using NameForRange = std::function<std::optional<std::string>(const sheet::CellRange&)>;

struct FormulaText {
    bool ok = false;
    std::string text;   // ok: the expression, starting like a formula ("+A1", "@SUM(...)")
    std::string error;  // otherwise: why the code has no text ("operation 302 at 0004")
};

// The text of an expression's stored code (operation numbers, coordinates), ending with
// END or at the end of the span. Strings come out in the code page, as the code holds them.
FormulaText ExpressionText(std::span<const uint8_t> code, const NameForRange& names = {});

// The text of a formula's stored code as a code-column cell holds it: a formula start
// (257, or 258 for strict integers) and its expression. `integers` tells which.
FormulaText FormulaCodeText(std::span<const uint8_t> code, bool& integers,
                            const NameForRange& names = {});

}  // namespace sheetbuild
