// The menu section of the application file (the resource block): the menu tree, its text
// pool and the message area, as the loader reads it and the application file's writer
// writes it.
//
//   offset  width     field
//   0       16        N: menu nodes          the zero record after them is not counted
//   2       16        T: text pool bytes
//   4       16        R: resident messages
//   6       16        P: pooled messages
//   8       stream    N + 1 node records of 24 bytes, then T bytes of text pool
//   next group boundary after the stream:
//           (R+P)*6   the message index: resident entries (ascending), then pooled ones
//                     (number 0 first, then ascending)
//           R*80      the resident texts, NUL-terminated in 80-byte slots
//           ...       the string pool: the pooled texts, NUL-terminated, ending with two
//                     filler messages so that every real text starts 80 bytes before the end
//
// In the file a node's links are node indices (first child 0: none) and its texts are text
// pool offsets (a description whose text is empty: none).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/menu_tree.h"

namespace ui {

constexpr uint32_t kMenuSectionHead = 8;
constexpr char kFillerMessage[] = "------------- dummy -----------------";

// A message as the writer takes it.
struct MessageRecord {
    int number;        // 1 to 32767; 0: an entry no lookup finds
    std::string text;  // no NUL; cut to 79 characters, what a message slot holds
    bool resident;
};

// What the menu section is made of: N node records in file form (the zero record is added
// by the writer) and the text pool they point into.
struct MenuSectionContents {
    std::vector<MenuNode> nodes;
    std::vector<uint8_t> text_pool;
    std::vector<MessageRecord> messages;
};

// --- Building the node records from a tree -------------------------------------------------

// A menu item with its submenu, as an application's source describes it.
struct MenuTreeItem {
    int16_t type = kSubmenu;
    uint8_t access = kEnabled;
    std::string text;              // "&" before the hot-key character
    std::string description;       // empty: none
    int16_t command = 0;           // command code; a macro item's column
    int16_t macro_row = 0;         // a macro item's row
    std::array<uint8_t, 4> box{};  // column, row, width, height; height 0: not boxed
    std::vector<MenuTreeItem> children;
};

// A named menu: "/" (the main menu, which must come first) or a menu commands open by name.
struct MenuTreeMenu {
    std::string name;
    std::vector<MenuTreeItem> items;
};

enum class [[nodiscard]] SectionBuild : uint8_t{
    kOk,
    kNoMainMenu,  // no menus, or the first is not "/"
    kTooLarge,    // more nodes or text than 16-bit offsets reach (the heap's limit)
    kBadNode,     // a node whose link is not a node index or whose text lies outside the pool
    kBadMessage,  // a text holding a NUL, a number outside
                  // 0-32767, a number twice, or more resident messages than the table holds
};

// Lays the menus out as node records: node 0 is the main menu's root, the roots of the
// other menus follow it in their ring, then each menu's items level by level (every ring
// of items contiguous). Items of a ring are first (1; 0 at the top of a named menu other
// than "/"), inner (2) and last (3); a ring of one item is first. Roots have type 25.
// Texts go into the pool once each, after an empty text at offset 0.
SectionBuild BuildMenuRecords(std::span<const MenuTreeMenu> menus, MenuSectionContents& out);

// Appends the menu section to `out`. The section's stream starts 8 bytes in; nothing in
// the section depends on where `out` begins.
SectionBuild EncodeMenuSection(const MenuSectionContents& contents, std::vector<uint8_t>& out);

// The bytes of the menu heap that N nodes and T bytes of text need: (N + 200) * 24 + T.
constexpr uint32_t MenuHeapBytesFor(uint32_t nodes, uint32_t text) {
    return (nodes + kRunTimeNodes) * kMenuNodeBytes + text;
}

}  // namespace ui
