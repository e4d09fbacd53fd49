// The mouse as the program sees it: the driver's handler queues button presses in a ring
// of 16 events, which the key pipeline takes one at a time into the mouse record, and moves
// the software mouse cursor: the cell under the mouse shows its colours exchanged
// (foreground and background swapped, blink cleared) and gets its own attribute back when
// the mouse moves on. Drawing code hides the cursor while it writes (the hide counter
// nests), and an exclusion rectangle keeps it off a part of the screen.
#pragma once

#include <cstdint>

namespace screen {

enum class MouseButtonPressed : uint8_t { kLeft, kRight };

struct MouseRecord {
    MouseButtonPressed button;
    int16_t column;  // screen cell, from 0
    int16_t row;
};

// The software cursor; screen cells counted from 0, as the driver's position.
struct MouseCursor {
    int16_t column;           // where the mouse is
    int16_t row;
    int16_t hide_count;       // > 0: hidden
    bool marked;              // a cell shows the cursor
    int16_t marked_column;
    int16_t marked_row;
    uint8_t saved_attribute;  // that cell's own attribute
    bool excluding;           // the cursor stays hidden inside the rectangle, widened by 2
    int16_t exclude_left;
    int16_t exclude_top;
    int16_t exclude_right;
    int16_t exclude_bottom;
};

constexpr int kMouseEventSlots = 16;
struct MouseEvents {
    bool present;
    MouseRecord ring[kMouseEventSlots];
    int16_t read;
    int16_t write;
    MouseRecord current;  // the event taken last
    MouseCursor cursor;
};
extern MouseEvents g_mouse_events;

// No mouse, nothing queued.
void ResetMouseEvents();

// Resets the driver; with one: ranges over the whole screen, the handler for every event,
// the pointer at the top left and the software cursor shown there. Without a driver the
// mouse is absent.
void StartMouse();
// The mouse setting is -1: the mouse counts as absent.
void MarkMouseAbsent();
// Shutdown: resets the driver when a mouse is present.
void StopMouse();

bool MouseEventWaiting();
// Takes the oldest event into g_mouse_events.current; false when none waits.
bool TakeMouseEvent();

// Queues an event as the driver's handler does; a full ring drops it with a beep.
void QueueMouseEvent(const MouseRecord& event);

// The software cursor. Hide and show nest; showing again marks the cell under the mouse
// (unless excluded). Without a mouse they do nothing.
void HideMouseCursor();
void ShowMouseCursor();
// Keeps the cursor hidden while it lies within 2 cells of the rectangle (0-based, inclusive);
// EndMouseExclusion lifts it.
void ExcludeMouseRect(int left, int top, int right, int bottom);
void EndMouseExclusion();
// The driver's vertical range: the top `rows` rows of the screen.
void SetMouseRows(int rows);

// The cursor's colours for a cell of attribute a: background from the foreground's bits
// 0-2, foreground from the background's bits 4-7, no blink.
constexpr uint8_t ExchangedColours(uint8_t a) {
    return static_cast<uint8_t>(((a & 0x07) << 4) | (a >> 4));
}

// Hides the software cursor for its lifetime.
class MouseCursorHidden {
public:
    MouseCursorHidden() { HideMouseCursor(); }
    ~MouseCursorHidden() { ShowMouseCursor(); }
    MouseCursorHidden(const MouseCursorHidden&) = delete;
    MouseCursorHidden& operator=(const MouseCursorHidden&) = delete;
};

}  // namespace screen
