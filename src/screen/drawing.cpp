/*
 * Draws on the text screen for the worksheet: text, attribute runs, frames, shadows, scrolling,
 * and saving and restoring what lies beneath. One group of functions takes its position,
 * rectangle, run and attribute from the shared g_drawing, which callers fill first; the direct
 * helpers take them as arguments. Callers count rows and columns from 1, and IndexOf turns them
 * into cell indices from 0. Saved rectangles are strings on the value stack, so they must be
 * restored in reverse order, whereas a saved run has a single slot.
 */
#include "screen/drawing.h"

#include <algorithm>
#include <cstring>

#include "pc/video.h"
#include "screen/colours.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"

namespace screen {

DrawingState g_drawing;

namespace {

constexpr uint16_t kStatusPort = 0x3DA;
// A status port that never changes (no colour adapter answers) must not hang the program.
constexpr int kRetraceSpin = 64;
// Cannot be mistaken for a row's offset: those are even and reach at most (50 * 80 - 1) * 2 =
// 7998.
constexpr uint16_t kSaveEnd = 0xFFFF;
constexpr int kRunCells = 80;

// A run of cells kept outside the value stack. While `busy` is set the other fields describe a
// saved run; otherwise they mean nothing.
struct SaveSlot {
    bool busy;
    int index;   // word index of the run's first cell
    int length;
    uint16_t cells[kRunCells];
};
SaveSlot g_slot;

// The characters of a frame: top-left, top, top-right, side, bottom-left, bottom, bottom-right.
struct FrameCharacters {
    uint8_t top_left, top, top_right, side, bottom_left, bottom, bottom_right;
};
constexpr FrameCharacters kSingleFrame{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9};
constexpr FrameCharacters kDoubleFrame{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC};

int ScreenCells() { return ScreenRows() * pc::kScreenColumns; }

// Column 1 of row 1 is 0, column 80 of row 25 is 1999. The result says nothing about the row's
// ends: column 81 is the first cell of the next row, so callers must cut columns themselves.
int IndexOf(int column, int row) { return (row - 1) * pc::kScreenColumns + (column - 1); }

bool WaitsForRetrace() {
    return sheet::g_settings.mono == 0 && sheet::g_settings.direct_write != 1;
}

// Every cell the worksheet family writes goes through here.
void Store(int index, uint16_t word) {
    // Cells off the screen are dropped silently, which lets callers pass runs that stick out above
    // or below. Only the index is tested, not the column.
    if (index < 0 || index >= ScreenCells()) return;
    if (WaitsForRetrace()) {
        // Each cell waits for a retrace of its own, since only one fits in a horizontal retrace.
        WaitForRetrace(kHorizontalRetrace);
        pc::g_video.cells[index] = word;
        pc::VideoNoteCellWrite(1);
        return;
    }
    pc::g_video.cells[index] = word;
}

// Reads do not wait for retrace. A cell off the screen reads as 0.
uint16_t Load(int index) { return index >= 0 && index < ScreenCells() ? pc::g_video.cells[index] : 0; }

void StoreAttribute(int index, uint8_t attribute) {
    if (index < 0 || index >= ScreenCells()) return;
    // Keeps the character and replaces the high byte: 0x0741 with attribute 0x70 becomes 0x7041.
    Store(index, static_cast<uint16_t>((Load(index) & 0x00FF) | attribute << 8));
}

void SetAttributes(int column, int row, uint8_t attribute, int count) {
    if (row < 1 || row > ScreenRows()) return;
    // The run is cut at both sides so that it cannot wrap into a neighbouring row: column -1 with
    // a count of 5 covers columns 1 to 3. A count of 0 or less changes nothing.
    const int first = std::max(column, 1);
    const int last = std::min(column + count - 1, static_cast<int>(pc::kScreenColumns));
    for (int c = first; c <= last; ++c) StoreAttribute(IndexOf(c, row), attribute);
}

// The rectangle as saved: with the shadow flag two columns and one row more, cut to the screen.
struct Rect {
    int left, top, right, bottom;
};
Rect SavedRect() {
    const DrawingState& d = g_drawing;
    Rect r{d.left, d.top, d.right, d.bottom};
    if (d.shadow) {
        r.right += 2;
        r.bottom += 1;
    }
    // Cutting comes after the shadow is added, as a box that fits may have a shadow that does not:
    // a right edge of 79 becomes 81, then 80. A rectangle wholly off the screen can end with right
    // below left, which SaveRect treats as width 0.
    r.left = std::max(r.left, 1);
    r.top = std::max(r.top, 1);
    r.right = std::min(r.right, static_cast<int>(pc::kScreenColumns));
    r.bottom = std::min(r.bottom, ScreenRows());
    return r;
}

void PutWord(char* at, uint16_t v) {
    at[0] = static_cast<char>(v & 0xFF);
    at[1] = static_cast<char>(v >> 8);
}
uint16_t GetWord(const char* at) {
    // The bytes go through uint8_t because a plain char may be signed, and a value such as 0xB3
    // would then fill the high byte with ones.
    return static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | static_cast<uint8_t>(at[1]) << 8);
}

}  // namespace

