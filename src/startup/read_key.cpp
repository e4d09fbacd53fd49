#include "startup/read_key.h"

#include <string>

#include "calc/evaluator.h"
#include "commands/worksheet_commands.h"
#include "core/program_end.h"
#include "dialog/help.h"
#include "dialog/prompt.h"
#include "macro/engine.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/range_names.h"
#include "sheet/settings_block.h"
#include "startup/movement.h"
#include "ui/menu.h"

namespace startup {

using core::EndProgram;
using core::FilterKey;
using core::FilterVerdict;
using core::FlushTypeAhead;
using core::FunctionKeyEntry;
using core::FunctionKeyNumber;
using core::KeyCode;
using core::PushKey;
using core::SetRepeat;
using core::TakeTypedKey;
using core::TypeAheadEmpty;
using core::TypeAheadFull;
using core::g_key_event;
using core::g_keys;
using core::kBreakBeingHandled;
using core::kBreakFromHook;
using core::kBreakTyped;
using core::kFunctionKeyNormal;
using core::kModeEdit;
using core::kModeMenu;
using core::kModePoint;
using core::kModeReady;
using core::kWaitAnswer;
using core::kWaitFunctionKeysOff;
using core::kWaitTyping;
namespace key = core::key;

namespace {

constexpr uint16_t kBiosBreakWord = 0xFFFF;

// --- Mouse --------------------------------------------------------------------------------

// Control-panel lines a left click turns into "/": the menu bar line of pull-down menus,
// the three panel lines of ring menus.
constexpr int kMenuBarLines = 1;
constexpr int kRingPanelLines = 3;

// The key a mouse event stands for, or 0 when it queues nothing.
KeyCode MouseKey() {
    const screen::MouseRecord& m = screen::g_mouse_events.current;
    if (m.button == screen::MouseButtonPressed::kRight) {
        if (g_keys.esc_disabled) {
            screen::Bell();
            return key::kNone;
        }
        dialog::NotePointingStart(m.column, m.row);
        return key::kEsc;
    }
    const int panel = ui::g_menu.presentation == ui::kPullDownMenu ? kMenuBarLines : kRingPanelLines;
    if (g_keys.mode == kModeReady && m.row < panel) return key::kSlash;
    if ((!macro::Running() || g_keys.input_wait != 0) && (g_keys.mode == kModeReady || g_keys.mode == kModePoint))
        return WorksheetMouseKey(m);
    // Menus, prompts and dialogs read the click from the mouse record.
    return key::kMouse;
}

// --- Alt+letter macros ----------------------------------------------------------------------

// The keyboard rows of the Alt+letter codes, each counted from the code of its last
// letter: Alt+P is 425 ... Alt+Q 416, Alt+L 438 ... Alt+A 430, Alt+M 450 ... Alt+Z 444.
struct AltRow {
    KeyCode last;   // code of the row's last letter
    KeyCode first;
    const char* letters;
};
constexpr AltRow kAltRows[] = {
    {key::kAltP, key::kAltQ, "POIUYTREWQ"},
    {key::kAltL, key::kAltA, "LKJHGFDSA"},
    {key::kAltM, key::kAltZ, "MNBVCXZ"},
};

// The letter of an Alt+letter key, or 0.
char AltLetter(KeyCode k) {
    for (const AltRow& row : kAltRows)
        if (k >= row.first && k <= row.last) return row.letters[row.last - k];
    return 0;
}

// An Alt+letter key: runs the macro "\letter" one level deeper, or sounds the bell.
void RunAltMacro(char letter) {
    const std::string name = std::string("\\") + letter;
    if (sheet::FindName(name) < 0) {
        screen::Bell();
        return;
    }
    if (commands::InputRangeActive()) commands::LeaveInputRange();
    macro::StartNamedMacro(name, macro::g_engine.level + 1);
}

// --- The working registers -----------------------------------------------------------------

// What the outermost key read keeps for the command that asked for the key, so that macro
// text read meanwhile cannot disturb it.
struct WorkingRegisters {
    int16_t command_result;
    sheet::CellCursor cursor;
    calc::EvaluationRegisters evaluation;
};

class KeyReadDepth {
public:
    KeyReadDepth() {
        if (g_keys.read_depth++ == 0) saved_ = {g_key_event.command_result, sheet::g_cursor, calc::g_eval};
    }
    ~KeyReadDepth() {
        if (--g_keys.read_depth == 0) {
            g_key_event.command_result = saved_.command_result;
            sheet::g_cursor = saved_.cursor;
            calc::g_eval = saved_.evaluation;
        }
    }
    KeyReadDepth(const KeyReadDepth&) = delete;
    KeyReadDepth& operator=(const KeyReadDepth&) = delete;

private:
    WorkingRegisters saved_{};
};

// The shift-state copy follows the BIOS byte; the status line shows the locks.
void FollowShiftState() {
    const uint8_t flags = pc::BiosShiftFlags();
    if (flags == g_keys.shift_flags) return;
    g_keys.shift_flags = flags;
    g_keys.caps_lock = (flags & pc::kShiftCapsLock) ? 1 : 0;
    g_keys.num_lock = (flags & pc::kShiftNumLock) ? 1 : 0;
    g_keys.scroll_lock = (flags & pc::kShiftScrollLock) ? 1 : 0;
    if (!screen::g_display.suspended) screen::RedrawStatusLine();
}

bool InputWaiting() { return screen::MouseEventWaiting() || pc::BiosKeyReady(g_keys.service); }

// Nothing anywhere that a key request could take without waiting.
bool NothingPending() {
    return TypeAheadEmpty() && !InputWaiting() && g_keys.break_flag == 0 && g_keys.repeat_count <= 0;
}

enum class AtEndOfInput : uint8_t { kEndProgram, kReturn };

bool ReadKeyLoop(AtEndOfInput at_end) {
    KeyReadDepth depth;
    for (;;) {
        FollowShiftState();
        // Keys typed during long work reach the buffer here; the answer does not matter.
        if (!InputWaiting()) (void)pc::WaitForInput(0);
        if (InputWaiting()) PollInput();

        g_key_event.key = key::kNone;
        if (g_keys.repeat_count > 0) {
            g_key_event.key = g_keys.repeat_key;
            --g_keys.repeat_count;
            g_keys.from_keyboard = false;
        } else if (g_keys.break_flag != 0) {
            if (HandleBreak() == 1) continue;
            g_keys.from_keyboard = true;
        } else if (!macro::Running() || g_keys.input_wait != 0) {
            screen::ShowCursor();
            g_keys.from_keyboard = true;
            if (ReadUserKey() == 0) {
                // A key that started a macro (Alt+letter, a function key): its text comes next.
                const bool macro_supplies = macro::Running() && g_keys.input_wait == 0;
                if (!macro_supplies && NothingPending() && !pc::WaitForInput(-1)) {
                    if (at_end == AtEndOfInput::kReturn) {
                        g_key_event.key = key::kNone;
                        return false;
                    }
                    EndProgram();
                }
                continue;
            }
            if (g_key_event.key == key::kEnter && (g_keys.input_wait & kWaitTyping)) {
                // {?} ends: the macro goes on reading its text.
                g_keys.input_wait &= static_cast<uint8_t>(~kWaitTyping);
                continue;
            }
            if (g_key_event.key == key::kEnter && (g_keys.input_wait & kWaitAnswer) && g_keys.mode != kModeEdit) {
                // The answer is complete: one Enter for the field, and the form level ends.
                SetRepeat(key::kEnter, 1);
                if (macro::FormActive())
                    macro::LeaveFormLevel();
                else
                    g_keys.input_wait &= static_cast<uint8_t>(~kWaitAnswer);
                continue;
            }
        } else {
            g_keys.from_keyboard = false;
            KeyCode k = key::kNone;
            if (macro::ReadMacroKey(k) != macro::MacroRead::kKey) continue;
            g_key_event.key = k;
        }

        // Typed keys met the function-key table in ReadUserKey; for macro and repeated keys it
        // lets every key through.
        const KeyCode k = g_key_event.key;
        if (k == key::kIns && !g_keys.raw_key_read) {
            g_key_event.overwrite = g_key_event.overwrite ? 0 : 1;
            screen::RedrawStatusLine();
            continue;
        }
        if (k == key::kF1 && !g_keys.raw_key_read) {
            dialog::OpenContextHelp(g_keys.mode == kModeMenu);
            continue;
        }
        if (k == key::kCtrlF1) {
            dialog::OpenHelp(1);
            continue;
        }
        return true;
    }
}

// Asked by a formula loop that has run a while: lets the front end deliver a Ctrl+Break
// typed meanwhile, and stops the loop when one is pending and allowed. The flag stays for
// the next key request, which handles the break as always.
bool BreakStopsFormulaLoop() {
    if (pc::FrontEnd* front_end = pc::CurrentFrontEnd()) (void)front_end->WaitForInput(0);
    return g_keys.break_flag != 0 && BreakAllowed();
}

}  // namespace

void HookCtrlBreak() {
    pc::g_vectors.ctrl_break = [] { g_keys.break_flag = kBreakFromHook; };
    calc::g_break_hook.pending = BreakStopsFormulaLoop;
}

void UnhookCtrlBreak() {
    pc::g_vectors.ctrl_break = nullptr;
    calc::g_break_hook.pending = nullptr;
}

KeyCode TranslateBiosKey() {
    if (screen::MouseEventWaiting()) {
        screen::TakeMouseEvent();
        g_keys.from_mouse = true;
        return key::kMouse;
    }
    if (!pc::BiosKeyReady(g_keys.service)) return key::kNone;
    const pc::BiosKey k = pc::BiosReadKey(g_keys.service);
    g_keys.from_mouse = false;
    if (k.word() == kBiosBreakWord) {
        g_keys.break_flag = kBreakTyped;
        return key::kBreak;
    }
    g_keys.break_flag = 0;
    if (k.ascii == 0 || k.ascii == 0xE0) {
        if (k.scan == 0) {
            screen::Bell();
            return key::kNone;
        }
        if (k.scan == key::kScanCtrlLeft) return key::kShiftTab;
        if (k.scan == key::kScanCtrlRight) return key::kTab;
        return static_cast<KeyCode>(key::kExtended + k.scan);
    }
    switch (k.ascii) {
        case key::kTab:
        case key::kEnter:
        case key::kBackspace:
            return k.ascii;
        case key::kEsc:
            if (!g_keys.esc_disabled) return key::kEsc;
            break;
        case key::kBreak:
            g_keys.break_flag = kBreakTyped;
            return key::kBreak;
        default:
            if (k.ascii >= key::kSpace) return k.ascii;
            break;
    }
    screen::Bell();
    return key::kNone;
}

void PollInput() {
    if (TypeAheadFull()) return;
    KeyCode k = TranslateBiosKey();
    if (k == key::kMouse) k = MouseKey();
    if (k != key::kNone) PushKey(k);
}

KeyCode NextTypedKey() {
    while (!TypeAheadEmpty()) {
        const KeyCode k = TakeTypedKey();
        if (g_keys.key_macros.first_column != 0 && macro::OfferToKeyMacroTable(k)) continue;
        if (FilterKey(k) == FilterVerdict::kPass) return k;
        screen::Bell();
        return key::kNone;
    }
    return key::kNone;
}

int ReadUserKey() {
    if (!macro::Running() && screen::g_display.refresh_pending) screen::PerformDelayedRefresh();
    if (TypeAheadEmpty()) return 0;
    const KeyCode k = NextTypedKey();
    g_key_event.key = k;
    if (k == key::kNone) return 0;
    if (k <= key::kExtended) {
        if (k == key::kBreak && BreakAllowed()) {
            g_keys.input_wait = 0;
            macro::ClearFormState();
        }
        return 1;
    }
    if (ApplyFunctionKeys(k, true) == FunctionKeyResult::kConsumed) return 0;
    if (k == key::kCtrlF10) {
        // Switches between writing screen memory at once and waiting for the retrace.
        sheet::g_settings.direct_write = static_cast<int16_t>(-sheet::g_settings.direct_write);
        return 0;
    }
    if (const char letter = AltLetter(k); letter != 0 && (!macro::Running() || commands::InputRangeActive())) {
        RunAltMacro(letter);
        return 0;
    }
    return 1;
}

FunctionKeyResult ApplyFunctionKeys(KeyCode k, bool typed) {
    const int n = FunctionKeyNumber(k);
    if (n == 0) return FunctionKeyResult::kPass;
    const bool restricted = (g_keys.input_wait & kWaitFunctionKeysOff) != 0;
    if (typed && restricted && n != 1) {
        screen::Bell();
        return FunctionKeyResult::kConsumed;
    }
    const FunctionKeyEntry& entry = g_keys.function_keys.keys[n];
    if (entry.state == kFunctionKeyNormal || !typed) return FunctionKeyResult::kPass;
    if (entry.state < 0) {
        screen::Bell();
        return FunctionKeyResult::kConsumed;
    }
    macro::StartNamedMacro(entry.macro, macro::g_engine.level + 1);
    return FunctionKeyResult::kConsumed;
}

bool BreakAllowed() { return g_keys.break_permission && sheet::g_settings.break_off == 0; }

int HandleBreak() {
    if (g_keys.break_flag == kBreakBeingHandled) return 0;
    FlushTypeAhead();
    if (!BreakAllowed()) {
        screen::Bell();
        g_keys.break_flag = 0;
        return 1;
    }
    g_key_event.key = key::kBreak;
    if (!macro::Running()) return 0;
    if (macro::OfferBreak("Break")) return 0;
    macro::StopAllMacros();
    g_keys.input_wait = 0;
    if (commands::InputRangeActive()) commands::LeaveInputRange();
    g_keys.break_flag = kBreakBeingHandled;
    return 0;
}

KeyCode ReadKey() {
    ReadKeyLoop(AtEndOfInput::kEndProgram);
    return g_key_event.key;
}

bool ReadKeyUnlessInputEnded() { return ReadKeyLoop(AtEndOfInput::kReturn); }

}  // namespace startup
