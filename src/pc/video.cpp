/*
 * Emulates the text-mode display of a PC: the cells and cursor in g_video, plus an adapter model
 * that answers BIOS video calls and port reads. ResetVideo must run first, since it picks the
 * traits row that the other functions consult for what the adapter can do. Screen height follows
 * from scan lines divided by character height, so mode sets, scan-line choices and font loads meet
 * in SetRowsFrom. Cursor changes are mirrored into the CRT controller registers, where port reads
 * can see them. Reads of the status ports advance counters that stand in for time and drive the
 * simulated retrace.
 */
#include "pc/video.h"

#include <algorithm>
#include <array>

#include "pc/speaker.h"

namespace pc {

VideoMemory g_video;

namespace {

// A full copy of the video state, used only while kept is true. A second KeepScreenForDump
// replaces it, and ResetVideo drops it.
struct KeptScreen {
    bool kept = false;
    VideoMemory screen;
};
KeptScreen g_kept;

// Scan-line choices of AH=12h BL=30h and ROM fonts of AH=11h, as bit sets.
enum : uint8_t { kLines200 = 1, kLines350 = 2, kLines400 = 4 };
enum : uint8_t { kFont8x8 = 1, kFont8x14 = 2, kFont8x16 = 4 };

// What one adapter can do. A zero or false field makes the matching call refuse or answer its
// default, so behaviour is changed here rather than in the functions.
struct AdapterTraits {
    AdapterClass adapter;
    bool colour;          // colour CRT controller at 0x3D4 and status port 0x3DA
    int lines;            // scan lines of the start-up text mode
    uint8_t combination;  // code answered by AX=1A00h; 0: the BIOS lacks the call
    bool ega_bios;        // answers AH=12h BL=10h
    bool state_info;      // answers AX=1B00h
    uint8_t scan_lines;   // selectable with AH=12h BL=30h
    uint8_t fonts;        // loadable with AH=11h
    bool keeps_rows;      // keeps rows - 1 and the character height in the data area
    bool hercules_sync;   // bit 7 of 0x3BA follows vertical sync
};

// The rows are filled by position. Index 5 is the fallback in both Adapter and StartRows, so the
// VGA row has to stay last or both indexes must change.
constexpr std::array<AdapterTraits, 6> kAdapters = {{
    // adapter               colour lines  1A00h ega    1B00h  scan lines                       fonts                            rows   herc
    {AdapterClass::Mono,     false, 350, 0x00, false, false, 0,                               0,                               false, false},  // MDA
    {AdapterClass::Hercules, false, 350, 0x00, false, false, 0,                               0,                               false, true},   // Hercules Graphics Card
    {AdapterClass::Cga,      true,  200, 0x00, false, false, 0,                               0,                               false, false},  // CGA
    {AdapterClass::Ega,      true,  350, 0x00, true,  false, kLines200 | kLines350,           kFont8x8 | kFont8x14,            true,  false},  // EGA, enhanced colour display
    {AdapterClass::Mcga,     true,  400, 0x0C, false, true,  kLines400,                       kFont8x8 | kFont8x16,            true,  false},  // MCGA, analog colour
    {AdapterClass::Vga,      true,  400, 0x08, true,  true,  kLines200 | kLines350 | kLines400, kFont8x8 | kFont8x14 | kFont8x16, true,  false},  // VGA, colour display
}};

struct CrtController {
    uint8_t index = 0;
    std::array<uint8_t, 32> registers{};
};

struct Adapter {
    // Stays on the VGA row when ResetVideo finds no match for the configured adapter.
    const AdapterTraits* traits = &kAdapters[5];
    int lines = 400;          // scan lines shown now
    // Kept apart from lines because BiosSelectScanLines takes effect only at the next mode set,
    // while BiosLoadRomFont works with the lines shown now.
    int selected_lines = 400; // scan lines of the next mode set
    CrtController crtc;
    uint64_t status_reads = 0;
    bool horizontal = false;  // what the last read of 0x3DA showed
    bool vertical = false;
    bool retrace_used = false;  // a cell was written in the horizontal retrace last seen
    uint64_t cells = 0;
    uint64_t outside = 0;
    uint64_t mono_status_reads = 0;
};

Adapter g_adapter;

const AdapterTraits& Traits() { return *g_adapter.traits; }

// Each standard line count gives 25 rows with its own font: 400/16, 350/14 and 200/8.
int DefaultHeight(int lines) { return lines >= 400 ? 16 : lines >= 350 ? 14 : 8; }

// Integer division drops a partly visible row: 350 lines with an 8-line font give 43 rows, not
// 43.75. The cells and the cursor are left as they are.
void SetRowsFrom(int lines, int height) {
    g_adapter.lines = lines;
    g_video.char_height = static_cast<uint8_t>(height);
    g_video.rows = std::clamp(lines / height, 1, kMaxScreenRows);
}

// Fills the whole array, not just the rows shown, so rows uncovered later by a smaller font are
// blank unless something wrote to them.
void ClearScreen() { std::fill(std::begin(g_video.cells), std::end(g_video.cells), kBlankCell); }

// The address counts cells, not bytes: row 24, column 79 on 80 columns is 1999 (0x7CF), so 0x0E
// gets 0x07 and 0x0F gets 0xCF. The copy goes one way; a port write to these registers does not
// move g_video's cursor.
void UpdateCursorRegisters() {
    const int address = g_video.cursor_row * g_video.columns + g_video.cursor_column;
    g_adapter.crtc.registers[0x0E] = static_cast<uint8_t>(address >> 8);
    g_adapter.crtc.registers[0x0F] = static_cast<uint8_t>(address);
    g_adapter.crtc.registers[0x0A] = g_video.cursor_start;
    g_adapter.crtc.registers[0x0B] = g_video.cursor_end;
}

void DefaultCursor() {
    g_video.cursor_row = 0;
    g_video.cursor_column = 0;
    g_video.cursor_start = Traits().colour ? 6 : 11;
    g_video.cursor_end = Traits().colour ? 7 : 12;
    UpdateCursorRegisters();
}

// Any count other than 200 or 350 maps to the 400-line bit, so callers must rule out 0 first.
uint8_t LinesBit(int lines) { return lines == 200 ? kLines200 : lines == 350 ? kLines350 : kLines400; }

// The scan lines that show 43 or 50 rows with the 8x8 font; 0 for other counts.
int EightByEightLines(int rows) { return rows == 43 ? 350 : rows == 50 ? 400 : 0; }

// The window of a scroll, cut to the screen; false when nothing of it is on the screen.
bool ClipWindow(int& top, int& left, int& bottom, int& right) {
    top = std::max(top, 0);
    left = std::max(left, 0);
    bottom = std::min(bottom, g_video.rows - 1);
    right = std::min(right, g_video.columns - 1);
    return top <= bottom && left <= right;
}

// Both column bounds are inclusive. The attribute is the high byte of a cell: 0x07 gives 0x0720.
void FillRow(int row, int left, int right, uint8_t attribute) {
    const uint16_t blank = static_cast<uint16_t>(attribute << 8 | ' ');
    for (int c = left; c <= right; ++c) ScreenCell(row, c) = blank;
}

void CopyRow(int from, int to, int left, int right) {
    for (int c = left; c <= right; ++c) ScreenCell(to, c) = ScreenCell(from, c);
}

}  // namespace

void KeepScreenForDump() {
    g_kept.screen = g_video;
    g_kept.kept = true;
}

const VideoMemory& ScreenForDump() { return g_kept.kept ? g_kept.screen : g_video; }

// The adapter is cleared before its traits are chosen, because the later steps take colour, scan
// lines and cursor shape from them. This also zeroes the retrace counters.
void ResetVideo() {
    g_kept.kept = false;
    g_adapter = Adapter{};
    for (const AdapterTraits& t : kAdapters)
        if (t.adapter == g_config.adapter) g_adapter.traits = &t;
    g_video = VideoMemory{};
    g_video.mode = Traits().colour ? 3 : 7;
    g_adapter.selected_lines = Traits().lines;
    SetRowsFrom(Traits().lines, DefaultHeight(Traits().lines));
    ClearScreen();
    DefaultCursor();
    // Start-up with 43 or 50 rows where the adapter can show them (8x8 font).
    const int lines = EightByEightLines(StartRows(g_config.adapter, g_config.start_rows));
    // With 43 rows on an EGA this selects 350 lines and the 8-line font. Clearing again is not
    // needed, as ClearScreen covered the whole array. A later mode set keeps the 350 lines but
    // returns to the 14-line font and 25 rows.
    if (lines != 0) {
        g_adapter.selected_lines = lines;
        SetRowsFrom(lines, 8);
    }
}

// Takes the adapter as an argument and reads no current state. The wanted count is granted only if
// the adapter has both the scan lines and the 8x8 font: an EGA grants 43, but for 50 it lacks 400
// lines and gets 350/14 = 25.
int StartRows(AdapterClass adapter, int wanted) {
    const AdapterTraits* traits = &kAdapters[5];
    for (const AdapterTraits& t : kAdapters)
        if (t.adapter == adapter) traits = &t;
    const int lines = EightByEightLines(wanted);
    if (lines != 0 && (traits->scan_lines & LinesBit(lines)) != 0 && (traits->fonts & kFont8x8) != 0) return wanted;
    return traits->lines / DefaultHeight(traits->lines);
}

void BiosSetVideoMode(uint8_t mode) {
    // Bit 7 asks to keep the screen contents; it is stripped before the mode is checked and
    // stored.
    const bool keep = (mode & 0x80) != 0;
    mode &= 0x7F;
    const bool allowed = Traits().colour ? (mode == 2 || mode == 3) : mode == 7;
    // A mode the adapter cannot show leaves the screen, cursor and font untouched.
    if (!allowed) return;
    g_video.mode = mode;
    g_video.columns = kScreenColumns;
    const int lines = Traits().scan_lines != 0 ? g_adapter.selected_lines : Traits().lines;
    SetRowsFrom(lines, DefaultHeight(lines));
    if (!keep) ClearScreen();
    DefaultCursor();
}

uint8_t BiosGetVideoMode() { return g_video.mode; }

void BiosSetCursorShape(uint8_t start, uint8_t end) {
    g_video.cursor_start = start;
    g_video.cursor_end = end;
    UpdateCursorRegisters();
}

// The position is stored unchecked, so it may lie off the screen; ImageOfVideo then hides the
// cursor and BiosTeletype clamps it.
void BiosSetCursorPosition(int row, int column) {
    g_video.cursor_row = row;
    g_video.cursor_column = column;
    UpdateCursorRegisters();
}

void BiosScrollUp(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    if (!ClipWindow(top, left, bottom, right)) return;
    const int height = bottom - top + 1;
    // Zero, negative or too large counts blank the whole window, since the copy loop then has no
    // row to move.
    if (lines <= 0 || lines >= height) lines = height;
    // Runs from the top so each source row is read before it is overwritten; BiosScrollDown runs
    // from the bottom for the same reason.
    for (int r = top; r + lines <= bottom; ++r) CopyRow(r + lines, r, left, right);
    for (int r = bottom - lines + 1; r <= bottom; ++r) FillRow(r, left, right, attribute);
}

void BiosScrollDown(int lines, uint8_t attribute, int top, int left, int bottom, int right) {
    if (!ClipWindow(top, left, bottom, right)) return;
    const int height = bottom - top + 1;
    if (lines <= 0 || lines >= height) lines = height;
    for (int r = bottom; r - lines >= top; --r) CopyRow(r - lines, r, left, right);
    for (int r = top; r < top + lines; ++r) FillRow(r, left, right, attribute);
}

void BiosTeletype(uint8_t ch) {
    // An off-screen cursor is pulled back before it indexes a cell. The beep returns without
    // storing this, so it leaves the cursor where it was.
    int row = std::clamp(g_video.cursor_row, 0, g_video.rows - 1);
    int col = std::clamp(g_video.cursor_column, 0, g_video.columns - 1);
    switch (ch) {
        case 7: Tone(kBiosBeepFrequency, kBiosBeepMilliseconds); return;
        case 8: col = std::max(col - 1, 0); break;
        case 10: ++row; break;
        case 13: col = 0; break;
        default: {
            uint16_t& cell = ScreenCell(row, col);
            // Only the character byte changes; the cell keeps its colours.
            cell = static_cast<uint16_t>((cell & 0xFF00) | ch);
            if (++col >= g_video.columns) {
                col = 0;
                ++row;
            }
        }
    }
    // The row grew by at most one after clamping, so one scrolled line is enough. Writing at row
    // 24, column 79 of 25 rows moves to row 25, column 0, scrolls once and ends at row 24, column
    // 0.
    if (row >= g_video.rows) {
        // The new line takes the attribute of the cell under the cursor, as the BIOS does.
        const uint8_t attribute = static_cast<uint8_t>(ScreenCell(g_video.rows - 1, col) >> 8);
        BiosScrollUp(1, attribute, 0, 0, g_video.rows - 1, g_video.columns - 1);
        row = g_video.rows - 1;
    }
    BiosSetCursorPosition(row, col);
}

DisplayCombination BiosDisplayCombination() {
    DisplayCombination d;
    if (Traits().combination == 0) return d;  // AL stays 00h: the call does not exist
    d.al = 0x1A;
    d.active = Traits().combination;
    return d;
}

EgaInformation BiosEgaInformation() {
    EgaInformation e;
    // IdentifyAdapter compares bl with 0x10, so the default value returned here decides whether it
    // goes on to probe the ports.
    if (!Traits().ega_bios) return e;
    e.bh = 0;     // colour display
    e.bl = 3;     // 256 KB
    e.ch = 0;
    e.cl = 0x09;  // switches: enhanced colour display
    return e;
}

VgaStateInformation BiosVgaState() {
    VgaStateInformation s;
    if (!Traits().state_info) return s;
    s.al = 0x1B;
    s.mode = g_video.mode;
    s.columns = static_cast<uint16_t>(g_video.columns);
    s.rows = static_cast<uint8_t>(g_video.rows);
    s.char_height = g_video.char_height;
    s.active_display = Traits().combination;
    return s;
}

// Returns 0x12 when the choice is accepted and al itself when it is refused. For 43 rows on a VGA:
// select 1 (350 lines), set mode 3, then load font 0x12.
uint8_t BiosSelectScanLines(uint8_t al) {
    static constexpr int kLinesFor[] = {200, 350, 400};
    if (al > 2) return al;
    const int lines = kLinesFor[al];
    if ((Traits().scan_lines & LinesBit(lines)) == 0) return al;
    g_adapter.selected_lines = lines;
    return 0x12;
}

void BiosLoadRomFont(uint8_t al) {
    int height = 0;
    uint8_t font = 0;
    switch (al) {
        case 0x11: case 0x01: height = 14; font = kFont8x14; break;
        case 0x12: case 0x02: height = 8; font = kFont8x8; break;
        case 0x14: case 0x04: height = 16; font = kFont8x16; break;
        default: return;
    }
    if ((Traits().fonts & font) == 0) return;
    // Uses the lines on display, so the 8x8 font gives 50 rows at 400 lines and 43 at 350. Nothing
    // is cleared and the cursor stays put.
    SetRowsFrom(g_adapter.lines, height);
}

uint8_t BiosDataRows() {
    return Traits().keeps_rows ? static_cast<uint8_t>(g_video.rows - 1) : 0;
}
uint16_t BiosDataColumns() { return static_cast<uint16_t>(g_video.columns); }
uint16_t BiosDataCharHeight() { return Traits().keeps_rows ? g_video.char_height : 0; }
uint16_t BiosDataCrtcPort() { return Traits().colour ? 0x3D4 : 0x3B4; }

// Ports of the other display family read 0xFF, which is how ProbeCrtc tells them apart. Status
// reads have side effects: each one advances the simulated beam.
uint8_t VideoPortIn(uint16_t port) {
    const bool colour = Traits().colour;
    switch (port) {
        case 0x3D5:
            return colour ? g_adapter.crtc.registers[g_adapter.crtc.index & 0x1F] : 0xFF;
        case 0x3B5:
            return colour ? 0xFF : g_adapter.crtc.registers[g_adapter.crtc.index & 0x1F];
        case 0x3DA: {
            if (!colour) return 0xFF;
            const uint64_t n = ++g_adapter.status_reads;
            // Horizontal retrace on every other read, vertical retrace on 2 reads in 16.
            g_adapter.horizontal = (n & 1) != 0;
            // Reads 14 and 15 of each 16 are vertical retrace and return 0x09; read 1 returns 0x01
            // and read 2 returns 0.
            g_adapter.vertical = n % 16 >= 14;
            // Each status read opens a new allowance of one cell for VideoNoteCellWrite.
            g_adapter.retrace_used = false;
            return static_cast<uint8_t>((g_adapter.horizontal || g_adapter.vertical ? 0x01 : 0) |
                                        (g_adapter.vertical ? 0x08 : 0));
        }
        case 0x3BA: {
            if (colour) return 0xFF;
            const uint64_t n = ++g_adapter.mono_status_reads;
            uint8_t v = static_cast<uint8_t>(0x70 | ((n & 1) != 0 ? 0x01 : 0) | ((n & 2) != 0 ? 0x08 : 0));
            // Hercules: bit 7 is low during vertical sync; a plain MDA keeps it high.
            if (!Traits().hercules_sync || n % 32 < 28) v |= 0x80;
            return v;
        }
        default: return 0xFF;
    }
}

void VideoPortOut(uint16_t port, uint8_t value) {
    const bool colour = Traits().colour;
    if ((port == 0x3D4 && colour) || (port == 0x3B4 && !colour)) g_adapter.crtc.index = value;
    // The mask keeps any index written by a program inside the 32 registers.
    if ((port == 0x3D5 && colour) || (port == 0x3B5 && !colour))
        g_adapter.crtc.registers[g_adapter.crtc.index & 0x1F] = value;
}

namespace {

// The 6845 probe: a CRT controller answers at `index_port` when its cursor-low register
// keeps a value written to it.
bool ProbeCrtc(uint16_t index_port) {
    VideoPortOut(index_port, 0x0F);
    const uint8_t old = VideoPortIn(index_port + 1);
    VideoPortOut(index_port + 1, 0x77);
    const uint8_t back = VideoPortIn(index_port + 1);
    // Puts the cursor-low value back, so probing does not disturb the register copy of the cursor
    // address.
    VideoPortOut(index_port + 1, old);
    return back == 0x77;
}

// Bit 7 drops for 4 reads in 32 on a Hercules, so a change shows up within one cycle. The loop
// bound ends the search on a plain MDA, where the bit never changes.
bool HerculesStatusChanges() {
    const uint8_t first = VideoPortIn(0x3BA) & 0x80;
    for (int i = 0; i < 0x8000; ++i)
        if ((VideoPortIn(0x3BA) & 0x80) != first) return true;
    return false;
}

}  // namespace

// Works from the emulated calls and ports, not from the configuration. The order matters: a VGA
// also answers the EGA call, so the display combination must be asked first. A Hercules falls
// through to the 0x3B4 probe and is then told from an MDA by its sync bit.
AdapterClass IdentifyAdapter() {
    const DisplayCombination d = BiosDisplayCombination();
    if (d.al == 0x1A) {
        switch (d.active) {
            case 0x07: case 0x08: return AdapterClass::Vga;
            case 0x0A: case 0x0B: case 0x0C: return AdapterClass::Mcga;
            case 0x04: case 0x05: return AdapterClass::Ega;
            case 0x02: return AdapterClass::Cga;
            default: break;
        }
    }
    if (BiosEgaInformation().bl != 0x10) return AdapterClass::Ega;
    if (ProbeCrtc(0x3D4)) return AdapterClass::Cga;
    if (ProbeCrtc(0x3B4) && HerculesStatusChanges()) return AdapterClass::Hercules;
    return AdapterClass::Mono;
}

// Judges writes by the last read of 0x3DA. In vertical retrace any number of cells fits; in
// horizontal retrace only the first does, so 3 cells after read 1 count 2 as outside. Before the
// first read, every cell counts as outside.
void VideoNoteCellWrite(int cells) {
    for (int i = 0; i < cells; ++i) {
        ++g_adapter.cells;
        if (g_adapter.vertical) continue;
        if (g_adapter.horizontal && !g_adapter.retrace_used) {
            g_adapter.retrace_used = true;
            continue;
        }
        ++g_adapter.outside;
    }
}

// The read count covers 0x3DA only; reads of the monochrome port are counted separately and not
// reported.
RetraceCounts VideoRetraceCounts() {
    return RetraceCounts{g_adapter.cells, g_adapter.outside, g_adapter.status_reads};
}

}  // namespace pc
