// The disassembler: formula code as text, one operation a line, for sheetbuild and tests.
//
//   0000 454 SUMSTART
//   0002 2 RANGE A1..B3
//   000A 462 SUMRANGE
//
// Each line gives the byte offset (four hex digits), the operation number, its name and
// its operand: a cell or range as "A1" / "A1..B3", a direct position as "[page:offset]",
// numbers in decimal, strings in double quotes (an inner double quote doubled), a jump's
// count with its target, a formula start's own cell and length. With `hex` the line ends
// with the operation's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calc/opcodes.h"

namespace calc {

struct DisassemblyLine {
    int offset;
    int number;     // -1: not an operation (the listing stops there)
    std::string text;
};

// Lists the code operation by operation to its end (or up to an operation that is not
// valid, which gets a last line of its own).
std::vector<DisassemblyLine> DisassembleLines(std::span<const uint8_t> code, CodeForm form,
                                              bool hex = false);
// The lines joined, each ending with a newline.
std::string Disassemble(std::span<const uint8_t> code, CodeForm form, bool hex = false);

// The operand of one operation as the listing shows it (`operand` points past its word).
std::string OperandText(int number, const uint8_t* operand, int size, int end_offset);

}  // namespace calc
