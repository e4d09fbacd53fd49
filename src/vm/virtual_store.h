// The virtual store: up to 2561 pages of 16 KB in conventional memory, expanded memory or
// a swap file, named by number. Callers ask for a page's address each time they need it;
// the store maps, loads and evicts underneath.
//
// (Design notes, invariants and the page-state transitions belong at the top of
// virtual_store.cpp.)
#pragma once

#include <cstdint>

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

// Start-up settings (module INIT): reads NOEMS and VMPATH and names the swap file.
void ReadEnvironment();

// Detects EMS and resets all counters. Called once, after ReadEnvironment.
void Init();

// A new cell page (numbered upwards from 0), its first 16380 bytes zeroed.
int AllocateLowPage();
// A new text or code page (recycled, else numbered downwards from 2560); contents undefined.
int AllocateHighPage();
// Gives a page number back for reuse by AllocateHighPage (at most 10 are kept).
void ReleasePage(int page);

// Make a page addressable. The address stays usable until the next page request that may
// evict it; lock pages that must stay put.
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

}  // namespace vm
