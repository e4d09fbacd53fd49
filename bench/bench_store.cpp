// The cell store against a std::map keyed by (column, row), doing the same work in the same
// run: 100,000 cells inserted in column order and in random order, every cell looked up,
// every column walked. The last line gives Sheetrun's time divided by the map's.
//
// Inserting goes through ensure cells, which moves every later record: inserting cell by
// cell in random order is quadratic by design (each insertion moves half the sequence on
// average), while in column order the records only ever append.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 500;  // 100,000 cells

using Key = std::pair<int, int>;
using Map = std::map<Key, double>;

// Seconds per iteration of each measured piece, filled as the benchmarks run.
struct Timings {
    // Both arrays are indexed by Piece, so each needs one element per enumerator. A slot stays 0
    // until its benchmark has run, and Ratio relies on that.
    double store[4] = {};
    double map[4] = {};
};
enum Piece { kLookup, kInsertOrdered, kInsertRandom, kWalk };

// The function-local static gives every benchmark and the final ratio line the same object.
Timings& Measured() {
    static Timings timings;
    return timings;
}

// Columns and rows count from 1. Column first, then row, is also the order in which std::pair
// compares, so these keys arrive in ascending order for the map too.
std::vector<Key> OrderedCells() {
    std::vector<Key> cells;
    cells.reserve(kColumns * kRows);
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) cells.emplace_back(c, r);
    return cells;
}

std::vector<Key> ShuffledCells() {
    std::vector<Key> cells = OrderedCells();
    // The seed is fixed, so every call returns the same permutation: store and map insert in the
    // same random order and are probed in the same order.
    std::mt19937 random(12345);
    std::shuffle(cells.begin(), cells.end(), random);
    return cells;
}

void FreshStore() {
    startup::StartFreshWorksheet();
}

void StoreInsert(const std::vector<Key>& cells) {
    for (const auto& [c, r] : cells) {
        const int16_t column = static_cast<int16_t>(c), row = static_cast<int16_t>(r);
        // The order of the three calls matters: the cell must exist before Find can put the cursor
        // on it, and SetNumber takes no address, so it depends on that cursor. Column 3, row 7
        // gets 3007, the same value MapInsert stores.
        sheet::EnsureCells({column, row, column, row}, sheet::CellFlags::kNumber);
        sheet::Find(c, r);
        sheet::SetNumber(c * 1000.0 + r);
    }
}

void MapInsert(Map& map, const std::vector<Key>& cells) {
    for (const auto& cell : cells) map[cell] = cell.first * 1000.0 + cell.second;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <typename Work>
double Timed(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Runs `work` once per iteration, timing only the work; `setup` runs untimed before it.
template <typename Setup, typename Work>
void Measure(benchmark::State& state, double& slot, Setup&& setup, Work&& work) {
    // The total is kept separately from the library's own timing because main needs the figures
    // for its ratios after the benchmarks have finished.
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        total += Timed(work);
    }
    // This is the mean per iteration: five iterations taking 0.5 s together store 0.1. A repeated
    // run of the same benchmark overwrites the slot.
    slot = total / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kColumns * kRows);
}

void BM_StoreInsertOrdered(benchmark::State& state) {
    const std::vector<Key> cells = OrderedCells();
    Measure(state, Measured().store[kInsertOrdered], FreshStore, [&] { StoreInsert(cells); });
}

void BM_MapInsertOrdered(benchmark::State& state) {
    const std::vector<Key> cells = OrderedCells();
    Map map;
    // Clearing in the setup step keeps the freeing of the previous iteration's 100,000 nodes out
    // of the measured time.
    Measure(
        state, Measured().map[kInsertOrdered], [&] { map.clear(); },
        [&] { MapInsert(map, cells); });
}

void BM_StoreInsertRandom(benchmark::State& state) {
    const std::vector<Key> cells = ShuffledCells();
    Measure(state, Measured().store[kInsertRandom], FreshStore, [&] { StoreInsert(cells); });
}

