#include "ui/resources.h"

#include <algorithm>
#include <cstring>

#include "core/program_end.h"
#include "files/compressed_stream.h"
#include "ui/formatted_message.h"
#include "ui/menu_tree.h"
#include "ui/message_table.h"
#include "ui/resource_block.h"

namespace ui {

ResourceBlocks g_resource_blocks;

namespace {

using files::LoadFailure;
using files::LoadStatus;

constexpr uint32_t kPoolPiece = 512;  // the text pool is decoded in pieces of this size

LoadStatus Failed(LoadFailure failure) {
    return LoadStatus{failure, pc::DosError::None, true};
}

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool AllocateBlock(uint32_t bytes, pc::Segment& segment) {
    uint32_t largest = 0;
    const uint32_t paragraphs = (bytes + pc::kParagraph - 1) / pc::kParagraph;
    if (pc::DosAllocate(paragraphs, segment, largest) != pc::DosError::None) return false;
    std::memset(pc::SegmentPointer(segment), 0, paragraphs * pc::kParagraph);
    return true;
}

void FreeBlock(pc::Segment& segment) {
    if (segment != 0) (void)pc::DosFree(segment);
    segment = 0;
}

// A button text in a 10-byte piece of the heap.
int16_t PlaceButton(const char* text) {
    const int32_t at = MenuHeapAllocate(kButtonTextBytes);
    if (at < 0) return -1;
    std::memcpy(MenuHeapBytes() + at, text, std::strlen(text) + 1);
    return static_cast<int16_t>(at);
}

// The node records and the text pool from the section's stream; the pool stops filling
// where the file (or the block) ends, the rest stays zero.
LoadStatus DecodeTree(const files::BlockFile& in, uint32_t nodes, uint32_t text) {
    uint8_t* heap = MenuHeapBytes();
    files::SectionStream s(in);
    if (LoadStatus r = s.Start(); !r.ok()) return r;
    if (LoadStatus r = s.Read(heap, (nodes + 1) * kMenuNodeBytes); !r.ok()) return r;
    uint8_t* pool = heap + g_menu_heap.text_pool;
    for (uint32_t done = 0; done < text;) {
        const uint32_t piece = std::min(kPoolPiece, text - done);
        uint32_t got = 0;
        if (LoadStatus r = s.ReadAvailable(pool + done, piece, got); !r.ok()) return r;
        if (got < piece) {
            std::memset(pool + done + got, 0, piece - got);
            break;
        }
        done += piece;
    }
    if (text > 0) pool[text - 1] = '\0';
    return s.Stop();
}

// Checks the N loaded records and turns them into heap nodes: links to offsets, texts to
// heap offsets, empty descriptions to none, sequence numbers for submenus and commands.
bool ConvertNodes(uint32_t nodes, uint32_t text) {
    MenuNode* array = reinterpret_cast<MenuNode*>(MenuHeapBytes());
    const uint32_t pool = g_menu_heap.text_pool;
    const std::string_view pool_text(reinterpret_cast<const char*>(MenuHeapBytes() + pool), text);
    for (uint32_t i = 0; i < nodes; ++i) {
        const MenuNode& n = array[i];
        if (n.type < 0 || n.access > kNeverShown || n.ring > kRingLast) return false;
        if ((n.first_child != 0 && n.first_child >= nodes) || n.next >= nodes ||
            n.previous >= nodes)
            return false;
        if (n.text >= text || n.description >= text) return false;
    }
    int16_t sequence = 0;
    for (uint32_t i = 0; i < nodes; ++i) {
        MenuNode& n = array[i];
        n.first_child = static_cast<uint16_t>(n.first_child * kMenuNodeBytes);
        n.next = static_cast<uint16_t>(n.next * kMenuNodeBytes);
        n.previous = static_cast<uint16_t>(n.previous * kMenuNodeBytes);
        const bool has_description = pool_text[n.description] != '\0';
        n.description = has_description ? static_cast<uint16_t>(pool + n.description) : 0;
        n.text = static_cast<uint16_t>(pool + n.text);
        if (n.type == kSubmenu || n.type == kCommandItem) n.sequence = ++sequence;
    }
    return true;
}

// Whether the next links from `first` come back to it (the walks of the menus follow them).
bool RingCloses(uint32_t first, uint32_t nodes) {
    uint32_t at = first;
    for (uint32_t steps = 0; steps <= nodes; ++steps) {
        const MenuNode* n = NodeAt(at);
        if (n == nullptr) return false;
        at = n->next;
        if (at == first) return true;
    }
    return false;
}

// The tree the menu runner and the access walk may rely on: the roots' ring comes back to
// node 0, and below every root each ring ends, comes back to its first item, and nothing
// nests deeper than the walk goes (a child list that leads back to its parent would nest
// for ever).
bool TreeHolds(uint32_t nodes) {
    uint32_t at = 0;
    for (uint32_t steps = 0; steps <= nodes; ++steps) {
        const MenuNode* root = NodeAt(at);
        if (root == nullptr) return false;
        bool closed = root->first_child == 0 || RingCloses(root->first_child, nodes);
        if (!WalkMenuNodes(
                at, [](uint32_t link) { return NodeAt(link); },
                [&](MenuNode& n) {
                    if (closed && n.first_child != 0) closed = RingCloses(n.first_child, nodes);
                }) ||
            !closed)
            return false;
        at = root->next;
        if (at == 0) return true;
    }
    return false;
}

}  // namespace

LoadStatus LoadResources(const files::ApplicationSource& source) {
    ReleaseResources();
    const files::BlockFile in = files::ResourceBlock(source);
    if (LoadStatus s = files::SeekSection(in, source.resource_base, source.header.menu_offset);
        !s.ok())
        return s;
    uint8_t counts[files::kGroupBytes];
    if (LoadStatus s = files::ReadExactly(in, counts, kMenuSectionHead); !s.ok()) return s;
    const uint32_t nodes = Word(counts), text = Word(counts + 2);
    const int resident = Word(counts + 4), pooled = Word(counts + 6);

    const uint32_t heap_bytes = MenuHeapBytesFor(nodes, text);
    if (heap_bytes > kMenuHeapLimit || resident > kMaxResidentMessages)
        return Failed(LoadFailure::kNotValid);
    ResourceBlocks& b = g_resource_blocks;
    b.loaded = true;
    if (!AllocateBlock(kScreenSaveBytes, b.screen_save) || !CreateMenuHeap(heap_bytes))
        return Failed(LoadFailure::kOutOfMemory);
    // The node array at offset 0, then the pool, then the buttons.
    const int32_t array = MenuHeapAllocate((nodes + 1) * kMenuNodeBytes);
    const int32_t pool =
        text > 0 ? MenuHeapAllocate(text) : static_cast<int32_t>((nodes + 1) * kMenuNodeBytes);
    g_menu_heap.node_count = static_cast<int>(nodes);
    g_menu_heap.text_pool = static_cast<uint16_t>(pool);
    g_menu_heap.text_bytes = static_cast<uint16_t>(text);
    g_menu_heap.ok_button = PlaceButton(kOkButton);
    g_menu_heap.cancel_button = PlaceButton(kCancelButton);
    if (array != 0 || pool < 0 || g_menu_heap.ok_button < 0 || g_menu_heap.cancel_button < 0 ||
        !AllocateBlock(kEditBufferBytes, b.edit_buffer))
        return Failed(LoadFailure::kOutOfMemory);
    if (!AllocateMessageTable(resident, pooled)) return Failed(LoadFailure::kOutOfMemory);

    if (LoadStatus s = DecodeTree(in, nodes, text); !s.ok()) return s;
    if (!ConvertNodes(nodes, text) || !TreeHolds(nodes)) return Failed(LoadFailure::kNotValid);
    g_menu_roots.root = 0;
    g_menu_roots.first_item = NodeAt(0)->first_child;

    switch (LoadMessageTable(in.file, files::BytesToEnd(in))) {
        case TableLoad::kOk:
            break;
        case TableLoad::kEmpty:
            return Failed(LoadFailure::kOutOfMemory);
        case TableLoad::kBadIndex:
            return Failed(LoadFailure::kNotValid);
        case TableLoad::kSeekError:
            return Failed(LoadFailure::kSeekError);
    }
    InstallMessageTable();
    return {};
}

void ReleaseResources() {
    ResourceBlocks& b = g_resource_blocks;
    if (!b.loaded) return;
    CloseFormattedBox();
    UninstallMessageTable();
    FreeMessageTable();
    DestroyMenuHeap();
    FreeBlock(b.screen_save);
    FreeBlock(b.edit_buffer);
    b = ResourceBlocks{};
}

void ResetResources() {
    g_resource_blocks = ResourceBlocks{};
    ForgetMenuHeap();
    g_message_table = MessageTable{};
    ForgetFormattedBox();
}

void RegisterShutdownSteps() {
    core::SetShutdownStep(core::ShutdownStep::kResources, ReleaseResources);
}

}  // namespace ui
