// The mouse as the program sees it: the driver's handler queues button presses in a ring
// of 16 events; the key pipeline takes them one at a time into the mouse record. The
// software mouse cursor belongs here too and comes with the video layer.
#pragma once

#include <cstdint>

namespace screen {

enum class MouseButtonPressed : uint8_t { kLeft, kRight };

struct MouseRecord {
    MouseButtonPressed button;
    int16_t column;  // screen cell, from 0
    int16_t row;
};

constexpr int kMouseEventSlots = 16;
struct MouseEvents {
    bool present;
    MouseRecord ring[kMouseEventSlots];
    int16_t read;
    int16_t write;
    MouseRecord current;  // the event taken last
};
extern MouseEvents g_mouse_events;

// No mouse, nothing queued.
void ResetMouseEvents();

// Resets the driver, installs the handler and puts the pointer at the top left; without a
// driver the mouse is absent.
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

}  // namespace screen
