/*
 * Runs one edit of the cell under the pointer, from the permission check to the stored value.
 * EnterCell prepares template and starting text, then loops: the line editor works on a string on
 * the value stack, TurnIntoValue replaces it with a number or a prefixed label, and StoreCellValue
 * writes that to the sheet; a text that fails goes back to the editor. The stack also holds the
 * screen saved under the edit box, so its depths must be unwound in order. Lookups share
 * sheet::g_cursor, which must stand on the cell before anything is read or written through it.
 */
#include "entry/cell_entry.h"

#include <algorithm>
#include <string>

#include "calc/evaluator.h"
#include "calc/format.h"
#include "calc/recalc.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "calc/date_time_text.h"
#include "entry/line_editor.h"
#include "entry/templates.h"
#include "entry/validation.h"
#include "macro/engine.h"
#include "pc/machine.h"
#include "pc/video.h"
#include "screen/cell_text.h"
#include "screen/drawing.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/international.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace entry {

using sheet::CellFlags;
using sheet::ValueType;

EntryHooks g_entry_hooks;

namespace {

// F2 in the cell: the line moves to the control panel, "Edit contents:" above it (not with a
// template), and the cell shows its contents again.
void SwitchToPanel(LineEditor& e) {
    e.window.colour = screen::Colour(5);
    if (!g_template.Active()) {
        const std::string text = core::Message(kMessageEditContents);
        for (int c = 0; c < pc::kScreenColumns; ++c)
            pc::ScreenCell(1, c) = static_cast<uint16_t>(
                e.window.colour << 8 |
                static_cast<uint8_t>(c < static_cast<int>(text.size()) ? text[c] : ' '));
    }
    screen::RedrawPointerRow();
}

}  // namespace

void ResetCellEntry() {
    // Hooks set earlier are lost here, so other code must fill g_entry_hooks after this call.
    // SwitchToPanel is reached only through the line editor hook set below.
    g_entry_hooks = EntryHooks{};
    g_pending_move = PendingMove{};
    g_editor_hooks.panel_switch = SwitchToPanel;
    ClearTemplate();
}

namespace {

// Bits of SecurityBits(). The first three make Check refuse an empty position, a formula cell and
// a label-like cell; kKindLock allows new values but no change between text and number.
constexpr uint8_t kNoEmptyPosition = 0x01;
constexpr uint8_t kNoFormulaCell = 0x02;
constexpr uint8_t kNoLabelCell = 0x04;
constexpr uint8_t kKindLock = 0x08;
constexpr uint16_t kOverwritableFormula = 0x0400;  // attribute word 1
// Either bit is enough. StoreCellValue sets 0x2000 on cells it creates, so they count as open
// afterwards.
constexpr uint16_t kOpenForEntry = 0x2000 | 0x4000;
constexpr uint16_t kNewCellWord2 = 0x4200;

// What the checks need to know about a cell.
struct CellFacts {
    // A copy, because the shared cursor moves with the next lookup; later writes do not show in
    // it. An empty position is neither text nor numeric.
    bool exists = false;
    uint16_t flags = 0;
    sheet::AttributeTriple attributes = sheet::kDefaultAttributes;

