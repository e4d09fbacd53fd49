// Expected formula code written by hand: each piece is one operation with its operand, as
// the bytes of stored code (operation numbers, little-endian words).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "calc/disassembler.h"
#include "calc/opcodes.h"
#include "calc/parser.h"

namespace calc::testing {

using Bytes = std::vector<uint8_t>;

inline void PutWord(Bytes& b, int w) {
    b.push_back(static_cast<uint8_t>(w & 0xFF));
    b.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
}

// An operation without operand, or the operation word in front of an operand.
inline Bytes O(int number) {
    Bytes b;
    PutWord(b, number);
    return b;
}
inline Bytes O(Op op) { return O(Number(op)); }
// A raw word (operands written out by hand).
inline Bytes W(int w) {
    Bytes b;
    PutWord(b, w);
    return b;
}
inline Bytes Int(int v) {
    Bytes b = O(Op::kInt);
    PutWord(b, v);
    return b;
}
inline Bytes Long(int32_t v) {
    Bytes b = O(Op::kLong);
    PutWord(b, static_cast<int>(static_cast<uint32_t>(v) & 0xFFFF));
    PutWord(b, static_cast<int>(static_cast<uint32_t>(v) >> 16));
    return b;
}
inline Bytes Real(double d) {
    Bytes b = O(Op::kReal);
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
    return b;
}
inline Bytes Str(std::string_view s) {
    Bytes b = O(Op::kStr);
    PutWord(b, static_cast<int>(s.size()));
    // Byte by byte: g++ 12 sees a phantom overread in a range insert of a short view.
    for (char c : s) b.push_back(static_cast<uint8_t>(c));
    return b;
}
// A cell operation (CELL by default): column - 1, row.
inline Bytes CellOp(int number, int column, int row) {
    Bytes b = O(number);
    b.push_back(static_cast<uint8_t>(column - 1));
    PutWord(b, row);
    return b;
}
inline Bytes CellOp(Op op, int column, int row) { return CellOp(Number(op), column, row); }
inline Bytes CellAt(int column, int row) { return CellOp(Op::kCell, column, row); }
// A range operation (RANGE by default): first and last column - 1, first and last row.
inline Bytes RangeOp(int number, int c1, int r1, int c2, int r2) {
    Bytes b = O(number);
    b.push_back(static_cast<uint8_t>(c1 - 1));
    b.push_back(static_cast<uint8_t>(c2 - 1));
    PutWord(b, r1);
    PutWord(b, r2);
    return b;
}
inline Bytes RangeOp(Op op, int c1, int r1, int c2, int r2) {
    return RangeOp(Number(op), c1, r1, c2, r2);
}
inline Bytes Range(int c1, int r1, int c2, int r2) { return RangeOp(Op::kRange, c1, r1, c2, r2); }

inline Bytes Code(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes& p : pieces) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stored form of the expression compiled last.
inline Bytes LastCompiled(const CompileResult& r) {
    Bytes code(g_compile.bytes + g_compile.start, g_compile.bytes + g_compile.start + r.length);
    ConvertCode(code, CodeForm::kExecutable, CodeForm::kStored);
    return code;
}

inline std::string Listing(const Bytes& code) { return Disassemble(code, CodeForm::kStored); }

}  // namespace calc::testing