// Also forgets a saved run without redrawing it. Rectangles saved on the value stack are not
// touched.
void ResetDrawing() {
    g_drawing = DrawingState{};
    g_slot = SaveSlot{};
}

void SetRectangle(int left, int top, int right, int bottom) {
    g_drawing.left = static_cast<int16_t>(left);
    g_drawing.top = static_cast<int16_t>(top);
    g_drawing.right = static_cast<int16_t>(right);
    g_drawing.bottom = static_cast<int16_t>(bottom);
    // Both corners belong to the rectangle, so columns 10 to 19 give a width of 10. The shadow
    // flag keeps its value.
    g_drawing.width = static_cast<int16_t>(right - left + 1);
}

// --- The family proper ------------------------------------------------------------------

void WriteText() {
    // Anything but a string on top is left on the stack and nothing is drawn.
    if (!sheet::TopIs(sheet::ValueType::kString)) return;
    const std::string_view text = sheet::TopText();
    // The text is a view of the stack's top entry, so it has to be drawn before the pop.
    PutText(g_drawing.column, g_drawing.row, g_drawing.attribute, text);
    sheet::Pop();
}

// Recolours the run and leaves its characters. While the display is suspended nothing happens,
// which PutAttribute does not check.
void FillAttr() {
    if (g_display.suspended) return;
    MouseCursorHidden hidden;
    SetAttributes(g_drawing.run_column, g_drawing.run_row, g_drawing.attribute, g_drawing.run_length);
}

void FillAttrRect() {
    if (g_display.suspended) return;
    MouseCursorHidden hidden;
    const DrawingState& d = g_drawing;
    for (int r = d.top; r <= d.bottom; ++r) SetAttributes(d.left, r, d.attribute, d.right - d.left + 1);
}

void FillPointerAttr() {
    if (g_display.suspended) return;
    MouseCursorHidden hidden;
    SetAttributes(g_drawing.run_column, g_drawing.run_row, Colour(kColourPointer), g_drawing.run_length);
}

void DrawFrame(FrameKind kind) {
    const FrameCharacters& f = kind == FrameKind::kDouble ? kDoubleFrame : kSingleFrame;
    const DrawingState& d = g_drawing;
    // A frame needs at least two columns and two rows for its corners; anything smaller draws
    // nothing. The interior is never written.
    if (d.right <= d.left || d.bottom <= d.top) return;
    MouseCursorHidden hidden;
    const uint16_t a = static_cast<uint16_t>(d.attribute << 8);
    const auto cell = [a](uint8_t ch) { return static_cast<uint16_t>(a | ch); };
    // The column is tested here because Store looks only at the index, and a right side at column
    // 81 would appear in column 1 of the next row.
    auto put = [](int column, int row, uint16_t word) {
        if (column >= 1 && column <= pc::kScreenColumns && row >= 1 && row <= ScreenRows())
            Store(IndexOf(column, row), word);
    };
    put(d.left, d.top, cell(f.top_left));
    put(d.right, d.top, cell(f.top_right));
    put(d.left, d.bottom, cell(f.bottom_left));
    put(d.right, d.bottom, cell(f.bottom_right));
    for (int c = d.left + 1; c < d.right; ++c) {
        put(c, d.top, cell(f.top));
        put(c, d.bottom, cell(f.bottom));
    }
    for (int r = d.top + 1; r < d.bottom; ++r) {
        put(d.left, r, cell(f.side));
        put(d.right, r, cell(f.side));
    }
}

// The shadow is offset one row down and two columns right, and only recolours what is there. For a
// box from column 10, row 5 to column 20, row 8 it covers columns 21 and 22 of rows 6 to 8, then
// columns 12 to 22 of row 9.
void DrawShadow() {
    const DrawingState& d = g_drawing;
    MouseCursorHidden hidden;
    const uint8_t shadow = Colour(kColourShadow);
    for (int r = d.top + 1; r <= d.bottom; ++r) SetAttributes(d.right + 1, r, shadow, 2);
    SetAttributes(d.left + 2, d.bottom + 1, shadow, d.right - d.left + 1);
}

