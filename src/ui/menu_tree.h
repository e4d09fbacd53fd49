// The menu tree in memory: 24-byte nodes in the menu heap, one block that also holds the
// text pool, the two button texts and the nodes and texts made at run time. Every link,
// text and description is an offset in the heap; the node array sits at offset 0, so node i
// is at i * 24 (a next or previous link of 0 is node 0, a first child or description of 0 is
// none).
//
//   heap: | node 0 | node 1 | ... | node N (zero) | text pool | "   OK   " | " CANCEL " | free ...
//
// Each submenu's items form a ring through next and previous; the ring positions mark its
// first and last item. The roots of the main menu ("/", node 0) and of the named menus form
// a ring of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pc/dos_memory.h"

namespace ui {

//  bytes  field            in memory                        in the file
//  0-1    type             MenuNodeType
//  2      access           AccessState
//  3      ring             RingPosition
//  4-5    command          command code; a macro item's column
//  6-7    saved            saved description (0 none; -1 the loaded one was none)
//  8-9    sequence         types 0 and 1: sequence number; a macro item's row   (0)
//  10-13  box              column, row, width, height (0: not boxed)
//  14-15  text             heap offset                      text pool offset
//  16-17  description      heap offset, 0 none              text pool offset (empty: none)
//  18-19  first_child      heap offset, 0 none              node index, 0 none
//  20-21  next             heap offset                      node index
//  22-23  previous         heap offset                      node index
struct MenuNode {
    int16_t type;
    uint8_t access;
    uint8_t ring;
    int16_t command;
    int16_t saved_description;
    int16_t sequence;
    uint8_t box_column;
    uint8_t box_row;
    uint8_t box_width;
    uint8_t box_height;
    uint16_t text;
    uint16_t description;
    uint16_t first_child;
    uint16_t next;
    uint16_t previous;
};
static_assert(sizeof(MenuNode) == 24);
static_assert(offsetof(MenuNode, access) == 2);
static_assert(offsetof(MenuNode, ring) == 3);
static_assert(offsetof(MenuNode, command) == 4);
static_assert(offsetof(MenuNode, saved_description) == 6);
static_assert(offsetof(MenuNode, sequence) == 8);
static_assert(offsetof(MenuNode, box_column) == 10);
static_assert(offsetof(MenuNode, box_height) == 13);
static_assert(offsetof(MenuNode, text) == 14);
static_assert(offsetof(MenuNode, description) == 16);
static_assert(offsetof(MenuNode, first_child) == 18);
static_assert(offsetof(MenuNode, next) == 20);
static_assert(offsetof(MenuNode, previous) == 22);

constexpr int kMenuNodeBytes = 24;

enum MenuNodeType : int16_t {
    kSubmenu = 0,
    kCommandItem = 1,
    kMacroItem = 2,
    kDialog = 4,
    kDialogButton = 8,
    kNotSelectable = 20,  // this type and above are never selectable
    kNamedMenuRoot = 25,
};

enum AccessState : uint8_t {
    kEnabled = 0,
    kRemoved = 1,  // DELMENU
    kMacroOnly = 2,
    kDisabled = 3,
    kNeverShown = 4,
};

enum RingPosition : uint8_t {
    kRingFirstOfNamed = 0,  // the first item of a named menu's top level
    kRingFirst = 1,
    kRingInner = 2,
    kRingLast = 3,
};

// The menu heap: a block of conventional memory with first-fit placement.
constexpr uint32_t kMenuHeapLimit = 0x10000;  // offsets are 16-bit
constexpr int kRunTimeNodes = 200;            // room for nodes made at run time

struct MenuHeap {
    pc::Segment segment = 0;  // 0: no heap
    uint32_t bytes = 0;
    int node_count = 0;      // N: loaded nodes, the zero record not counted
    uint16_t text_pool = 0;  // offset of the text pool
    uint16_t text_bytes = 0;
    int16_t ok_button = -1;  // offsets of "   OK   " and " CANCEL ", -1 when absent
    int16_t cancel_button = -1;
};
extern MenuHeap g_menu_heap;

// The main menu's root (node 0) and its first item, heap offsets; -1 while nothing is loaded.
struct MenuRoots {
    int32_t root = -1;
    int32_t first_item = -1;
};
extern MenuRoots g_menu_roots;

// Takes a block of `bytes` (at most 65536) from conventional memory as the heap, all of it
// free. False when DOS has no such block.
bool CreateMenuHeap(uint32_t bytes);
// Gives the heap back (nothing when there is none); forgets the roots.
void DestroyMenuHeap();
// Forgets the heap without giving its block back (a machine reset takes the memory).
void ForgetMenuHeap();

// A piece of `bytes` at the lowest free place: its offset, or -1 when no piece is left.
int32_t MenuHeapAllocate(uint32_t bytes);
// Frees a piece obtained from MenuHeapAllocate (other offsets are ignored).
void MenuHeapFree(int32_t offset);
// Free bytes in the heap (tests and statistics).
uint32_t MenuHeapFreeBytes();

// The heap's bytes (null when there is none).
uint8_t* MenuHeapBytes();
// The node at a heap offset; null when the 24 bytes do not lie inside the heap.
MenuNode* NodeAt(uint32_t offset);
// The NUL-terminated text at a heap offset, never reading past the heap; empty for an
// offset outside it.
std::string_view HeapText(uint32_t offset);

// The nodes in walk order, for the menu access section: from the first item of the root's
// ring, each node whose type is below 20 and not 8 is visited, then its child list, then its
// next sibling; a node that does not qualify is passed over with its children. A ring ends
// at a node whose ring position is last or whose next sibling is a first item. A child list
// shared by several nodes is walked once for each of them. `visit` is called with each
// visited node; the walk gives up (false) when it nests deeper than kMenuWalkDepth or takes
// more than kMenuWalkSteps steps, which only a damaged tree needs.
//
// `resolve` turns a link into its node (null for a link that leads nowhere): NodeAt for the
// loaded tree, an index into the records for the file form.
constexpr int kMenuWalkDepth = 32;
constexpr int kMenuWalkSteps = 1 << 20;

template <typename Resolve, typename Visit>
bool WalkMenuNodes(uint32_t root, Resolve&& resolve, Visit&& visit) {
    int steps = kMenuWalkSteps;
    auto ring = [&](auto& self, uint32_t at, int depth) -> bool {
        if (depth > kMenuWalkDepth) return false;
        for (;;) {
            if (--steps < 0) return false;
            MenuNode* n = resolve(at);
            if (n == nullptr) return false;
            if (n->type < kNotSelectable && n->type != kDialogButton) {
                visit(*n);
                if (n->first_child != 0 && !self(self, n->first_child, depth + 1)) return false;
            }
            if (n->ring == kRingLast) return true;
            const MenuNode* next = resolve(n->next);
            if (next == nullptr || next->ring == kRingFirst || next->ring == kRingFirstOfNamed)
                return true;
            at = n->next;
        }
    };
    const MenuNode* r = resolve(root);
    if (r == nullptr || r->first_child == 0) return true;
    return ring(ring, r->first_child, 1);
}

// The walk over the loaded tree.
template <typename Visit>
bool WalkMenuAccess(Visit&& visit) {
    if (g_menu_roots.root < 0) return true;
    return WalkMenuNodes(
        static_cast<uint32_t>(g_menu_roots.root), [](uint32_t at) { return NodeAt(at); }, visit);
}

}  // namespace ui
