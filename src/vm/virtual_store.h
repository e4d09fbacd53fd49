// The virtual store: up to 2561 pages of 16 KB in conventional memory, expanded memory or
// a swap file, named by number. Callers ask for a page's address each time they need it;
// the store maps, loads and evicts underneath.
//
// (Design notes, invariants and the page-state transitions belong at the top of
// virtual_store.cpp.)
#pragma once

#include <cstdint>
#include <string>

#include "pc/dos_memory.h"

namespace vm {

constexpr int kPageCount = 2561;
constexpr int kLastPage = kPageCount - 1;
constexpr uint32_t kPageBytes = 16384;

// PageState bits. Exactly one of kResident, kInEms, kInSwap is set for an allocated page.
enum PageState : uint8_t {
    kResident = 0x01,  // owns a conventional block; location = its segment
    kInEms = 0x02,     // location = logical EMS page, counted from 1 across all handles
    kInSwap = 0x04,    // location = swap slot, counted from 1
    kLocked = 0x10,    // must not be evicted or unmapped
    kClean = 0x20,     // swap page whose buffer copy is unchanged since it was read
};

// The store's page table. `address` caches the host address of every resident page, so
// that reaching a resident page is one state test and one table read (see PageFor*).
struct PageTable {
    uint8_t state[kPageCount];
    pc::Segment location[kPageCount];
    uint8_t* address[kPageCount];
    // The page the cell store's CellCursor designates (-1: none): never evicted or
    // unmapped while designated.
    int cursor_page = -1;
    // Raised by 4 around lookups that must not mark pages modified.
    int read_only_counter = 0;
};

extern PageTable g_pages;

// Start-up settings (module INIT): reads NOEMS, VMPATH and TMP and names the swap file
// (vm/init.h).
void ReadEnvironment();

// Forgets every page and counter without asking the machine anything (no EMS detected):
// the store of a program that has not started. Storage still held is not given back
// (ReleaseAll does that): the machine's reset takes it.
void ResetStore();

// Detects EMS and resets all counters. Called once, after ReadEnvironment (without it the
// store has no swap file name and the disk counts as failed). Tests call it as the reset,
// after ReleaseAll.
void Init();

// A new cell page (numbered upwards from 0), its first 16380 bytes zeroed.
int AllocateLowPage();
// A new text or code page (recycled, else numbered downwards from 2560); contents undefined.
int AllocateHighPage();
// Gives a page number back for reuse by AllocateHighPage (at most 10 are kept); the page
// keeps its storage and loses its lock. Cell pages, the leftover page, numbers not handed
// out and numbers already waiting are not taken back.
void ReleasePage(int page);

// Make a page addressable. The address stays usable until the next page request that may
// evict it; lock pages that must stay put.
// Null for a page that is not allocated.
uint8_t* GetForWriting(int page);
uint8_t* GetForReading(int page);

inline uint8_t* PageForReading(int page) {
    return (g_pages.state[page] & kResident) ? g_pages.address[page] : GetForReading(page);
}
inline uint8_t* PageForWriting(int page) {
    return (g_pages.state[page] & kResident) ? g_pages.address[page] : GetForWriting(page);
}

void Lock(int page);
void Unlock(int page);

// The exit handler: deletes the swap file, releases EMS handles and DOS blocks.
void ReleaseAll();

// The error path of the store: shows message 349 + n and ends the program, except for
// n = 10 (" -- Invalid Coordinate"), which is appended to the text being composed and
// returns. n = 5 releases the current code page and shows message 261 instead.
void StoreError(int n);

// ---- Error numbers and the cell store's part in the error path ---------------------------

// Error numbers of the store's error path; message 349 + n (core::kMessageStoreErrorBase)
// names each one. The store raises 1 to 6 and 21; the cell store and the parser raise the
// others through it.
enum StoreErrorNumber : int {
    kNoError = 0,
    kVmBuffersLocked = 1,         // "All VM buffers are locked"
    kEmsBuffersLocked = 2,        // "All EMS buffers are locked"
    kEmmError = 4,                // "Unexpected EMM error"
    kOutOfMemory = 5,             // "Out of memory" (shown as message 261)
    kSegmentTableFull = 6,        // "Segment Table full"
    kNameTableCorrupt = 7,        // "Name Table corrupt"
    kAttributeTableOverflow = 9,  // "Attribute Table overflow"
    kInvalidCoordinate = 10,      // " -- Invalid Coordinate" (appended; the path returns)
    kDgroupMemoryFull = 14,       // "DGROUP memory full"
    kNotEnoughBuffers = 21,       // fewer than 4 swap buffers could be formed
};

// What the cell store does for the two errors that involve its own state.
struct ErrorHooks {
    // Error 5, before its message: give the current code page back for reuse.
    void (*release_code_page)() = nullptr;
    // Error 10: append message `message` to the text being composed (and show it). Without
    // a hook the message is shown alone.
    void (*append_message)(int message) = nullptr;
};
// Installs the hooks (an empty record removes them). Init keeps them.
void SetErrorHooks(const ErrorHooks& hooks);

// The error number stored by the last StoreError; cleared after error 5's message.
int LastStoreError();

// ---- The leftover conventional block -------------------------------------------------------

constexpr uint32_t kMinLeftoverParagraphs = 20;

// When a 16 KB request first fails, the largest block still free is taken whole and kept
// here. It is never a swap buffer nor storage for an ordinary page; the cell store may make
// one reduced text page of it.
struct LeftoverBlock {
    pc::Segment segment = 0;  // 0: none
    uint32_t paragraphs = 0;
    int page = -1;  // its page number once taken by TakeLeftoverPage
};
const LeftoverBlock& Leftover();

// Gives the leftover block a high page number: a resident page of PageSize(page) bytes that
// stays in place until exit. -1 when there is no leftover block of at least 20 paragraphs,
// it was taken already, or no page number is left.
int TakeLeftoverPage();

// Usable bytes of an allocated page: 16384, or the leftover block's size for its page.
uint32_t PageSize(int page);

// ---- Statistics and checks ----------------------------------------------------------------

struct StoreStatistics {
    int next_low = 0;                    // next low page number
    int next_high = 0;                   // next high page number
    int recycled = 0;                    // numbers waiting on the recycled stack
    uint32_t largest_free_at_start = 0;  // paragraphs, at the first conventional request
    bool conventional_exhausted = false;
    int dos_blocks = 0;  // blocks obtained from DOS (the leftover included)
    int ems_limit = 0;
    int ems_allocated = 0;
    int ems_used = 0;
    int ems_handles = 0;
    bool swap_open = false;
    bool swap_failed = false;
    std::string swap_file;  // full DOS path once the file exists
    int swap_slots_in_file = 0;
    int swap_slots_used = 0;
    int swap_buffers = 0;
    uint16_t stamp_counter = 0;
    uint32_t swap_reads = 0;  // 16 KB slot reads and writes since Init
    uint32_t swap_writes = 0;
};
StoreStatistics Statistics();

// Checks the store's invariants (see virtual_store.cpp); empty when they hold, otherwise a
// description of the first one broken.
std::string CheckStore();

}  // namespace vm
