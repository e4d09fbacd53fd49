/*
 * Measures the inline operands of formula code, finds functions by name, and rewrites code in
 * place between operation numbers and executable words. Both conversions share one loop that
 * translates a word, asks OperandBytes how far its operand reaches and steps over it. They differ
 * only in whether they stop after an end operation.
 */
#include "calc/opcodes.h"

#include "core/ascii.h"

namespace calc {
namespace {

constexpr auto Upper = core::AsciiUpper;

}  // namespace

int OperandBytes(int number, const uint8_t* operand, int available) {
    if (number < 0 || number >= kOperationCount) return -1;
    int size = kOperandSize[number];
    if (size == kVariableSize) {
        switch (kOperations[number].operand) {
            case Operand::kString:
                if (available < 2) return -1;
                size = 2 + ReadWord(operand);
                break;
            case Operand::kChoose:
                if (available < 2) return -1;
                // The count word, n offsets and the total length make n + 2 words: n = 3 gives 2 *
                // 5 = 10 bytes.
                size = 2 * (ReadWord(operand) + 2);
                break;
            case Operand::kStart:
                if (available < kStartOperandBytes) return -1;
                size = kStartOperandBytes +
                       ((ReadWord(operand + 3) & kStartSingleReference) ? 3 : 0);
                break;
            default:
                return -1;
        }
    }
    return size <= available ? size : -1;
}

int FindFunction(std::string_view name) {
    for (int n = kFirstFunction; n <= kLastFunction; ++n) {
        std::string_view text = kOperations[n].name;
        if (text.size() != name.size()) continue;
        bool equal = true;
        // The function names in the table are in capitals, so only the given name is folded.
        for (size_t i = 0; i < text.size() && equal; ++i) equal = Upper(name[i]) == text[i];
        if (equal) return n;
    }
    return -1;
}

namespace {

// Nothing is rolled back on failure: after false, the words before the bad one are already in the
// new form.
bool Convert(std::span<uint8_t> code, CodeForm from, CodeForm to, bool stop_at_end) {
    size_t at = 0;
    while (at < code.size()) {
        if (code.size() - at < 2) return false;
        const int number = OperationAt(code.data() + at, from);
        if (number < 0 || !Exists(number)) return false;
        WriteWord(code.data() + at,
                  to == CodeForm::kStored ? static_cast<uint16_t>(number) : ExecutableWord(number));
        at += 2;
        // The size comes from the number decoded before the write, since the word itself now holds
        // the new form.
        const int size = OperandBytes(number, code.data() + at, static_cast<int>(code.size() - at));
        if (size < 0) return false;
        at += size;
        if (stop_at_end && (number == Number(Op::kEnd) || number == Number(Op::kChainEnd))) break;
    }
    return true;
}

}  // namespace

bool ConvertCode(std::span<uint8_t> code, CodeForm from, CodeForm to) {
    return Convert(code, from, to, true);
}

bool ConvertWholeCode(std::span<uint8_t> code, CodeForm from, CodeForm to) {
    return Convert(code, from, to, false);
}

}  // namespace calc
