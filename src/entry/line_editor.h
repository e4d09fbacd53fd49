// The line editor: every text the user types (cell entries, prompt answers, the keyboard
// macro commands) is edited here, at most 240 characters, on the control panel, in the
// pop-up edit box or in the cell itself. Keys come through core's key reader, so a macro
// drives the editor as a user would.
//
// The caller mode says who edits and changes what some keys do:
//
//    0    a new cell entry started by a typed key: movement keys accept and are passed on
//   -1    a prompt edited normally
//  -43    a cell edit; -44 the same, resumed (F6, Up, Down, PgUp, PgDn accept, passed on)
//  -45    a template prompt: the first Esc clears the line, the second cancels
//  -99    a password: one X shown per character; Tab, F6, F9 and vertical keys only beep
//   >0    a prompt with a default answer: the first character replaces it; with 2, Left
//         and Right are the answer and Enter wants a number
//
// With a template (entry/templates.h) the line holds the mask's literals in place and the
// cursor steps only over mask positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/key_codes.h"
#include "entry/templates.h"

namespace entry {

constexpr int kMaxLineLength = 240;

namespace editor_mode {
inline constexpr int16_t kNewEntry = 0;
inline constexpr int16_t kPrompt = -1;
inline constexpr int16_t kRawEdit = -43;
inline constexpr int16_t kResumedEdit = -44;
inline constexpr int16_t kTemplatePrompt = -45;
inline constexpr int16_t kPassword = -99;
inline constexpr int16_t kNumberPrompt = 2;
}  // namespace editor_mode

// A movement key the caller carries out after the entry, and how many times.
struct PendingMove {
    core::KeyCode key;
    int16_t count;
};
extern PendingMove g_pending_move;

// Where the editor shows its window (0-based screen positions).
enum class EditorPlace : uint8_t { kPanel, kBox, kCell };
struct EditorWindow {
    EditorPlace place = EditorPlace::kPanel;
    int column = 0;
    int row = 2;  // the third panel line
    int width = 80;
    uint8_t colour = 0x71;
};

// What the editor works on during one call.
struct LineEditor {
    std::string line;
    int cursor = 0;  // 0-based
    int first_editable = 0;
    int end = 0;  // one past the last character; templates: the last reached
    int first_visible = 0;
    int16_t mode = 0;
    bool overtype = false;
    bool typed = false;         // something was typed since the start or the last clear
    bool cleared_once = false;  // mode -45: the first Esc has cleared
    EditorWindow window;
    const Template* tpl = nullptr;  // active template, or none
};

enum class EditResult : int8_t {
    kCancelled = -1,
    kText = 0,
    kEmpty = 1,
    kKeyAnswer = 2,  // mode 2: Left or Right (in core::g_key_event.key) is the answer
};

// What one key did.
enum class KeyOutcome : uint8_t {
    kContinue,  // go on editing
    kAccept,    // the entry is accepted (a pending move may be set)
    kCancel,
    kAnswer,  // mode 2: the key itself (Left or Right) is the answer
};

// Starts an editor on a text: the cursor at its end (templates: at the first mask position).
void StartEditor(LineEditor& e, std::string_view text, int16_t mode, const Template* tpl);
// One key. Beeps go through the bell hook. Used by EditLine and by tests.
KeyOutcome EditorKey(LineEditor& e, core::KeyCode key);
// The window's text and the cursor position on the screen.
void DrawEditor(const LineEditor& e);

// Runs the editor on the text on top of the value stack until it ends; the edited text
// replaces it there. `mode` may change (F2: 0 becomes -44). A pending movement key is left
// in g_pending_move. `first_key`, when not 0, is handled as if typed before the first read.
EditResult EditLine(int16_t& mode, const Template* tpl, const EditorWindow& window,
                    core::KeyCode first_key = core::key::kNone);

// F2 in the cell hands the line to the control panel; the caller redraws the cell and shows
// "Edit contents:" there.
struct EditorHooks {
    void (*panel_switch)(LineEditor& e) = nullptr;
};
extern EditorHooks g_editor_hooks;
void ResetEditor();

}  // namespace entry
