// Recalculation against a plain C++ loop doing the same work in the same run.
//
// Workload W(n): cell 0 (A1) is the input and cells 1 .. n are formulas, in columns of
// 25,000 rows (a column holds at most 32,000): cell i lies in column 1 + i / 25000, row
// 1 + i % 25000. For k = 1 .. n:
//   mul:    cell k = cell k-1 * 1.0001 + k                 ("A1*1.0001+1", ...)
//   sum:    cell k = @SUM(cells k-10 .. k-1) * 0.1 + k     (the factor keeps it bounded)
//   lookup: cell k = @ROUND(@VLOOKUP(A1+k,TABLE,1),2)       TABLE: H1..I1000, keys 0, 100,
//           200, ... in H and doubles beside them in I, so that the key found moves
//           through the table with k
// compiled by the parser and loaded through the loading path into the chain in order.
// Each measured iteration changes the input and recalculates: the change reaches every
// formula. The native loop computes the same values into an array allocated once, before
// it is timed, as Sheetrun's cells are.
//
// Every iteration of both is timed; the lines at the end give medians of the same run:
// "recalc workload=W n=N seconds=S per_formula_ns=P native_seconds=M ratio_native=R",
// S the median seconds of one recalculation, M the native loop's, R = S / M.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
// Timed iterations of each: 11, or BENCH_RECALC_RUNS (at least 7) for profiling.
int Runs() {
    const char* runs = std::getenv("BENCH_RECALC_RUNS");
    return runs ? std::max(7, std::atoi(runs)) : 11;
}

// The lookup table: keys 0, 100, ... in H1..H1000, values in I1..I1000.
constexpr int kTableRows = 1000;
constexpr int kKeyColumn = 8;
constexpr double kKeyStep = 100;
double TableValue(int row) { return row * 1.2345678 + 0.001; }

int ColumnOf(int i) {
    return 1 + i / kRowsPerColumn;
}
int RowOf(int i) {
    return 1 + i % kRowsPerColumn;
}
std::string Address(int i) {
    return sheet::AddressText(ColumnOf(i), RowOf(i));
}

enum Workload { kMul, kSum, kLookup, kWorkloads };
constexpr const char* kWorkloadNames[] = {"mul", "sum", "lookup"};

struct Timings {
    std::vector<double> sheetrun[kWorkloads];  // seconds of each recalculation
    std::vector<double> native[kWorkloads];
    bool same[kWorkloads] = {};  // the last cell matched the native result
};

Timings& Measured() {
    static Timings timings;
    return timings;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

std::string FormulaText(Workload w, int k) {
    if (w == kMul) return Address(k - 1) + "*1.0001+" + std::to_string(k);
    if (w == kLookup)
        return "@ROUND(@VLOOKUP(A1+" + std::to_string(k) + ",H1..I" +
               std::to_string(kTableRows) + ",1),2)";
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
    if (w == kLookup) {
        sheet::EnsureCells({kKeyColumn, 1, kKeyColumn + 1, kTableRows}, sheet::CellFlags::kNumber);
        for (int r = 1; r <= kTableRows; ++r) {
            sheet::Find(kKeyColumn, r);
            (void)sheet::SetInteger(static_cast<int32_t>((r - 1) * kKeyStep));
            sheet::Find(kKeyColumn + 1, r);
            (void)sheet::SetNumber(TableValue(r));
        }
    }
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

// The native loop's data, allocated once.
struct NativeSheet {
    std::vector<double> cells = std::vector<double>(kFormulas + 1);
    std::vector<double> keys = std::vector<double>(kTableRows);
    std::vector<double> values = std::vector<double>(kTableRows);
    NativeSheet() {
        for (int r = 1; r <= kTableRows; ++r) {
            keys[r - 1] = (r - 1) * kKeyStep;
            values[r - 1] = TableValue(r);
        }
    }
};

NativeSheet& Native() {
    static NativeSheet sheet;
    return sheet;
}

// @ROUND(x, 2): halves away from zero, through the exact power 100.
double RoundTwo(double x) {
    const double shifted = x + (x < 0 ? -0.005 : 0.005);
    return std::trunc(shifted * 100) / 100;
}

void RunNative(Workload w, double input) {
    NativeSheet& n = Native();
    double* v = n.cells.data();
    v[0] = input;
    for (int k = 1; k <= kFormulas; ++k) {
        if (w == kMul) {
            v[k] = v[k - 1] * 1.0001 + k;
        } else if (w == kSum) {
            double s = 0;
            for (int j = std::max(0, k - kWindow); j < k; ++j) s += v[j];
            v[k] = s * 0.1 + k;
        } else {
            // The last key at or below x, the search stopping at the first key above it.
            const double x = input + k;
            int found = 0;
            for (int r = 0; r < kTableRows && n.keys[r] <= x; ++r) found = r;
            v[k] = RoundTwo(n.values[found]);
        }
    }
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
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
        Measured().sheetrun[w].push_back(Seconds(end - start));
    }
    RunNative(w, input);
    Measured().same[w] = LastCell() == Native().cells.back();
    state.counters["formulas"] = kFormulas;
}

void BM_Native(benchmark::State& state) {
    const auto w = static_cast<Workload>(state.range(0));
    (void)Native();
    double input = 1;
    for (auto _ : state) {
        input += 1;
        const auto start = std::chrono::steady_clock::now();
        RunNative(w, input);
        benchmark::DoNotOptimize(Native().cells.data());
        benchmark::ClobberMemory();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(Seconds(end - start));
        Measured().native[w].push_back(Seconds(end - start));
    }
}

BENCHMARK(BM_Recalc)
    ->Arg(kMul)
    ->Arg(kSum)
    ->Arg(kLookup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs());
BENCHMARK(BM_Native)
    ->Arg(kMul)
    ->Arg(kSum)
    ->Arg(kLookup)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Runs());

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Timings& t = Measured();
    for (int w = 0; w < kWorkloads; ++w) {
        if (t.sheetrun[w].empty()) continue;
        if (!t.same[w])
            std::printf("recalc workload=%s: the result differs from the native loop\n",
                        kWorkloadNames[w]);
        const double s = Median(t.sheetrun[w]), native = Median(t.native[w]);
        std::printf(
            "recalc workload=%s n=%d seconds=%.6f per_formula_ns=%.1f native_seconds=%.6f "
            "ratio_native=%.2f\n",
            kWorkloadNames[w], kFormulas, s, s / kFormulas * 1e9, native,
            native > 0 ? s / native : 0.0);
    }
    return 0;
}