// The shadow flag is raised only for this save, so that SaveRect includes the cells DrawShadow
// will recolour. The rectangle stays set for DrawBoxWithShadow, which has to be called after this.
bool SaveBoxWithShadow(int left, int top, int right, int bottom) {
    SetRectangle(left, top, right, bottom);
    g_drawing.shadow = true;
    const bool saved = SaveRect();
    g_drawing.shadow = false;
    return saved;
}

void DrawBoxWithShadow(uint8_t attribute) {
    g_drawing.attribute = attribute;
    DrawFrame(FrameKind::kSingle);
    DrawShadow();
}

// Pushes the area as a string: a width byte, then for each row its byte offset in screen memory
// and its cells, then the end word. An area of 10 by 3 takes 1 + 3 * (2 + 20) + 2 = 69 bytes.
// False means that nothing was saved. A save cut short at kSaveLimit returns true with save_failed
// set and holds only the upper rows.
bool SaveRect() {
    MouseCursorHidden hidden;
    const Rect r = SavedRect();
    const int width = std::max(r.right - r.left + 1, 0);
    const int start = sheet::TextEnd();
    // The 2 bytes beyond kSaveLimit are for the end word, as the rows themselves stop at the
    // limit. The least that makes sense is 3 bytes, the width and the end word.
    const int room = std::min(sheet::TextRoom(), kSaveLimit + 2 - start);
    if (room < 3 || sheet::PushStringOfLength(room) != sheet::StackStatus::kOk) {
        g_drawing.save_failed = true;
        return false;
    }
    char* base = sheet::TextData(sheet::Top());
    int at = 0;
    base[at++] = static_cast<char>(width);
    for (int row = r.top; row <= r.bottom && width > 0; ++row) {
        // Tested before the row is begun, so the string holds whole rows only.
        if (start + at + 2 + 2 * width > kSaveLimit) {
            g_drawing.save_failed = true;
            break;
        }
        const int index = IndexOf(r.left, row);
        PutWord(base + at, static_cast<uint16_t>(index * 2));
        at += 2;
        for (int c = 0; c < width; ++c, at += 2) PutWord(base + at, Load(index + c));
    }
    PutWord(base + at, kSaveEnd);
    // The string was pushed with all the room available; now that its length is known, the unused
    // rest is given back.
    at += 2;
    (void)sheet::TruncateTop(at);
    return true;
}

// Puts back the rectangle on top of the stack and pops it, which uncovers the one saved before it.
// When the top is no string or is shorter than 3 bytes, it returns false and leaves the stack as
// it was.
bool RestoreRect() {
    if (!sheet::TopIs(sheet::ValueType::kString)) return false;
    const std::string_view saved = sheet::TopText();
    if (saved.size() < 3) return false;
    MouseCursorHidden hidden;
    const int width = static_cast<uint8_t>(saved[0]);
    size_t at = 1;
    while (at + 2 <= saved.size()) {
        const uint16_t offset = GetWord(saved.data() + at);
        at += 2;
        if (offset == kSaveEnd) break;
        // A row without all its cells is not drawn, and the string is still popped.
        if (at + 2 * static_cast<size_t>(width) > saved.size()) break;
        const int index = offset / 2;
        for (int c = 0; c < width; ++c, at += 2) Store(index + c, GetWord(saved.data() + at));
    }
    sheet::Pop();
    return true;
}

void SaveRun() {
    // A run already held is kept and the new request ignored, so the first must be restored or
    // freed before another can be saved.
    if (g_slot.busy) return;
    MouseCursorHidden hidden;
    const DrawingState& d = g_drawing;
    // The limit matches the slot's array; longer runs are cut to 80 cells.
    const int length = std::clamp<int>(d.run_length, 0, kRunCells);
    g_slot.busy = true;
    g_slot.index = IndexOf(d.run_column, d.run_row);
    g_slot.length = length;
    for (int i = 0; i < length; ++i) g_slot.cells[i] = Load(g_slot.index + i);
}

void RestoreRun() {
    if (!g_slot.busy) return;
    MouseCursorHidden hidden;
    for (int i = 0; i < g_slot.length; ++i) Store(g_slot.index + i, g_slot.cells[i]);
    g_slot.busy = false;
}

// Gives the slot up without redrawing, for when the screen has moved on and the old cells are no
// longer wanted.
void FreeRun() { g_slot.busy = false; }

bool RunSaved() { return g_slot.busy; }

