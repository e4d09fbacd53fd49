/*
 * Turns keys into changes to one line of text. EditLine copies the text from the top of the value
 * stack, lets StartEditor set up a LineEditor, then draws and passes keys to EditorKey until one
 * accepts, cancels or answers; the final line goes back on the stack. EditorKey chooses by the
 * caller's mode, and its helpers treat the line as plain text or, under a template, step from mask
 * position to mask position. A movement key that accepts leaves its move in g_pending_move, which
 * the next EditLine clears, so the caller has to read it before then.
 */
#include "entry/line_editor.h"

#include <algorithm>

#include "calc/evaluator.h"
#include "calc/format.h"
#include "calc/number_text.h"
#include "core/key_reader.h"
#include "core/key_state.h"
#include "pc/video.h"
#include "screen/video.h"
#include "sheet/value_stack.h"

namespace entry {

using core::KeyCode;
namespace key = core::key;

PendingMove g_pending_move;
EditorHooks g_editor_hooks;

void ResetEditor() {
    g_pending_move = PendingMove{};
    g_editor_hooks = EditorHooks{};
}

namespace {

void Beep() {
    screen::Bell();
}

bool HasTemplate(const LineEditor& e) {
    return e.tpl && e.tpl->Active();
}

// A template line counts as empty when every mask position is blank.
bool LineEmpty(const LineEditor& e) {
    // A plain line of blanks is not empty; only a template line ignores blanks, since there they
    // mark unfilled positions.
    if (!HasTemplate(e)) return e.line.empty();
    for (size_t i = 0; i < e.line.size(); ++i)
        if (IsMaskCharacter(e.tpl->mask[i]) && e.line[i] != ' ') return false;
    return true;
}

// Also drops `typed`, so EditLine can tell a line cleared and left alone from one that was typed
// and then deleted.
void ClearLine(LineEditor& e) {
    if (HasTemplate(e)) {
        e.line = EmptyTemplateLine(e.tpl->mask);
        e.first_editable = FirstMaskPosition(e.tpl->mask);
        e.end = e.first_editable;
    } else {
        e.line.clear();
        e.first_editable = 0;
        e.end = 0;
    }
    e.cursor = e.first_editable;
    e.first_visible = 0;
    e.typed = false;
}

int LineEnd(const LineEditor& e) {
    return HasTemplate(e) ? e.end : static_cast<int>(e.line.size());
}

// One editable position right (false at the end).
bool StepRight(LineEditor& e) {
    if (HasTemplate(e)) {
        // At the last position the next one is the mask's length, so the cursor can rest just past
        // the end and only the step after that fails. In "99-AAA" the cursor goes 0, 1, 3, 4, 5,
        // 6.
        const int next = NextMaskPosition(e.tpl->mask, e.cursor);
        if (e.cursor >= static_cast<int>(e.line.size())) return false;
        e.cursor = next;
        // Walking right counts as reaching a position, so End and Del work up to there.
        e.end = std::max(e.end, e.cursor);
        return true;
    }
    if (e.cursor >= static_cast<int>(e.line.size())) return false;
    ++e.cursor;
    return true;
}

bool StepLeft(LineEditor& e) {
    if (e.cursor <= e.first_editable) return false;
    if (HasTemplate(e)) {
        const int prev = PreviousMaskPosition(e.tpl->mask, e.cursor);
        if (prev < 0) return false;
        e.cursor = prev;
        return true;
    }
    --e.cursor;
    return true;
}

// Deletes the character at the cursor: a template line shifts its later mask positions left.
void DeleteAtCursor(LineEditor& e) {
    if (!HasTemplate(e)) {
        e.line.erase(static_cast<size_t>(e.cursor), 1);
        return;
    }
    // Literals stay put while characters jump over them: with mask "99/99", deleting at position 0
    // turns "12/34" into "23/4 ".
    const std::string& mask = e.tpl->mask;
    int p = e.cursor;
    for (int next = NextMaskPosition(mask, p); next < static_cast<int>(mask.size());
         next = NextMaskPosition(mask, next)) {
        e.line[p] = e.line[next];
        p = next;
    }
    e.line[p] = ' ';
}

void TypeCharacter(LineEditor& e, char c) {
    if (HasTemplate(e)) {
        if (TypeIntoTemplate(*e.tpl, e.line, e.cursor, c, e.overtype) == Typed::kRefused) {
            Beep();
            return;
        }
        e.end = std::max(e.end, e.cursor);
        e.typed = true;
        return;
    }
    // At the end there is nothing to replace, so overtype inserts there too. The length limit
    // stops only insertion: a full line of 240 characters can still be overtyped.
    const bool at_end = e.cursor >= static_cast<int>(e.line.size());
    if (!e.overtype || at_end) {
        if (static_cast<int>(e.line.size()) >= kMaxLineLength) {
            Beep();
            return;
        }
        e.line.insert(e.line.begin() + e.cursor, c);
    } else {
        e.line[e.cursor] = c;
    }
    ++e.cursor;
    e.typed = true;
}

// F9: the line evaluated once; its value replaces it.
void EvaluateLine(LineEditor& e) {
    // The depth is remembered so that PopTo removes whatever the evaluation left, on failure as
    // well as on success.
    const int level = sheet::StackDepth();
    if (sheet::PushString(e.line) != sheet::StackStatus::kOk) {
        Beep();
        return;
    }
    const calc::TextEvaluation r = calc::EvaluateTopText();
    if (!r.Ok()) {
        sheet::PopTo(level);
        Beep();
        return;
    }
    calc::Spill();
    std::string text;
    const sheet::StackLevel& top = sheet::Top();
    switch (top.type) {
        case sheet::ValueType::kErr:
            text = "@ERR";
            break;
        case sheet::ValueType::kNa:
            text = "@NA";
            break;
        case sheet::ValueType::kString:
            text = "'" + std::string(sheet::TopText());
            break;
        default:
            text = calc::NumberToText(calc::NumberOf(top));
            break;
    }
    // The result is already copied into `text`, because `top` refers to a stack level that is
    // dropped here.
    sheet::PopTo(level);
    if (text.size() > static_cast<size_t>(kMaxLineLength)) {
        Beep();  // a value that does not fit the line is not cut: the line stays
        return;
    }
    e.line = text;
    e.cursor = static_cast<int>(e.line.size());
    e.typed = true;
}

// The keys that end a resumed edit. Home, End, Left, Right and the Tabs are left out, so they
// still move the cursor there.
bool IsVertical(KeyCode k) {
    return k == key::kF6 || k == key::kUp || k == key::kDown || k == key::kPgUp || k == key::kPgDn;
}

bool IsMoveKey(KeyCode k) {
    switch (k) {
        case key::kTab:
        case key::kShiftTab:
        case key::kF6:
        case key::kHome:
        case key::kUp:
        case key::kPgUp:
        case key::kLeft:
        case key::kRight:
        case key::kEnd:
        case key::kDown:
        case key::kPgDn:
            return true;
        default:
            return false;
    }
}

// The movement key passed on: Tab stands for five Right moves, Shift+Tab for five Left.
KeyOutcome AcceptWithMove(KeyCode k) {
    if (k == key::kTab)
        g_pending_move = {key::kRight, 5};
    else if (k == key::kShiftTab)
        g_pending_move = {key::kLeft, 5};
    else
        g_pending_move = {k, 1};
    return KeyOutcome::kAccept;
}

}  // namespace

void StartEditor(LineEditor& e, std::string_view text, int16_t mode, const Template* tpl) {
    // Resets the window as well, which is why EditLine sets its window only after this call.
    e = LineEditor{};
    e.mode = mode;
    e.tpl = tpl && tpl->Active() ? tpl : nullptr;
    if (HasTemplate(e)) {
        // Each index in the line is read against the same index in the mask, so a text of another
        // length cannot be used and an empty template line takes its place.
        e.line =
            text.size() == e.tpl->mask.size() ? std::string(text) : EmptyTemplateLine(e.tpl->mask);
        e.first_editable = FirstMaskPosition(e.tpl->mask);
        e.cursor = e.first_editable;
        e.end = LineEmpty(e) ? e.first_editable : static_cast<int>(e.line.size());
        e.overtype = true;
    } else {
        e.line.assign(text.substr(0, kMaxLineLength));
        e.cursor = static_cast<int>(e.line.size());
        e.overtype = core::g_key_event.overwrite != 0;
    }
}

KeyOutcome EditorKey(LineEditor& e, KeyCode k) {
    // The mode at the start of the key; F2 and typing change e.mode, but the tests below go on
    // using this value.
    const int16_t mode = e.mode;
    const bool tpl = HasTemplate(e);
    // Read again at each key, so a switch between insert and overwrite takes effect in the middle
    // of a line. Template lines keep the overtype set at the start.
    if (!tpl) e.overtype = core::g_key_event.overwrite != 0;

    if (k == key::kBreak || k == key::kExtended) return KeyOutcome::kCancel;

    if (k == key::kEsc) {
        // Editing "abc" in mode -44 takes two Escs: the first clears the line, the second finds it
        // empty and cancels. A new entry, or a template outside mode -45, is cancelled at once.
        const bool may_clear =
            (!tpl || (mode == editor_mode::kTemplatePrompt && !e.cleared_once)) &&
            mode != editor_mode::kNewEntry && !LineEmpty(e);
        if (mode == editor_mode::kTemplatePrompt) {
            if (e.cleared_once) return KeyOutcome::kCancel;
            e.cleared_once = true;
            ClearLine(e);
            return KeyOutcome::kContinue;
        }
        if (!may_clear) return KeyOutcome::kCancel;
        ClearLine(e);
        return KeyOutcome::kContinue;
    }

    // Outside the cell, Backspace on an empty new entry abandons it; in the cell it goes on to the
    // ordinary Backspace below.
    if (k == key::kBackspace && mode == editor_mode::kNewEntry && LineEmpty(e) &&
        e.window.place != EditorPlace::kCell)
        return KeyOutcome::kCancel;

    if (k == key::kF2) {
        if (e.window.place == EditorPlace::kCell) {
            // The window is changed before the hook runs, so the hook sees the panel position. The
            // mode stays, and a second F2 is needed to turn a new entry into a resumed edit.
            e.window = EditorWindow{};
            if (g_editor_hooks.panel_switch) g_editor_hooks.panel_switch(e);
        } else if (mode == editor_mode::kNewEntry) {
            e.mode = editor_mode::kResumedEdit;
        } else if (mode > 0) {
            // The default answer becomes ordinary text, so the next character no longer replaces
            // it.
            e.mode = editor_mode::kPrompt;
        }
        return KeyOutcome::kContinue;
    }

    if (k == key::kEnter) {
        // Enter is ignored, without a beep, until the line reads as a number.
        if (mode == editor_mode::kNumberPrompt && !calc::TextToNumber(e.line).IsNumber())
            return KeyOutcome::kContinue;
        return KeyOutcome::kAccept;
    }

    if (IsMoveKey(k)) {
        if (mode == editor_mode::kNewEntry) {
            // Under a template Left and Right move between mask positions even in a new entry; the
            // other movement keys accept.
            if (!(tpl && (k == key::kLeft || k == key::kRight))) return AcceptWithMove(k);
        } else if (mode == editor_mode::kResumedEdit) {
            if (IsVertical(k)) return AcceptWithMove(k);
        } else if (mode > 0) {
            if (mode == editor_mode::kNumberPrompt && (k == key::kLeft || k == key::kRight))
                return KeyOutcome::kAnswer;
            Beep();
            return KeyOutcome::kContinue;
        } else if (IsVertical(k) ||
                   (mode == editor_mode::kPassword && (k == key::kTab || k == key::kShiftTab))) {
            Beep();
            return KeyOutcome::kContinue;
        }
        switch (k) {
            case key::kTab:
                // Stops quietly at the end, where Right would beep. Under a template these are
                // mask positions: in "99-99-99" Tab goes from 0 to 7.
                for (int i = 0; i < 5; ++i)
                    if (!StepRight(e)) break;
                break;
            case key::kShiftTab:
                for (int i = 0; i < 5; ++i)
                    if (!StepLeft(e)) break;
                break;
            case key::kRight:
                if (!StepRight(e)) Beep();
                break;
            case key::kLeft:
                if (!StepLeft(e)) Beep();
                break;
            case key::kDown:
            case key::kPgDn:
            case key::kEnd:
                e.cursor = LineEnd(e);
                break;
            default:  // Up, PgUp, Home
                e.cursor = e.first_editable;
                e.first_visible = 0;
                break;
        }
        return KeyOutcome::kContinue;
    }

    if (k == key::kF9) {
        // A value's text can have any length and would break the match between line and mask.
        if (tpl || mode == editor_mode::kPassword)
            Beep();
        else
            EvaluateLine(e);
        return KeyOutcome::kContinue;
    }

    if (k == key::kDel) {
        // A default answer cannot be shortened; it is replaced by typing or opened with F2 first.
        if (mode > 0 || e.cursor >= LineEnd(e) || e.cursor >= static_cast<int>(e.line.size()))
            Beep();
        else
            DeleteAtCursor(e);
        return KeyOutcome::kContinue;
    }
    if (k == key::kBackspace) {
        // The cursor first steps onto the character to remove. The mode is tested before that, so
        // a refused key does not move it.
        if (mode > 0 || !StepLeft(e))
            Beep();
        else
            DeleteAtCursor(e);
        return KeyOutcome::kContinue;
    }

    if (core::IsCharacter(k)) {
        // Leaving the positive mode first makes only one character replace the default: with "12"
        // offered, typing 5 and 6 gives "56".
        if (mode > 0) {
            e.mode = editor_mode::kPrompt;
            ClearLine(e);
        }
        TypeCharacter(e, static_cast<char>(k));
        return KeyOutcome::kContinue;
    }

    Beep();
    return KeyOutcome::kContinue;
}

void DrawEditor(const LineEditor& e) {
    const EditorWindow& w = e.window;
    if (w.width <= 0 || w.row < 0 || w.row >= pc::g_video.rows) return;
    // Scrolling is stored in first_visible through the const reference, so the editor passed in
    // must be a modifiable object.
    LineEditor& m = const_cast<LineEditor&>(e);
    // Keep the cursor inside the window.
    if (m.cursor < m.first_visible) m.first_visible = m.cursor;
    // With width 10 and the cursor at 10, the window starts at character 1 and the cursor stands
    // in its last column.
    if (m.cursor >= m.first_visible + w.width) m.first_visible = m.cursor - w.width + 1;
    for (int i = 0; i < w.width; ++i) {
        const int column = w.column + i;
        if (column < 0 || column >= pc::kScreenColumns) continue;
        const size_t at = static_cast<size_t>(e.first_visible + i);
        char c = at < e.line.size() ? e.line[at] : ' ';
        if (e.mode == editor_mode::kPassword && at < e.line.size()) c = 'X';
        // Colour in the high byte, character in the low one. The unsigned cast keeps a character
        // above 127 from spreading its sign into the colour.
        pc::ScreenCell(w.row, column) =
            static_cast<uint16_t>(w.colour << 8 | static_cast<uint8_t>(c));
    }
    pc::VideoNoteCellWrite(w.width);
    pc::BiosSetCursorPosition(w.row, w.column + e.cursor - e.first_visible);
}

EditResult EditLine(int16_t& mode, const Template* tpl, const EditorWindow& window,
                    KeyCode first_key) {
    std::string text(sheet::TopText());
    LineEditor e;
    StartEditor(e, text, mode, tpl);
    e.window = window;
    // A move left by an earlier entry must not be carried out again after this one.
    g_pending_move = PendingMove{};
    KeyOutcome outcome = first_key ? EditorKey(e, first_key) : KeyOutcome::kContinue;
    while (outcome == KeyOutcome::kContinue) {
        DrawEditor(e);
        outcome = EditorKey(e, core::ReadKey());
    }
    mode = e.mode;
    // The line replaces the text on every outcome, a cancel included, so the caller finds one text
    // on the stack in each case.
    sheet::Pop();
    (void)sheet::PushString(e.line);
    if (outcome == KeyOutcome::kCancel) return EditResult::kCancelled;
    if (outcome == KeyOutcome::kAnswer) return EditResult::kKeyAnswer;
    const bool empty = LineEmpty(e);
    // In the cell, a line typed and then deleted with Backspace counts as text, not as empty. The
    // place is the current one, so after F2 has moved the line to the panel this no longer holds.
    if (empty && (e.window.place != EditorPlace::kCell || !e.typed)) return EditResult::kEmpty;
    return EditResult::kText;
}

}  // namespace entry
