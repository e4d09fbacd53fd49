/*
 * Carries the pop-up windows' drawing to the screen layer and hands out the memory for saved
 * screens. Text goes through WriteScreenText, which splits on the attribute: an ordinary one is
 * written in a single call, 0xFF cell by cell so that each cell keeps its own colours. Row copies
 * and attribute fills are cut to the size CurrentPopupScreen reports. None of the drawing
 * functions hides the mouse cursor itself, so callers must hold a PopupScreenWrite around them.
 */
#include "dialog/popup_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "pc/dos_memory.h"
#include "pc/video.h"
#include "screen/colours.h"
#include "screen/drawing.h"
#include "screen/mouse_events.h"
#include "screen/popup_video.h"
#include "screen/video.h"
#include "ui/resources.h"

namespace dialog {

namespace {

constexpr uint8_t kKeepAttribute = 0xFF;

constexpr char kSeparatorLeft = '\xC3';
constexpr char kSeparatorLine = '\xC4';
constexpr char kSeparatorRight = '\xB4';

bool OnScreen(int column, int row) {
    const PopupScreen s = CurrentPopupScreen();
    return column >= 0 && row >= 0 && column < s.columns && row < s.rows;
}

// Text in the colours already on the screen, cell by cell.
void WriteKeepingColours(int column, int row, std::string_view text) {
    // A cell holding 0x1F41 has attribute 0x1F, so a B written there leaves 0x1F42. Neighbours may
    // differ, hence one read per cell; cells off the screen are skipped before ScreenCell is
    // indexed.
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (!OnScreen(c, row)) continue;
        const auto attribute = static_cast<uint8_t>(pc::ScreenCell(row, c) >> 8);
        screen::PopupWrite(c, row, attribute, ' ', text.substr(i, 1), 1);
    }
}

}  // namespace

// The pop-up family's geometry once the display is set up; the screen's own before that.
PopupScreen CurrentPopupScreen() {
    const screen::PopupVideo& v = screen::g_popup_video;
    // Each dimension is held to what the screen has: 50 rows set here on a 25-row screen give 25.
    if (v.rows > 0 && v.columns > 0)
        return {std::min(v.rows, pc::g_video.rows), std::min(v.columns, pc::kScreenColumns)};
    return {pc::g_video.rows, pc::g_video.columns};
}

// Hide and show stay paired: the destructor runs on early returns too, and the deleted copies
// prevent a second show for one hide.
PopupScreenWrite::PopupScreenWrite() {
    screen::HideMouseCursor();
}
PopupScreenWrite::~PopupScreenWrite() {
    screen::ShowMouseCursor();
}

void CopyRowFromScreen(int column, int row, uint16_t* cells, int n) {
    if (row < 0 || row >= CurrentPopupScreen().rows) return;
    // On 80 columns, 10 cells from column 75 become 5; from column 80 on nothing is copied.
    n = std::min(n, CurrentPopupScreen().columns - column);
    if (n > 0) screen::CopyFromScreen(row * pc::kScreenColumns + column, cells, n);
}

void CopyRowToScreen(int column, int row, const uint16_t* cells, int n) {
    if (row < 0 || row >= CurrentPopupScreen().rows) return;
    n = std::min(n, CurrentPopupScreen().columns - column);
    if (n > 0) screen::CopyToScreen(row * pc::kScreenColumns + column, cells, n);
}

void WriteScreenText(int column, int row, uint8_t attribute, std::string_view text) {
    if (attribute == kKeepAttribute) {
        WriteKeepingColours(column, row, text);
        return;
    }
    screen::PopupWrite(column, row, attribute, ' ', text, static_cast<int>(text.size()));
}

void FillScreenText(int column, int row, uint8_t attribute, char ch, int count) {
    // A negative count cast to size_t would become a huge length.
    if (count > 0)
        WriteScreenText(column, row, attribute, std::string(static_cast<size_t>(count), ch));
}

void FillScreenAttributes(int left, int top, int right, int bottom, uint8_t attribute) {
    const PopupScreen s = CurrentPopupScreen();
    right = std::min(right, s.columns - 1);
    bottom = std::min(bottom, s.rows - 1);
    if (left > right || top > bottom) return;
    screen::PopupFillAttributes(std::max(left, 0), std::max(top, 0), right, bottom, attribute);
}

void ClearScreenRect(int left, int top, int right, int bottom, uint8_t attribute) {
    screen::PopupScroll(left, top, right, bottom, 0, attribute);
}

void BlankScreenCharacters(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        WriteKeepingColours(left, r,
                            std::string(static_cast<size_t>(std::max(right - left + 1, 0)), ' '));
}

void DrawScreenFrame(int left, int top, int columns, int rows, uint8_t attribute) {
    screen::PopupFrame(left, top, columns, attribute, rows);
}

void DrawScreenSeparator(int left, int row, int columns, uint8_t attribute) {
    // The two end pieces need two cells, and an empty string has no front or back. Five columns
    // give 0xC3, three times 0xC4, 0xB4.
    if (columns < 2) return;
    std::string line(static_cast<size_t>(columns), kSeparatorLine);
    line.front() = kSeparatorLeft;
    line.back() = kSeparatorRight;
    WriteScreenText(left, row, attribute, line);
}

void PlaceScreenCursor(int column, int row) {
    screen::PopupSetCursor(column, row);
}

void EditCursorShape(bool insert) {
    screen::PopupEditCursor(insert);
}

void HideScreenCursor() {
    screen::HideCursor();
}

CursorState SaveCursor() {
    const pc::VideoMemory& v = pc::g_video;
    return {v.cursor_row, v.cursor_column, v.cursor_start, v.cursor_end};
}

void RestoreCursor(const CursorState& state) {
    pc::BiosSetCursorShape(state.start, state.end);
    pc::BiosSetCursorPosition(state.row, state.column);
}

uint8_t ShadowAttribute() {
    return screen::Colour(screen::kColourShadow);
}

// The block the resource loader took for it; a heap of its own while no application is
// loaded (tests of the windows alone).
uint8_t* SaveHeapBytes() {
    // The size must equal kScreenSaveHeapBytes in popup.h. A window has to be saved and restored
    // through the same memory, so the resource block must not come or go while one is shown.
    static_assert(ui::kScreenSaveBytes == 16000);
    if (uint8_t* block = pc::SegmentPointer(ui::g_resource_blocks.screen_save)) return block;
    static std::array<uint8_t, ui::kScreenSaveBytes> own;
    return own.data();
}

}  // namespace dialog
