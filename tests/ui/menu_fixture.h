// Menu trees for tests, built in a fresh menu heap the way the loader leaves one: node 0 is
// the main menu's root, the roots of the named menus follow it in their ring, and every
// submenu's items form a ring with first, inner and last marks.
//
//   menu_test::Menus tree = menu_test::Build({
//       {"/", {{"&File", {.children = {{"&Get", {.command = 1028}}}}}}},
//       {"VQ", {{"&Return", {.command = 1140}}}},
//   });
//   tree.Find("/F")   the node a path leads to (ui::FindByPath)
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos_memory.h"
#include "ui/menu_items.h"
#include "ui/menu_tree.h"

namespace menu_test {

struct Item;

struct ItemFields {
    int16_t type = ui::kSubmenu;  // a command makes it 1 unless a type is given
    int16_t command = 0;
    uint8_t access = ui::kEnabled;
    std::string description;
    std::array<uint8_t, 4> box{};  // column, row, width, height
    int16_t sequence = 0;
    std::vector<Item> children;
    bool typed = false;  // `type` was given: keep it
};

struct Item {
    std::string text;
    ItemFields fields;
};

using Menu = std::pair<std::string, std::vector<Item>>;

struct Menus {
    int32_t root = ui::kNoNode;
    int32_t Find(std::string_view path) const { return ui::FindByPath(path); }
    ui::MenuNode& At(std::string_view path) const { return *ui::Node(ui::FindByPath(path)); }
};

inline int32_t StoreText(const std::string& text) {
    const int32_t at = ui::MenuHeapAllocate(static_cast<uint32_t>(text.size()) + 1);
    std::memcpy(ui::MenuHeapBytes() + at, text.c_str(), text.size() + 1);
    return at;
}

inline int32_t NewNode() {
    const int32_t at = ui::MenuHeapAllocate(ui::kMenuNodeBytes);
    *ui::Node(at) = ui::MenuNode{};
    return at;
}

// Links the nodes into a ring with its marks; the first gets `first_mark`.
inline void Ring(const std::vector<int32_t>& nodes, uint8_t first_mark) {
    const size_t n = nodes.size();
    for (size_t i = 0; i < n; ++i) {
        ui::MenuNode& node = *ui::Node(nodes[i]);
        node.next = static_cast<uint16_t>(nodes[(i + 1) % n]);
        node.previous = static_cast<uint16_t>(nodes[(i + n - 1) % n]);
        node.ring = i == 0       ? first_mark
                    : i + 1 == n ? uint8_t{ui::kRingLast}
                                 : uint8_t{ui::kRingInner};
    }
}

inline int32_t BuildRing(const std::vector<Item>& items, uint8_t first_mark) {
    if (items.empty()) return ui::kNoNode;
    std::vector<int32_t> nodes;
    for (const Item& item : items) {
        const int32_t at = NewNode();
        nodes.push_back(at);
        const int32_t text = StoreText(item.text);
        const int32_t description =
            item.fields.description.empty() ? 0 : StoreText(item.fields.description);
        const int32_t child = BuildRing(item.fields.children, ui::kRingFirst);
        ui::MenuNode& n = *ui::Node(at);
        n.type = item.fields.typed          ? item.fields.type
                 : item.fields.command != 0 ? int16_t{ui::kCommandItem}
                                            : item.fields.type;
        n.access = item.fields.access;
        n.command = item.fields.command;
        n.sequence = item.fields.sequence;
        n.box_column = item.fields.box[0];
        n.box_row = item.fields.box[1];
        n.box_width = item.fields.box[2];
        n.box_height = item.fields.box[3];
        n.text = static_cast<uint16_t>(text);
        n.description = static_cast<uint16_t>(description);
        n.first_child = child < 0 ? 0 : static_cast<uint16_t>(child);
    }
    Ring(nodes, first_mark);
    return nodes.front();
}

// A fresh heap of `bytes` holding the menus ("/" must come first). Conventional memory is
// reset first unless a running program holds blocks in it.
inline Menus Build(const std::vector<Menu>& menus, uint32_t bytes = 16000,
                   bool fresh_memory = true) {
    if (fresh_memory) pc::ResetDosMemory();
    ui::DestroyMenuHeap();
    EXPECT_TRUE(ui::CreateMenuHeap(bytes));
    std::vector<int32_t> roots;
    for (size_t i = 0; i < menus.size(); ++i) roots.push_back(NewNode());
    EXPECT_EQ(roots.front(), 0);
    for (size_t i = 0; i < menus.size(); ++i) {
        ui::MenuNode& root = *ui::Node(roots[i]);
        root.type = ui::kNamedMenuRoot;
        root.text = static_cast<uint16_t>(StoreText(menus[i].first));
        const int32_t first =
            BuildRing(menus[i].second, i == 0 ? ui::kRingFirst : ui::kRingFirstOfNamed);
        ui::Node(roots[i])->first_child = first < 0 ? 0 : static_cast<uint16_t>(first);
    }
    Ring(roots, ui::kRingFirst);
    ui::g_menu_roots.root = 0;
    ui::g_menu_roots.first_item = ui::FirstChild(0);
    return Menus{0};
}

// Shorthands for items.
inline Item Sub(std::string text, std::vector<Item> children, std::string description = {}) {
    Item i{std::move(text), {}};
    i.fields.children = std::move(children);
    i.fields.description = std::move(description);
    return i;
}
inline Item Command(std::string text, int16_t code, std::string description = {}) {
    Item i{std::move(text), {}};
    i.fields.command = code;
    i.fields.description = std::move(description);
    return i;
}
inline Item WithAccess(Item item, uint8_t access) {
    item.fields.access = access;
    return item;
}
inline Item Typed(std::string text, int16_t type, std::vector<Item> children = {}) {
    Item i{std::move(text), {}};
    i.fields.type = type;
    i.fields.typed = true;
    i.fields.children = std::move(children);
    return i;
}

// The texts of a ring, in order, from its first item.
inline std::vector<std::string> RingTexts(int32_t first) {
    std::vector<std::string> texts;
    ui::ForEachInRing(first, [&](int32_t, const ui::MenuNode& n) {
        texts.emplace_back(ui::NodeText(n));
        return true;
    });
    return texts;
}

}  // namespace menu_test
