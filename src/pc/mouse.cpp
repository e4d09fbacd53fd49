/*
 * Keeps the emulated mouse's position, ranges, buttons and handler in one shared record.
 * MouseInput compares each report from the front end with the stored state, derives the events
 * from the difference and calls the handler for those its mask selects. The range setters and both
 * resets change the same record and leave the pointer inside the ranges.
 */
#include "pc/mouse.h"

#include <algorithm>
#include <utility>

#include "pc/machine.h"
#include "pc/video.h"

namespace pc {
namespace {

struct Driver {
    MouseState state;
    int min_x = 0, max_x = 639;
    int min_y = 0, max_y = 199;
    uint16_t mask = 0;
    MouseHandler handler;
};

Driver g_mouse;

// Press and release events of each button.
struct ButtonEvents {
    uint16_t button, down, up;
};
constexpr ButtonEvents kButtonEvents[] = {
    {kMouseLeft, kMouseLeftDown, kMouseLeftUp},
    {kMouseRight, kMouseRightDown, kMouseRightUp},
    {kMouseMiddle, kMouseMiddleDown, kMouseMiddleUp},
};

void Clamp(int& x, int& y) {
    x = std::clamp(x, g_mouse.min_x, g_mouse.max_x);
    y = std::clamp(y, g_mouse.min_y, g_mouse.max_y);
}

void WholeScreen() {
    g_mouse.min_x = 0;
    g_mouse.max_x = g_video.columns * 8 - 1;
    g_mouse.min_y = 0;
    g_mouse.max_y = g_video.rows * g_video.char_height - 1;
}

}  // namespace

int MouseReset() {
    if (!g_config.mouse) return 0;
    // Carried over the reset so that the next MouseInput does not report a button still held as a
    // new press.
    const uint16_t buttons = g_mouse.state.buttons;
    g_mouse = Driver{};
    WholeScreen();
    // With 80 columns the range is 0 to 639, so the centre is (639 + 1) / 2 = 320.
    g_mouse.state.x = (g_mouse.max_x + 1) / 2;
    g_mouse.state.y = (g_mouse.max_y + 1) / 2;
    g_mouse.state.buttons = buttons;  // the hand on the mouse does not let go
    return 2;
}

bool MouseInstalled() { return g_config.mouse; }

MouseState MouseGetState() { return g_config.mouse ? g_mouse.state : MouseState{}; }

void MouseSetPosition(int x, int y) {
    if (!g_config.mouse) return;
    Clamp(x, y);
    g_mouse.state.x = x;
    g_mouse.state.y = y;
}

namespace {

// Sets one axis's range (the driver swaps a reversed pair) and brings the pointer inside.
void SetRange(int& low, int& high, int minimum, int maximum) {
    if (!g_config.mouse) return;
    // std::clamp requires a low bound that is not above the high one.
    if (minimum > maximum) std::swap(minimum, maximum);
    low = minimum;
    high = maximum;
    // The new limits must be stored before this, because Clamp reads them. Moving the pointer here
    // raises no event.
    Clamp(g_mouse.state.x, g_mouse.state.y);
}

}  // namespace

void MouseSetHorizontalRange(int minimum, int maximum) {
    SetRange(g_mouse.min_x, g_mouse.max_x, minimum, maximum);
}

void MouseSetVerticalRange(int minimum, int maximum) {
    SetRange(g_mouse.min_y, g_mouse.max_y, minimum, maximum);
}

void MouseSetHandler(uint16_t mask, MouseHandler handler) {
    if (!g_config.mouse) return;
    // A zero mask or an empty handler clears both fields, so neither is left set alone.
    g_mouse.mask = handler ? mask : 0;
    g_mouse.handler = mask != 0 ? std::move(handler) : MouseHandler{};
}

void MouseInput(int x, int y, uint16_t buttons) {
    if (!g_config.mouse) return;
    Clamp(x, y);
    buttons &= kMouseLeft | kMouseRight | kMouseMiddle;
    uint16_t events = 0;
    // Compared after clamping: with the pointer at a limit of 639, a report of 700 becomes 639 and
    // is no movement.
    if (x != g_mouse.state.x || y != g_mouse.state.y) events |= kMouseMoved;
    const uint16_t before = g_mouse.state.buttons;
    for (const ButtonEvents& b : kButtonEvents) {
        // If left was down and now only right is, left up (0x04) and right down (0x08) give 0x0C.
        if ((buttons & b.button) && !(before & b.button)) events |= b.down;
        if (!(buttons & b.button) && (before & b.button)) events |= b.up;
    }
    // Stored before the handler runs, so MouseGetState called from it returns the new state.
    g_mouse.state = MouseState{x, y, buttons};
    const uint16_t wanted = events & g_mouse.mask;
    if (wanted == 0 || !g_mouse.handler) return;
    // A copy: the handler may install another handler while it runs.
    MouseHandler handler = g_mouse.handler;
    handler(wanted, buttons, x, y);
}

// Unlike MouseReset, this also forgets held buttons and works when the mouse is switched off.
void ResetMouse() {
    g_mouse = Driver{};
    WholeScreen();
    g_mouse.state.x = (g_mouse.max_x + 1) / 2;
    g_mouse.state.y = (g_mouse.max_y + 1) / 2;
}

}  // namespace pc
