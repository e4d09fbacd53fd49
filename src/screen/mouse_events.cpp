/*
 * Keeps a software mouse cursor on the text screen and a ring of button presses for the program to
 * collect. OnMouse feeds both from the driver: it moves the mark and queues presses, which
 * TakeMouseEvent hands on in order of arrival. Mark and Unmark work as a pair around one saved
 * attribute, and hiding and the exclusion rectangle decide whether Mark may act. StartMouse has to
 * find a driver before hiding, excluding or taking events has an effect.
 */
#include "screen/mouse_events.h"

#include <algorithm>

#include "pc/dos_file.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace screen {

MouseEvents g_mouse_events;

namespace {

constexpr uint16_t kAllMouseEvents = 31;
constexpr int kExclusionMargin = 2;

// Slot 15 is followed by slot 0.
int16_t Next(int16_t i) { return static_cast<int16_t>((i + 1) % kMouseEventSlots); }

int CharacterHeight() { return pc::g_video.char_height > 0 ? pc::g_video.char_height : 8; }

MouseCursor& Cursor() { return g_mouse_events.cursor; }

bool OnScreen(int column, int row) {
    return column >= 0 && column < pc::kScreenColumns && row >= 0 && row < pc::g_video.rows;
}

// With columns 10 to 20 excluded, the margin keeps the cursor off columns 8 to 22.
bool Excluded(int column, int row) {
    const MouseCursor& c = Cursor();
    return c.excluding && column >= c.exclude_left - kExclusionMargin && column <= c.exclude_right + kExclusionMargin &&
           row >= c.exclude_top - kExclusionMargin && row <= c.exclude_bottom + kExclusionMargin;
}

void Unmark() {
    MouseCursor& c = Cursor();
    if (!c.marked) return;
    // Cleared before the screen check, so a mark that now lies outside the screen is forgotten
    // without touching memory.
    c.marked = false;
    if (!OnScreen(c.marked_column, c.marked_row)) return;
    uint16_t& cell = pc::ScreenCell(c.marked_row, c.marked_column);
    // Only the attribute is put back; a character written since then stays.
    cell = static_cast<uint16_t>((cell & 0x00FF) | c.saved_attribute << 8);
}

void Mark() {
    MouseCursor& c = Cursor();
    if (c.marked || c.hide_count > 0 || !OnScreen(c.column, c.row) || Excluded(c.column, c.row)) return;
    uint16_t& cell = pc::ScreenCell(c.row, c.column);
    // The exchange loses the intensity bit, so it cannot be undone by repeating it: 0x1E becomes
    // 0x61, and 0x61 would become 0x16. Hence the saved copy.
    c.saved_attribute = static_cast<uint8_t>(cell >> 8);
    cell = static_cast<uint16_t>((cell & 0x00FF) | ExchangedColours(c.saved_attribute) << 8);
    c.marked = true;
    c.marked_column = c.column;
    c.marked_row = c.row;
}

// The driver's handler: movement moves the software cursor; presses of the left and right
// button are queued, in text cells.
void OnMouse(uint16_t events, uint16_t, int x, int y) {
    const auto column = static_cast<int16_t>(x / 8);
    const auto row = static_cast<int16_t>(y / CharacterHeight());
    MouseCursor& c = Cursor();
    if (column != c.column || row != c.row) {
        c.column = column;
        c.row = row;
        // While hidden only the position is kept; the last ShowMouseCursor then marks the cell
        // where the mouse has got to.
        if (c.hide_count == 0) {
            Unmark();
            Mark();
        }
    }
    // One call can report both buttons; the left press is then queued first.
    MouseRecord r{MouseButtonPressed::kLeft, column, row};
    if (events & pc::kMouseLeftDown) QueueMouseEvent(r);
    if (events & pc::kMouseRightDown) {
        r.button = MouseButtonPressed::kRight;
        QueueMouseEvent(r);
    }
}

}  // namespace

void ResetMouseEvents() { g_mouse_events = MouseEvents{}; }

void StartMouse() {
    g_mouse_events.read = g_mouse_events.write = 0;
    Cursor() = MouseCursor{};
    g_mouse_events.present = pc::MouseReset() > 0;
    if (!g_mouse_events.present) return;
    pc::MouseSetHorizontalRange(0, pc::kScreenColumns * 8 - 1);
    // 25 rows of 16 lines give 0 to 399, and 399 / 16 is row 24, the last one.
    pc::MouseSetVerticalRange(0, pc::g_video.rows * CharacterHeight() - 1);
    pc::MouseSetHandler(kAllMouseEvents, OnMouse);
    pc::MouseSetPosition(0, 0);
    Mark();
}

void MarkMouseAbsent() {
    g_mouse_events.present = false;
    Cursor() = MouseCursor{};
}

void StopMouse() {
    if (g_mouse_events.present) {
        Unmark();
        pc::MouseReset();
    }
    g_mouse_events.present = false;
}

bool MouseEventWaiting() { return g_mouse_events.present && g_mouse_events.read != g_mouse_events.write; }

bool TakeMouseEvent() {
    if (!MouseEventWaiting()) return false;
    // Copied before read advances, because advancing frees the slot for the next press.
    g_mouse_events.current = g_mouse_events.ring[g_mouse_events.read];
    g_mouse_events.read = Next(g_mouse_events.read);
    return true;
}

void QueueMouseEvent(const MouseRecord& event) {
    // Equal indexes mean an empty ring, so one slot stays free and at most 15 presses wait.
    if (Next(g_mouse_events.write) == g_mouse_events.read) {
        // Full: the click is lost, and the user hears so (a BEL on standard output).
        uint32_t done = 0;
        (void)pc::DosWrite(1, "\a", 1, done);
        return;
    }
    g_mouse_events.ring[g_mouse_events.write] = event;
    g_mouse_events.write = Next(g_mouse_events.write);
}

void HideMouseCursor() {
    if (!g_mouse_events.present) return;
    if (Cursor().hide_count++ == 0) Unmark();
}

void ShowMouseCursor() {
    // A show without a matching hide is ignored, which keeps the count from going below zero.
    if (!g_mouse_events.present || Cursor().hide_count == 0) return;
    if (--Cursor().hide_count == 0) Mark();
}

void ExcludeMouseRect(int left, int top, int right, int bottom) {
    if (!g_mouse_events.present) return;
    MouseCursor& c = Cursor();
    c.excluding = true;
    c.exclude_left = static_cast<int16_t>(left);
    c.exclude_top = static_cast<int16_t>(top);
    c.exclude_right = static_cast<int16_t>(right);
    c.exclude_bottom = static_cast<int16_t>(bottom);
    if (c.marked && Excluded(c.marked_column, c.marked_row)) Unmark();
}

void EndMouseExclusion() {
    if (!g_mouse_events.present) return;
    Cursor().excluding = false;
    // Has no effect while the cursor is still hidden or already marked.
    Mark();
}

void SetMouseRows(int rows) {
    if (!g_mouse_events.present) return;
    // At least one row, so the range never ends below zero.
    pc::MouseSetVerticalRange(0, std::max(rows, 1) * CharacterHeight() - 1);
}

}  // namespace screen
