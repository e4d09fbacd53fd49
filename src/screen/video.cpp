/*
 * Detects the display adapter, sets text rows, colours and cursor through the BIOS, and gives the
 * screen back at the end. IdentifyDisplay has to run first: it fills g_detected, from which the
 * other functions take the adapter's abilities and the start-up mode. AdjustDisplay then
 * reconciles a loaded settings block with that hardware, and SetTextRows does the row switching
 * for start-up, re-initialisation and shutdown alike.
 */
#include "screen/video.h"

#include <algorithm>

#include "core/program_end.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/mouse_events.h"
#include "screen/popup_video.h"

namespace screen {

DisplayState g_display;
DetectedDisplay g_detected;
std::array<uint8_t, sheet::kColourEntries> g_colours = sheet::kDefaultColourTable;

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kColourTextMode = 2;  // an EGA in this mode counts as ega = 1
constexpr uint8_t kCursorNormalStart = 6;
constexpr uint8_t kCursorNormalEnd = 7;

// Scan-line selections (INT 10h AH=12h BL=30h) and ROM fonts (AH=11h).
constexpr uint8_t kSelect350Lines = 1;
constexpr uint8_t kSelect400Lines = 2;
// The value the scan-line call must return; anything else counts as refused.
constexpr uint8_t kScanLinesDone = 0x12;
constexpr uint8_t kFont8x14 = 0x11;
constexpr uint8_t kFont8x8 = 0x12;
constexpr uint8_t kFont8x16 = 0x14;

// The machine flags of each adapter class.
struct ClassFlags {
    pc::AdapterClass adapter;
    int16_t vga, ega, direct_write, mono, hercules;
};
// The ega value of -1 is provisional: IdentifyDisplay changes it to 1 when the BIOS is in mode 2.
constexpr ClassFlags kClassFlags[] = {
    // class                 vga ega direct mono herc
    {pc::AdapterClass::Cga,      0, 0,  1, 0, 0},
    {pc::AdapterClass::Ega,      0, -1, 1, 0, 0},
    {pc::AdapterClass::Mcga,     1, 0,  1, 0, 0},
    {pc::AdapterClass::Vga,      1, 0,  1, 0, 0},
    {pc::AdapterClass::Hercules, 0, 0,  0, 1, 1},
};

void PutDetectedFlags() {
    sheet::SettingsBlock& s = sheet::g_settings;
    s.vga = g_detected.vga;
    s.ega = g_detected.ega;
    s.direct_write = g_detected.direct_write;
    s.mono = g_detected.mono;
    s.hercules = g_detected.hercules;
}

}  // namespace

void ResetDisplay() {
    // Also clears `identified`, so RestoreVideo and ReinitialiseVideo do nothing until the adapter
    // is identified again.
    g_display = DisplayState{};
    g_detected = DetectedDisplay{};
    g_colours = sheet::kDefaultColourTable;
}

uint8_t Colour(int entry) {
    return entry >= 0 && entry < sheet::kColourEntries ? g_colours[entry] : 0;
}

void ChooseColourTable() {
    const sheet::SettingsBlock& s = sheet::g_settings;
    // The mono flag wins over the colour-monitor setting, so it must already hold the detected
    // value when this runs.
    const uint8_t* table = s.mono != 0 ? s.mono_table : s.colour_monitor != 0 ? s.colour_table : s.bw_table;
    std::copy(table, table + sheet::kColourEntries, g_colours.begin());
}

void Tone(int frequency, int milliseconds) { pc::Tone(frequency, milliseconds); }

void Bell() {
    if (sheet::g_settings.bell_off == 0) Tone(kBellFrequency, kBellMilliseconds);
}

void IdentifyDisplay() {
    DetectedDisplay d{};
    d.identified = true;
    d.adapter = pc::IdentifyAdapter();
    d.mono = 1;  // any class not in the table: a monochrome adapter or none identified
    for (const ClassFlags& f : kClassFlags) {
        if (f.adapter != d.adapter) continue;
        d.vga = f.vga;
        d.ega = f.ega;
        d.direct_write = f.direct_write;
        d.mono = f.mono;
        d.hercules = f.hercules;
    }
    d.default_rows = 25;
    if (d.vga != 0) {
        const pc::VgaStateInformation state = pc::BiosVgaState();
        // 0x1B in AL shows that the BIOS supports the state call; without it the row count means
        // nothing and 25 stays.
        if (state.al == 0x1B && state.rows > 0) d.default_rows = state.rows;
    }
    d.start_mode = pc::BiosGetVideoMode();
    if (d.ega != 0 && d.start_mode == kColourTextMode) d.ega = 1;
    g_detected = d;
    PutDetectedFlags();
}