    bool FixedLabel() const {
        return exists && (flags & CellFlags::kKindMask) == CellFlags::kCompactLabel;
    }
    bool Formula() const { return exists && (flags & CellFlags::kFormula); }
    bool Open() const { return (attributes.word1 & kOpenForEntry) != 0; }
    // A fixed label, or a cell that is neither a formula cell nor open for entry.
    bool LabelLike() const { return FixedLabel() || (exists && !Formula() && !Open()); }
    bool TextKind() const {
        const uint16_t k = flags & CellFlags::kKindMask;
        return exists && (k == CellFlags::kText || k == CellFlags::kCompactLabel);
    }
    bool Numeric() const { return exists && !TextKind(); }
};

CellFacts FactsOf(int column, int row) {
    sheet::ReadOnlyLookups read_only;
    CellFacts f;
    f.exists = sheet::Find(column, row);
    if (f.exists) {
        f.flags = sheet::g_cursor.flags;
        sheet::LoadAttributes();
        f.attributes = sheet::g_cursor.attributes;
    }
    return f;
}

// While a macro runs, an entry counts as the user's only when input_wait is set; SecurityBits()
// then adds the user's bits.
bool UserEntry() {
    return !macro::Running() || core::g_keys.input_wait != 0;
}

// Returns 0 or the number of the refusal message. Security is tested first, so its message wins
// when both refuse. Global protection accepts only an existing cell that is not label-like and has
// kProtected clear.
int Check(const CellFacts& f) {
    const uint8_t bits = SecurityBits();
    if (!f.exists) {
        if (bits & kNoEmptyPosition) return kMessageSecuredCell;
    } else {
        if (f.LabelLike() && (bits & kNoLabelCell)) return kMessageSecuredCell;
        if (f.Formula() && !(f.attributes.word1 & kOverwritableFormula) && (bits & kNoFormulaCell))
            return kMessageSecuredCell;
    }
    if (sheet::g_state.global_protection != 0 &&
        (!f.exists || f.LabelLike() || (f.flags & CellFlags::kProtected)))
        return kMessageProtectedCell;
    return 0;
}

bool IsText(const sheet::StackLevel& l) {
    return l.type == ValueType::kString;
}

// The value on top of the stack into the cursor's existing cell. False when the store
// could not be made (the value is popped either way).
bool WriteValue() {
    // Must come before the level is copied: kDouble and kCoprocessor values are both read from
    // slot.number below.
    calc::Spill();
    const sheet::StackLevel top = sheet::Top();
    bool ok = true;
    switch (top.type) {
        case ValueType::kString:
            // StoreText takes the string off the stack when it succeeds, so this path returns
            // before the common Pop and pops only after a failure.
            return sheet::StoreText(sheet::Prefix::kInterpret) == sheet::StoreStatus::kOk ||
                   (sheet::Pop(), false);
        case ValueType::kInt16:
            // A 16-bit integer sits in the level's length field, not in its slot.
            ok = sheet::SetInteger(top.length);
            break;
        case ValueType::kInt32:
            ok = sheet::SetInteger(top.slot.integer);
            break;
        case ValueType::kDouble:
        case ValueType::kCoprocessor:
            ok = sheet::SetNumber(top.slot.number);
            break;
        case ValueType::kErr:
        case ValueType::kNa:
            // ERR and NA are stored as the integer 0 plus a state in the flags. The flags are read
            // only after SetInteger has succeeded, so its own changes outside the state bits
            // survive.
            ok = sheet::SetInteger(0) &&
                 sheet::SetFlags(static_cast<uint16_t>(
                     (sheet::g_cursor.flags & ~CellFlags::kStateMask) |
                     (top.type == ValueType::kErr ? CellFlags::kErr : CellFlags::kNa)));
            break;
        default:
            ok = false;
            break;
    }
    sheet::Pop();
    return ok;
}

// Decides which texts TurnIntoValue may evaluate: -5 and @NA qualify, Total and '12 do not. The
// currency string can be empty, hence the test before front().
bool IsValueStarter(char c) {
    if (c >= '0' && c <= '9') return true;
    if (std::string_view(".+-$(,#@").find(c) != std::string_view::npos) return true;
    const std::string_view currency = sheet::g_international.Currency();
    return !currency.empty() && c == currency.front();
}

bool IsPrefix(char c) {
    return sheet::AlignmentOfPrefix(c) >= 0;
}

char DefaultPrefix() {
    const char c = static_cast<char>(sheet::g_state.default_label_prefix & 0xFF);
    return c == '"' || c == '^' ? c : '\'';
}

// The text a cell's edit starts from, and the prefix taken off it (0: none).
std::string InitialText(int column, int row, int16_t kind, bool strip_prefix, char& prefix) {
    prefix = 0;
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return {};
    const uint16_t flags = sheet::g_cursor.flags;
    const uint16_t state = flags & CellFlags::kStateMask;
    // The state comes before the kind, because WriteValue stores such cells with the number 0.
    // Both texts begin with @, a value starter, so an unchanged line can be evaluated again.
    if (state == CellFlags::kErr) return "@ERR";
    if (state == CellFlags::kNa) return "@NA";
    if (state == CellFlags::kBlank) return {};  // of either kind: nothing to edit
    const uint16_t k = flags & CellFlags::kKindMask;
    if (k == CellFlags::kText || k == CellFlags::kCompactLabel) {
        std::string text(static_cast<size_t>(sheet::TextLength()), '\0');
        sheet::ReadText(text.data(), static_cast<int>(text.size()));
        if (kind == entry_kind::kRawEdit) return text;
        sheet::LoadAttributes();
        const char p = sheet::LabelPrefix(sheet::g_cursor.attributes.word1);
        // The prefix comes from attribute word 1, not from the text. Either the user sees it, as
        // in 'Total, or it goes back through the reference for TurnIntoValue to deal with and the
        // user sees Total.
        if (strip_prefix) {
            prefix = p;
            return text;
        }
        return std::string(1, p) + text;
    }
    // A number: the display text for logical, date and time templates, else the general text.
    const sheet::CellRecord rec = *sheet::RecordForReading(sheet::CursorPosition());
    const std::optional<calc::DisplayValue> value = calc::DisplayValueOfCell(rec);
    if (!value) return {};
    if (g_template.Active() && g_template.kind >= TemplateKind::kLogical) {
        sheet::LoadAttributes();
        const calc::FormatWords words = calc::CellFormatWords(sheet::g_cursor.attributes.word2,
                                                              sheet::g_cursor.attributes.word3,
                                                              false, sheet::g_state.current_window);
        std::string text =
            calc::FormatDateTime(*value, words, 20, 0, calc::CurrentFormatSettings());
        const size_t first = text.find_first_not_of(' ');
        const size_t last = text.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    return calc::NumberToText(value->AsDouble());
}

// Whether an in-cell field must stop before this cell: it shows, and is not blank or is a
// blank input cell with the input marker.
bool FieldStopsAt(int column, int row) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return false;
    const uint16_t flags = sheet::g_cursor.flags;
    sheet::LoadAttributes();
    const sheet::AttributeTriple& a = sheet::g_cursor.attributes;
    if (screen::CellHidden(flags, a.word1, a.word2, screen::CurrentWindow())) return false;
    return (flags & CellFlags::kStateMask) != CellFlags::kBlank ||
           (a.word1 & screen::DisplayBits::kTemplate);
}

// The room an in-cell field has from screen column x: the cell and the following columns
// of the row up to the first cell that shows, never past the window's edge.
int FieldRoom(int column, int row, int x) {
    const screen::WindowLayout& l = screen::CurrentLayout();
    // With x at 21 and right_limit at 81 the edge is 60. A 9-wide cell, an empty 9-wide column and
    // then a cell that shows give 18. If no cell stops the field, the whole edge is returned, even
    // when the columns add up to less.
    const int edge = std::max(1, l.right_limit - x);
    const int window = screen::CurrentWindow();
    int room = screen::ColumnWidth(column, window);
    for (int c = column + 1; c <= l.last_column && room < edge; ++c) {
        if (!screen::ColumnShown(c)) continue;
        if (FieldStopsAt(c, row)) return std::min(room, edge);
        room += screen::ColumnWidth(c, window);
    }
    return edge;
}

// Where the editor shows its window for this entry.
EditorWindow PlaceEditor(int column, int text_length) {
    EditorWindow w;
    const sheet::SettingsBlock& s = sheet::g_settings;
    w.width = s.screen_columns > 0 ? s.screen_columns : 80;
    w.colour = screen::Colour(5);
    int x = 0, y = 0;
    if (s.in_cell_editing && screen::PointerScreenPos(x, y)) {
        // From the cell's left edge, at least two wider than the text, up to the window's edge.
        const int room = FieldRoom(column, sheet::g_state.pointer_row, x);
        const int cell = screen::ColumnWidth(column, screen::CurrentWindow());
        w.place = EditorPlace::kCell;
        w.column = x - 1;
        w.row = y - 1;
        // In a 9-wide cell with room 18, a 12-character text gets 14 columns; one of 20 asks for
        // 22 and is held to 18. A template's mask length replaces this below.
        w.width = std::min(room, std::max(cell, text_length + 2));
        w.colour = screen::Colour(2);
        if (g_template.Active())
            w.width = std::min(room, std::max<int>(1, static_cast<int>(g_template.mask.size())));
        return w;
    }
    // With in-cell editing on but no screen position for the pointer, the line stays at the
    // default place and does not go to the box. Box edges 10 and 50 give column 11 and width 39.
    if (s.pull_down_menus && !s.in_cell_editing && s.edit_box_right > s.edit_box_left + 1) {
        w.place = EditorPlace::kBox;
        w.column = s.edit_box_left + 1;
        w.row = s.edit_box_top + 1;
        w.width = s.edit_box_right - s.edit_box_left - 1;
        if (g_template.Active())
            w.width = std::min<int>(w.width, static_cast<int>(g_template.mask.size()));
        w.colour = screen::Colour(6);
    }
    return w;
}

// The pop-up edit box around an editor window placed in it: the frame one column and one
// row outside the line, four rows high, with its shadow; the screen beneath is kept on the
// value stack. False when nothing was saved (no box, or no room to keep the screen).
bool OpenEditBox(const EditorWindow& w) {
    if (w.place != EditorPlace::kBox) return false;
    // A line at 0-based column 11 with width 39 gives left 11 and right 51, which are the edges 10
    // and 50 counted from 1.
    const int left = w.column, top = w.row;  // 1-based: one left of and one above the line
    const int right = std::min(left + w.width + 1, pc::kScreenColumns);
    const int bottom = std::min(top + 3, static_cast<int>(pc::g_video.rows));
    if (left < 1 || top < 1 || right <= left + 1 || bottom <= top + 1) return false;
    if (!screen::SaveBoxWithShadow(left, top, right, bottom)) return false;
    screen::DrawBoxWithShadow(w.colour);
    for (int r = top + 1; r < screen::g_drawing.bottom; ++r)
        screen::PutText(left + 1, r, w.colour, std::string(static_cast<size_t>(w.width), ' '));
    return true;
}

// The result of an edited text: the value on top of the stack, or false (bell given where
// the rules want it) when editing must resume.
enum class Turned : uint8_t { kValue, kResume };

struct EntryContext {
    int column, row;
    int16_t kind;
    bool kind_may_change;
    char prefix;  // remembered prefix, 0 none
    CellFacts facts;
    bool logical_format;
};

// Works in stages: logical and template conversion, evaluation, validation, kind lock, label
// prefix. kValue leaves the result on the stack for StoreCellValue; before each kResume anything
// pushed here is popped, so that EnterCell can push the text again.
Turned TurnIntoValue(const EntryContext& c, std::string text) {
    const bool tpl = g_template.Active();
    // Y/T and N/F for logical cells.
    if ((c.kind_may_change || !c.facts.exists || c.facts.Numeric()) &&
        (c.logical_format || (tpl && g_template.kind == TemplateKind::kLogical)) && !text.empty()) {
        // Only the first letter counts, in either case: yes becomes 1, false becomes 0. The digit
        // is a value starter, so the evaluation below can make a number of it.
        const char u = text[0] >= 'a' && text[0] <= 'z' ? static_cast<char>(text[0] - 32) : text[0];
        if (u == 'Y' || u == 'T')
            text = "1";
        else if (u == 'N' || u == 'F')
            text = "0";
    }
    // Template conversions.
    bool have_value = false;
    if (tpl) {
        if (g_template.kind == TemplateKind::kNumeric) {
            // With a comma as thousands character, 1,234 becomes 1234. If only blanks and
            // separators were typed there is no number, and editing resumes.
            std::string kept;
            for (char ch : text)
                if (ch != ' ' && ch != g_template.thousands) kept += ch;
            if (kept.empty()) return Turned::kResume;
            text = kept;
        } else if (g_template.kind == TemplateKind::kTime) {
            // Times and dates are pushed as numbers at once, so evaluation and the label prefix,
            // which act on text, pass them by.
            const std::optional<double> t = calc::ParseTimeText(text, sheet::g_settings.time_setting);
            if (!t) return Turned::kResume;
            (void)sheet::PushDouble(*t);
            have_value = true;
        } else if (g_template.kind == TemplateKind::kDate) {
            const std::optional<double> d =
                calc::ParseDateText(text, sheet::g_settings.date_setting, pc::GetDosDateTime().year);
            if (!d) return Turned::kResume;
            (void)sheet::PushDouble(*d);
            have_value = true;
        }
    }
    if (!have_value && sheet::PushString(text) != sheet::StackStatus::kOk) return Turned::kResume;

    // Evaluate what looks like a value.
    const bool skip = c.prefix != 0 && c.kind == entry_kind::kResumed;
    if (!skip && IsText(sheet::Top()) && !text.empty() && IsValueStarter(text[0]) &&
        ((tpl && g_template.kind == TemplateKind::kNumeric) || !c.facts.TextKind() ||
         c.kind_may_change)) {
        const calc::TextEvaluation r = calc::EvaluateTopText();
        if (!r.Ok()) {
            sheet::Pop();
            screen::Bell();
            return Turned::kResume;
        }
        calc::Spill();
        if (IsText(sheet::Top())) {
            // When no prefix was remembered, the apostrophe keeps a result that itself begins with
            // ^ from having that character taken for its prefix below.
            const std::string s = "'" + std::string(sheet::TopText());
            sheet::Pop();
            (void)sheet::PushString(s);
        }
    }

    if (!ValidateTemplateEntry(c.column, c.row)) {
        sheet::Pop();
        return Turned::kResume;
    }

    // The kind lock without a template.
    if (!c.kind_may_change && !tpl && c.facts.exists) {
        const bool text_value = IsText(sheet::Top());
        if ((text_value && c.facts.Numeric()) || (!text_value && c.facts.TextKind())) {
            sheet::Pop();
            screen::Bell();
            return Turned::kResume;
        }
    }

    // A text always starts with its label prefix.
    if (IsText(sheet::Top())) {
        std::string s(sheet::TopText());
        // With a remembered prefix one is put in whatever the text begins with: the same character
        // for kinds below -42, else the default. Without one, and outside raw editing, ^Total
        // stays as typed and Total gets the default prefix.
        if (c.prefix) {
            s.insert(s.begin(), c.kind < -42 ? c.prefix : DefaultPrefix());
        } else if (c.kind == entry_kind::kRawEdit) {
            s.insert(s.begin(), '|');
        } else if (s.empty() || !IsPrefix(s[0])) {
            s.insert(s.begin(), DefaultPrefix());
        }
        sheet::Pop();
        (void)sheet::PushString(s);
    }
    return Turned::kValue;
}

}  // namespace

