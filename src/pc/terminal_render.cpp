#include "pc/terminal_render.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "pc/cp437.h"

namespace pc {
namespace {

// PC colour number (bit 0 blue, 1 green, 2 red) to ANSI colour number (bit 0 red, 1 green,
// 2 blue).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The SGR numbers of an attribute's colours: bits 0-3 the foreground (8-15 bright), bits 4-6
// the background with bit 7 as bright background.
int ForegroundSgr(uint8_t attribute) { return kAnsiColour[attribute & 7] + ((attribute & 0x08) ? 90 : 30); }
int BackgroundSgr(uint8_t attribute) { return kAnsiColour[(attribute >> 4) & 7] + ((attribute & 0x80) ? 100 : 40); }

constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

void AppendNumber(int n, std::string& out) { out += std::to_string(n); }

int DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }  // n < 1000: a screen position

// CSI n final, with n left out when it is 1 (the default of every sequence used here).
void AppendCsi(int n, char final, std::string& out) {
    out += "\x1b[";
    if (n != 1) AppendNumber(n, out);
    out += final;
}
int CsiLength(int n) { return 3 + (n != 1 ? DigitCount(n) : 0); }

// The absolute move (CUP), with the column left out for the first one.
void MoveCursorTo(int row, int column, std::string& out) {
    out += "\x1b[";
    if (row != 0 || column != 0) AppendNumber(row + 1, out);
    if (column != 0) {
        out += ';';
        AppendNumber(column + 1, out);
    }
    out += 'H';
}
int MoveCursorToLength(int row, int column) {
    return 3 + (row != 0 || column != 0 ? DigitCount(row + 1) : 0) + (column != 0 ? 1 + DigitCount(column + 1) : 0);
}

// Moves the terminal's cursor to (row, column) with the shortest sequence: along the row
// when it stays on it (CUF, CUB, or CHA when the column is not known), along the column when
// only the row changes (CUD, CUU), else CUP.
void MoveCursor(TerminalShadow& shadow, int row, int column, std::string& out) {
    const bool same_row = shadow.cursor_row == row;
    const bool column_known = shadow.cursor_column >= 0;
    const int absolute = MoveCursorToLength(row, column);
    if (same_row && column_known && shadow.cursor_column != column) {
        const int d = column - shadow.cursor_column;
        if (CsiLength(std::abs(d)) < absolute) {
            AppendCsi(std::abs(d), d > 0 ? 'C' : 'D', out);
            shadow.cursor_column = column;
            return;
        }
    } else if (same_row && !column_known && CsiLength(column + 1) < absolute) {
        AppendCsi(column + 1, 'G', out);
        shadow.cursor_column = column;
        return;
    } else if (!same_row && shadow.cursor_row >= 0 && column_known && shadow.cursor_column == column) {
        const int d = row - shadow.cursor_row;
        if (CsiLength(std::abs(d)) < absolute) {
            AppendCsi(std::abs(d), d > 0 ? 'B' : 'A', out);
            shadow.cursor_row = row;
            return;
        }
    }
    MoveCursorTo(row, column, out);
    shadow.cursor_row = row;
    shadow.cursor_column = column;
}

// Sends the unchanged cells from the cursor up to `column` on its row once more, when that
// is shorter than moving over them and they already show the current colours; false when not.
bool ResendGap(TerminalShadow& shadow, int row, int column, std::string& out) {
    const int from = shadow.cursor_column;
    if (shadow.cursor_row != row || from < 0 || from >= column || shadow.attribute < 0) return false;
    const uint16_t* cells = shadow.cells.data() + static_cast<size_t>(row * kScreenColumns);
    size_t bytes = 0;
    for (int c = from; c < column; ++c) {
        if ((cells[c] >> 8) != shadow.attribute) return false;
        bytes += Cp437ToUtf8(static_cast<uint8_t>(cells[c] & 0xFF)).size();
    }
    if (bytes > static_cast<size_t>(CsiLength(column - from))) return false;
    for (int c = from; c < column; ++c) out += Cp437ToUtf8(static_cast<uint8_t>(cells[c] & 0xFF));
    shadow.cursor_column = column;
    return true;
}

// The SGR that changes the colours from `from` (-1: unknown) to `to`: only the foreground or
// only the background when the other stays.
void AppendAttributeChange(int from, uint8_t to, std::string& out) {
    const bool background_stays = from >= 0 && (from & 0xF0) == (to & 0xF0);
    const bool foreground_stays = from >= 0 && (from & 0x0F) == (to & 0x0F);
    if (background_stays || foreground_stays) {
        out += "\x1b[";
        AppendNumber(background_stays ? ForegroundSgr(to) : BackgroundSgr(to), out);
        out += 'm';
    } else {
        AppendAttributeSgr(to, out);
    }
}

}  // namespace