int SetTextRows(int n) {
    const DetectedDisplay& d = g_detected;
    if (d.vga == 0 && d.ega == 0) return 25;
    // The default then passes the same tests as an explicit request, so a row count other than 25,
    // 43 or 50 still returns 0.
    if (n == 0) n = d.default_rows;
    uint8_t lines = 0;
    // Rows follow from scan lines and font height: 350 / 8 gives 43 whole rows, 400 / 8 gives 50,
    // and 400 / 16 gives 25 on a VGA.
    if (n == 43)
        lines = kSelect350Lines;
    else if (d.vga != 0 && (n == 50 || n == 25))
        lines = kSelect400Lines;
    else if (d.ega != 0 && n == 25)
        lines = kSelect350Lines;
    else
        return 0;
    if (pc::BiosSelectScanLines(lines) != kScanLinesDone) return 0;
    // The BIOS applies a scan-line selection at the next mode set, so the mode is set after it;
    // the font is loaded last because a mode set reloads the default one.
    pc::BiosSetVideoMode(d.start_mode);
    if (n == 43 || (n == 50 && d.vga != 0))
        pc::BiosLoadRomFont(kFont8x8);
    else if (n == 25 && d.ega == 1)
        pc::BiosLoadRomFont(kFont8x14);
    else
        pc::BiosLoadRomFont(kFont8x16);
    return n;
}

void AdjustDisplay() {
    sheet::SettingsBlock& s = sheet::g_settings;
    // Comes before the colour table and the row limits, which both read these flags; a loaded
    // block may carry another machine's values.
    PutDetectedFlags();
    ChooseColourTable();
    if (s.vga == 0) s.last_row = std::min<int16_t>(s.last_row, 42);
    if (s.vga == 0 && s.ega == 0) s.last_row = std::min<int16_t>(s.last_row, 24);
    s.screen_columns = pc::kScreenColumns;
    // A last row of 49 on an EGA was cut to 42 and asks for 43 rows. A last row of 30 on a VGA
    // asks for 31, is refused, and falls back to 25.
    int rows = SetTextRows(s.last_row + 1);
    if (rows == 0) rows = SetTextRows(25);
    // Records what was really set: an adapter older than the EGA answers 25 to any request, so its
    // last row becomes 24.
    s.last_row = static_cast<int16_t>((rows > 0 ? rows : 25) - 1);
    InitPopupVideo();
    HideCursor();
}

int ScreenRows() { return std::clamp(pc::g_video.rows, 1, pc::kMaxScreenRows); }

int LastRow() { return std::clamp<int>(sheet::g_settings.last_row, 1, ScreenRows() - 1); }

int UsableWidth() {
    const int width = sheet::g_settings.usable_width;
    // Zero, negative and too large settings all mean the full screen width.
    return width > 0 && width <= pc::kScreenColumns ? width : pc::kScreenColumns;
}

void ShowCursor() { pc::BiosSetCursorShape(kCursorNormalStart, kCursorNormalEnd); }

void HideCursor() { pc::BiosSetCursorShape(pc::kCursorHidden, 0); }

void RestoreVideo() {
    if (!g_detected.identified) return;
    // Must precede the mode set, which clears the screen memory.
    pc::KeepScreenForDump();
    pc::BiosSetCursorPosition(ScreenRows() - 1, 0);
    const uint8_t mode = g_detected.mono != 0 || g_detected.hercules != 0 ? kMonochromeMode : g_detected.start_mode;
    pc::BiosSetVideoMode(mode);
    // Comes after the mode set to bring back the default rows; monochrome and Hercules adapters
    // return from it without a BIOS call.
    SetTextRows(0);
}

void ReinitialiseVideo() {
    if (!g_detected.identified) return;
    const uint8_t mode = g_detected.mono != 0 || g_detected.hercules != 0 ? kMonochromeMode : g_detected.start_mode;
    pc::BiosSetVideoMode(mode);
    if (SetTextRows(sheet::g_settings.last_row + 1) == 0) {
        // The setting follows the fallback, so that later row calculations match the 25 rows
        // requested.
        sheet::g_settings.last_row = 24;
        SetTextRows(25);
    }
    // Last, because setting a mode makes the cursor visible again.
    HideCursor();
}

DateTimeSnapshot TakeDateTime() {
    const pc::DosDateTime t = pc::GetDosDateTime();
    auto word = [](int v) { return static_cast<int16_t>(v); };
    return DateTimeSnapshot{word(t.year), word(t.month), word(t.day), word(t.hour), word(t.minute), word(t.second)};
}

void RegisterShutdownSteps() {
    // Only hands over the functions; none of them runs here.
    core::SetShutdownStep(core::ShutdownStep::kCursor, ShowCursor);
    core::SetShutdownStep(core::ShutdownStep::kMouse, StopMouse);
    core::SetShutdownStep(core::ShutdownStep::kVideo, RestoreVideo);
}

}  // namespace screen