uint8_t SecurityBits() {
    // The low four bits hold for everyone; the high four hold for user entry and land on the same
    // positions. A setting of 0x81 gives 0x01 to a running macro and 0x09 to the user.
    const uint8_t s = sheet::g_settings.security;
    return static_cast<uint8_t>((s & 0x0F) | (UserEntry() ? s >> 4 : 0));
}

int CheckEntryAllowed(int column, int row) {
    return Check(FactsOf(column, row));
}

bool IsOpenForEntry(int column, int row) {
    const CellFacts f = FactsOf(column, row);
    // Unlike in Check, kProtected closes the cell even with global protection off, and the
    // security bits play no part.
    return f.exists && !f.FixedLabel() && (f.Formula() || f.Open()) &&
           !(f.flags & CellFlags::kProtected);
}

// Expects the value on top of the stack and returns 0 or a message number; each refusal takes the
// value off, so callers must not pop it again.
int StoreCellValue(int column, int row) {
    const CellFacts f = FactsOf(column, row);
    if (const int refused = Check(f)) {
        sheet::Pop();
        return refused;
    }
    const bool kind_check = (SecurityBits() & kKindLock) != 0;
    const bool text_value = IsText(sheet::Top());
    if (!f.exists) {
        const uint16_t window_word1 =
            sheet::g_state.window_attribute_word1[sheet::g_state.current_window == 2 ? 2 : 1];
        // Makes a single position, protected and of the value's kind. The Find that follows shows
        // whether the cell now exists and puts the cursor on it for SetAttributes.
        sheet::EnsureCells(
            {static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(column),
             static_cast<int16_t>(row)},
            static_cast<uint16_t>((text_value ? CellFlags::kText : CellFlags::kNumber) |
                                  CellFlags::kProtected));
        if (!sheet::Find(column, row) ||
            sheet::SetAttributes({static_cast<uint16_t>(window_word1 | 0x2000), kNewCellWord2,
                                  0}) != sheet::StoreStatus::kOk) {
            sheet::Pop();
            return kMessageSecuredCell;
        }
    } else {
        if (kind_check && ((f.TextKind() && !text_value) || (f.Numeric() && text_value))) {
            sheet::Pop();
            return kMessageSecuredCell;
        }
        // WriteValue writes to the cursor's cell, so the cursor must be on this one first.
        if (!sheet::Find(column, row)) {
            sheet::Pop();
            return kMessageSecuredCell;
        }
    }
    const bool formula = f.Formula();
    if (f.FixedLabel() && text_value) {
        // A label keeps its form; only this position changes when it stood in a run.
        if (sheet::StoreCompactLabel(column, row, static_cast<uint8_t>(f.flags & 0xFF)) !=
            sheet::StoreStatus::kOk)
            sheet::Pop();
    } else if (!WriteValue()) {
        return kMessageSecuredCell;
    }
    // The facts date from before the write and still tell that a formula stood here. The cell is
    // looked up again because the flags are read and set through the cursor.
    if (formula && sheet::Find(column, row) && !(sheet::g_cursor.flags & CellFlags::kSkip))
        (void)sheet::SetFlags(sheet::g_cursor.flags | CellFlags::kSkip);
    calc::NoteChange(column, row);
    return 0;
}

