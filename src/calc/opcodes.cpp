#include "calc/opcodes.h"

#include "core/ascii.h"

namespace calc {
namespace {

struct WordPair {
    uint16_t word;
    uint16_t number;
};

// The (executable word, operation number) pairs, sorted by word once built.
struct OperationTable {
    WordPair pairs[kOperationCount];
    bool sorted = false;
};

OperationTable g_operation_table;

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
        for (size_t i = 0; i < text.size() && equal; ++i) equal = Upper(name[i]) == text[i];
        if (equal) return n;
    }
    return -1;
}

void BuildOperationTable() {
    WordPair* p = g_operation_table.pairs;
    for (int n = 0; n < kOperationCount; ++n) {
        // Insertion sort: the pairs arrive in number order; equal words keep that order.
        WordPair pair{kExecutableWord[n], static_cast<uint16_t>(n)};
        int i = n;
        while (i > 0 && p[i - 1].word > pair.word) {
            p[i] = p[i - 1];
            --i;
        }
        p[i] = pair;
    }
    g_operation_table.sorted = true;
}

int OperationOfWord(uint16_t word) {
    if (word == 0) return -1;
    if (!g_operation_table.sorted) BuildOperationTable();
    int lo = 0;
    int hi = kOperationCount - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const uint16_t w = g_operation_table.pairs[mid].word;
        if (w == word) return g_operation_table.pairs[mid].number;
        if (w < word)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

bool ConvertCode(std::span<uint8_t> code, CodeForm from, CodeForm to) {
    size_t at = 0;
    while (at < code.size()) {
        if (code.size() - at < 2) return false;
        const int number = OperationAt(code.data() + at, from);
        if (number < 0 || !Exists(number)) return false;
        WriteWord(code.data() + at,
                  to == CodeForm::kStored ? static_cast<uint16_t>(number) : ExecutableWord(number));
        at += 2;
        const int size = OperandBytes(number, code.data() + at, static_cast<int>(code.size() - at));
        if (size < 0) return false;
        at += size;
        if (number == Number(Op::kEnd) || number == Number(Op::kChainEnd)) break;
    }
    return true;
}

}  // namespace calc
