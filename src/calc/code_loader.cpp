#include "calc/code_loader.h"

#include <cstring>

#include "calc/code_verifier.h"
#include "calc/opcodes.h"
#include "vm/virtual_store.h"

namespace calc {

FormulaChain g_chain;

namespace {

using sheet::CellPosition;

// The link after the last formula: CHAINEND, or EOF and a page (4 bytes either way).
constexpr int kLinkBytes = 4;

enum class Direction : uint8_t { kToDirect, kToCoordinates };

// The record of worksheet cell (column, row) when it exists and is not a run.
bool DirectPosition(const uint8_t* cell, CellPosition& p) {
    const int column = cell[0] + 1;
    const int row = static_cast<int16_t>(ReadWord(cell + 1));
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return false;
    const uint16_t flags = sheet::g_cursor.flags;
    const bool run = (flags & sheet::CellFlags::kKindMask) == sheet::CellFlags::kCompactLabel &&
                     (flags & sheet::LabelBits::kRun);
    if (run) return false;
    p = sheet::CursorPosition();
    return true;
}

// Rewrites a direct position into coordinates: the column from the record's place in the
// sequence, the row from the record.
bool ToCoordinates(uint8_t* operand) {
    const CellPosition p = sheet::UnpackDirectPosition(operand);
    const int column = sheet::ColumnOfPosition(p);
    if (column < 1 || column > sheet::kLastSheetColumn) return false;
    const int16_t row = sheet::RecordForReading(p)->row;
    operand[0] = static_cast<uint8_t>(column - 1);
    WriteWord(operand + 1, static_cast<uint16_t>(row));
    return true;
}

bool ToDirect(uint8_t* operand) {
    CellPosition p{};
    if (!DirectPosition(operand, p)) return false;
    sheet::PackDirectPosition(p, operand);
    return true;
}

bool IsFormulaStart(int n) { return kOperations[n].operand == Operand::kStart; }

// A formula of the application file as the chain relies on it: one formula start (257 or
// 258) whose length word gives exactly the code after it, and none of the operations that
// only the loader and the linker place. Direct positions mean something only in linked code
// (a position from a file could name any page); a formula start, EOF or CHAINEND inside the
// code would break the chain's walk and the stepping over formulas. The code must also
// pass VerifyFormulaCode: the evaluator relies on no path taking values it did not push
// or jumping off the formula's operations.
bool IsStoredFormula(std::span<const uint8_t> stored) {
    constexpr size_t kHead = 2 + kStartOperandBytes;
    if (stored.size() < kHead) return false;
    const int start = ReadWord(stored.data());
    if (start != Number(Op::kFormula) && start != Number(Op::kFormulaInteger)) return false;
    const uint16_t word = ReadWord(stored.data() + 2 + 3);
    const size_t body = stored.size() - kHead;
    if (word & kStartDirectReference) return false;
    if (word & kStartSingleReference) return (word & kStartLengthMask) == 3 && body == 3;
    if ((word & kStartLengthMask) != body) return false;
    for (size_t at = kHead; at < stored.size();) {
        if (stored.size() - at < 2) return false;
        const int n = ReadWord(stored.data() + at);
        if (!Exists(n) || (kOperations[n].flags & kChainOnly)) return false;
        const int size = OperandBytes(n, stored.data() + at + 2,
                                      static_cast<int>(stored.size() - at - 2));
        if (size < 0) return false;
        at += 2 + static_cast<size_t>(size);
    }
    return VerifyFormulaCode(stored.subspan(kHead)).check == CodeCheck::kOk;
}

// Converts the executable operation at `at` (`available` bytes to the end of the code or
// page) and returns its whole size, or -1 when it is not a valid operation.
int ConvertOperation(uint8_t* at, int available, Direction dir) {
    if (available < 2) return -1;
    const int n = OperationOfWord(ReadWord(at));
    if (n < 0) return -1;
    const int size = OperandBytes(n, at + 2, available - 2);
    if (size < 0) return -1;
    uint8_t* operand = at + 2;
    const int direct = DirectFormOf(n);
    const int coordinates = CoordinateFormOf(n);
    if (dir == Direction::kToDirect && direct >= 0 && ToDirect(operand))
        WriteWord(at, ExecutableWord(direct));
    if (dir == Direction::kToCoordinates && coordinates >= 0 && ToCoordinates(operand))
        WriteWord(at, ExecutableWord(coordinates));
    if (IsFormulaStart(n)) {
        uint16_t word = ReadWord(operand + 3);
        if (word & kStartSingleReference) {
            uint8_t* cell = operand + kStartOperandBytes;
            const bool in_direct_form = word & kStartDirectReference;
            if (dir == Direction::kToDirect && !in_direct_form && ToDirect(cell))
                word |= kStartDirectReference;
            if (dir == Direction::kToCoordinates && in_direct_form && ToCoordinates(cell))
                word &= static_cast<uint16_t>(~kStartDirectReference);
            WriteWord(operand + 3, word);
        }
    }
    return 2 + size;
}

// Converts every operation of a formula's executable code.
bool ConvertSpan(std::span<uint8_t> code, Direction dir) {
    size_t at = 0;
    while (at < code.size()) {
        const int step = ConvertOperation(code.data() + at, static_cast<int>(code.size() - at), dir);
        if (step < 0) return false;
        at += static_cast<size_t>(step);
    }
    return true;
}

// Walks the whole chain from its first formula, following EOF links, with the page being
// walked locked.
void WalkChain(Direction dir) {
    if (!ChainHasFormulas()) return;
    int page = g_chain.first_page;
    int offset = g_chain.first_offset;
    // Every link leads to another page; a chain that visits more pages than exist is corrupt.
    for (int visits = 0; visits < vm::kPageCount; ++visits) {
        const bool was_locked = vm::g_pages.state[page] & vm::kLocked;
        vm::Lock(page);
        uint8_t* base = vm::PageForWriting(page);
        int next = -1;
        while (offset + 2 <= sheet::kPageFill) {
            const int n = OperationOfWord(ReadWord(base + offset));
            if (n == Number(Op::kEof)) {
                next = ReadWord(base + offset + 2);
                break;
            }
            if (n == Number(Op::kChainEnd) || n < 0) break;
            const int step = ConvertOperation(base + offset, sheet::kPageFill - offset, dir);
            if (step < 0) break;
            offset += step;
        }
        if (!was_locked) vm::Unlock(page);
        if (next < 0 || next >= vm::kPageCount) return;
        page = next;
        offset = 0;
    }
}

}  // namespace

void ResetChain() { g_chain = FormulaChain{}; }

bool MakeExecutable(std::span<uint8_t> code) {
    // Every operation must exist and the last operand must end the code exactly.
    size_t at = 0;
    while (at < code.size()) {
        if (code.size() - at < 2) return false;
        const int n = ReadWord(code.data() + at);
        if (!Exists(n)) return false;
        const int size = OperandBytes(n, code.data() + at + 2, static_cast<int>(code.size() - at - 2));
        if (size < 0) return false;
        WriteWord(code.data() + at, ExecutableWord(n));
        at += 2 + static_cast<size_t>(size);
    }
    return ConvertSpan(code, Direction::kToDirect);
}

LoadStatus LoadStoredCode(int code_column, int row, std::span<const uint8_t> stored) {
    if (!sheet::IsCodeColumn(code_column) || row < 1 || row > sheet::kMaxRow)
        return LoadStatus::kBadCell;
    const int length = static_cast<int>(stored.size());
    if (length + kLinkBytes > sheet::kPageFill) return LoadStatus::kTooLong;
    if (!IsStoredFormula(stored)) return LoadStatus::kBadCode;
    std::vector<uint8_t> code(stored.begin(), stored.end());
    if (!MakeExecutable(code)) return LoadStatus::kBadCode;

    // Store over the last link when nothing has taken code space since; otherwise start a
    // fresh page, which the link can name.
    sheet::CellStore& store = sheet::g_cell_store;
    const bool has_tail = g_chain.tail_page >= 0;
    if (has_tail) {
        if (store.code_page == g_chain.tail_page && store.code_fill == g_chain.tail_offset + kLinkBytes)
            store.code_fill = g_chain.tail_offset;
        else
            store.code_fill = sheet::kPageFill;
    }
    const CellPosition at = sheet::AllocateCodeSpace(length + kLinkBytes);
    if (at.page < 0) return LoadStatus::kTooLong;
    {
        uint8_t* base = vm::PageForWriting(at.page) + at.offset;
        std::memcpy(base, code.data(), code.size());
        WriteWord(base + length, ExecutableWord(Op::kChainEnd));
        WriteWord(base + length + 2, 0);
    }
    if (has_tail && !(at.page == g_chain.tail_page && at.offset == g_chain.tail_offset)) {
        uint8_t* link = vm::PageForWriting(g_chain.tail_page) + g_chain.tail_offset;
        WriteWord(link, ExecutableWord(Op::kEof));
        WriteWord(link + 2, static_cast<uint16_t>(at.page));
    }
    if (!ChainHasFormulas()) {
        g_chain.first_page = at.page;
        g_chain.first_offset = at.offset;
    }
    g_chain.tail_page = at.page;
    g_chain.tail_offset = static_cast<int16_t>(at.offset + length);
    ++g_chain.formulas;
    g_chain.links_valid = true;
    InstallUnlinkHook();

    // The code-column cell's text is the code, in the code area.
    if (!sheet::Find(code_column, row)) {
        const auto c = static_cast<int16_t>(code_column);
        const auto r = static_cast<int16_t>(row);
        sheet::EnsureCells({c, r, c, r}, sheet::CellFlags::kText);
        if (!sheet::Find(code_column, row)) return LoadStatus::kBadCell;
    }
    sheet::CellRecord* rec = sheet::CursorRecordForWriting();
    rec->length = static_cast<uint16_t>(length);
    rec->head = 0;
    rec->chain_offset = static_cast<uint16_t>(at.offset);
    rec->chain_page = static_cast<uint16_t>(at.page);
    return LoadStatus::kOk;
}

void UnlinkChain() {
    if (!g_chain.links_valid) return;
    WalkChain(Direction::kToCoordinates);
    g_chain.links_valid = false;
}

void LinkChain() {
    if (g_chain.links_valid) return;
    WalkChain(Direction::kToDirect);
    g_chain.links_valid = true;
}

void InstallUnlinkHook() { sheet::SetBeforeRecordsMove(&UnlinkChain); }

bool ReadStoredCode(int code_column, int row, std::vector<uint8_t>& out) {
    CellPosition at{};
    int length = 0;
    {
        sheet::ReadOnlyLookups read_only;
        if (!sheet::Find(code_column, row)) return false;
        const sheet::CellRecord* rec = sheet::RecordForReading(sheet::CursorPosition());
        length = rec->length;
        at = {static_cast<int16_t>(rec->chain_page), static_cast<int16_t>(rec->chain_offset)};
    }
    if (length <= 0 || at.offset < 0 || at.offset + length > sheet::kPageFill) return false;
    const uint8_t* base = vm::PageForReading(at.page) + at.offset;
    out.assign(base, base + length);
    return ConvertSpan(out, Direction::kToCoordinates) &&
           ConvertWholeCode(out, CodeForm::kExecutable, CodeForm::kStored);
}

std::vector<sheet::CellAddress> ChainFormulaCells() {
    std::vector<sheet::CellAddress> cells;
    if (!ChainHasFormulas()) return cells;
    int page = g_chain.first_page;
    int offset = g_chain.first_offset;
    for (int visits = 0; visits < vm::kPageCount; ++visits) {
        int next = -1;
        while (offset + 2 <= sheet::kPageFill) {
            const uint8_t* base = vm::PageForReading(page);
            const int n = OperationOfWord(ReadWord(base + offset));
            if (n == Number(Op::kEof)) {
                next = ReadWord(base + offset + 2);
                break;
            }
            if (n == Number(Op::kChainEnd) || n < 0) break;
            const int size = OperandBytes(n, base + offset + 2, sheet::kPageFill - offset - 2);
            if (size < 0) break;
            if (IsFormulaStart(n)) {
                const uint8_t* operand = base + offset + 2;
                const bool direct =
                    n == Number(Op::kFormulaDirect) || n == Number(Op::kFormulaIntegerDirect);
                if (direct) {
                    const CellPosition p = sheet::UnpackDirectPosition(operand);
                    const int column = sheet::ColumnOfPosition(p);
                    const int16_t row = sheet::RecordForReading(p)->row;
                    cells.push_back({static_cast<int16_t>(column), row});
                } else {
                    cells.push_back({static_cast<int16_t>(operand[0] + 1),
                                     static_cast<int16_t>(ReadWord(operand + 1))});
                }
            }
            offset += 2 + size;
        }
        if (next < 0 || next >= vm::kPageCount) break;
        page = next;
        offset = 0;
    }
    return cells;
}

std::vector<uint8_t> MakeFormulaCode(int column, int row, std::span<const uint8_t> expression,
                                     bool strict_integers) {
    // The expression's operations up to its END.
    size_t length = 0;
    while (length + 2 <= expression.size()) {
        const int n = ReadWord(expression.data() + length);
        if (n == Number(Op::kEnd)) break;
        const int size = OperandBytes(n, expression.data() + length + 2,
                                      static_cast<int>(expression.size() - length - 2));
        if (size < 0) break;
        length += 2 + static_cast<size_t>(size);
    }
    std::vector<uint8_t> out(2 + kStartOperandBytes);
    WriteWord(out.data(), Number(strict_integers ? Op::kFormulaInteger : Op::kFormula));
    out[2] = static_cast<uint8_t>(column - 1);
    WriteWord(out.data() + 3, static_cast<uint16_t>(row));
    const bool single = length == 5 && ReadWord(expression.data()) == Number(Op::kCell);
    if (single) {
        WriteWord(out.data() + 5, static_cast<uint16_t>(kStartSingleReference | 3));
        out.insert(out.end(), expression.begin() + 2, expression.begin() + 5);
    } else {
        WriteWord(out.data() + 5, static_cast<uint16_t>(length & kStartLengthMask));
        out.insert(out.end(), expression.begin(), expression.begin() + static_cast<long>(length));
    }
    return out;
}

FormulaLoad LoadFormula(int column, int row, std::string_view text, bool strict_integers) {
    FormulaLoad r;
    const int fill = g_compile.fill;
    r.compile = CompileText(text);
    std::vector<uint8_t> code;
    if (r.compile.Ok()) {
        const uint8_t* at = g_compile.bytes + g_compile.start;
        code.assign(at, at + r.compile.length);
    }
    g_compile.fill = fill;
    if (!r.compile.Ok()) return r;
    if (!ConvertCode(code, CodeForm::kExecutable, CodeForm::kStored)) {
        r.load = LoadStatus::kBadCode;
        return r;
    }
    r.load = LoadStoredCode(column + sheet::kCodeColumnBase, row,
                            MakeFormulaCode(column, row, code, strict_integers));
    return r;
}

}  // namespace calc
