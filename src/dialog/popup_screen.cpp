#include "dialog/popup_screen.h"

#include <algorithm>
#include <array>

#include "pc/video.h"
#include "screen/video.h"

namespace dialog {

namespace {

constexpr int kShadowColour = 22;

// Single frame: top-left, top, top-right, side, bottom-left, bottom, bottom-right.
constexpr unsigned char kFrame[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr unsigned char kSeparatorLeft = 0xC3;
constexpr unsigned char kSeparatorLine = 0xC4;
constexpr unsigned char kSeparatorRight = 0xB4;

bool OnScreen(int column, int row) {
    const PopupScreen s = CurrentPopupScreen();
    return column >= 0 && row >= 0 && column < s.columns && row < s.rows;
}

void PutCharacter(int column, int row, uint8_t attribute, unsigned char ch) {
    if (!OnScreen(column, row)) return;
    uint16_t& cell = pc::ScreenCell(row, column);
    const uint16_t kept = attribute == 0xFF ? static_cast<uint16_t>(cell & 0xFF00)
                                            : static_cast<uint16_t>(attribute << 8);
    cell = static_cast<uint16_t>(kept | ch);
}

}  // namespace

PopupScreen CurrentPopupScreen() {
    return {pc::g_video.rows, pc::g_video.columns};
}

PopupScreenWrite::PopupScreenWrite() {}
PopupScreenWrite::~PopupScreenWrite() {}

uint16_t GetScreenCell(int column, int row) {
    return OnScreen(column, row) ? pc::ScreenCell(row, column) : 0;
}

void PutScreenCell(int column, int row, uint16_t cell) {
    if (OnScreen(column, row)) pc::ScreenCell(row, column) = cell;
}

void WriteScreenText(int column, int row, uint8_t attribute, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        PutCharacter(column + static_cast<int>(i), row, attribute,
                     static_cast<unsigned char>(text[i]));
}

void FillScreenText(int column, int row, uint8_t attribute, char ch, int count) {
    for (int i = 0; i < count; ++i)
        PutCharacter(column + i, row, attribute, static_cast<unsigned char>(ch));
}

void FillScreenAttributes(int left, int top, int right, int bottom, uint8_t attribute) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (OnScreen(c, r)) {
                uint16_t& cell = pc::ScreenCell(r, c);
                cell = static_cast<uint16_t>((cell & 0x00FF) | (attribute << 8));
            }
}

void ClearScreenRect(int left, int top, int right, int bottom, uint8_t attribute) {
    pc::BiosScrollUp(0, attribute, top, left, bottom, right);
}

void BlankScreenCharacters(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) PutCharacter(c, r, 0xFF, ' ');
}

void DrawScreenFrame(int left, int top, int columns, int rows, uint8_t attribute) {
    if (columns < 2 || rows < 2) return;
    const int right = left + columns - 1;
    const int bottom = top + rows - 1;
    PutCharacter(left, top, attribute, kFrame[0]);
    PutCharacter(right, top, attribute, kFrame[2]);
    PutCharacter(left, bottom, attribute, kFrame[4]);
    PutCharacter(right, bottom, attribute, kFrame[6]);
    for (int c = left + 1; c < right; ++c) {
        PutCharacter(c, top, attribute, kFrame[1]);
        PutCharacter(c, bottom, attribute, kFrame[5]);
    }
    for (int r = top + 1; r < bottom; ++r) {
        PutCharacter(left, r, attribute, kFrame[3]);
        PutCharacter(right, r, attribute, kFrame[3]);
    }
}

void DrawScreenSeparator(int left, int row, int columns, uint8_t attribute) {
    if (columns < 2) return;
    PutCharacter(left, row, attribute, kSeparatorLeft);
    for (int c = left + 1; c < left + columns - 1; ++c)
        PutCharacter(c, row, attribute, kSeparatorLine);
    PutCharacter(left + columns - 1, row, attribute, kSeparatorRight);
}

void PlaceScreenCursor(int column, int row) {
    const PopupScreen s = CurrentPopupScreen();
    pc::BiosSetCursorPosition(std::clamp(row, 0, s.rows - 1), std::clamp(column, 0, s.columns - 1));
}

void EditCursorShape(bool insert) {
    const bool mono = pc::g_video.mode == 7;
    if (insert)
        pc::BiosSetCursorShape(mono ? 9 : 5, mono ? 12 : 7);
    else
        pc::BiosSetCursorShape(mono ? 10 : 6, mono ? 12 : 7);
}

void HideScreenCursor() {
    pc::BiosSetCursorShape(static_cast<uint8_t>(pc::g_video.cursor_start | pc::kCursorHidden),
                           pc::g_video.cursor_end);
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
    return screen::Colour(kShadowColour);
}

uint8_t* SaveHeapBytes() {
    static std::array<uint8_t, 16000> heap;
    return heap.data();
}

}  // namespace dialog
