/*
 * Runs one block of DOS memory as a heap and turns offsets in it into pointers and texts. The
 * record of pieces is kept outside the block, and CreateMenuHeap must succeed before
 * MenuHeapAllocate can find a place. Destroying or forgetting the heap resets block, roots and
 * pieces together, since offsets mean nothing without their block.
 */
#include "ui/menu_tree.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace ui {

MenuHeap g_menu_heap;
MenuRoots g_menu_roots;

namespace {

// The sub-allocator's pieces, in offset order. Pieces start on even offsets.
struct Piece {
    uint32_t offset;
    uint32_t bytes;
    bool used;
};
// The pieces adjoin without gaps, and no two free ones stand side by side, because MenuHeapFree
// joins them.
std::vector<Piece> g_pieces;

uint32_t Rounded(uint32_t bytes) {
    return (bytes + 1) & ~1u;
}

}  // namespace

bool CreateMenuHeap(uint32_t bytes) {
    DestroyMenuHeap();
    if (bytes == 0 || bytes > kMenuHeapLimit) return false;
    pc::Segment segment = 0;
    uint32_t largest = 0;
    const uint32_t paragraphs = (bytes + pc::kParagraph - 1) / pc::kParagraph;
    if (pc::DosAllocate(paragraphs, segment, largest) != pc::DosError::None) return false;
    std::memset(pc::SegmentPointer(segment), 0, paragraphs * pc::kParagraph);
    g_menu_heap = MenuHeap{};
    g_menu_heap.segment = segment;
    g_menu_heap.bytes = bytes;
    // An odd last byte is left out: 101 bytes give one free piece of 100.
    g_pieces = {{0, bytes & ~1u, false}};
    return true;
}

void DestroyMenuHeap() {
    if (g_menu_heap.segment != 0) (void)pc::DosFree(g_menu_heap.segment);
    g_menu_heap = MenuHeap{};
    g_menu_roots = MenuRoots{};
    g_pieces.clear();
}

void ForgetMenuHeap() {
    g_menu_heap = MenuHeap{};
    g_menu_roots = MenuRoots{};
    g_pieces.clear();
}

int32_t MenuHeapAllocate(uint32_t bytes) {
    const uint32_t need = Rounded(std::max<uint32_t>(bytes, 1));
    for (size_t i = 0; i < g_pieces.size(); ++i) {
        Piece& p = g_pieces[i];
        if (p.used || p.bytes < need) continue;
        const uint32_t offset = p.offset;
        if (p.bytes > need) {
            // Taking 24 bytes from a free piece of 100 at offset 0 leaves 76 free at 24. The
            // insert may move the vector's storage, so p must not be used after it.
            const Piece rest{offset + need, p.bytes - need, false};
            p.bytes = need;
            p.used = true;
            g_pieces.insert(g_pieces.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        } else {
            p.used = true;
        }
        std::memset(MenuHeapBytes() + offset, 0, need);
        return static_cast<int32_t>(offset);
    }
    return -1;
}

void MenuHeapFree(int32_t offset) {
    auto it = std::find_if(g_pieces.begin(), g_pieces.end(), [offset](const Piece& p) {
        return p.used && static_cast<int64_t>(p.offset) == offset;
    });
    if (it == g_pieces.end()) return;
    it->used = false;
    // Joins the free neighbours.
    if (auto next = std::next(it); next != g_pieces.end() && !next->used) {
        it->bytes += next->bytes;
        // The erase invalidates the old iterator; the joined piece stands just before the position
        // it returns.
        it = std::prev(g_pieces.erase(next));
    }
    if (it != g_pieces.begin()) {
        auto before = std::prev(it);
        if (!before->used) {
            before->bytes += it->bytes;
            g_pieces.erase(it);
        }
    }
}

// The sum runs over separate pieces, so a request smaller than it can still fail.
uint32_t MenuHeapFreeBytes() {
    uint32_t free = 0;
    for (const Piece& p : g_pieces)
        if (!p.used) free += p.bytes;
    return free;
}

uint8_t* MenuHeapBytes() {
    return g_menu_heap.segment != 0 ? pc::SegmentPointer(g_menu_heap.segment) : nullptr;
}

MenuNode* NodeAt(uint32_t offset) {
    uint8_t* heap = MenuHeapBytes();
    // The range test must precede the subtraction, which would wrap round for an offset past the
    // end.
    if (heap == nullptr || offset % 2 != 0 || offset > g_menu_heap.bytes ||
        g_menu_heap.bytes - offset < sizeof(MenuNode))
        return nullptr;
    return reinterpret_cast<MenuNode*>(heap + offset);
}

std::string_view HeapText(uint32_t offset) {
    const uint8_t* heap = MenuHeapBytes();
    if (heap == nullptr || offset >= g_menu_heap.bytes) return {};
    const char* start = reinterpret_cast<const char*>(heap + offset);
    return {start, strnlen(start, g_menu_heap.bytes - offset)};
}

}  // namespace ui
