// The entry workload of bench_screen: typing into an input cell of a sheet whose formulas
// all depend on it, with the worksheet screen set up, so the time covers editing, storing,
// recalculating and drawing.
//
// The sheet: A1 is an open input cell; B1 .. B10000 hold "A1*k+1" for k = 1 .. 10,000,
// loaded through the loading path into the chain. One entry types a number of four digits
// and Enter into A1 through the cell-entry path (editor, evaluation, store, change note,
// the windows redrawn). The same entries are timed with automatic and with manual
// recalculation: the difference is the time spent recalculating.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "calc/code_loader.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/notices.h"
#include "entry/cell_entry.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"

namespace entry_workload {

inline constexpr int kFormulas = 10000;
inline constexpr int kEntries = 1000;

inline std::deque<core::KeyCode> g_keys_left;

inline bool NextKey() {
    if (g_keys_left.empty()) return false;
    core::g_key_event.key = g_keys_left.front();
    g_keys_left.pop_front();
    return true;
}

inline void BuildSheet() {
    startup::StartFreshWorksheet();
    core::InstallKeyReader({NextKey});
    core::InstallNoticePort({[](std::string_view) { return true; }, [] {}, nullptr});
    sheet::EnsureCells({1, 1, 1, 1}, sheet::CellFlags::kNumber);
    sheet::EnsureCells({2, 1, 2, kFormulas}, sheet::CellFlags::kNumber);
    for (int k = 1; k <= kFormulas; ++k) {
        sheet::Find(2, k);
        (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula);
        const int fill = calc::g_compile.fill;
        const calc::CompileResult r = calc::CompileText("A1*" + std::to_string(k) + "+1");
        std::vector<uint8_t> code(calc::g_compile.bytes + calc::g_compile.start,
                                  calc::g_compile.bytes + calc::g_compile.start + r.length);
        calc::g_compile.fill = fill;
        calc::ConvertCode(code, calc::CodeForm::kExecutable, calc::CodeForm::kStored);
        if (!r.Ok() ||
            calc::LoadStoredCode(2 + sheet::kCodeColumnBase, k,
                                 calc::MakeFormulaCode(2, k, code)) != calc::LoadStatus::kOk) {
            std::fprintf(stderr, "bench_entry: cannot load formula %d\n", k);
            std::exit(1);
        }
    }
    calc::MarkAllChanged();
    calc::Recalculate();
    sheet::g_state.pointer_column = 1;
    sheet::g_state.pointer_row = 1;
    screen::SetWindowsToWholeSheet();
    screen::DrawWholeScreen();
}

// Seconds for kEntries entries into A1.
inline double TypeEntries(bool automatic, int base) {
    sheet::g_state.automatic_recalculation = automatic ? 1 : 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEntries; ++i) {
        const std::string text = std::to_string(base + i);
        for (size_t c = 1; c < text.size(); ++c)
            g_keys_left.push_back(static_cast<unsigned char>(text[c]));
        g_keys_left.push_back(core::key::kEnter);
        entry::EnterCell(entry::entry_kind::kNewEntry, static_cast<unsigned char>(text[0]));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
    double seconds = 0;         // kEntries entries with automatic recalculation
    double manual_seconds = 0;  // the same with manual recalculation
    bool right = false;         // the last formula shows what the last entry makes it
};

// Builds the sheet (a fresh machine: call it after the other workloads) and times the entries.
inline Result Run() {
    BuildSheet();
    Result r;
    r.seconds = TypeEntries(true, 1000);
    sheet::Find(2, kFormulas);
    r.right = sheet::ReadNumber() == (1000.0 + kEntries - 1) * kFormulas + 1;
    r.manual_seconds = TypeEntries(false, 3000);
    return r;
}

}  // namespace entry_workload
