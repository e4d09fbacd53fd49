#include "dialog/popup.h"

#include <algorithm>
#include <cstring>

#include "dialog/popup_screen.h"

namespace dialog {

PopupTable g_popups;

namespace {

// --- The screen-save heap: first fit over 16,000 bytes -----------------------------------

struct SaveBlock {
    uint16_t offset;
    uint16_t size;  // 0: the record is unused
};

struct SaveHeap {
    std::array<SaveBlock, kPopupWindows> blocks;  // handle h is blocks[h - 1]
};
SaveHeap g_save_heap;

// The handle of a new block of `size` bytes at the lowest place it fits, 0 when none.
uint16_t AllocateSave(int size) {
    if (size <= 0 || size > kScreenSaveHeapBytes) return 0;
    int slot = -1;
    std::array<const SaveBlock*, kPopupWindows> used{};
    int count = 0;
    for (int i = 0; i < kPopupWindows; ++i) {
        const SaveBlock& b = g_save_heap.blocks[i];
        if (b.size != 0)
            used[count++] = &b;
        else if (slot < 0)
            slot = i;
    }
    if (slot < 0) return 0;
    std::sort(used.begin(), used.begin() + count,
              [](const SaveBlock* a, const SaveBlock* b) { return a->offset < b->offset; });
    int at = 0;
    for (int i = 0; i < count && at + size > used[i]->offset; ++i)
        at = std::max(at, used[i]->offset + used[i]->size);
    if (at + size > kScreenSaveHeapBytes) return 0;
    g_save_heap.blocks[slot] = {static_cast<uint16_t>(at), static_cast<uint16_t>(size)};
    return static_cast<uint16_t>(slot + 1);
}

SaveBlock* FindSave(uint16_t handle) {
    if (handle == 0 || handle > kPopupWindows) return nullptr;
    SaveBlock& b = g_save_heap.blocks[handle - 1];
    return b.size != 0 ? &b : nullptr;
}

void FreeSave(uint16_t handle) {
    if (SaveBlock* b = FindSave(handle)) *b = {};
}

PopupWindow* Entry(int n) {
    return n >= 1 && n <= kPopupWindows ? &g_popups.windows[n] : nullptr;
}

bool HasShadow(const PopupWindow& w) {
    return w.shadow != kNoShadow;
}

// The area the save block covers: rows top to top + rows, columns left to left + columns.
int SavedRows(const PopupWindow& w) {
    return w.rows + 1;
}
int SavedColumns(const PopupWindow& w) {
    return w.columns + 1;
}

// Copies between the screen and the block, a row at a time; cells off the screen are
// skipped.
void CopySaved(const PopupWindow& w, uint8_t* block, bool to_screen) {
    const int columns = SavedColumns(w);
    std::array<uint16_t, 256> row{};
    for (int r = 0; r < SavedRows(w); ++r) {
        uint8_t* at = block + 2 * r * columns;
        if (to_screen) {
            std::memcpy(row.data(), at, static_cast<size_t>(columns) * 2);
            CopyRowToScreen(w.left, w.top + r, row.data(), columns);
        } else {
            CopyRowFromScreen(w.left, w.top + r, row.data(), columns);
            std::memcpy(at, row.data(), static_cast<size_t>(columns) * 2);
        }
    }
}

// The shadow: the columns right of the box (two, one when the box ends one column before
// the screen's edge, none at the edge or with bit 7 set) from the box's second row to the
// row below it, and the row below the box from its third column to the shadow's end.
void DrawShadow(const PopupWindow& w) {
    const PopupScreen screen = CurrentPopupScreen();
    const int right = w.left + BoxColumns(w) - 1;
    const int bottom = w.top + w.rows - 1;
    int side = std::clamp(screen.columns - 1 - right, 0, 2);
    if (w.shadow & kNoRightShadow) side = 0;
    const auto attribute = static_cast<uint8_t>(w.shadow & 0x7F);
    if (side > 0) FillScreenAttributes(right + 1, w.top + 1, right + side, bottom + 1, attribute);
    if (bottom + 1 < screen.rows)
        FillScreenAttributes(w.left + 2, bottom + 1, right + side, bottom + 1, attribute);
}

}  // namespace

void ResetPopups() {
    g_popups = PopupTable{};
    g_save_heap = SaveHeap{};
}

const PopupWindow* Popup(int n) {
    return Entry(n);
}

int BoxColumns(const PopupWindow& w) {
    return HasShadow(w) ? w.columns - 1 : w.columns;
}

int CreatePopup(int left, int top, int columns, uint8_t body, uint8_t shadow, uint8_t frame,
                int rows) {
    for (int n = 1; n <= kPopupWindows; ++n) {
        PopupWindow& w = g_popups.windows[n];
        if (w.state != kPopupFree) continue;
        w = PopupWindow{};
        w.left = static_cast<uint8_t>(std::clamp(left, 0, 255));
        w.top = static_cast<uint8_t>(std::clamp(top, 0, 255));
        w.rows = static_cast<uint8_t>(std::clamp(rows, 1, 254));
        w.columns =
            static_cast<uint8_t>(std::clamp(columns + (shadow != kNoShadow ? 1 : 0), 1, 254));
        w.body = body;
        w.shadow = shadow;
        w.frame = frame;
        w.state = kPopupHidden;
        // a box larger than 16 bits can count is kept too large rather than cut small
        w.save_size = static_cast<uint16_t>(std::min(SavedRows(w) * SavedColumns(w) * 2, 0xFFFF));
        ++g_popups.in_use;
        return n;
    }
    return 0;
}

bool ShowPopup(int n) {
    PopupWindow* w = Entry(n);
    if (!w || w->state != kPopupHidden) return w && w->state == kPopupShown;
    const uint16_t handle = AllocateSave(w->save_size);
    if (handle == 0) return false;
    w->save_block = handle;
    PopupScreenWrite guard;
    CopySaved(*w, SaveHeapBytes() + FindSave(handle)->offset, false);
    const int right = w->left + BoxColumns(*w) - 1;
    const int bottom = w->top + w->rows - 1;
    if (w->body == kKeepColours)
        BlankScreenCharacters(w->left, w->top, right, bottom);
    else
        ClearScreenRect(w->left, w->top, right, bottom, w->body);
    if (HasShadow(*w)) DrawShadow(*w);
    if (w->frame != kNoFrame) DrawScreenFrame(w->left, w->top, BoxColumns(*w), w->rows, w->frame);
    w->state = kPopupShown;
    return true;
}

void HidePopup(int n) {
    PopupWindow* w = Entry(n);
    if (!w || w->state != kPopupShown) return;
    if (const SaveBlock* b = FindSave(w->save_block)) {
        PopupScreenWrite guard;
        CopySaved(*w, SaveHeapBytes() + b->offset, true);
    }
    FreeSave(w->save_block);
    w->save_block = 0;
    w->state = kPopupHidden;
}

void DestroyPopup(int n) {
    PopupWindow* w = Entry(n);
    if (!w || w->state == kPopupFree) return;
    HidePopup(n);
    *w = PopupWindow{};
    --g_popups.in_use;
}

void ClosePopup(int n) {
    DestroyPopup(n);
}

int OpenPopup(int left, int top, int columns, uint8_t body, uint8_t shadow, uint8_t frame,
              int rows) {
    const int n = CreatePopup(left, top, columns, body, shadow, frame, rows);
    if (n == 0) return 0;
    if (!ShowPopup(n)) {
        DestroyPopup(n);
        return 0;
    }
    return n;
}

int MessageBox(std::string_view text, uint8_t attribute) {
    constexpr int kLongest = 72;
    constexpr int kRow = 10;
    text = text.substr(0, kLongest);
    const int length = static_cast<int>(text.size());
    const int left = (CurrentPopupScreen().columns - length) / 2;
    const int n = OpenPopup(left, kRow, length + 2, attribute, ShadowAttribute(), attribute, 3);
    if (n != 0) {
        PopupScreenWrite guard;
        WriteScreenText(left + 1, kRow + 1, attribute, text);
    }
    return n;
}

int SaveHeapFree() {
    int used = 0;
    for (const SaveBlock& b : g_save_heap.blocks) used += b.size;
    return kScreenSaveHeapBytes - used;
}

}  // namespace dialog
