// Operations on the menu tree (ui/menu_tree.h): which items are shown and selectable, stepping
// through a ring, hot keys, finding menus and items by name or path, creating items, access
// states and descriptions, ring maintenance and the menu bar line.
//
// Nodes are heap offsets (int32_t); kNoNode (-1) is none. Every walk is bounded by the
// number of nodes the heap can hold, so a damaged ring ends a walk instead of looping.
//
// Visibility: an item is shown when its access state is Enabled; Macro-Only items are shown
// as well while a macro is choosing (it runs and does not wait for input). Disabled, removed
// and never-shown items are not. An item is selectable when it is shown, its type is below
// 20 and it is not a dialog node (type 4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/menu_tree.h"

namespace ui {

constexpr int32_t kNoNode = -1;
constexpr int kCreatedDescriptionLength = 200;

// The node at an offset, null for kNoNode or an offset outside the heap.
MenuNode* Node(int32_t offset);
std::string_view NodeText(const MenuNode& n);
// Empty when the node has none.
std::string_view NodeDescription(const MenuNode& n);
// The node's first child, kNoNode when it has none.
int32_t FirstChild(int32_t node);

bool ItemShown(const MenuNode& n, bool macro_choosing);
bool ItemSelectable(const MenuNode& n, bool macro_choosing);

// --- A ring of items, given by its first item ------------------------------------------------

// Each node of the ring once, from `first` along the next links.
template <typename Visit>
void ForEachInRing(int32_t first, Visit&& visit);

int32_t FirstSelectable(int32_t first, bool macro_choosing);
int32_t LastSelectable(int32_t first, bool macro_choosing);
// The next (previous) selectable item after `current`, wrapping round; `current` itself when
// it is the only one; kNoNode when the ring has none.
int32_t NextSelectable(int32_t first, int32_t current, bool macro_choosing);
int32_t PreviousSelectable(int32_t first, int32_t current, bool macro_choosing);
// The first selectable item, counted from the ring's first, whose hot key is `key`
// (letters compared in upper case); kNoNode when none has it.
int32_t FindHotKeyItem(int32_t first, char key, bool macro_choosing);
// The ring's last node (the first's previous).
int32_t LastInRing(int32_t first);

// --- Finding ---------------------------------------------------------------------------------

// The first item of the named menu ("/" for the main menu), kNoNode when there is none.
int32_t FindNamedMenu(std::string_view name);
// The root of the named menu, kNoNode when there is none.
int32_t FindNamedRoot(std::string_view name);
// The node the keys lead to: the first selects the root whose text starts with it, each
// further one the child whose path key (hot key, else first character) equals it, dialog
// nodes skipped. kNoNode when a key matches nothing or a node has no children to go on.
int32_t FindByPath(std::string_view keys);

// --- Changing --------------------------------------------------------------------------------

// A new macro item with the text marked for its hot key (MarkCreatedText), the description
// (cut to 200 characters; none when empty), the macro's column in the command field and its
// row in the sequence field; linked after `after`, or a ring of its own for kNoNode.
// kNoNode when the heap is full (nothing is left behind).
int32_t CreateItem(std::string_view text, std::string_view description, int32_t after, int column,
                   int row);
// As CreateItem, for macro menus: after a submenu without children the item becomes its
// first child; an item with no anchor gets ring position 0; one without a description is a
// submenu header (type 0); with the macro-menu box setting on, it is boxed at the pop-up
// position (column + 1, row, height 1).
int32_t AddMacroMenuItem(std::string_view text, std::string_view description, int32_t after,
                         int column, int row);
// A macro item after the last item of the submenu found by `path`; false when the path
// leads nowhere or the heap is full.
bool AppendItem(std::string_view path, std::string_view text, std::string_view description,
                int column, int row);
// Replaces the description of the node found by `path` (cut to 200 characters), keeping the
// loaded one; false for an empty text or a path that leads nowhere.
bool SetDescription(std::string_view path, std::string_view text);

// States 0-3: the node found by `path` takes the state when it is Enabled (true when the
// path leads to a node). 4, 5 and 6 work on the whole main menu and answer false: 4 turns
// removed items back to Enabled, 5 deletes every macro item, 6 puts every loaded
// description back.
bool SetAccess(int state, std::string_view path);

enum class SubtreeOperation : int {
    kEnable = 0,
    kRemove = 1,
    kMacroOnly = 2,
    kDisable = 3,
    kRestoreRemoved = 4,
    kDeleteMacroItems = 5,
    kRestoreDescriptions = 6,
    kDeleteAll = 7,
};
// Walks the ring from `first` and, recursively, each node's children; `parent` (kNoNode when
// none) is the node whose first child the ring is, kept right when its first item goes.
// 0-3 set the state of each node whose type is below 20, and leave a ring alone whose first
// node has that state already; 4-7 step over dialog nodes.
void ApplyToSubtree(SubtreeOperation op, int32_t first, int32_t parent = kNoNode);

// Ring maintenance. InsertAfter links `node` after `after`: it becomes the last item when it
// stands before the ring's first, else an inner one; an `after` that was last becomes inner.
// Unlink takes a node out of its ring (its neighbours take over first and last) and leaves
// it a ring of its own; `parent`'s first child moves on when it was the node.
void InsertAfter(int32_t node, int32_t after);
void Unlink(int32_t node, int32_t parent = kNoNode);

// The menu bar: the shown items of the main menu without "&", one blank between them, at
// most 79 characters. LayMenuBar also records each shown item's column (row 0, its shown
// length as width) in its box fields, where the runner finds the bar's items.
constexpr int kMenuBarLength = 79;
std::string MenuBarLine();
std::string LayMenuBar();

// ---------------------------------------------------------------------------------------------

// The most nodes a ring can hold in the heap: the bound of every walk.
int RingLimit();

template <typename Visit>
void ForEachInRing(int32_t first, Visit&& visit) {
    int32_t at = first;
    for (int steps = RingLimit(); steps > 0; --steps) {
        MenuNode* n = Node(at);
        if (n == nullptr) return;
        const int32_t next = n->next;
        if (!visit(at, *n)) return;
        if (next == first) return;
        at = next;
    }
}

}  // namespace ui
