// Emulated mouse driver (the services of interrupt 33h the program uses). The driver keeps
// the position in pixels (x = column * 8, y = row * character height in text modes), the
// ranges it is clamped to, the button state and one event handler. Drawing a mouse cursor
// is the program's business: the driver draws nothing.
//
// The front end feeds it with MouseInput from its input pump; the handler runs there, on
// the program's thread, never from a signal handler. Without a driver (g_config.mouse is
// false) reset reports it absent and every other call does nothing.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

// Button bits (function 03h, MouseInput).
enum MouseButton : uint16_t { kMouseLeft = 0x01, kMouseRight = 0x02, kMouseMiddle = 0x04 };

// Event bits of the handler's mask and of the events it receives.
enum MouseEvent : uint16_t {
    kMouseMoved = 0x01,
    kMouseLeftDown = 0x02,
    kMouseLeftUp = 0x04,
    kMouseRightDown = 0x08,
    kMouseRightUp = 0x10,
    kMouseMiddleDown = 0x20,
    kMouseMiddleUp = 0x40,
};

// Called with the events that occurred and are in the handler's mask, the buttons now
// down and the position.
using MouseHandler = std::function<void(uint16_t events, uint16_t buttons, int x, int y)>;

// Function 00h: resets the driver (ranges to the whole screen, position at its centre,
// no handler). Returns the number of buttons, 0 when no driver is installed.
int MouseReset();
bool MouseInstalled();

struct MouseState {
    int x = 0;
    int y = 0;
    uint16_t buttons = 0;
};
MouseState MouseGetState();                          // 03h
void MouseSetPosition(int x, int y);                 // 04h, clamped to the ranges
void MouseSetHorizontalRange(int minimum, int maximum);  // 07h
void MouseSetVerticalRange(int minimum, int maximum);    // 08h
void MouseSetHandler(uint16_t mask, MouseHandler handler);  // 0Ch; mask 0 removes it

// From the front end: the mouse is at (x, y) pixels with these buttons down. Computes the
// events (movement after clamping, presses, releases) and calls the handler when one of
// them is in its mask.
void MouseInput(int x, int y, uint16_t buttons);

// Back to a freshly loaded driver (ResetMachine calls it).
void ResetMouse();

}  // namespace pc