int16_t EnterCell(int16_t kind, core::KeyCode first_key) {
    const int level = sheet::StackDepth();
    // Fixed for the whole entry: the value goes to the cell where the edit began.
    const int column = sheet::g_state.pointer_column;
    const int row = sheet::g_state.pointer_row;
    BuildTemplate(column, row);
    EntryContext c{column, row, kind, true, 0, FactsOf(column, row), false};
    if (const int refused = Check(c.facts)) {
        ClearTemplate();
        core::ShowMessage(refused);
        return 0;
    }
    // A mask without a single mask character is no template: an ordinary line.
    if (g_template.Active() && g_template.mask.find_first_of("!#9ALNPXY") == std::string::npos)
        ClearTemplate();
    const bool tpl = g_template.Active();
    c.kind_may_change = !tpl && !(SecurityBits() & kKindLock);
    c.logical_format = (calc::CellFormatWords(c.facts.attributes.word2, c.facts.attributes.word3,
                                              c.facts.TextKind(), sheet::g_state.current_window)
                            .word2 &
                        calc::Word2::kYesNo) != 0;

    std::string text;
    if (kind == entry_kind::kNewEntry) {
        text = tpl ? EmptyTemplateLine(g_template.mask) : std::string();
    } else {
        text = InitialText(column, row, kind, tpl || sheet::g_settings.in_cell_editing, c.prefix);
        if (tpl) text = FitTextToTemplate(g_template, text);
    }

    const int16_t saved_mode = core::g_keys.mode;
    core::g_keys.mode = core::kModeEdit;
    screen::RedrawStatusLine();
    const bool box = OpenEditBox(PlaceEditor(column, static_cast<int>(text.size())));
    // Taken after the box is opened, because the saved screen lies on the stack: PopTo in the loop
    // must stop above it.
    const int editing_level = sheet::StackDepth();
    int16_t mode = kind;
    core::KeyCode key = first_key;
    for (;;) {
        (void)sheet::PushString(text);
        // Placed anew in each round, since the width of an in-cell field follows the length of the
        // text.
        const EditorWindow window = PlaceEditor(column, static_cast<int>(text.size()));
        const EditResult result =
            EditLine(mode, g_template.Active() ? &g_template : nullptr, window, key);
        // The first key counts once; a resumed edit must not get it again.
        key = core::key::kNone;
        text = std::string(sheet::TopText());
        sheet::PopTo(editing_level);
        if (result == EditResult::kCancelled || result == EditResult::kEmpty) {
            // Both results leave the cell as it is, but only a cancelled edit drops the pending
            // move.
            g_pending_move = result == EditResult::kCancelled ? PendingMove{} : g_pending_move;
            break;
        }
        c.kind = mode;
        if (TurnIntoValue(c, text) == Turned::kResume) {
            mode = entry_kind::kResumed;
            g_pending_move = PendingMove{};
            continue;
        }
        // A refused store ends the entry as well: the message appears and the text is not offered
        // again.
        if (const int refused = StoreCellValue(column, row)) core::ShowMessage(refused);
        calc::AfterEntry();
        break;
    }
    // The order matters: this uncovers the saved screen, RestoreRect puts it back, and the last
    // PopTo returns the stack to the caller's depth.
    sheet::PopTo(editing_level);
    if (box) (void)screen::RestoreRect();
    sheet::PopTo(level);
    ClearTemplate();
    core::g_keys.mode = saved_mode;
    screen::RedrawStatusLine();
    screen::RedrawWindows();  // the cell, and whatever recalculation changed
    screen::RefreshControlPanel();
    return 0;
}

void StartCellEntry(core::KeyCode first) {
    EnterCell(entry_kind::kNewEntry, first);
}

void EditCurrentCell() {
    EnterCell(entry_kind::kEdit);
}

}  // namespace entry