ScreenImage ImageOfVideo(const VideoMemory& video) {
    ScreenImage image;
    image.cells = video.cells;
    image.rows = video.rows < 1 ? 1 : (video.rows > kMaxScreenRows ? kMaxScreenRows : video.rows);
    image.cursor_row = video.cursor_row;
    image.cursor_column = video.cursor_column;
    image.cursor_visible = (video.cursor_start & 0x20) == 0 && video.cursor_row >= 0 &&
                           video.cursor_row < image.rows && video.cursor_column >= 0 &&
                           video.cursor_column < kScreenColumns;
    // The BIOS cursor lines count in an 8-line cell on colour adapters and a 14-line cell
    // on monochrome ones, whatever the font.
    const int cell_lines = video.mode == 7 ? 14 : 8;
    const int covered = (video.cursor_end & 0x1F) - (video.cursor_start & 0x1F) + 1;
    image.cursor_shape = covered * 4 > cell_lines ? CursorShape::Block : CursorShape::Underline;
    return image;
}

void InvalidateShadow(TerminalShadow& shadow) {
    shadow.valid = false;
    shadow.cursor_row = -1;
    shadow.cursor_column = -1;
    shadow.attribute = -1;
    shadow.cursor_visible = -1;
    shadow.cursor_shape = -1;
}

void AppendAttributeSgr(uint8_t attribute, std::string& out) {
    out += "\x1b[";
    AppendNumber(ForegroundSgr(attribute), out);
    out += ';';
    AppendNumber(BackgroundSgr(attribute), out);
    out += 'm';
}

void RenderFrame(TerminalShadow& shadow, const ScreenImage& image, std::string& out) {
    const size_t start = out.size();
    out += kBeginUpdate;
    const size_t body = out.size();

    const bool repaint = !shadow.valid || shadow.rows != image.rows;
    if (repaint) {
        // Clear the whole terminal (it may be larger than the screen), then draw every cell.
        out += "\x1b[0m\x1b[H\x1b[2J";
        shadow.cursor_row = 0;
        shadow.cursor_column = 0;
        shadow.attribute = -1;
    }
    for (int r = 0; r < image.rows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const size_t i = static_cast<size_t>(r * kScreenColumns + c);
            const uint16_t cell = image.cells[i];
            if (!repaint && shadow.cells[i] == cell) continue;
            if ((shadow.cursor_row != r || shadow.cursor_column != c) && (repaint || !ResendGap(shadow, r, c, out)))
                MoveCursor(shadow, r, c, out);
            const uint8_t attribute = static_cast<uint8_t>(cell >> 8);
            if (shadow.attribute != attribute) {
                AppendAttributeChange(shadow.attribute, attribute, out);
                shadow.attribute = attribute;
            }
            out += Cp437ToUtf8(static_cast<uint8_t>(cell & 0xFF));
            shadow.cells[i] = cell;
            shadow.cursor_row = r;
            // Past the last column the cursor stays on it: its place is then unknown.
            shadow.cursor_column = c + 1 < kScreenColumns ? c + 1 : -1;
        }
    }
    shadow.valid = true;
    shadow.rows = image.rows;

    if (image.cursor_visible) {
        if (shadow.cursor_row != image.cursor_row || shadow.cursor_column != image.cursor_column)
            MoveCursor(shadow, image.cursor_row, image.cursor_column, out);
        if (shadow.cursor_shape != static_cast<int>(image.cursor_shape)) {
            // DECSCUSR: 2 steady block, 4 steady underline.
            out += image.cursor_shape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
            shadow.cursor_shape = static_cast<int>(image.cursor_shape);
        }
        if (shadow.cursor_visible != 1) {
            out += "\x1b[?25h";
            shadow.cursor_visible = 1;
        }
    } else if (shadow.cursor_visible != 0) {
        out += "\x1b[?25l";
        shadow.cursor_visible = 0;
    }

    if (out.size() == body) {
        out.resize(start);  // nothing changed: no frame at all
        return;
    }
    out += kEndUpdate;
}

void RenderTooSmall(TerminalShadow& shadow, int rows_needed, int columns, int rows, std::string& out) {
    InvalidateShadow(shadow);
    const std::string need = std::to_string(rows_needed);
    // Short lines, as many as the terminal has rows: it may be narrow, and autowrap is off.
    const std::string lines[] = {
        "too small: need 80x" + need + ", have " + std::to_string(columns) + "x" + std::to_string(rows),
        "",
        "Make the window at least 80 columns",
        "wide and " + need + " rows high (or the font",
        "smaller). Keys wait until it fits.",
    };
    out += kBeginUpdate;
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    for (int line = 0; line < static_cast<int>(std::size(lines)) && line < std::max(rows, 1); ++line) {
        if (lines[line].empty()) continue;
        MoveCursorTo(line, 0, out);
        out += lines[line];
    }
    out += kEndUpdate;
}

}  // namespace pc
