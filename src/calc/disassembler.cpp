/*
 * Lists formula code as text, one line per operation: its offset, number, name, decoded operand
 * and, on request, its raw bytes. DisassembleLines walks the code from the start, taking each
 * operation's size from OperandBytes to find the next one, and OperandText picks a formatter by
 * the operand kind in kOperations. An operation that cannot be sized ends the listing, since
 * nothing then tells where the next one begins.
 */
#include "calc/disassembler.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "sheet/address.h"

namespace calc {
namespace {

std::string CellText(const uint8_t* p) {
    // The column is stored from 0 and shown from 1, while the row is shown as stored. The row word
    // is signed, so FFFF prints as -1.
    const int column = p[0] + 1;
    const int row = static_cast<int16_t>(ReadWord(p + 1));
    return sheet::ColumnLetters(column) + std::to_string(row);
}

std::string DirectText(const uint8_t* p) {
    const uint16_t word = ReadWord(p + 1);
    // The page number has 12 bits: the low eight in the first byte, the high four in the low digit
    // of the word. The word's other 12 bits, times 4, are the offset. Byte 05 with word 1233 gives
    // page 773 and offset 048C.
    const int page = p[0] | (word & 0x0F) << 8;
    char buf[24];
    std::snprintf(buf, sizeof buf, "[%d:%04X]", page, (word & 0xFFF0) >> 2);
    return buf;
}

std::string RangeText(const uint8_t* p) {
    const int16_t first_row = static_cast<int16_t>(ReadWord(p + 2));
    const int16_t last_row = static_cast<int16_t>(ReadWord(p + 4));
    return sheet::ColumnLetters(p[0] + 1) + std::to_string(first_row) + ".." +
           sheet::ColumnLetters(p[1] + 1) + std::to_string(last_row);
}

std::string RealText(const uint8_t* p) {
    // Copied bytewise because an operand may start at any address. to_chars then gives the
    // shortest text that reads back as the same number, without a closing null, hence the end
    // pointer below.
    double d;
    std::memcpy(&d, p, 8);
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string StringText(const uint8_t* p, int length) {
    std::string s = "\"";
    for (int i = 0; i < length; ++i) {
        // The text starts after two leading bytes, which the caller has left out of `length`.
        // Unsigned, so that bytes above 127 are not taken for control characters; they go out
        // unchanged.
        const auto c = static_cast<unsigned char>(p[2 + i]);
        if (c == '"') {
            s += "\"\"";
        } else if (c < 32 || c == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

std::string Offset(int n) {
    char buf[12];
    // The mask keeps four digits: a backward jump to before the start, say -2, shows as FFFE.
    std::snprintf(buf, sizeof buf, "%04X", n & 0xFFFF);
    return buf;
}

}  // namespace

// Checks no bounds: `number` must index kOperations and `operand` must hold all the bytes its kind
// reads, as DisassembleLines makes sure beforehand. Only strings use `size`, and only jumps use
// `end_offset`.
std::string OperandText(int number, const uint8_t* operand, int size, int end_offset) {
    const Operand kind = kOperations[number].operand;
    switch (kind) {
        case Operand::kUnused:
        case Operand::kNone: return {};
        case Operand::kReal: return RealText(operand);
        case Operand::kLong: {
            const uint32_t u = ReadWord(operand) | static_cast<uint32_t>(ReadWord(operand + 2)) << 16;
            return std::to_string(static_cast<int32_t>(u));
        }
        case Operand::kInt: return std::to_string(static_cast<int16_t>(ReadWord(operand)));
        case Operand::kCell: return CellText(operand);
        case Operand::kDirect: return DirectText(operand);
        case Operand::kRange: return RangeText(operand);
        case Operand::kPage: return "page " + std::to_string(ReadWord(operand));
        case Operand::kJump: {
            const int n = ReadWord(operand);
            // Distances count from the end of the jump operation, not from its start. With the end
            // at 0014, a distance of 6 leads to 001A, or to 000E for kJumpBack.
            const int target = number == Number(Op::kJumpBack) ? end_offset - n : end_offset + n;
            return std::to_string(n) + " -> " + Offset(target);
        }
        case Operand::kApp:
            return std::to_string(operand[0]) + " args, code " + std::to_string(operand[1]);
        case Operand::kString: return StringText(operand, size - 2);
        case Operand::kChoose: {
            // A count, that many words, then one more word outside the brackets. A count of 2 puts
            // the last word at byte 6, as in "2 [10 20] 30".
            const int n = ReadWord(operand);
            std::string s = std::to_string(n) + " [";
            for (int k = 0; k < n; ++k) {
                if (k) s += ' ';
                s += std::to_string(ReadWord(operand + 2 + 2 * k));
            }
            return s + "] " + std::to_string(ReadWord(operand + 2 + 2 * n));
        }
        case Operand::kStart: {
            const bool own_direct =
                number == Number(Op::kFormulaDirect) || number == Number(Op::kFormulaIntegerDirect);
            const uint16_t word = ReadWord(operand + 3);
            std::string s = own_direct ? DirectText(operand) : CellText(operand);
            s += " length " + std::to_string(word & kStartLengthMask);
            // The word holds flags beside the length. This one says that a reference follows the
            // fixed operand bytes, and kStartDirectReference gives that reference's form, whatever
            // form the formula's own address has.
            if (word & kStartSingleReference) {
                const uint8_t* cell = operand + kStartOperandBytes;
                s += " single ";
                s += (word & kStartDirectReference) ? DirectText(cell) : CellText(cell);
            }
            return s;
        }
    }
    return {};
}

std::vector<DisassemblyLine> DisassembleLines(std::span<const uint8_t> code, CodeForm form,
                                              bool hex) {
    std::vector<DisassemblyLine> lines;
    size_t at = 0;
    while (at < code.size()) {
        const int offset = static_cast<int>(at);
        // An operation number takes two bytes, so a single byte left over counts as unreadable.
        // The -1 also keeps Exists and OperandBytes from being called for it.
        const int number = code.size() - at >= 2 ? OperationAt(code.data() + at, form) : -1;
        const int size = number >= 0 && Exists(number)
                             ? OperandBytes(number, code.data() + at + 2,
                                            static_cast<int>(code.size() - at - 2))
                             : -1;
        if (size < 0) {
            std::string text = Offset(offset) + " ???";
            // Shows the two bytes of the number, or the one that is left. The line's number is -1,
            // which tells callers that the listing stopped early.
            for (size_t i = at; i < code.size() && i < at + 2; ++i) {
                char buf[4];
                std::snprintf(buf, sizeof buf, " %02X", code[i]);
                text += buf;
            }
            lines.push_back({offset, -1, text});
            break;
        }
        const int end = offset + 2 + size;
        std::string text = Offset(offset) + " " + std::to_string(number) + " " +
                           kOperations[number].name;
        const std::string operand = OperandText(number, code.data() + at + 2, size, end);
        if (!operand.empty()) text += " " + operand;
        if (hex) {
            text += "  |";
            for (int i = offset; i < end; ++i) {
                char buf[4];
                std::snprintf(buf, sizeof buf, " %02X", code[i]);
                text += buf;
            }
        }
        lines.push_back({offset, number, text});
        // `end` is at least two bytes further on, so the loop finishes even when operations have
        // no operand.
        at = static_cast<size_t>(end);
    }
    return lines;
}

std::string Disassemble(std::span<const uint8_t> code, CodeForm form, bool hex) {
    std::string out;
    for (const auto& line : DisassembleLines(code, form, hex)) out += line.text + "\n";
    return out;
}

}  // namespace calc
