// The menu tree's operations: visibility, ring stepping, hot keys, paths, created items,
// access states, descriptions, ring marks and the menu bar line.
#include "ui/menu_items.h"

#include <gtest/gtest.h>

#include "sheet/settings_block.h"
#include "ui/menu_fixture.h"

namespace ui {
namespace {

using menu_test::Build;
using menu_test::Command;
using menu_test::RingTexts;
using menu_test::Sub;
using menu_test::Typed;
using menu_test::WithAccess;

// Small menu trees, laid out in a menu heap by menu_test::Build, are walked and changed through
// the tree operations, and the resulting nodes are read back. A node is named by its heap offset,
// found from a path or with FirstChild, and Node turns the offset into the record itself. Items
// hang together in rings linked by next and previous, with a mark on each for first, inner or
// last, so many checks look at links and marks together. The heap and the settings are global:
// Build must come before any offset is used, and an offset means nothing once the heap is
// destroyed.
class MenuItems : public ::testing::Test {
  protected:
    // MacroMenuItems turns on boxed menus and leaves the setting on; without this reset a later
    // test in the same process would inherit it.
    void SetUp() override { sheet::g_settings = {}; }
    void TearDown() override { DestroyMenuHeap(); }
};

// Both questions depend only on the type, the access state and whether a macro is asking, so a
// bare node outside any heap is enough here.
TEST_F(MenuItems, ShownAndSelectable) {
    struct Case {
        int16_t type;
        uint8_t access;
        bool macro;
        bool shown;
        bool selectable;
    };
    const Case cases[] = {
        {kCommandItem, kEnabled, false, true, true},
        {kCommandItem, kMacroOnly, false, false, false},
        {kCommandItem, kMacroOnly, true, true, true},  // a macro sees Macro-Only items
        {kCommandItem, kDisabled, true, false, false},
        {kCommandItem, kRemoved, true, false, false},
        {kCommandItem, kNeverShown, true, false, false},
        {kDialog, kEnabled, false, true, false},  // shown, never highlighted
        {21, kEnabled, false, true, false},       // 20 and above: never selectable
        {19, kEnabled, false, true, true},
    };
    for (const Case& c : cases) {
        MenuNode n{};
        n.type = c.type;
        n.access = c.access;
        // The access state is a uint8_t, which a stream would print as a character; the cast makes
        // a failure show its number.
        EXPECT_EQ(ItemShown(n, c.macro), c.shown) << c.type << " " << int(c.access);
        EXPECT_EQ(ItemSelectable(n, c.macro), c.selectable) << c.type << " " << int(c.access);
    }
}

// In a ring of one, the step has to come round to the item it started from, not report that
// nothing was found.
TEST_F(MenuItems, OneItemRing) {
    Build({{"/", {Command("&Only", 1140)}}});
    const int32_t only = FindByPath("/O");
    ASSERT_NE(only, kNoNode);
    EXPECT_EQ(NextSelectable(only, only, false), only);
    EXPECT_EQ(PreviousSelectable(only, only, false), only);
    EXPECT_EQ(FirstSelectable(only, false), only);
    EXPECT_EQ(LastSelectable(only, false), only);
}

// The stepping calls take the ring's first item and then the current one. For a user only Alpha
// and Delta can be chosen out of five, so one step from Alpha passes over both Beta and Gamma.
TEST_F(MenuItems, SteppingSkipsWhatCannotBeChosen) {
    const auto tree =
        Build({{"/",
                {Command("&Alpha", 1000), WithAccess(Command("&Beta", 1000), kDisabled),
                 WithAccess(Command("&Gamma", 1000), kMacroOnly), Command("&Delta", 1000),
                 WithAccess(Command("&Omega", 1000), kNeverShown)}}});
    // Offset 0 is the main menu's root, which Build allocates first, so its first child is the
    // start of the top ring.
    const int32_t first = FirstChild(0);
    const int32_t alpha = tree.Find("/A");
    // A path reaches Gamma although it is Macro-Only: FindByPath does not look at access states,
    // while FindHotKeyItem below does.
    const int32_t gamma = tree.Find("/G");
    const int32_t delta = tree.Find("/D");
    EXPECT_EQ(NextSelectable(first, alpha, false), delta);
    EXPECT_EQ(NextSelectable(first, delta, false), alpha);      // wraps from the last
    EXPECT_EQ(PreviousSelectable(first, alpha, false), delta);  // and from the first
    EXPECT_EQ(NextSelectable(first, alpha, true), gamma);       // a macro reaches Gamma
    EXPECT_EQ(LastSelectable(first, false), delta);
    EXPECT_EQ(FindHotKeyItem(first, 'b', false), kNoNode);  // Disabled: not by its key
    EXPECT_EQ(FindHotKeyItem(first, 'g', false), kNoNode);
    EXPECT_EQ(FindHotKeyItem(first, 'g', true), gamma);
    EXPECT_EQ(FindHotKeyItem(first, 'd', false), delta);  // lower case finds D
    EXPECT_EQ(FindHotKeyItem(first, 'O', false), kNoNode);
}

// Save and Send both mark S, and ring order decides between them. Unlike a path, which falls back
// on the first character of a text without "&", the hot key search ignores such an item.
TEST_F(MenuItems, TheSameHotKeyTwiceFindsTheFirst) {
    Build({{"/",
            {Command("&Save", 1029), Command("&Quit", 1138), Command("&Send", 1000),
             Command("Size", 1000)}}});
    const int32_t first = FirstChild(0);
    const int32_t save = first;
    EXPECT_EQ(NodeText(*Node(FindHotKeyItem(first, 's', false))), "&Save");
    EXPECT_EQ(FindHotKeyItem(first, 'S', false), save);
    EXPECT_EQ(FindHotKeyItem(first, 'z', false), kNoNode);  // "Size" marks no hot key
}

TEST_F(MenuItems, NamedMenusAndPaths) {
    Build({
        {"/",
         {Sub("&Worksheet",
              {Command("&Global", 5026), Typed("&Dialog", kDialog, {Command("&Inner", 1000)})}),
          Sub("&File", {Command("&Get", 1028), Sub("&Combine", {Command("&Copy", 1030)})}),
          Command("quit", 1138)}},
        {"VQ", {Command("&Return", 1140), Command("&Quit", 1139)}},
        {"FER", {Command("&Cancel", 1044)}},
    });
    // FindNamedMenu matches the whole name and gives the menu's first item, not its root; the path
    // "/" below gives the root itself.
    EXPECT_EQ(NodeText(*Node(FindNamedMenu("VQ"))), "&Return");
    EXPECT_EQ(NodeText(*Node(FindNamedMenu("/"))), "&Worksheet");
    EXPECT_EQ(FindNamedMenu("RO"), kNoNode);
    struct Case {
        const char* keys;
        const char* text;  // null: no node
    };
    // The first key picks a root by its first character and each further key goes one level down.
    // "/FCC" passes the main root, File and Combine to reach Copy; "VR" enters the menu VQ and
    // finds Return; "F" alone stops at the root FER.
    const Case cases[] = {
        {"/", "/"},        {"/F", "&File"},   {"/fc", "&Combine"},  // keys compare in upper case
        {"/FCC", "&Copy"}, {"/Q", "quit"},                          // no "&": its first character
        {"/WD", nullptr},                                           // dialog nodes are skipped
        {"/FX", nullptr},  {"/FGX", nullptr},                       // Get has no children to go on
        {"VR", "&Return"}, {"F", "FER"},      {"X", nullptr},      {"", nullptr},
    };
    for (const Case& c : cases) {
        const int32_t n = FindByPath(c.keys);
        if (!c.text) {
            EXPECT_EQ(n, kNoNode) << c.keys;
            continue;
        }
        // Stops the test here, because the next line reads the node and kNoNode has none.
        ASSERT_NE(n, kNoNode) << c.keys;
        EXPECT_EQ(NodeText(*Node(n)), c.text) << c.keys;
    }
}

TEST_F(MenuItems, CreatedItems) {
    const auto tree = Build({{"/", {Sub("&Macros", {Command("&One", 1000)})}}});
    const int32_t one = tree.Find("/MO");
    // The arguments are text, description, the item to insert after, and the macro's column and
    // row. The new item gets its "&" from CreateItem, here before the capital Q.
    const int32_t quit = CreateItem("Quit", "Leave now", one, 3, 40);
    ASSERT_NE(quit, kNoNode);
    const MenuNode& q = *Node(quit);
    EXPECT_EQ(NodeText(q), "&Quit");
    EXPECT_EQ(NodeDescription(q), "Leave now");
    EXPECT_EQ(q.type, kMacroItem);
    EXPECT_EQ(q.command, 3);    // the macro's column
    EXPECT_EQ(q.sequence, 40);  // and row
    // One was alone and marked first; it keeps that mark, and the item behind it becomes the last.
    EXPECT_EQ(q.ring, kRingLast);
    EXPECT_EQ(Node(one)->ring, kRingFirst);
    EXPECT_EQ(RingTexts(one), (std::vector<std::string>{"&One", "&Quit"}));
    // inserted after the first of two: an inner item
    const int32_t mid = CreateItem("ab1", "", one, 1, 1);
    // The lower-case letters are passed over and the digit gets the mark. The text "abc" below has
    // neither capital nor digit and stays without one.
    EXPECT_EQ(NodeText(*Node(mid)), "ab&1");
    EXPECT_EQ(Node(mid)->ring, kRingInner);
    // Offset 0 can stand for "no description" because the main root lies there, so no text can.
    EXPECT_EQ(Node(mid)->description, 0);
    EXPECT_EQ(RingTexts(one), (std::vector<std::string>{"&One", "ab&1", "&Quit"}));
    // alone: a ring of its own
    const int32_t alone = CreateItem("abc", std::string(250, 'd'), kNoNode, 1, 1);
    EXPECT_EQ(NodeText(*Node(alone)), "abc");
    // The description of 250 characters is cut to 200.
    EXPECT_EQ(NodeDescription(*Node(alone)).size(), 200u);
    EXPECT_EQ(Node(alone)->next, alone);
    EXPECT_EQ(Node(alone)->ring, kRingFirst);
}

// An item needs a node, a text and a description, and any of these may be the one that no longer
// fits. A refused call must leave both the heap and the ring as they were.
TEST_F(MenuItems, AFullHeapCreatesNothing) {
    Build({{"/", {Command("&One", 1000)}}}, 400);
    const int32_t one = FirstChild(0);
    int made = 0;
    while (CreateItem("Item", "A description of some length", one, 1, 1) != kNoNode) ++made;
    // Shows that the loop ended because the heap filled up, not because the very first call was
    // refused.
    EXPECT_GT(made, 0);
    const uint32_t left = MenuHeapFreeBytes();
    const size_t items = RingTexts(one).size();
    EXPECT_EQ(CreateItem("Item", "A description of some length", one, 1, 1), kNoNode);
    EXPECT_EQ(MenuHeapFreeBytes(), left);
    EXPECT_EQ(RingTexts(one).size(), items);
}

TEST_F(MenuItems, MacroMenuItems) {
    const auto tree = Build({{"/", {Sub("&Empty", {}), Command("&Full", 1000)}}});
    const int32_t empty = tree.Find("/E");
    // A submenu built with no items holds 0 as its first child, which FirstChild reports as
    // kNoNode. The third argument therefore has three cases: an empty submenu to fill, kNoNode to
    // start a new ring, or an item to insert after.
    const int32_t child = AddMacroMenuItem("Go", "Run it", empty, 2, 7);
    EXPECT_EQ(FirstChild(empty), child);  // a submenu without children takes it as its child
    EXPECT_EQ(Node(child)->next, child);
    const int32_t header = AddMacroMenuItem("Head", "", kNoNode, 2, 8);
    EXPECT_EQ(Node(header)->type, kSubmenu);  // no description: a submenu header
    EXPECT_EQ(Node(header)->ring, kRingFirstOfNamed);
    EXPECT_EQ(Node(header)->box_height, 0);
    sheet::g_settings.boxed_macro_menus = 1;
    sheet::g_settings.popup_column = 20;
    sheet::g_settings.popup_row = 5;
    // With boxed menus on, the box starts one column right of the popup position, 20 + 1 = 21, in
    // the same row.
    const int32_t boxed = AddMacroMenuItem("Boxed", "In a box", child, 2, 9);
    EXPECT_EQ(Node(boxed)->box_column, 21);
    EXPECT_EQ(Node(boxed)->box_row, 5);
    EXPECT_EQ(Node(boxed)->box_height, 1);
    EXPECT_EQ(RingTexts(child), (std::vector<std::string>{"&Go", "&Boxed"}));

    // AppendItem takes the submenu's path and goes to the end of its ring, so Last lands behind
    // Boxed. It returns false when the path leads nowhere or to an item without children.
    EXPECT_TRUE(AppendItem("/E", "Last", "", 4, 4));
    EXPECT_EQ(RingTexts(child), (std::vector<std::string>{"&Go", "&Boxed", "&Last"}));
    EXPECT_FALSE(AppendItem("/F", "Nowhere", "", 4, 4));  // Full has no submenu
    EXPECT_FALSE(AppendItem("/X", "Nowhere", "", 4, 4));
}

TEST_F(MenuItems, DescriptionsChangeAndComeBack) {
    const auto tree = Build({{"/", {Command("&Get", 1028, "Load a file"), Command("&Put", 1029)}}});
    EXPECT_FALSE(SetDescription("/G", ""));
    EXPECT_TRUE(SetDescription("/G", "First change"));
    // The second change must not overwrite the saved description with the first one, or the loaded
    // text could not come back.
    EXPECT_TRUE(SetDescription("/G", "Second change"));
    EXPECT_TRUE(SetDescription("/P", "Now it has one"));
    EXPECT_EQ(NodeDescription(tree.At("/G")), "Second change");
    // Code 6 with an empty path restores descriptions throughout the tree. The result is false
    // even though the work is done, so it cannot be read as a failure here.
    EXPECT_FALSE(SetAccess(6, ""));
    EXPECT_EQ(NodeDescription(tree.At("/G")),
              "Load a file");  // the loaded one, not the first change
    EXPECT_EQ(NodeDescription(tree.At("/P")), "");
    EXPECT_EQ(tree.At("/G").saved_description, 0);
    EXPECT_FALSE(SetDescription("/X", "nowhere"));
}

TEST_F(MenuItems, AccessStates) {
    const auto tree = Build({{"/",
                              {Command("&Alpha", 1000), Command("&Beta", 1000),
                               Sub("&Sub", {Command("&Gamma", 1000)})}}});
    EXPECT_TRUE(SetAccess(kDisabled, "/A"));
    EXPECT_EQ(tree.At("/A").access, kDisabled);
    // The result says that the path was found, not that the state changed: Alpha stays Disabled
    // and the call still returns true.
    EXPECT_TRUE(SetAccess(kEnabled, "/A"));  // only an Enabled node takes a state
    EXPECT_EQ(tree.At("/A").access, kDisabled);
    EXPECT_TRUE(SetAccess(kRemoved, "/B"));
    // Gamma sits one level down, so bringing it back shows that the restoring walk enters
    // submenus. Alpha is Disabled, not Removed, and is left as it is.
    EXPECT_TRUE(SetAccess(kRemoved, "/SG"));
    EXPECT_FALSE(SetAccess(kNeverShown, ""));  // 4: removed items come back
    EXPECT_EQ(tree.At("/A").access, kDisabled);
    EXPECT_EQ(tree.At("/B").access, kEnabled);
    EXPECT_EQ(tree.At("/SG").access, kEnabled);
    EXPECT_FALSE(SetAccess(kDisabled, "/X"));
}

TEST_F(MenuItems, DeletingMacroItemsFreesThem) {
    const auto tree = Build({{"/",
                              {Sub("&Menu", {Command("&Kept", 1000)}),
                               Typed("&Dialog", kDialog, {Command("&In", 1000)})}}});
    const uint32_t before = MenuHeapFreeBytes();
    const int32_t kept = tree.Find("/MK");
    const int32_t a = CreateItem("First", "one", kept, 1, 1);
    CreateItem("Second", "two", a, 1, 2);
    // under a dialog: the walk steps over it
    const int32_t in = FirstChild(Node(FirstChild(0))->next);
    CreateItem("Inside", "", in, 1, 3);
    EXPECT_LT(MenuHeapFreeBytes(), before);
    EXPECT_FALSE(SetAccess(5, ""));
    EXPECT_EQ(RingTexts(kept), (std::vector<std::string>{"&Kept"}));
    EXPECT_EQ(Node(kept)->ring, kRingFirst);
    EXPECT_EQ(RingTexts(in), (std::vector<std::string>{"&In", "&Inside"}));
    // "&Inside" takes seven characters and a closing null, 8 bytes, beside its node of 24; its
    // empty description takes nothing.
    EXPECT_EQ(MenuHeapFreeBytes(), before - 24 - 8);  // only "Inside" is left: a node and "&Inside"
    // The last argument is the parent of the ring, whose link to its first child has to be cleared
    // once the ring is gone.
    ApplyToSubtree(SubtreeOperation::kDeleteAll, FirstChild(tree.Find("/M")), tree.Find("/M"));
    EXPECT_EQ(FirstChild(tree.Find("/M")), kNoNode);
}

// A created item in the upper half of a large heap: its changed description and the one it
// had are both given back when it goes (an offset above 32767 is no less an offset).
TEST_F(MenuItems, DeletingAnItemHighInTheHeapFreesItsDescriptions) {
    // Offsets are stored in 16 unsigned bits, so this heap uses their full range. Read as signed,
    // 40000 would be -25536, and a test for a positive offset would miss the block.
    const auto tree = Build({{"/", {Sub("&Menu", {Command("&Kept", 1000)})}}}, 65536);
    ASSERT_GE(MenuHeapAllocate(40000), 0);  // what lies below keeps the item above 0x8000
    // Taken after the large block and before the item, so equality at the end means that the node,
    // its text and both descriptions were returned.
    const uint32_t before = MenuHeapFreeBytes();
    const int32_t made = CreateItem("Made", "the first description", tree.Find("/MK"), 1, 1);
    ASSERT_GT(made, 0x8000);
    ASSERT_GT(Node(made)->description, 0x8000);
    ASSERT_TRUE(SetDescription("/MM", "another"));
    EXPECT_FALSE(SetAccess(5, ""));
    EXPECT_EQ(RingTexts(tree.Find("/MK")), (std::vector<std::string>{"&Kept"}));
    EXPECT_EQ(MenuHeapFreeBytes(), before);
}

TEST_F(MenuItems, RemovingTheFirstItemMovesTheParentsLink) {
    const auto tree = Build({{"/", {Sub("&Menu", {Command("&Kept", 1000)})}}});
    const int32_t menu = tree.Find("/M");
    const int32_t kept = tree.Find("/MK");
    // CreateItem only inserts behind an item, so a macro item in first place is put together by
    // hand: a ring of its own, Kept linked behind it, then the mark and the parent's link.
    const int32_t first = CreateItem("Made", "m", kNoNode, 1, 1);
    InsertAfter(kept, first);  // "Made" first, "Kept" last
    Node(kept)->ring = kRingLast;
    Node(menu)->first_child = static_cast<uint16_t>(first);
    // The walk starts at the very item it deletes. It needs the parent to move first_child on to
    // Kept; otherwise the menu would still point at a freed node.
    ApplyToSubtree(SubtreeOperation::kDeleteMacroItems, first, menu);
    EXPECT_EQ(FirstChild(menu), kept);
    EXPECT_EQ(Node(kept)->ring, kRingFirst);
    EXPECT_EQ(Node(kept)->next, kept);
}

TEST_F(MenuItems, SubtreeStates) {
    const auto tree = Build({{"/",
                              {Sub("&Top", {Command("&One", 1000), Command("&Two", 1000)}),
                               Typed("&Dialog", kDialog, {Command("&Inside", 1000)})}}});
    const int32_t first = FirstChild(0);
    ApplyToSubtree(SubtreeOperation::kDisable, first, 0);
    EXPECT_EQ(tree.At("/T").access, kDisabled);
    EXPECT_EQ(tree.At("/TO").access, kDisabled);
    EXPECT_EQ(Node(FirstChild(tree.Find("/T")))->access, kDisabled);
    // a ring whose first node already has the state is left alone, children too
    tree.At("/TT").access = kEnabled;
    // Top is already Disabled, so the walk stops at the top ring and does not go down to Two,
    // which was enabled by hand.
    ApplyToSubtree(SubtreeOperation::kDisable, first, 0);
    EXPECT_EQ(tree.At("/TT").access, kEnabled);
    // 4 to 7 step over dialogs: the dialog's own items keep their state
    const int32_t dialog = Node(first)->next;
    const int32_t inside = FirstChild(dialog);
    // Both the dialog and its item are set to Removed by hand, so a walk that touched either one
    // would show.
    Node(inside)->access = kRemoved;
    Node(dialog)->access = kRemoved;
    ApplyToSubtree(SubtreeOperation::kRestoreRemoved, first, 0);
    EXPECT_EQ(Node(dialog)->access, kRemoved);
    EXPECT_EQ(Node(inside)->access, kRemoved);
}

TEST_F(MenuItems, RingMarks) {
    const auto tree =
        Build({{"/", {Command("&A", 1000), Command("&B", 1000), Command("&C", 1000)}}});
    const int32_t a = tree.Find("/A");
    const int32_t b = tree.Find("/B");
    const int32_t c = tree.Find("/C");
    // Unlink takes the node out of the ring without freeing it, which is why C can be inserted
    // again below.
    Unlink(c);  // the last goes: B is last now
    EXPECT_EQ(Node(b)->ring, kRingLast);
    EXPECT_EQ(RingTexts(a), (std::vector<std::string>{"&A", "&B"}));
    InsertAfter(c, b);  // after the last: C is last again, B inner
    EXPECT_EQ(Node(c)->ring, kRingLast);
    EXPECT_EQ(Node(b)->ring, kRingInner);
    // The 0 is the main root's offset, not "no parent". Removing a first item needs the parent so
    // that its link can move to B.
    Unlink(a, 0);  // the first goes: B is first, and the root points at it
    EXPECT_EQ(Node(b)->ring, kRingFirst);
    EXPECT_EQ(FirstChild(0), b);
    Unlink(c);  // one item left: it is first
    // A lone item is both first and last; the mark for first wins.
    EXPECT_EQ(Node(b)->ring, kRingFirst);
    EXPECT_EQ(Node(b)->next, b);
    EXPECT_EQ(Node(b)->previous, b);
}

TEST_F(MenuItems, MenuBarLine) {
    const auto tree = Build({{"/",
                              {Sub("&Worksheet", {}), WithAccess(Sub("&Hidden", {}), kDisabled),
                               Sub("&Range", {}), Command("&Quit", 1138)}}});
    EXPECT_EQ(MenuBarLine(), "Worksheet Range Quit");
    // LayMenuBar gives the same line and also writes each shown item's place into its node.
    // Worksheet takes columns 0 to 8 and a blank follows, so Range starts at 10 and Quit at 10 + 5
    // + 1 = 16. The "&" takes no column.
    EXPECT_EQ(LayMenuBar(), "Worksheet Range Quit");
    EXPECT_EQ(tree.At("/W").box_column, 0);
    EXPECT_EQ(tree.At("/R").box_column, 10);
    EXPECT_EQ(tree.At("/R").box_width, 5);
    EXPECT_EQ(tree.At("/Q").box_column, 16);
    std::vector<menu_test::Item> many;
    for (int i = 0; i < 14; ++i) many.push_back(Command("&Item" + std::to_string(i), 1000));
    // Build destroys the earlier heap first, so offsets from the first tree no longer hold.
    Build({{"/", many}});
    // Ten texts of 5 characters, four of 6 and 13 blanks make 50 + 24 + 13 = 87, which is cut to
    // 79.
    EXPECT_EQ(MenuBarLine().size(), 79u);
}

}  // namespace
}  // namespace ui
