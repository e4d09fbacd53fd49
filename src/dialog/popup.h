// Pop-up windows: up to 16 boxes on top of the screen, each saving what lies beneath it and
// putting it back when it goes. Menus, dialogs, descriptions, the help window and message
// boxes all open through here. Positions are 0-based screen columns and rows.
//
//   CreatePopup    takes the first free entry (0: all 16 in use)       free -> hidden
//   ShowPopup      saves the screen under box and shadow, clears the box, draws shadow and
//                  frame (false: no room in the screen-save heap)        hidden -> shown
//   HidePopup      writes the saved screen back, frees its block         shown -> hidden
//   DestroyPopup   gives the entry back (hiding it first)                -> free
//
// Windows that overlap must be hidden in the reverse order of showing. The screen-save heap
// is one block of 16,000 bytes; each shown window holds (rows + 1) x (columns + 1) x 2 of it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dialog {

constexpr int kPopupWindows = 16;
constexpr int kScreenSaveHeapBytes = 16000;

constexpr uint8_t kNoShadow = 0xFF;       // shadow attribute: none
constexpr uint8_t kNoRightShadow = 0x80;  // shadow attribute bit: no columns right of the box
constexpr uint8_t kNoFrame = 0xFF;        // frame attribute: none
constexpr uint8_t kKeepColours = 0xFF;    // body attribute: the box keeps the colours under it

enum PopupState : uint8_t {
    kPopupFree = 0,
    kPopupShown = 1,
    kPopupHidden = 2,  // created, not shown
};

struct PopupWindow {
    uint8_t left;
    uint8_t top;
    uint8_t rows;
    uint8_t columns;  // of the box, one more when it has a shadow
    uint8_t body;
    uint8_t shadow;
    uint8_t frame;
    uint8_t state;        // PopupState
    uint16_t save_size;   // (rows + 1) x (columns + 1) x 2
    uint16_t save_block;  // handle in the screen-save heap, 0 none
};

struct PopupTable {
    std::array<PopupWindow, kPopupWindows + 1> windows;  // numbered 1 to 16; 0 unused
    int16_t in_use;
};
extern PopupTable g_popups;

// Every entry free, the screen-save heap empty.
void ResetPopups();

// The entry of window n, null for a number outside 1-16.
const PopupWindow* Popup(int n);

int CreatePopup(int left, int top, int columns, uint8_t body, uint8_t shadow, uint8_t frame,
                int rows);
bool ShowPopup(int n);
void HidePopup(int n);
void DestroyPopup(int n);
// Hide, then destroy.
void ClosePopup(int n);
// Create and show in one: the window's number, or 0 when either step failed (nothing is
// left behind then).
int OpenPopup(int left, int top, int columns, uint8_t body, uint8_t shadow, uint8_t frame,
              int rows);

// The inner width of a window's box: its columns without the shadow's.
int BoxColumns(const PopupWindow& w);

// A message box: 3 rows at screen row 10, as wide as the text + 2 (the text cut to 72
// characters), centred, with frame and shadow; the text on row 11. The window's number, or
// 0 when it could not be shown.
int MessageBox(std::string_view text, uint8_t attribute);

// Free bytes of the screen-save heap (tests).
int SaveHeapFree();

}  // namespace dialog
