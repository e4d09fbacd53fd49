// The formula parser on any text. What it compiles must convert to stored code, load
// through the stored-code checks (the runtime loads what sheetbuild compiles), run, and
// recalculate.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "calc/code_loader.h"
#include "calc/disassembler.h"
#include "calc/evaluator.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "core/program_end.h"
#include "fuzz_host.h"
#include "fuzz_sheet.h"
#include "sheet/value_stack.h"

namespace {

constexpr size_t kLongestText = 1024;

using fuzz::Check;

void Run(std::string_view text) {
    fuzz::FreshSheet();
    const calc::CompileResult r = calc::CompileText(text);
    if (!r.Ok()) return;
    std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                              calc::g_compile.bytes + calc::g_compile.start + r.length);
    const int level = sheet::StackDepth();
    if (calc::RunCompiled(calc::g_compile.start) == calc::RunStatus::kOk) {
        Check(sheet::StackDepth() == level + 1);
        sheet::Pop();
    }
    Check(calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored));
    (void)calc::DisassembleLines(code, calc::CodeForm::kStored);
    const std::vector<uint8_t> stored =
        calc::MakeFormulaCode(fuzz::kFormulaColumn, fuzz::kFormulaRow, code);
    Check(calc::LoadStoredCode(fuzz::kFormulaColumn + sheet::kCodeColumnBase, fuzz::kFormulaRow,
                               stored) == calc::LoadStatus::kOk);
    calc::MarkAllChanged();
    calc::Recalculate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLongestText) return 0;
    try {
        Run(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const core::ProgramEnd&) {
        // An orderly end (an internal error reported on the screen) is not a crash.
    }
    return 0;
}
