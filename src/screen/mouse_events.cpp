#include "screen/mouse_events.h"

#include "pc/dos_file.h"
#include "pc/mouse.h"
#include "pc/video.h"

namespace screen {

MouseEvents g_mouse_events;

namespace {

int16_t Next(int16_t i) { return static_cast<int16_t>((i + 1) % kMouseEventSlots); }

// The driver's handler: presses of the left and right button, in text cells.
void OnMouse(uint16_t events, uint16_t, int x, int y) {
    const int height = pc::g_video.char_height > 0 ? pc::g_video.char_height : 8;
    MouseRecord r{MouseButtonPressed::kLeft, static_cast<int16_t>(x / 8), static_cast<int16_t>(y / height)};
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
    g_mouse_events.present = pc::MouseReset() > 0;
    if (!g_mouse_events.present) return;
    pc::MouseSetHandler(pc::kMouseLeftDown | pc::kMouseRightDown, OnMouse);
    pc::MouseSetPosition(0, 0);
}

void MarkMouseAbsent() { g_mouse_events.present = false; }

void StopMouse() {
    if (g_mouse_events.present) pc::MouseReset();
    g_mouse_events.present = false;
}

bool MouseEventWaiting() { return g_mouse_events.present && g_mouse_events.read != g_mouse_events.write; }

bool TakeMouseEvent() {
    if (!MouseEventWaiting()) return false;
    g_mouse_events.current = g_mouse_events.ring[g_mouse_events.read];
    g_mouse_events.read = Next(g_mouse_events.read);
    return true;
}

void QueueMouseEvent(const MouseRecord& event) {
    if (Next(g_mouse_events.write) == g_mouse_events.read) {
        // Full: the click is lost, and the user hears so (a BEL on standard output).
        uint32_t done = 0;
        (void)pc::DosWrite(1, "\a", 1, done);
        return;
    }
    g_mouse_events.ring[g_mouse_events.write] = event;
    g_mouse_events.write = Next(g_mouse_events.write);
}

}  // namespace screen
