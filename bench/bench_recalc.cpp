// Recalculation against a plain C++ loop doing the same arithmetic in the same run.
//
// Workload W(n): cell 0 (A1) is the input and cells 1 .. n are formulas, in columns of
// 25,000 rows (a column holds at most 32,000): cell i lies in column 1 + i / 25000, row
// 1 + i % 25000. For k = 1 .. n:
//   mul: cell k = cell k-1 * 1.0001 + k                    ("A1*1.0001+1", ...)
//   sum: cell k = @SUM(cells k-10 .. k-1) * 0.1 + k        (the factor keeps it bounded)
// compiled by the parser and loaded through the loading path into the chain in order.
// Each measured iteration changes the input and recalculates: the change reaches every
// formula. The native loop computes the same values into an array.
//
// The last two lines: "recalc workload=W n=N seconds=S per_formula_ns=P ratio_native=R",
// S the seconds of one recalculation, R that time divided by the native loop's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "calc/code_loader.h"
#include "calc/evaluator.h"
#include "calc/functions_table.h"
#include "calc/opcodes.h"
#include "calc/parser.h"
#include "calc/recalc.h"
#include "pc/machine.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace {

constexpr int kFormulas = 100000;
constexpr int kWindow = 10;
constexpr int kRowsPerColumn = 25000;

int ColumnOf(int i) {
    return 1 + i / kRowsPerColumn;
}
int RowOf(int i) {
    return 1 + i % kRowsPerColumn;
}
std::string Address(int i) {
    return sheet::AddressText(ColumnOf(i), RowOf(i));
}

enum Workload { kMul, kSum, kWorkloads };
constexpr const char* kWorkloadNames[] = {"mul", "sum"};

struct Timings {
    double sheetrun[kWorkloads] = {};  // seconds per recalculation (fastest iteration)
    double native[kWorkloads] = {};
    bool same[kWorkloads] = {};  // the last cell matched the native result
};

Timings& Measured() {
    static Timings timings;
    return timings;
}

std::string FormulaText(Workload w, int k) {
    if (w == kMul) return Address(k - 1) + "*1.0001+" + std::to_string(k);
    // The window as one range per column it touches.
    std::string ranges;
    const int first = std::max(0, k - kWindow), last = k - 1;
    for (int from = first; from <= last;) {
        const int to = std::min(last, (from / kRowsPerColumn + 1) * kRowsPerColumn - 1);
        ranges += (ranges.empty() ? "" : ",") + Address(from) + ".." + Address(to);
        from = to + 1;
    }
    return "@SUM(" + ranges + ")*0.1+" + std::to_string(k);
}

void BuildSheet(Workload w) {
    startup::StartFreshWorksheet();

    // Every cell first (one block), then the formulas in order.
    sheet::EnsureCells({1, 1, static_cast<int16_t>(ColumnOf(kFormulas)), kRowsPerColumn},
                       sheet::CellFlags::kNumber);
    for (int i = 1; i <= kFormulas; ++i) {
        sheet::Find(ColumnOf(i), RowOf(i));
        (void)sheet::SetFlags(sheet::g_cursor.flags | sheet::CellFlags::kFormula);
    }
    for (int k = 1; k <= kFormulas; ++k) {
        if (!calc::LoadFormula(ColumnOf(k), RowOf(k), FormulaText(w, k)).Ok()) {
            std::fprintf(stderr, "bench_recalc: cannot load formula %d\n", k);
            std::exit(1);
        }
    }
    calc::MarkAllChanged();
    calc::Recalculate();
}

double LastCell() {
    sheet::Find(ColumnOf(kFormulas), RowOf(kFormulas));
    return sheet::ReadNumber();
}

std::vector<double> Native(Workload w, double input) {
    std::vector<double> v(kFormulas + 1);
    v[0] = input;
    for (int k = 1; k <= kFormulas; ++k) {
        if (w == kMul) {
            v[k] = v[k - 1] * 1.0001 + k;
        } else {
            double s = 0;
            for (int j = std::max(0, k - kWindow); j < k; ++j) s += v[j];
            v[k] = s * 0.1 + k;
        }
    }
    return v;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void RecordFastest(double& slot, double seconds) {
    if (slot == 0 || seconds < slot) slot = seconds;
}

void BM_Recalc(benchmark::State& state) {
    const auto w = static_cast<Workload>(state.range(0));
    BuildSheet(w);
    double input = 1;
    for (auto _ : state) {
        input += 1;
        sheet::Find(1, 1);
        (void)sheet::SetNumber(input);
        calc::NoteChange(1, 1);
        const auto start = std::chrono::steady_clock::now();
        calc::Recalculate();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start));
        RecordFastest(Measured().sheetrun[w], Seconds(end - start));
    }
    Measured().same[w] = LastCell() == Native(w, input).back();
    state.counters["formulas"] = kFormulas;
}

void BM_Native(benchmark::State& state) {
    const auto w = static_cast<Workload>(state.range(0));
    double input = 1;
    for (auto _ : state) {
        input += 1;
        const auto start = std::chrono::steady_clock::now();
        std::vector<double> v = Native(w, input);
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start));
        RecordFastest(Measured().native[w], Seconds(end - start));
    }
}

BENCHMARK(BM_Recalc)
    ->Arg(kMul)
    ->Arg(kSum)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(BM_Native)
    ->Arg(kMul)
    ->Arg(kSum)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Timings& t = Measured();
    for (int w = 0; w < kWorkloads; ++w) {
        if (t.sheetrun[w] == 0) continue;
        if (!t.same[w])
            std::printf("recalc workload=%s: the result differs from the native loop\n",
                        kWorkloadNames[w]);
        std::printf("recalc workload=%s n=%d seconds=%.6f per_formula_ns=%.1f ratio_native=%.2f\n",
                    kWorkloadNames[w], kFormulas, t.sheetrun[w], t.sheetrun[w] / kFormulas * 1e9,
                    t.native[w] > 0 ? t.sheetrun[w] / t.native[w] : 0.0);
    }
    return 0;
}
