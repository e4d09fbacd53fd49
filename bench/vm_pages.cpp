// Cost of reaching a page of the virtual store: resident, mapped in EMS, held in a swap
// buffer, and loaded from the swap file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "pc/dos_path.h"
#include "pc/machine.h"
#include "startup/reset_all.h"
#include "vm/virtual_store.h"

namespace {

constexpr uint32_t kPage = 1024;  // paragraphs

// A machine of `pages` conventional pages and `ems` EMS pages, the swap file in a folder
// of its own.
struct Machine {
    std::filesystem::path folder;
    Machine(uint32_t pages, int ems) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vmbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder = pattern;
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        config.conventional_paragraphs = pages * kPage;
        config.ems_pages = ems;
        pc::ResetMachine(config);
        startup::ResetAll();
        pc::DosMapDrive('T', folder.string());
        pc::SetEnvironment("TMP", "T:\\");
        pc::SetEnvironment("NOEMS", std::nullopt);
        vm::ReadEnvironment();
        vm::Init();
    }
    ~Machine() {
        vm::ReleaseAll();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_ResidentPage(benchmark::State& state) {
    Machine m(8, 0);
    const int page = vm::AllocateLowPage();
    for (auto _ : state) benchmark::DoNotOptimize(vm::PageForReading(page));
}
BENCHMARK(BM_ResidentPage);

void BM_MappedEmsPage(benchmark::State& state) {
    Machine m(8, 8);
    const int page = vm::AllocateHighPage();
    for (auto _ : state) benchmark::DoNotOptimize(vm::PageForReading(page));
}
BENCHMARK(BM_MappedEmsPage);

// Five pages visited in turn.
void VisitInTurn(benchmark::State& state, const int (&pages)[5]) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vm::PageForReading(pages[i]));
        i = (i + 1) % 5;
    }
}

// Five EMS pages in four physical pages: every access maps a page.
void BM_EmsMapping(benchmark::State& state) {
    Machine m(8, 8);
    int pages[5];
    for (int& p : pages) p = vm::AllocateHighPage();
    VisitInTurn(state, pages);
}
BENCHMARK(BM_EmsMapping);

void BM_HeldSwapPage(benchmark::State& state) {
    Machine m(4, 0);
    int page = 0;
    for (int i = 0; i < 6; ++i) page = vm::AllocateLowPage();
    for (auto _ : state) benchmark::DoNotOptimize(vm::PageForReading(page));
}
BENCHMARK(BM_HeldSwapPage);

// Five clean swap pages in four buffers: every access reads 16 KB.
void BM_SwapLoad(benchmark::State& state) {
    Machine m(4, 0);
    int pages[5];
    for (int& p : pages) p = vm::AllocateLowPage();
    VisitInTurn(state, pages);
}
BENCHMARK(BM_SwapLoad);

}  // namespace

BENCHMARK_MAIN();
