// The resource block: a menu tree written from its source form loads as heap nodes linked
// by offsets; hand-made sections show the conversions and every refusal; memory runs out
// in order; releasing gives every block back.
#include "resource_fixture.h"

#include "core/messages.h"
#include "pc/dos_memory.h"

namespace ui::testing {
namespace {

// The items of a ring in order, from its first node: (text, ring position).
std::vector<std::pair<std::string, int>> Ring(uint32_t first) {
    // The guard and the null check end the walk on a broken ring, so a bad link shows as a wrong
    // list and not as an endless loop.
    std::vector<std::pair<std::string, int>> items;
    uint32_t at = first;
    for (int guard = 0; guard < 50; ++guard) {
        const MenuNode* n = NodeAt(at);
        if (n == nullptr) break;
        items.emplace_back(std::string(HeapText(n->text)), n->ring);
        at = n->next;
        // Compared after the step, so a ring of one item yields that item once.
        if (at == first) break;
    }
    return items;
}

MenuTreeItem Item(int16_t type, std::string text, int16_t command = 0,
                  std::string description = "") {
    MenuTreeItem i;
    i.type = type;
    i.text = std::move(text);
    i.command = command;
    i.description = std::move(description);
    return i;
}

TEST_F(ResourceTest, WrittenTreeLoadsLinkedByHeapOffsets) {
    MenuTreeItem file = Item(kSubmenu, "&File", 0, "Files of data");
    file.children = {Item(kCommandItem, "&Get", 1028, "Load a data file"),
                     Item(kCommandItem, "&Save", 1029)};
    MenuTreeItem quit = Item(kSubmenu, "&Quit");
    quit.children = {Item(kCommandItem, "&No", 1140), Item(kCommandItem, "&Yes", 1138)};
    MenuTreeItem boxed = Item(kCommandItem, "&Replace", 1045);
    boxed.box = {27, 0, 12, 1};
    const std::vector<MenuTreeMenu> menus = {
        {"/", {file, Item(kCommandItem, "&Erase", 1048), quit}},
        {"FER", {Item(kCommandItem, "&Cancel", 1044), boxed}},
    };
    MenuSectionContents contents;
    ASSERT_EQ(BuildMenuRecords(menus, contents), SectionBuild::kOk);
    contents.messages = {{5, "resident five", true}, {6, "pooled six", false}};
    Bytes section;
    ASSERT_EQ(EncodeMenuSection(contents, section), SectionBuild::kOk);
    ASSERT_TRUE(LoadSection(section).ok());

    ASSERT_EQ(g_menu_roots.root, 0);
    const MenuNode* root = NodeAt(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(HeapText(root->text), "/");
    EXPECT_EQ(g_menu_roots.first_item, root->first_child);
    EXPECT_EQ(Ring(0),
              (std::vector<std::pair<std::string, int>>{{"/", kRingFirst}, {"FER", kRingLast}}))
        << "the roots' ring";
    const auto top = Ring(root->first_child);
    EXPECT_EQ(top, (std::vector<std::pair<std::string, int>>{
                       {"&File", kRingFirst}, {"&Erase", kRingInner}, {"&Quit", kRingLast}}));
    const MenuNode* first = NodeAt(root->first_child);
    // From &File, previous leads straight to &Quit, and two steps of next lead there by way of
    // &Erase. Equal text offsets show that both ways arrive at the same item.
    EXPECT_EQ(NodeAt(first->previous)->text, NodeAt(NodeAt(first->next)->next)->text)
        << "previous of the first is the last";
    EXPECT_EQ(HeapText(first->description), "Files of data");
    EXPECT_EQ(Ring(first->first_child), (std::vector<std::pair<std::string, int>>{
                                            {"&Get", kRingFirst}, {"&Save", kRingLast}}));
    const MenuNode* save = NodeAt(NodeAt(first->first_child)->next);
    // Offset 0 is the root node, so no text can lie there and 0 is free to mean "none".
    EXPECT_EQ(save->description, 0) << "an empty description is none";
    EXPECT_EQ(save->command, 1029);
    const MenuNode* fer = NodeAt(root->next);
    EXPECT_EQ(NodeAt(fer->first_child)->ring, kRingFirstOfNamed)
        << "a named menu's top level starts with 0";
    const MenuNode* replace = NodeAt(NodeAt(fer->first_child)->next);
    EXPECT_EQ(replace->box_column, 27);
    EXPECT_EQ(replace->box_height, 1);

    // Sequence numbers in node order, submenus and command items only.
    std::vector<int> sequences;
    for (int i = 0; i < g_menu_heap.node_count; ++i) {
        // Nodes lie one after another from offset 0, so this loop sees them in heap order without
        // following a link.
        const MenuNode* n = NodeAt(static_cast<uint32_t>(i * kMenuNodeBytes));
        if (n->type == kSubmenu || n->type == kCommandItem) sequences.push_back(n->sequence);
        if (n->type == kNamedMenuRoot) {
            EXPECT_EQ(n->sequence, 0);
        }
    }
    // The numbers run on from one menu to the next without a gap: the two submenus and seven
    // command items of this tree take 1 to 9.
    for (size_t i = 0; i < sequences.size(); ++i) EXPECT_EQ(sequences[i], static_cast<int>(i) + 1);
    EXPECT_EQ(HeapText(static_cast<uint32_t>(g_menu_heap.ok_button)), "   OK   ");
    EXPECT_EQ(HeapText(static_cast<uint32_t>(g_menu_heap.cancel_button)), " CANCEL ");

    EXPECT_EQ(core::Message(5), "resident five") << "the table is core's message source";
    EXPECT_EQ(core::Message(6), "pooled six");
}

TEST_F(ResourceTest, HandMadeRecordsAreConverted) {
    // A section links its nodes by record number. Loading turns the numbers into byte offsets of
    // 24-byte nodes, so record 1 becomes 24 and record 2 becomes 48.
    ASSERT_TRUE(LoadSection(RawSection::Small().Assemble()).ok());
    const MenuNode* root = NodeAt(0);
    EXPECT_EQ(root->first_child, 24);
    const MenuNode* a = NodeAt(24);
    EXPECT_EQ(a->next, 48);
    EXPECT_EQ(a->previous, 48);
    // Text positions count from the start of the pool in the section, and from the start of the
    // heap once loaded.
    EXPECT_EQ(a->text, g_menu_heap.text_pool + 2);
    EXPECT_EQ(HeapText(a->description), "desc");
    const MenuNode* b = NodeAt(48);
    EXPECT_EQ(b->description, 0);
    EXPECT_EQ(b->next, 24);
    EXPECT_EQ(a->sequence, 1);
    EXPECT_EQ(b->sequence, 2);
    EXPECT_EQ(core::Message(7), "seven");
}

TEST_F(ResourceTest, NoNodesLoadsTheZeroRecord) {
    RawSection raw;
    raw.index = {{7, kNotInMemory, 0}};
    raw.strings = Bytes(100, 0);
    MenuSectionContents none;
    none.messages = {{7, "seven", false}};
    Bytes written;
    ASSERT_EQ(EncodeMenuSection(none, written), SectionBuild::kOk);
    // The order matters for the check after the loop: the hand-made section has nothing but zero
    // bytes as its strings, and the written one, loaded last, supplies "seven".
    for (const Bytes& section : {raw.Assemble(), written}) {
        ASSERT_TRUE(LoadSection(section).ok());
        // A section without nodes still counts as loaded: the root is 0, where the zero record
        // lies, while after a release it is -1.
        EXPECT_EQ(g_menu_roots.root, 0);
        EXPECT_EQ(g_menu_roots.first_item, 0) << "the zero record has no items";
        EXPECT_EQ(g_menu_heap.node_count, 0);
        bool visited = false;
        EXPECT_TRUE(WalkMenuAccess([&](MenuNode&) { visited = true; }));
        EXPECT_FALSE(visited);
    }
    EXPECT_EQ(core::Message(7), "seven");
}

TEST_F(ResourceTest, BadSectionsAreRefused) {
    const files::LoadStatus not_valid{files::LoadFailure::kNotValid, pc::DosError::None, true};
    const files::LoadStatus out_of_memory{files::LoadFailure::kOutOfMemory, pc::DosError::None,
                                          true};
    // Reaching the end of a file is no error to DOS, so a section cut short gives kReadError
    // together with DosError::None.
    const files::LoadStatus ended{files::LoadFailure::kReadError, pc::DosError::None, true};
    struct Case {
        const char* what;
        std::function<void(RawSection&)> spoil;
        files::LoadStatus expected;
        size_t keep = 0;  // bytes of the section kept; 0: all
    };
    // Records count from 0: the root, A, B, then the zero record as number 3, which is refused as
    // a link although it is there. In the 64 KB case 2600 records of 24 bytes take 62,400 bytes,
    // still below 65,536; what the heap holds besides them takes it over.
    const Case cases[] = {
        {"first child past the nodes", [](RawSection& s) { s.nodes[0].first_child = 9; },
         not_valid},
        {"first child the zero record", [](RawSection& s) { s.nodes[1].first_child = 3; },
         not_valid},
        {"next past the nodes", [](RawSection& s) { s.nodes[2].next = 40; }, not_valid},
        {"previous past the nodes", [](RawSection& s) { s.nodes[1].previous = 3; }, not_valid},
        {"text past the pool", [](RawSection& s) { s.nodes[1].text = 13; }, not_valid},
        {"description past the pool", [](RawSection& s) { s.nodes[2].description = 200; },
         not_valid},
        {"access state 5", [](RawSection& s) { s.nodes[1].access = 5; }, not_valid},
        {"ring position 4", [](RawSection& s) { s.nodes[2].ring = 4; }, not_valid},
        {"negative type", [](RawSection& s) { s.nodes[2].type = -3; }, not_valid},
        {"nodes but no text pool", [](RawSection& s) { s.pool.clear(); }, not_valid},
        {"a child list leading back to its parent",
         [](RawSection& s) { s.nodes[2].first_child = 2; }, not_valid},
        {"a ring that never ends",
         [](RawSection& s) {
             s.nodes[2].ring = kRingInner;  // B -> A, and A's next B is no first item
             s.nodes[1].ring = kRingInner;
         },
         not_valid},
        {"roots that do not come back to node 0", [](RawSection& s) { s.nodes[0].next = 1; },
         not_valid},
        {"a ring whose last item does not lead back to its first",
         [](RawSection& s) { s.nodes[2].next = 2; }, not_valid},
        {"a heap past 64 KB", [](RawSection& s) { s.nodes.resize(2600, s.nodes[2]); }, not_valid},
        {"resident slot off its boundary",
         [](RawSection& s) {
             // Resident texts start at multiples of 80, so offset 40 would point into the middle
             // of a slot.
             s.resident = {"r"};
             s.index = {{3, kResidentSlot, 40}, {7, kNotInMemory, 0}};
         },
         not_valid},
        {"resident slot past the resident texts",
         [](RawSection& s) {
             // The one resident text fills the slot at 0, so offset 80 is on a boundary but
             // already past the end.
             s.resident = {"r"};
             s.index = {{3, kResidentSlot, 80}, {7, kNotInMemory, 0}};
         },
         not_valid},
        {"an index entry naming a cache slot",
         [](RawSection& s) {
             // A cache slot is given out when a text is fetched. An entry that arrives from the
             // file with one would claim a text that is not in memory.
             s.index = {{7, 3200, 0}};
         },
         not_valid},
        {"more resident messages than cache offsets reach",
         [](RawSection& s) {
             s.resident.assign(kMaxResidentMessages + 1, "r");
             s.index.clear();
             // The loop includes kMaxResidentMessages to match the one text too many. Numbers
             // start at 1 and offsets go up by 80, so the entries are well formed and the count
             // alone is too large.
             for (int i = 0; i <= kMaxResidentMessages; ++i)
                 s.index.push_back(
                     {static_cast<int16_t>(i + 1), kResidentSlot, static_cast<uint16_t>(i * 80)});
         },
         not_valid},
        {"no messages at all",
         [](RawSection& s) {
             // A section without messages is reported as out of memory, not as invalid; code that
             // tells the two apart has to expect this for an empty table.
             s.index.clear();
             s.strings.clear();
         },
         out_of_memory},
        {"node records cut short", [](RawSection&) {}, ended, 8 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawSection s = RawSection::Small();
        c.spoil(s);
        Bytes bytes = s.Assemble();
        if (c.keep != 0) bytes.resize(c.keep);
        EXPECT_EQ(LoadSection(bytes), c.expected);
        EXPECT_NE(core::Message(7), "seven") << "a table that did not load is not installed";
    }
}

// The text pool stops filling where the file ends; what is missing stays zero, and the
// index and resident texts that are not there read as zero entries.
TEST_F(ResourceTest, TextPoolCutShortStopsFilling) {
    RawSection s = RawSection::Small();
    // The resize keeps the bytes that are already there, so the texts of A and B stay at their
    // offsets and the x's follow. The zero in the last place ends the long text.
    s.pool.resize(1500, 'x');
    s.pool.back() = 0;
    Bytes bytes = s.Assemble();
    // Keep the stream up to where about the first 600 pool bytes are decoded: the stream's
    // groups of the first bytes, found by encoding a prefix of the same plain bytes.
    Bytes head(sizeof(MenuNode) * 4, 0);
    // Three records are copied and the fourth stays zero: it is the zero record, which comes
    // between the nodes and the pool.
    std::memcpy(head.data(), s.nodes.data(), sizeof(MenuNode) * 3);
    head.insert(head.end(), s.pool.begin(), s.pool.begin() + 600);
    const size_t keep = 8 + files::testing::Compressed(head).size() - 8;
    bytes.resize(keep);
    // A pool cut short still loads, whereas node records cut short are a read error in the test
    // above.
    ASSERT_TRUE(LoadSection(bytes).ok());
    const uint8_t* pool = MenuHeapBytes() + g_menu_heap.text_pool;
    EXPECT_EQ(HeapText(NodeAt(24)->text), "&A");
    EXPECT_EQ(pool[20], 'x');
    EXPECT_EQ(pool[1400], 0) << "past the end of the file";
    EXPECT_EQ(core::Message(7), "") << "the index was not in the file: its entries are zero";
}

TEST_F(ResourceTest, MemoryRunsOutInOrder) {
    const Bytes section = RawSection::Small().Assemble();
    // One load first, so that the decoder's dictionary page is the store's already.
    ASSERT_TRUE(LoadSection(section).ok());
    ReleaseResources();
    const int blocks = pc::DosBlocksInUse();
    // Memory for the screen-save block (1000 paragraphs), the heap (306), the edit buffer
    // (32) and the message table (201): too little for the first, then for each next one.
    const uint32_t needs[] = {0, 100, 1100, 1320, 1450};
    // With 100 the screen-save block already fails. 1100 leaves 100 after it, too little for the
    // heap's 306; 1320 leaves 14 after two blocks, less than 32; 1450 leaves 112 after three, less
    // than 201.
    for (const uint32_t left : needs) {
        SCOPED_TRACE(left);
        // A reserve of `left` paragraphs, everything else taken, then the reserve given back.
        std::vector<pc::Segment> hogs;
        pc::Segment reserve = 0;
        uint32_t largest = 0;
        if (left > 0) {
            // The reserve is taken before the rest, so giving it back opens a single hole of that
            // size. The loop below takes the largest free block until none is left, which covers
            // scattered memory too.
            ASSERT_EQ(pc::DosAllocate(left, reserve, largest), pc::DosError::None);
        }
        for (uint32_t free = pc::DosLargestFree(); free > 0; free = pc::DosLargestFree()) {
            pc::Segment hog = 0;
            ASSERT_EQ(pc::DosAllocate(free, hog, largest), pc::DosError::None);
            hogs.push_back(hog);
        }
        if (left > 0) {
            ASSERT_EQ(pc::DosFree(reserve), pc::DosError::None);
        }
        const files::LoadStatus s = LoadSection(section);
        EXPECT_EQ(s.failure, files::LoadFailure::kOutOfMemory);
        // Blocks obtained before the failing allocation must be back before the count below, so
        // the release comes first.
        ReleaseResources();
        for (const pc::Segment hog : hogs) EXPECT_EQ(pc::DosFree(hog), pc::DosError::None);
        EXPECT_EQ(pc::DosBlocksInUse(), blocks) << "everything taken was given back";
    }
    ASSERT_TRUE(LoadSection(section).ok());
    EXPECT_EQ(pc::DosBlocksInUse(), blocks + 4)
        << "screen save, menu heap, edit buffer, message table";
    ReleaseResources();
    // A second release must find nothing to give back and leave the block count as it is.
    ReleaseResources();
    EXPECT_EQ(pc::DosBlocksInUse(), blocks);
    EXPECT_EQ(core::Message(7), "");
    EXPECT_EQ(NodeAt(0), nullptr);
    EXPECT_EQ(g_menu_roots.root, -1);
}

TEST_F(ResourceTest, MenuHeapPlacesFirstFit) {
    ASSERT_TRUE(CreateMenuHeap(100));
    // The three initializers run from left to right, so the blocks lie at 0, 24 and 54 and take 78
    // of the 100 bytes.
    const int32_t a = MenuHeapAllocate(24), b = MenuHeapAllocate(30), c = MenuHeapAllocate(24);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 24);
    EXPECT_EQ(c, 54);
    EXPECT_EQ(MenuHeapAllocate(40), -1) << "22 bytes are left";
    // Freeing b opens a hole of 30 bytes at 24. The next two requests split it into 10 bytes at 24
    // and 20 at 34, with nothing left over.
    MenuHeapFree(b);
    EXPECT_EQ(MenuHeapAllocate(10), 24) << "the first hole that fits";
    EXPECT_EQ(MenuHeapAllocate(20), 34) << "the rest of the hole";
    // These three blocks cover bytes 0 to 53, in front of c. A request for 54 fits there only if
    // the freed pieces have become one, since the 22 bytes behind c are too few.
    MenuHeapFree(a);
    MenuHeapFree(24);
    MenuHeapFree(34);
    EXPECT_EQ(MenuHeapAllocate(54), 0) << "freed neighbours join";
    EXPECT_EQ(MenuHeapFreeBytes(), 22u);
    DestroyMenuHeap();
    EXPECT_FALSE(CreateMenuHeap(kMenuHeapLimit + 2));
}

}  // namespace
}  // namespace ui::testing