// `index` counts cells from 0, and the run may pass the end of a row into the next. Cells off the
// screen are skipped here, and CopyFromScreen delivers them as 0.
void CopyToScreen(int index, const uint16_t* cells, int n) {
    MouseCursorHidden hidden;
    for (int i = 0; i < n; ++i) Store(index + i, cells[i]);
}

void CopyFromScreen(int index, uint16_t* cells, int n) {
    MouseCursorHidden hidden;
    for (int i = 0; i < n; ++i) cells[i] = Load(index + i);
}

void ScrollUp(int n) {
    const DrawingState& d = g_drawing;
    MouseCursorHidden hidden;
    // The BIOS counts rows and columns from 0, hence the - 1 on each corner. With n = 0 the whole
    // rectangle is cleared.
    pc::BiosScrollUp(n, kPlainAttribute, d.top - 1, d.left - 1, d.bottom - 1, d.right - 1);
}

void ScrollDown(int n) {
    const DrawingState& d = g_drawing;
    MouseCursorHidden hidden;
    pc::BiosScrollDown(n, kPlainAttribute, d.top - 1, d.left - 1, d.bottom - 1, d.right - 1);
}

void SetCursorPosition() { pc::BiosSetCursorPosition(g_drawing.row - 1, g_drawing.column - 1); }

void ClearScreen() {
    MouseCursorHidden hidden;
    // Scrolling by 0 lines clears the window, here the whole screen in the colour of worksheet
    // cells.
    pc::BiosScrollUp(0, Colour(kColourCells), 0, 0, ScreenRows() - 1, pc::kScreenColumns - 1);
}

// --- Direct helpers -----------------------------------------------------------------------

void PutText(int column, int row, uint8_t attribute, std::string_view text) {
    if (row < 1 || row > ScreenRows() || column > pc::kScreenColumns) return;
    MouseCursorHidden hidden;
    const uint16_t a = static_cast<uint16_t>(attribute << 8);
    const int index = IndexOf(std::max(column, 1), row);
    // Characters left of the screen are dropped: at column -1 the first two are skipped and the
    // third lands in column 1.
    const size_t skip = column < 1 ? static_cast<size_t>(1 - column) : 0;
    if (skip >= text.size()) return;
    // The text is cut only at the end of the screen, so one that passes column 80 goes on in the
    // next row. Callers that want it to stop there must shorten it.
    const int n = std::min(static_cast<int>(text.size() - skip), ScreenCells() - index);
    const char* from = text.data() + skip;
    if (WaitsForRetrace()) {
        for (int i = 0; i < n; ++i) Store(index + i, static_cast<uint16_t>(a | static_cast<uint8_t>(from[i])));
        return;
    }
    uint16_t* to = pc::g_video.cells + index;
    for (int i = 0; i < n; ++i) to[i] = static_cast<uint16_t>(a | static_cast<uint8_t>(from[i]));
}

void PutFill(int column, int row, uint8_t attribute, char ch, int count) {
    if (row < 1 || row > ScreenRows() || count <= 0) return;
    MouseCursorHidden hidden;
    const uint16_t word = static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(ch));
    const int first = std::max(column, 1);
    // Unlike PutText, a fill ends with its row: 10 characters from column 78 cover columns 78 to
    // 80 only.
    const int last = std::min(column + count - 1, static_cast<int>(pc::kScreenColumns));
    if (WaitsForRetrace()) {
        for (int c = first; c <= last; ++c) Store(IndexOf(c, row), word);
        return;
    }
    std::fill(pc::g_video.cells + IndexOf(first, row), pc::g_video.cells + IndexOf(last, row) + 1, word);
}

void PutAttribute(int column, int row, uint8_t attribute, int count) {
    MouseCursorHidden hidden;
    SetAttributes(column, row, attribute, count);
}

// The first loop lets a retrace already under way run out and the second waits for the next to
// begin, so the caller gets a whole one and not the tail. Each loop gives up after kRetraceSpin
// reads: a port stuck at 0xFF uses up the first, one stuck at 0 the second.
void WaitForRetrace(uint8_t bits) {
    for (int i = 0; i < kRetraceSpin && (pc::VideoPortIn(kStatusPort) & bits); ++i) {
    }
    for (int i = 0; i < kRetraceSpin && !(pc::VideoPortIn(kStatusPort) & bits); ++i) {
    }
}

uint16_t CellAt(int column, int row) {
    // The column has to be tested as well as the row, or column 81 would return the first cell of
    // the row below.
    if (column < 1 || column > pc::kScreenColumns || row < 1 || row > ScreenRows()) return 0;
    return Load(IndexOf(column, row));
}

}  // namespace screen
