#include "ui/menu_items.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ascii.h"
#include "sheet/settings_block.h"
#include "ui/menu_text.h"

namespace ui {

namespace {

constexpr uint16_t kNoLink = 0;

// Where the loaded part of the heap ends: nodes and texts before it came from the file and
// are never freed; those after it were made at run time.
uint32_t LoadedEnd() {
    uint32_t end = static_cast<uint32_t>(g_menu_heap.text_pool) + g_menu_heap.text_bytes;
    end =
        std::max<uint32_t>(end, static_cast<uint32_t>(g_menu_heap.node_count + 1) * kMenuNodeBytes);
    for (const int16_t b : {g_menu_heap.ok_button, g_menu_heap.cancel_button})
        if (b >= 0) end = std::max<uint32_t>(end, static_cast<uint32_t>(b) + 10);
    return end;
}

void FreeRunTime(uint32_t offset) {
    if (offset != 0 && offset >= LoadedEnd()) MenuHeapFree(static_cast<int32_t>(offset));
}

// A copy of `text` in the heap: its offset, or -1 when there is no room.
int32_t StoreText(std::string_view text) {
    const int32_t at = MenuHeapAllocate(static_cast<uint32_t>(text.size()) + 1);
    if (at < 0) return -1;
    std::memcpy(MenuHeapBytes() + at, text.data(), text.size());
    MenuHeapBytes()[at + static_cast<int32_t>(text.size())] = 0;
    return at;
}

bool IsFirst(const MenuNode& n) {
    return n.ring == kRingFirst || n.ring == kRingFirstOfNamed;
}

// The child of `node` whose path key is `key`, dialog nodes skipped.
int32_t ChildByKey(int32_t node, char key) {
    int32_t found = kNoNode;
    ForEachInRing(FirstChild(node), [&](int32_t at, const MenuNode& n) {
        if (n.type != kDialog && PathKey(NodeText(n)) == key) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}

void DeleteNode(int32_t node) {
    MenuNode* n = Node(node);
    if (n == nullptr) return;
    FreeRunTime(n->text);
    FreeRunTime(n->description);
    if (n->saved_description != 0 && n->saved_description != -1)
        FreeRunTime(static_cast<uint16_t>(n->saved_description));
    FreeRunTime(static_cast<uint32_t>(node));
}

void RestoreDescription(MenuNode& n) {
    if (n.saved_description == 0) return;
    FreeRunTime(n.description);
    n.description =
        n.saved_description == -1 ? kNoLink : static_cast<uint16_t>(n.saved_description);
    n.saved_description = 0;
}

}  // namespace

MenuNode* Node(int32_t offset) {
    return offset < 0 ? nullptr : NodeAt(static_cast<uint32_t>(offset));
}

std::string_view NodeText(const MenuNode& n) {
    return HeapText(n.text);
}

std::string_view NodeDescription(const MenuNode& n) {
    return n.description == kNoLink ? std::string_view{} : HeapText(n.description);
}

int32_t FirstChild(int32_t node) {
    const MenuNode* n = Node(node);
    return n && n->first_child != kNoLink ? n->first_child : kNoNode;
}

bool ItemShown(const MenuNode& n, bool macro_choosing) {
    return n.access == kEnabled || (macro_choosing && n.access == kMacroOnly);
}

bool ItemSelectable(const MenuNode& n, bool macro_choosing) {
    return ItemShown(n, macro_choosing) && n.type < kNotSelectable && n.type != kDialog;
}

int RingLimit() {
    return static_cast<int>(g_menu_heap.bytes / kMenuNodeBytes) + 1;
}

int32_t LastInRing(int32_t first) {
    const MenuNode* n = Node(first);
    return n ? n->previous : kNoNode;
}

int32_t FirstSelectable(int32_t first, bool macro_choosing) {
    int32_t found = kNoNode;
    ForEachInRing(first, [&](int32_t at, const MenuNode& n) {
        if (!ItemSelectable(n, macro_choosing)) return true;
        found = at;
        return false;
    });
    return found;
}

int32_t LastSelectable(int32_t first, bool macro_choosing) {
    int32_t found = kNoNode;
    ForEachInRing(first, [&](int32_t at, const MenuNode& n) {
        if (ItemSelectable(n, macro_choosing)) found = at;
        return true;
    });
    return found;
}

int32_t NextSelectable(int32_t first, int32_t current, bool macro_choosing) {
    const MenuNode* c = Node(current);
    if (c == nullptr) return FirstSelectable(first, macro_choosing);
    int32_t found = kNoNode;
    ForEachInRing(c->next, [&](int32_t at, const MenuNode& n) {
        if (!ItemSelectable(n, macro_choosing)) return at != current;
        found = at;
        return false;
    });
    return found;
}

int32_t PreviousSelectable(int32_t first, int32_t current, bool macro_choosing) {
    const MenuNode* c = Node(current);
    if (c == nullptr) return LastSelectable(first, macro_choosing);
    int32_t at = c->previous;
    for (int steps = RingLimit(); steps > 0; --steps) {
        const MenuNode* n = Node(at);
        if (n == nullptr) return kNoNode;
        if (ItemSelectable(*n, macro_choosing)) return at;
        if (at == current) return kNoNode;
        at = n->previous;
    }
    return kNoNode;
}

int32_t FindHotKeyItem(int32_t first, char key, bool macro_choosing) {
    const char wanted = core::AsciiUpper(key);
    int32_t found = kNoNode;
    ForEachInRing(first, [&](int32_t at, const MenuNode& n) {
        if (ItemSelectable(n, macro_choosing) && HotKey(NodeText(n)) == wanted && wanted != 0) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}

int32_t FindNamedRoot(std::string_view name) {
    if (g_menu_roots.root < 0) return kNoNode;
    int32_t found = kNoNode;
    ForEachInRing(g_menu_roots.root, [&](int32_t at, const MenuNode& n) {
        if (NodeText(n) == name) {
            found = at;
            return false;
        }
        return true;
    });
    return found;
}

int32_t FindNamedMenu(std::string_view name) {
    return FirstChild(FindNamedRoot(name));
}

int32_t FindByPath(std::string_view keys) {
    if (keys.empty() || g_menu_roots.root < 0) return kNoNode;
    int32_t node = kNoNode;
    ForEachInRing(g_menu_roots.root, [&](int32_t at, const MenuNode& n) {
        const std::string_view text = NodeText(n);
        if (!text.empty() && text[0] == keys[0]) {
            node = at;
            return false;
        }
        return true;
    });
    for (size_t i = 1; i < keys.size() && node != kNoNode; ++i)
        node = ChildByKey(node, core::AsciiUpper(keys[i]));
    return node;
}

int32_t CreateItem(std::string_view text, std::string_view description, int32_t after, int column,
                   int row) {
    const int32_t node = MenuHeapAllocate(kMenuNodeBytes);
    if (node < 0) return kNoNode;
    const int32_t text_at = StoreText(MarkCreatedText(text));
    int32_t description_at = 0;
    if (!description.empty())
        description_at = StoreText(description.substr(0, kCreatedDescriptionLength));
    if (text_at < 0 || description_at < 0) {
        if (text_at >= 0) MenuHeapFree(text_at);
        MenuHeapFree(node);
        return kNoNode;
    }
    MenuNode* n = Node(node);
    *n = MenuNode{};
    n->type = kMacroItem;
    n->command = static_cast<int16_t>(column);
    n->sequence = static_cast<int16_t>(row);
    n->text = static_cast<uint16_t>(text_at);
    n->description = static_cast<uint16_t>(description_at);
    n->ring = kRingFirst;
    n->next = n->previous = static_cast<uint16_t>(node);
    if (Node(after) != nullptr) InsertAfter(node, after);
    return node;
}

int32_t AddMacroMenuItem(std::string_view text, std::string_view description, int32_t after,
                         int column, int row) {
    MenuNode* anchor = Node(after);
    const bool as_child = anchor && anchor->type == kSubmenu && anchor->first_child == kNoLink;
    const int32_t node = CreateItem(text, description, as_child ? kNoNode : after, column, row);
    MenuNode* n = Node(node);
    if (n == nullptr) return kNoNode;
    if (as_child) Node(after)->first_child = static_cast<uint16_t>(node);
    if (anchor == nullptr) n->ring = kRingFirstOfNamed;
    if (description.empty()) n->type = kSubmenu;
    if (sheet::g_settings.boxed_macro_menus != 0) {
        n->box_column = static_cast<uint8_t>(sheet::g_settings.popup_column + 1);
        n->box_row = static_cast<uint8_t>(sheet::g_settings.popup_row);
        n->box_height = 1;
    }
    return node;
}

bool AppendItem(std::string_view path, std::string_view text, std::string_view description,
                int column, int row) {
    const int32_t menu = FindByPath(path);
    const int32_t first = FirstChild(menu);
    if (first == kNoNode) return false;
    return CreateItem(text, description, LastInRing(first), column, row) != kNoNode;
}

bool SetDescription(std::string_view path, std::string_view text) {
    if (text.empty()) return false;
    MenuNode* n = Node(FindByPath(path));
    if (n == nullptr) return false;
    const int32_t at = StoreText(text.substr(0, kCreatedDescriptionLength));
    if (at < 0) return false;
    if (n->saved_description == 0)
        n->saved_description =
            n->description == kNoLink ? int16_t{-1} : static_cast<int16_t>(n->description);
    else
        FreeRunTime(n->description);
    n->description = static_cast<uint16_t>(at);
    return true;
}

bool SetAccess(int state, std::string_view path) {
    const int32_t main_first = FirstChild(g_menu_roots.root);
    switch (state) {
        case 0:
        case 1:
        case 2:
        case 3: {
            MenuNode* n = Node(FindByPath(path));
            if (n == nullptr) return false;
            if (n->access == kEnabled) n->access = static_cast<uint8_t>(state);
            return true;
        }
        case 4:
            ApplyToSubtree(SubtreeOperation::kRestoreRemoved, main_first, g_menu_roots.root);
            return false;
        case 5:
            ApplyToSubtree(SubtreeOperation::kDeleteMacroItems, main_first, g_menu_roots.root);
            return false;
        case 6:
            ApplyToSubtree(SubtreeOperation::kRestoreDescriptions, main_first, g_menu_roots.root);
            return false;
        default:
            return false;
    }
}

void ApplyToSubtree(SubtreeOperation op, int32_t first, int32_t parent) {
    const MenuNode* head = Node(first);
    if (head == nullptr) return;
    const int code = static_cast<int>(op);
    if (code <= 3 && head->access == code) return;
    std::vector<int32_t> ring;
    ForEachInRing(first, [&](int32_t at, const MenuNode&) {
        ring.push_back(at);
        return true;
    });
    for (const int32_t at : ring) {
        MenuNode* n = Node(at);
        if (code >= 4 && n->type == kDialog) continue;
        if (n->first_child != kNoLink) ApplyToSubtree(op, n->first_child, at);
        switch (op) {
            case SubtreeOperation::kEnable:
            case SubtreeOperation::kRemove:
            case SubtreeOperation::kMacroOnly:
            case SubtreeOperation::kDisable:
                if (n->type < kNotSelectable) n->access = static_cast<uint8_t>(code);
                break;
            case SubtreeOperation::kRestoreRemoved:
                if (n->access == kRemoved) n->access = kEnabled;
                break;
            case SubtreeOperation::kDeleteMacroItems:
                if (n->type == kMacroItem) {
                    if (n->first_child != kNoLink)
                        ApplyToSubtree(SubtreeOperation::kDeleteAll, n->first_child, at);
                    Unlink(at, parent);
                    DeleteNode(at);
                }
                break;
            case SubtreeOperation::kRestoreDescriptions:
                RestoreDescription(*n);
                break;
            case SubtreeOperation::kDeleteAll:
                Unlink(at, parent);
                DeleteNode(at);
                break;
        }
    }
}

void InsertAfter(int32_t node, int32_t after) {
    MenuNode* n = Node(node);
    MenuNode* a = Node(after);
    if (n == nullptr || a == nullptr || node == after) return;
    MenuNode* next = Node(a->next);
    if (next == nullptr) return;
    const bool before_first = IsFirst(*next) || a->next == after;
    n->next = a->next;
    n->previous = static_cast<uint16_t>(after);
    next->previous = static_cast<uint16_t>(node);
    a->next = static_cast<uint16_t>(node);
    n->ring = before_first ? kRingLast : kRingInner;
    if (a->ring == kRingLast) a->ring = kRingInner;
}

void Unlink(int32_t node, int32_t parent) {
    MenuNode* n = Node(node);
    if (n == nullptr) return;
    MenuNode* p = Node(parent);
    if (n->next == node) {  // alone in its ring
        if (p && p->first_child == node) p->first_child = kNoLink;
        return;
    }
    MenuNode* next = Node(n->next);
    MenuNode* previous = Node(n->previous);
    if (next == nullptr || previous == nullptr) return;
    previous->next = n->next;
    next->previous = n->previous;
    if (IsFirst(*n)) next->ring = n->ring;  // the next item is the ring's first now
    if (n->ring == kRingLast && !IsFirst(*previous)) previous->ring = kRingLast;
    if (next->next == n->next && !IsFirst(*next)) next->ring = kRingFirst;  // one item left
    if (p && p->first_child == node) p->first_child = n->next;
    n->next = n->previous = static_cast<uint16_t>(node);
    n->ring = kRingFirst;
}

std::string MenuBarLine() {
    std::string line;
    ForEachInRing(FirstChild(g_menu_roots.root), [&](int32_t, const MenuNode& n) {
        if (!ItemShown(n, false)) return true;
        const std::string shown = ShownText(NodeText(n));
        if (!line.empty()) line.push_back(' ');
        line += shown;
        return true;
    });
    if (line.size() > kMenuBarLength) line.resize(kMenuBarLength);
    return line;
}

std::string LayMenuBar() {
    std::string line;
    ForEachInRing(FirstChild(g_menu_roots.root), [&](int32_t, MenuNode& n) {
        if (!ItemShown(n, false)) return true;
        const std::string shown = ShownText(NodeText(n));
        if (!line.empty()) line.push_back(' ');
        n.box_column = static_cast<uint8_t>(std::min<size_t>(line.size(), 255));
        n.box_row = 0;
        n.box_width = static_cast<uint8_t>(std::min<size_t>(shown.size(), 255));
        line += shown;
        return true;
    });
    if (line.size() > kMenuBarLength) line.resize(kMenuBarLength);
    return line;
}

}  // namespace ui
