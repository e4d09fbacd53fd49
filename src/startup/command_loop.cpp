/*
 * Runs one key per turn and decides who handles it. CommandLoopStep first checks the value stack
 * and clears the flags of the last turn, then sends "/" and "<" to the main menu, characters and
 * F2 to cell entry, and the rest through Dispatch into the kReadyActions table. Several actions
 * answer a waiting macro before they do their ordinary work, so the wait bits in g_keys decide
 * what Esc, Enter, PgUp and PgDn mean. A movement key that ended an entry comes back through
 * Dispatch in the same turn.
 */
#include "startup/command_loop.h"

#include "calc/recalc.h"
#include "commands/file_commands.h"
#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "dialog/menu_runner.h"
#include "entry/cell_entry.h"
#include "entry/line_editor.h"
#include "macro/engine.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/movement.h"
#include "startup/program.h"
#include "startup/read_key.h"
#include "ui/menu.h"
#include "ui/resources.h"

namespace startup {

using core::EndProgram;
using core::IsCharacter;
using core::KeyCode;
using core::g_key_event;
using core::g_keys;
using core::kMessageChooseMacro;
using core::kMessageStackLevel;
using core::kModeMenu;
using core::kRestartRequest;
using core::kWaitPause;
using core::kWaitPausePage;
namespace key = core::key;

namespace {

constexpr uint16_t kDrillDownCell = 0x4000;

bool MacroWaitsForInput() { return g_keys.input_wait != 0; }

void ClearOverwrite() {
    if (g_key_event.overwrite == 0) return;
    g_key_event.overwrite = 0;
    screen::RedrawStatusLine();
}

// Any key but a movement key ends the End prefix: only the next movement uses it.
void ClearEndPrefix(KeyCode k) {
    if (g_key_event.end_prefix == 0 || IsMovementKey(k)) return;
    g_key_event.end_prefix = 0;
    screen::RedrawStatusLine();
}

// Whether the current cell is a drill-down cell.
bool OnDrillDownCell() {
    return sheet::Find(sheet::g_state.pointer_column, sheet::g_state.pointer_row) &&
           (sheet::g_cursor.flags & kDrillDownCell) != 0;
}

// --- READY actions ----------------------------------------------------------------------

void Nothing(KeyCode) {}

void Bell(KeyCode) { screen::Bell(); }

// The pause ends first and does not use up the key: the same Esc then also leaves a form level or
// an input range. While a macro runs with neither active, nothing more happens.
void Escape(KeyCode) {
    if (g_keys.input_wait & kWaitPause) {
        g_keys.input_wait &= static_cast<uint8_t>(~kWaitPause);
        macro::ResumePastPause();
    }
    if (macro::FormActive())
        macro::LeaveFormLevel();
    else if (commands::InputRangeActive())
        commands::LeaveInputRange();
    else if (!macro::Running())
        macro::StartNamedMacro("\\1", 1);
}

void Enter(KeyCode) {
    const int16_t changed = calc::g_recalc.changed.count;
    // A negative count recalculates even while a macro waits for input, a positive one does not: 3
    // changes stay pending during the wait, -1 is worked off now. Both need automatic
    // recalculation.
    if ((changed < 0 || (changed != 0 && !MacroWaitsForInput())) && sheet::g_state.automatic_recalculation != 0) {
        calc::Recalculate();
        screen::DrawWholeScreen();
    }
    // While PAUSEPG waits, Enter does not follow a drill-down cell; PgDn does that then.
    if (!(g_keys.input_wait & kWaitPausePage) && g_keys.from_keyboard && OnDrillDownCell())
        macro::FollowDrillDown();
    // An active form keeps the input range, so one Enter does not end both.
    if (macro::FormActive()) return;
    if (commands::InputRangeActive()) commands::LeaveInputRange();
}

void Calculate(KeyCode) {
    calc::Recalculate();
    screen::DrawWholeScreen();
}

void GoTo(KeyCode) {
    // GoToAddress checks an address against the window's area and not against the input range, so
    // it could take the pointer out of the range.
    if (commands::InputRangeActive()) {
        screen::Bell();
        return;
    }
    GoToAddress();
}

void RunChosenMacro(KeyCode) {
    const std::string name = commands::ChooseRangeName(kMessageChooseMacro);
    // An empty name starts nothing.
    if (!name.empty()) macro::StartNamedMacro(name, 1);
}

void PageUp(KeyCode k) {
    if (g_keys.input_wait & kWaitPausePage) {
        // The wait bit is cleared before the macro resumes, and the key is used up: the pointer
        // stays where it is.
        g_keys.input_wait &= static_cast<uint8_t>(~kWaitPausePage);
        macro::ResumePastPause();
        return;
    }
    MovePointer(k);
}

void PageDown(KeyCode k) {
    // If the cell is no drill-down cell or the key did not come from the keyboard, PgDn moves the
    // pointer and the PAUSEPG wait stays set.
    if ((g_keys.input_wait & kWaitPausePage) && g_keys.from_keyboard && OnDrillDownCell()) {
        macro::FollowDrillDown();
        return;
    }
    MovePointer(k);
}

void Erase(KeyCode) { commands::EraseCurrentCell(); }

void Move(KeyCode k) { MovePointer(k); }

// What READY does with each key that is not a character, "/", "<" or F2.
struct ReadyAction {
    KeyCode key;
    void (*run)(KeyCode);
};
// Searched from the top for the first match; a key that is not listed rings the bell in Dispatch.
// That is why the handled Ctrl+Break has an entry that does nothing.
constexpr ReadyAction kReadyActions[] = {
    {key::kEsc, Escape},            // PAUSE ends; a form level, an input range, or "\1"
    {key::kF10, Bell},              // GRAPH: no graphs in this program
    {key::kEnter, Enter},           // pending recalculation, drill-down, leaves an input range
    {key::kF7, Bell},               // QUERY: not in this program
    {key::kF8, Bell},               // TABLE: not in this program
    {key::kF9, Calculate},          // CALC
    {key::kF5, GoTo},               // GOTO
    {key::kAltF3, RunChosenMacro},  // run a macro chosen by name
    {key::kPgUp, PageUp},           // ends PAUSEPG, else movement
    {key::kPgDn, PageDown},         // drill-down while PAUSEPG waits, else movement
    {key::kDel, Erase},             // erase the current cell
    {key::kTab, Move},              // movement keys
    {key::kShiftTab, Move},
    {key::kF6, Move},
    {key::kHome, Move},
    {key::kUp, Move},
    {key::kLeft, Move},
    {key::kRight, Move},
    {key::kEnd, Move},
    {key::kDown, Move},
    {key::kBreak, Nothing},         // a handled Ctrl+Break
};

// Every key but the characters, "/", "<" and F2.
void Dispatch(KeyCode k) {
    ClearOverwrite();
    ClearEndPrefix(k);
    for (const ReadyAction& a : kReadyActions) {
        if (a.key == k) {
            a.run(k);
            return;
        }
    }
    screen::Bell();
}

}  // namespace

int CommandLoopStep() {
    const int level = sheet::StackDepth();
    // Between turns the value stack has to be empty. Left-over values are reported and thrown
    // away, and the turn goes on; a negative depth ends the program.
    if (level != 0) {
        core::ShowMessage(kMessageStackLevel);
        if (level < 0) EndProgram();
        sheet::ResetValueStack();
    }
    g_key_event.command_result = 0;
    g_keys.break_flag = 0;
    // No key is taken here, so typed keys stay waiting.
    if (!macro::Running() && macro::g_engine.menu_call) return 0;

    if (screen::g_display.pointer_moved) screen::UpdatePointerDisplay();
    screen::RefreshControlPanel();
    const KeyCode k = ReadKey();
    if (k == key::kNone) return 0;

    if (k == key::kSlash || k == key::kLess) {
        ClearOverwrite();
        // OpenMainMenu clears this level too, but only after its checks for a refused menu.
        if (!macro::Running()) macro::g_engine.menu_macro_level = 0;
        bool restart = false;
        OpenMainMenu(restart);
        if (!restart) return 0;
        Restart();
        return 1;
    }
    if (IsCharacter(k) || k == key::kF2) {
        if (k == key::kF2) {
            // F2 does not pass through Dispatch, so the End prefix has to be ended here.
            ClearEndPrefix(k);
            entry::EditCurrentCell();
        } else {
            entry::StartCellEntry(k);
        }
        // The movement key that ended the entry, as often as it stands for.
        const entry::PendingMove move = entry::g_pending_move;
        // Copied and cleared before the loop, so a dispatched key that leaves a new pending move
        // does not disturb this one. Down with a count of 3 is dispatched three times; no key
        // means no dispatch.
        entry::g_pending_move = entry::PendingMove{};
        for (int i = 0; move.key && i < move.count; ++i) Dispatch(move.key);
        return 0;
    }
    Dispatch(k);
    return 0;
}

void OpenMainMenu(bool& restart) {
    restart = false;
    g_key_event.command_result = 0;
    // A disabled menu key still works for a macro that is running and not waiting for input. An
    // active input range refuses the menu in either case.
    if ((g_keys.menu_key_disabled && (!macro::Running() || MacroWaitsForInput())) || commands::InputRangeActive()) {
        screen::Bell();
        return;
    }
    // Kept so that the mode from before the menu can be put back once the command is done.
    const int16_t mode = g_keys.mode;
    ui::g_menu.menu_row = 1;
    ui::g_menu.menu_width = sheet::g_settings.screen_columns;
    ui::SetMenuPresentation(sheet::g_settings.pull_down_menus != 0);
    macro::g_engine.menu_macro_level = 0;
    g_keys.mode = kModeMenu;
    screen::RedrawStatusLine();

    const ui::MenuChoice choice = dialog::RunMainMenu();
    // The macro starts one level above the current one: from level 0 it runs at level 1.
    if (choice.macro_item) macro::StartMacroAt(choice.cell, macro::g_engine.level + 1);
    // The result was cleared on entry, so a restart request seen here was made since then.
    if (g_key_event.command_result == kRestartRequest) {
        restart = true;
        ui::ReleaseResources();
    }

    g_keys.mode = mode;
    screen::RedrawStatusLine();
    screen::RefreshControlPanel();
    if (ui::g_menu.presentation == ui::kPullDownMenu) ui::BuildMenuBar();
}

}  // namespace startup
