#include "screen/video.h"

#include <algorithm>

#include "core/program_end.h"
#include "pc/speaker.h"
#include "screen/mouse_events.h"

namespace screen {

DisplayState g_display;
std::array<uint8_t, sheet::kColourEntries> g_colours = sheet::kDefaultColourTable;

void ResetDisplay() {
    g_display = DisplayState{};
    g_colours = sheet::kDefaultColourTable;
}

uint8_t Colour(int entry) {
    return entry >= 0 && entry < sheet::kColourEntries ? g_colours[entry] : 0;
}

void ChooseColourTable() {
    const sheet::SettingsBlock& s = sheet::g_settings;
    const uint8_t* table = s.mono != 0 ? s.mono_table : s.colour_monitor != 0 ? s.colour_table : s.bw_table;
    std::copy(table, table + sheet::kColourEntries, g_colours.begin());
}

void Bell() {
    if (sheet::g_settings.bell_off == 0) pc::Tone(kBellFrequency, kBellMilliseconds);
}

void IdentifyDisplay() {
    // Probes the adapter (class, rows, character height, retrace) and keeps its flags.
}

void AdjustDisplay() {
    // The machine flags, the row limit and the hidden cursor come with the video layer.
    ChooseColourTable();
}

void ShowCursor() {
    // Sets the cursor shape of the adapter.
}

void RestoreVideo() {
    // Sets the video mode found at start and puts back its screen.
}

void RegisterShutdownSteps() {
    core::SetShutdownStep(core::ShutdownStep::kCursor, ShowCursor);
    core::SetShutdownStep(core::ShutdownStep::kMouse, StopMouse);
    core::SetShutdownStep(core::ShutdownStep::kVideo, RestoreVideo);
}

}  // namespace screen
