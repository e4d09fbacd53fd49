// Drawing video memory on an ANSI terminal: a shadow copy of what the terminal shows, and a
// pure function that turns the difference between it and the next screen into bytes.
//
// A frame sends only the cells that changed; the cursor is moved only where changed cells are
// not contiguous, by the shortest sequence (along its row or column when it stays on one),
// and a short gap of unchanged cells in the current colours is sent again instead; a colour
// is sent only when the attribute changes, and only the half (foreground or background) that
// changes. The whole frame is one synchronized update (CSI ?2026h ... CSI ?2026l) so the
// terminal never shows half of it.
// Autowrap is off while the front end runs, so writing the last column never scrolls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc/video.h"

namespace pc {

enum class CursorShape : uint8_t { Underline, Block };

// One screen as the renderer sees it.
struct ScreenImage {
    const uint16_t* cells = nullptr;  // rows * kScreenColumns cells, row by row
    int rows = 25;
    int cursor_row = 0;
    int cursor_column = 0;
    bool cursor_visible = true;
    CursorShape cursor_shape = CursorShape::Underline;
};

// The image of the machine's video memory: the cursor is hidden when its start line has bit
// 0x20 or it lies off the screen; it is a block when it covers more than a quarter of the
// character cell (the insert shapes), else an underline.
ScreenImage ImageOfVideo(const VideoMemory& video);

// What the terminal shows, as far as the renderer knows.
struct TerminalShadow {
    std::array<uint16_t, kMaxScreenRows * kScreenColumns> cells{};
    bool valid = false;        // false: contents unknown, the next frame repaints everything
    int rows = 0;              // rows the shadow holds
    int cursor_row = -1;       // where the terminal's cursor is; -1: unknown
    int cursor_column = -1;
    int attribute = -1;        // the attribute the current colours show; -1: unknown
    int cursor_visible = -1;   // 1 shown, 0 hidden, -1 unknown
    int cursor_shape = -1;     // CursorShape last sent; -1: none yet
};

// Forgets what the terminal shows, so that the next frame repaints it all (after a resize,
// or after anything else wrote to the terminal).
void InvalidateShadow(TerminalShadow& shadow);

// Appends the bytes that bring the terminal from the shadow to the image, and updates the
// shadow. Appends nothing when nothing changed.
void RenderFrame(TerminalShadow& shadow, const ScreenImage& image, std::string& out);

// Appends a frame that clears the terminal and says it is too small for the screen, which
// size it has and how to resize: "too small: need 80xN, have CxR", then a few short lines.
// The shadow is invalidated.
void RenderTooSmall(TerminalShadow& shadow, int rows_needed, int columns, int rows, std::string& out);

// SGR colours of a PC attribute: foreground bits 0-3 (8-15 bright), background bits 4-6 with
// bit 7 as bright background. PC colour numbers are BGR, ANSI numbers RGB.
void AppendAttributeSgr(uint8_t attribute, std::string& out);

}  // namespace pc
