// KeyCode: the 16-bit code every key has on its way through the program.
//
//   1 - 31     control keys: 3 Ctrl+Break/Ctrl+C, 7 bell (macro only), 8, 9, 13, 27
//   32 - 255   characters of the machine's code page
//   256 - 299  macro commands of the first family (never typed)
//   300        an add-in command that has already run
//   400 + scan extended keys: the BIOS scan code of a key whose ASCII byte is 0 or 0xE0
//   800        a mouse event waiting in the mouse record
//   900 - 992  macro commands of the other families (never typed)
#pragma once

#include <cstdint>

namespace core {

using KeyCode = int16_t;

namespace key {

// Control keys and characters.
inline constexpr KeyCode kNone = 0;
inline constexpr KeyCode kBreak = 3;       // Ctrl+Break, Ctrl+C
inline constexpr KeyCode kBell = 7;        // macro text only
inline constexpr KeyCode kBackspace = 8;   // BACKSPACE, BS
inline constexpr KeyCode kTab = 9;         // TAB, BIGRIGHT; also Ctrl+Right
inline constexpr KeyCode kEnter = 13;      // RET, "~"
inline constexpr KeyCode kEsc = 27;        // ESC, ESCAPE
inline constexpr KeyCode kSpace = 32;
inline constexpr KeyCode kSlash = 47;      // MENU
inline constexpr KeyCode kLess = 60;       // "<" opens the menu like "/"
inline constexpr KeyCode kLastCharacter = 255;
inline constexpr KeyCode kAddInDone = 300;

// Extended keys: 400 + scan code.
inline constexpr KeyCode kExtended = 400;  // BREAK: no key; leave all menus and prompts
inline constexpr KeyCode kShiftTab = 415;  // BTAB, BIGLEFT; also Ctrl+Left
inline constexpr KeyCode kAltQ = 416;      // Alt+Q ... Alt+P: 416 - 425
inline constexpr KeyCode kAltP = 425;
inline constexpr KeyCode kAltA = 430;      // Alt+A ... Alt+L: 430 - 438
inline constexpr KeyCode kAltL = 438;
inline constexpr KeyCode kAltZ = 444;      // Alt+Z ... Alt+M: 444 - 450
inline constexpr KeyCode kAltM = 450;
inline constexpr KeyCode kF1 = 459;        // HELP
inline constexpr KeyCode kF2 = 460;        // EDIT
inline constexpr KeyCode kF3 = 461;        // NAME
inline constexpr KeyCode kF4 = 462;        // ABS
inline constexpr KeyCode kF5 = 463;        // GOTO
inline constexpr KeyCode kF6 = 464;        // WINDOW
inline constexpr KeyCode kF7 = 465;        // QUERY
inline constexpr KeyCode kF8 = 466;        // TABLE
inline constexpr KeyCode kF9 = 467;        // CALC
inline constexpr KeyCode kF10 = 468;       // GRAPH
inline constexpr KeyCode kHome = 471;      // HOME
inline constexpr KeyCode kUp = 472;        // UP, U
inline constexpr KeyCode kPgUp = 473;      // PGUP
inline constexpr KeyCode kLeft = 475;      // LEFT, L
inline constexpr KeyCode kRight = 477;     // RIGHT, R
inline constexpr KeyCode kEnd = 479;       // END
inline constexpr KeyCode kDown = 480;      // DOWN, D
inline constexpr KeyCode kPgDn = 481;      // PGDN
inline constexpr KeyCode kIns = 482;       // INS, INSERT
inline constexpr KeyCode kDel = 483;       // DEL, DELETE
inline constexpr KeyCode kShiftF1 = 484;   // Shift+F1 ... Shift+F10: 484 - 493
inline constexpr KeyCode kShiftF10 = 493;
inline constexpr KeyCode kCtrlF1 = 494;    // Ctrl+F1 ... Ctrl+F10: 494 - 503
inline constexpr KeyCode kCtrlF10 = 503;
inline constexpr KeyCode kAltF1 = 504;     // Alt+F1 ... Alt+F10: 504 - 513
inline constexpr KeyCode kAltF3 = 506;
inline constexpr KeyCode kAltF10 = 513;
inline constexpr KeyCode kF11 = 533;
inline constexpr KeyCode kF12 = 534;
inline constexpr KeyCode kShiftF11 = 535;
inline constexpr KeyCode kShiftF12 = 536;
inline constexpr KeyCode kCtrlF11 = 537;
inline constexpr KeyCode kCtrlF12 = 538;
inline constexpr KeyCode kAltF11 = 539;
inline constexpr KeyCode kAltF12 = 540;

inline constexpr KeyCode kMouse = 800;

// BIOS scan codes that translate to other keys.
inline constexpr uint8_t kScanCtrlLeft = 0x73;
inline constexpr uint8_t kScanCtrlRight = 0x74;

}  // namespace key

constexpr bool IsCharacter(KeyCode k) { return k >= key::kSpace && k <= key::kLastCharacter; }

}  // namespace core
