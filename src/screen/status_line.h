// The control panel (lines 1 to 3 at the top), the status line below the windows, and the
// mode word.
//
//   line 1   the cell line: "C7: U F (V) 12.5" (address, protection, formula and kind marks,
//            contents), or the application's line-1 text
//   line 2   the application's line-2 text (prompts and menus draw here too)
//   line 3   the application's line-3 text (menu descriptions)
//   status   a status text (Alt, Ctrl or Shift held: its own text) or the lock and mode
//            indicators at fixed columns; the mode word right-aligned at the usable width
//
// Application texts go through ExpandText: "\A1" (or a range name) stands for that cell's
// contents, enclosing double quotes are dropped, "#" is the page number (1 on the screen),
// "@" today's date, and "|" splits the text into a left, a centred and a right part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_codes.h"

namespace screen {

// What the status line asks the floors above: whether a macro runs (CMD; the window keeps
// the pointer inside its allowed area only without one), whether the data file was opened
// without a reservation (RO). Start-up installs them; without them both answer false.
struct StatusSources {
    bool (*macro_running)() = nullptr;
    bool (*file_read_only)() = nullptr;
};
void InstallStatusSources(const StatusSources& sources);
bool MacroRunning();

enum class StatusText : uint8_t { kNormal, kAlt, kCtrl, kShift };

struct PanelState {
    std::string lines[4];         // application texts of panel lines 1 to 3 (0 unused)
    std::string status_texts[4];  // by StatusText
    std::string cell_line;        // the cell line built last
    std::string mode_override;    // INDICATE: replaces the mode word; two double quotes hide it
    int16_t mode_column;          // where the mode word was written last (0: nowhere yet)
    bool panel_off;               // PANELOFF: panel and status line frozen
    bool status_off;              // BOTLINEOFF
    bool prompt_box_open;
    std::string menu_bar;  // pull-down menus: the menu bar, which line 1 shows
};
extern PanelState g_panel;

// No texts, no override, panel and status line on; sources kept. Installs the status line
// and the whole screen as recalculation's redraw hooks.
void ResetPanel();

// Application texts, each cut to 80 characters; the panel or status line is redrawn.
void SetPanelText(int line, std::string_view text);
void SetStatusText(StatusText which, std::string_view text);
void SetModeOverride(std::string_view text);
void SetPanelOff(bool off, bool clear = false);
void SetStatusLineOff(bool off);

// The menu bar line of pull-down menus (the menus build it): with pull-down menus on, line 1
// shows it instead of the cell line, except while a menu runs there.
void SetMenuBar(std::string_view text);

// Draws lines 1 to 3 (line 1 only with pull-down menus), the mode word when it lives on
// line 1, and the mouse bar. Nothing while the panel is off or the display is suspended.
void DrawPanel();
// Draws the status line and the mode word when it lives there.
void DrawStatusLine();
// Stores the mode (core::g_keys.mode) and draws its word.
void SetMode(int16_t mode);
void DrawModeWord();

// Builds the cell line of the pointer's cell and draws it on line 1 (unless an application
// line-1 text is set or the panel is off).
void UpdateCellLine();
std::string BuildCellLine(int column, int row);

// Application text expanded to a width (padded or cut); a negative width gives nothing.
std::string ExpandText(std::string_view text, int width);

// The windows (forced whole), the control panel and the status line.
void RedrawAll();

// The prompt box of pull-down menus: the text in a framed box with a shadow at the edit-box
// position (the screen beneath saved); without pull-down menus the text on line 2.
// PromptBoxKey waits for one key, closes the box and returns the key, a letter in upper case.
void OpenPromptBox(std::string_view text);
void ClosePromptBox();
core::KeyCode PromptBoxKey(std::string_view text);

}  // namespace screen
