/*
 * Hands out blocks of paragraphs from one host mapping and records only the used ones, sorted by
 * start, so free space is whatever lies between them. Allocation, release and address lookup
 * create the default arena if none is ready. A reset unmaps the storage, which ends every earlier
 * block and pointer.
 */
#include "pc/dos_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <iterator>
#include <map>

#include "pc/ems.h"

namespace pc {
namespace {

// The arena: host memory mapped on demand, and the blocks handed out, by start segment.
struct Arena {
    // Kept apart from base because an arena of 0 paragraphs is ready with a null base.
    bool ready = false;
    uint8_t* base = nullptr;
    uint32_t paragraphs = 0;
    std::map<Segment, uint32_t> used;  // start segment -> size in paragraphs
};

Arena g_arena;

void Unmap() {
    if (g_arena.base != nullptr) munmap(g_arena.base, size_t{g_arena.paragraphs} * kParagraph);
    g_arena.base = nullptr;
    g_arena.paragraphs = 0;
    g_arena.used.clear();
    g_arena.ready = false;
}

void EnsureArena() {
    if (!g_arena.ready) ResetDosMemory();
}

// Calls `visit(start, size)` for every free gap, lowest first, until it returns true.
template <typename Visit>
void ForEachGap(Visit visit) {
    // With 0x100 paragraphs and 0x10-paragraph blocks at 0x1000 and 0x1020, the gaps are 0x1010
    // (size 0x10) and 0x1030 (size 0xD0).
    Segment next = kArenaBase;
    const Segment end = kArenaBase + g_arena.paragraphs;
    for (const auto& [start, size] : g_arena.used) {
        if (start > next && visit(next, start - next)) return;
        next = start + size;
    }
    if (end > next) visit(next, end - next);
}

}  // namespace

void ResetDosMemory(uint32_t paragraphs) {
    Unmap();
    g_arena.paragraphs = paragraphs;
    g_arena.ready = true;
    if (paragraphs == 0) return;
    void* p = mmap(nullptr, size_t{paragraphs} * kParagraph, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) std::abort();
    g_arena.base = static_cast<uint8_t*>(p);
}

DosError DosAllocate(uint32_t paragraphs, Segment& segment, uint32_t& largest) {
    EnsureArena();
    segment = 0;
    largest = 0;
    Segment found = 0;
    ForEachGap([&](Segment start, uint32_t size) {
        if (size >= paragraphs && paragraphs > 0) {
            found = start;
            return true;
        }
        if (size > largest) largest = size;
        return false;
    });
    // Gaps start at kArenaBase or above, so 0 means no fit; a request for 0 paragraphs also ends
    // here.
    if (found == 0) {
        largest = DosLargestFree();
        return DosError::InsufficientMemory;
    }
    g_arena.used.emplace(found, paragraphs);
    segment = found;
    return DosError::None;
}

DosError DosFree(Segment segment) {
    EnsureArena();
    // Only a block's start segment matches. Erasing it merges its space with neighbouring gaps;
    // its bytes are not cleared.
    auto it = g_arena.used.find(segment);
    if (it == g_arena.used.end()) return DosError::InvalidMemoryBlock;
    g_arena.used.erase(it);
    return DosError::None;
}

uint32_t DosLargestFree() {
    EnsureArena();
    uint32_t largest = 0;
    ForEachGap([&](Segment, uint32_t size) {
        if (size > largest) largest = size;
        return false;
    });
    return largest;
}

uint8_t* SegmentPointer(Segment segment) {
    EnsureArena();
    // Free paragraphs get an address too: 0x1002 gives base + 32.
    if (segment >= kArenaBase && segment < kArenaBase + g_arena.paragraphs)
        return g_arena.base + size_t{segment - kArenaBase} * kParagraph;
    return EmsFramePointer(segment);
}

// Does not create the arena, so the count is 0 before first use.
int DosBlocksInUse() { return static_cast<int>(g_arena.used.size()); }
uint32_t DosArenaParagraphs() { return g_arena.paragraphs; }

}  // namespace pc