void BM_MapInsertRandom(benchmark::State& state) {
    const std::vector<Key> cells = ShuffledCells();
    Map map;
    Measure(
        state, Measured().map[kInsertRandom], [&] { map.clear(); }, [&] { MapInsert(map, cells); });
}

void BM_StoreLookup(benchmark::State& state) {
    // The store is global state that earlier benchmarks have filled, so it is reset and refilled
    // here, before any timing starts.
    FreshStore();
    StoreInsert(OrderedCells());
    const std::vector<Key> probes = ShuffledCells();
    Measure(
        state, Measured().store[kLookup], [] {},
        [&] {
            double sum = 0;
            // One object covers the whole pass, so its cost is spread over all the probes rather
            // than paid for each.
            sheet::ReadOnlyLookups read_only;
            for (const auto& [c, r] : probes) {
                sheet::Find(c, r);
                sum += sheet::ReadNumber();
            }
            // Handing the sum to the library keeps the compiler from discarding the reads that
            // produced it.
            benchmark::DoNotOptimize(sum);
        });
}

void BM_MapLookup(benchmark::State& state) {
    Map map;
    MapInsert(map, OrderedCells());
    const std::vector<Key> probes = ShuffledCells();
    Measure(
        state, Measured().map[kLookup], [] {},
        [&] {
            double sum = 0;
            // The result of find is used unchecked because the probes are a permutation of exactly
            // the keys inserted above.
            for (const auto& key : probes) sum += map.find(key)->second;
            benchmark::DoNotOptimize(sum);
        });
}

void BM_StoreWalk(benchmark::State& state) {
    FreshStore();
    StoreInsert(OrderedCells());
    Measure(
        state, Measured().store[kWalk], [] {},
        [&] {
            double sum = 0;
            sheet::ReadOnlyLookups read_only;
            // The walk moves the shared cursor, and each value is read straight from the cursor's
            // record, with no lookup per cell.
            for (int c = 1; c <= kColumns; ++c)
                for (bool more = sheet::StartColumnWalk(c, 1); more; more = sheet::NextInColumn())
                    sum += sheet::g_cursor.record->Number();
            benchmark::DoNotOptimize(sum);
        });
}

void BM_MapWalk(benchmark::State& state) {
    Map map;
    MapInsert(map, OrderedCells());
    Measure(
        state, Measured().map[kWalk], [] {},
        [&] {
            double sum = 0;
            // Each column costs one tree search, then iterator steps until the key's column
            // changes. The last column has no successor and ends at map.end() instead.
            for (int c = 1; c <= kColumns; ++c)
                for (auto it = map.lower_bound({c, 1}); it != map.end() && it->first.first == c;
                     ++it)
                    sum += it->second;
            benchmark::DoNotOptimize(sum);
        });
}

BENCHMARK(BM_StoreInsertOrdered)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MapInsertOrdered)->Unit(benchmark::kMillisecond)->Iterations(5);
// One iteration is enough here: with half the sequence moved per insertion, 100,000 cells come to
// about n²/4, or 2.5 billion record moves.
BENCHMARK(BM_StoreInsertRandom)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MapInsertRandom)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreLookup)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MapLookup)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StoreWalk)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MapWalk)->Unit(benchmark::kMillisecond)->Iterations(20);

// Below 1 the store is faster: 0.03 s against 0.02 s gives 1.50. The result is 0 when the map's
// benchmark did not run, for instance because a filter left it out, which also avoids dividing by
// zero.
double Ratio(Piece p) {
    const Timings& t = Measured();
    return t.map[p] > 0 ? t.store[p] / t.map[p] : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the library's own flags out of argv, so whatever is left afterwards is
    // unrecognized and ends the program.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // This has to come after the run, since the benchmarks fill the slots that Ratio reads.
    std::printf("ratio lookup=%.2f insert_ordered=%.2f insert_random=%.2f walk=%.2f\n",
                Ratio(kLookup), Ratio(kInsertOrdered), Ratio(kInsertRandom), Ratio(kWalk));
    return 0;
}
