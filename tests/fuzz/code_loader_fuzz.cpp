// Stored formula code, as an application file carries it, for cell E1: the checks at load
// must refuse what the evaluator cannot run safely; what loads must recalculate, and read
// back as the code that was loaded.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "calc/code_loader.h"
#include "calc/code_verifier.h"
#include "calc/disassembler.h"
#include "calc/recalc.h"
#include "core/program_end.h"
#include "fuzz_host.h"
#include "fuzz_sheet.h"

namespace {

constexpr size_t kLongestCode = 4096;

using fuzz::Check;

void Run(std::span<const uint8_t> stored) {
    fuzz::FreshSheet();
    (void)calc::DisassembleLines(stored, calc::CodeForm::kStored);
    (void)calc::VerifyFormulaCode(stored);
    const int column = fuzz::kFormulaColumn + sheet::kCodeColumnBase;
    if (calc::LoadStoredCode(column, fuzz::kFormulaRow, stored) != calc::LoadStatus::kOk) return;
    calc::MarkAllChanged();
    calc::Recalculate();
    std::vector<uint8_t> back;
    Check(calc::ReadStoredCode(column, fuzz::kFormulaRow, back));
    Check(std::vector<uint8_t>(stored.begin(), stored.end()) == back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLongestCode) return 0;
    try {
        Run(std::span<const uint8_t>(data, size));
    } catch (const core::ProgramEnd&) {
        // An orderly end (an internal error reported on the screen) is not a crash.
    }
    return 0;
}
