#include "screen/status_line.h"

#include <algorithm>
#include <array>

#include "calc/format.h"
#include "calc/recalc.h"
#include "core/ascii.h"
#include "core/key_reader.h"
#include "core/key_state.h"
#include "pc/keyboard.h"
#include "screen/cell_text.h"
#include "screen/colours.h"
#include "screen/drawing.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "screen/window.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace screen {

using sheet::CellFlags;

// Static storage starts this zeroed, so mode_column is 0 and no flag is set even before ResetPanel
// runs.
PanelState g_panel;

namespace {

constexpr size_t kTextLimit = 80;
constexpr int kCellValueWidth = 12;  // values on the cell line and in expanded texts
// Compared with the override as two literal quote characters; an empty override means the normal
// mode word instead.
constexpr std::string_view kHideMode = "\"\"";
// Three letters per month without separators, so month m starts at offset 3 * (m - 1).
constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr int kScreenPage = 1;  // "#" on the screen

StatusSources g_sources;

const sheet::SettingsBlock& Settings() {
    return sheet::g_settings;
}
bool ModeOnLine1() {
    return Settings().mode_on_line1 != 0;
}
bool PullDown() {
    return Settings().pull_down_menus != 0;
}
// Nothing is drawn before the screen is set up (a message or the title screen owns it then),
// while the panel is off, or while the display is suspended.
bool Hidden() {
    return !g_display.set_up || g_panel.panel_off || g_display.suspended;
}
bool MenuActive() {
    return core::g_keys.mode == core::kModeMenu;
}

// Line 1 belongs to the menu bar: pull-down menus with a bar built.
bool BarOnLine1() {
    return PullDown() && !g_panel.menu_bar.empty();
}

// The status line's row (1-based): one below the windows.
int StatusLineRow() {
    return std::clamp<int>(Settings().status_row + 1, 1, ScreenRows());
}

// The result has exactly `width` characters: longer text is cut, shorter text is filled with
// blanks, and a negative width counts as 0.
std::string Padded(std::string_view text, int width) {
    std::string out(text.substr(0, static_cast<size_t>(std::max(width, 0))));
    out.resize(static_cast<size_t>(std::max(width, 0)), ' ');
    return out;
}

size_t TrimmedLength(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

// For text of blanks only, `first` is past the trimmed length of 0; the min keeps the unsigned
// subtraction from wrapping and the result is empty.
std::string TrimBlanks(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    return std::string(
        text.substr(first, TrimmedLength(text) - std::min(first, TrimmedLength(text))));
}

// A value in its format in at most 12 characters, without surrounding blanks.
std::string ShortValue(const calc::DisplayValue& value, calc::FormatWords words) {
    calc::FormatSettings settings = calc::CurrentFormatSettings();
    return TrimBlanks(calc::FormatValue(value, words, kCellValueWidth, 0, settings));
}

// --- The mode word --------------------------------------------------------------------------

struct ModeWord {
    int16_t mode;
    std::string_view text;
    int colour;
};
constexpr ModeWord kModeWords[] = {
    {core::kModeWait, "WAIT", kColourError},  // the error colour
    {core::kModePoint, "POINT", kColourMode}, {core::kModeEdit, "EDIT", kColourMode},
    {core::kModeMenu, "MENU", kColourMode},   {core::kModeFind, "FIND", kColourMode},
};
// Kept outside the table because WordOf falls back to it when no entry matches.
constexpr ModeWord kReadyWord{core::kModeReady, "READY", kColourMode};  // every other mode

const ModeWord& WordOf(int16_t mode) {
    for (const ModeWord& w : kModeWords)
        if (w.mode == mode) return w;
    return kReadyWord;
}

// --- Indicators -----------------------------------------------------------------------------

bool ShiftBit(uint8_t bit) {
    return (pc::BiosShiftFlags() & bit) != 0;
}

// `column` is 1-based on the status line. `on` is a plain function pointer, so the lambdas in the
// table must not capture anything.
struct Indicator {
    int column;
    std::string_view text;
    bool (*on)();
};
// Entries that share a column test different values of one setting, so at most one of them is on
// and they cannot overwrite each other.
constexpr Indicator kIndicators[] = {
    {3, "OVR", [] { return core::g_key_event.overwrite != 0; }},    // overtype
    {7, "END ", [] { return core::g_key_event.end_prefix != 0; }},  // End pending
    {11, "ALL", [] { return sheet::g_state.save_mode == -1; }},     // save everything
    {11, "BOTH", [] { return sheet::g_state.save_mode == 1; }},     // values and results
    {16, "SUB", [] { return sheet::g_state.combine_mode == -1; }},  // combine subtracts
    {16, "ADD", [] { return sheet::g_state.combine_mode == 1; }},   // combine adds
    {20, "SCR", [] { return ShiftBit(pc::kShiftScrollLock); }},
    {24, "NUM", [] { return ShiftBit(pc::kShiftNumLock); }},
    {28, "CAP", [] { return ShiftBit(pc::kShiftCapsLock); }},
    {32, "CMD", [] { return MacroRunning(); }},          // a macro runs
    {36, "CALC", [] { return calc::g_recalc.needed; }},  // recalculation pending
    {41, "RO", [] { return g_sources.file_read_only != nullptr && g_sources.file_read_only(); }},
};

// The status text that counts now: the one of a held Alt, Ctrl or Shift when it has one.
const std::string& ChosenStatusText(bool& normal) {
    // Alt is tried before Ctrl and Ctrl before Shift; a held key without a text falls through to
    // the next, so Alt+Shift with only a Shift text shows that one. The result refers into g_panel
    // and is valid only until that text changes. `normal` reports whether the fallback text was
    // taken.
    const uint8_t flags = pc::BiosShiftFlags();
    const std::string* texts = g_panel.status_texts;
    normal = false;
    if ((flags & pc::kShiftAlt) && !texts[static_cast<int>(StatusText::kAlt)].empty())
        return texts[static_cast<int>(StatusText::kAlt)];
    if ((flags & pc::kShiftCtrl) && !texts[static_cast<int>(StatusText::kCtrl)].empty())
        return texts[static_cast<int>(StatusText::kCtrl)];
    if ((flags & (pc::kShiftLeft | pc::kShiftRight)) &&
        !texts[static_cast<int>(StatusText::kShift)].empty())
        return texts[static_cast<int>(StatusText::kShift)];
    normal = true;
    return texts[static_cast<int>(StatusText::kNormal)];
}

// --- Text expansion ---------------------------------------------------------------------------

// The contents of the cell a "\" reference names, as the panel shows it. `literal` tells that
// the contents are a state word ("@NA", "@ERR") that no expansion may change.
bool ReferencedContents(std::string_view reference, std::string& out, bool& literal) {
    // False means that the reference could not be resolved and the caller keeps its text; true
    // with an empty `out` means a missing or blank cell, which replaces the text with nothing.
    literal = false;
    if (sheet::PushString(reference) != sheet::StackStatus::kOk) return false;
    sheet::CellRange range{};
    const bool valid = sheet::ParseRangeOrName(range, sheet::Report::kQuiet);
    // Popped before the result is tested, so that a name that does not parse leaves no string
    // behind on the value stack.
    sheet::Pop();
    if (!valid) return false;
    out.clear();
    sheet::ReadOnlyLookups read_only;
    // Of a range only the first cell counts: a name for B2..D9 shows B2.
    if (!sheet::Find(range.first_column, range.first_row)) return true;
    const uint16_t flags = sheet::g_cursor.flags;
    switch (flags & CellFlags::kStateMask) {
        case CellFlags::kErr:
            out = "@ERR";
            literal = true;
            return true;
        case CellFlags::kNa:
            out = "@NA";
            literal = true;
            return true;
        case CellFlags::kBlank:
            return true;
        default:
            break;
    }
    const uint16_t kind = flags & CellFlags::kKindMask;
    if (kind == CellFlags::kText || kind == CellFlags::kCompactLabel) {
        // The buffer is sized from the stored length, then cut to the count ReadText reports; both
        // are clamped, so a negative number gives an empty text and not a huge size.
        out.resize(static_cast<size_t>(std::clamp(sheet::TextLength(), 0, sheet::kMaxTextLength)));
        const int n = sheet::ReadText(out.data(), static_cast<int>(out.size()));
        out.resize(static_cast<size_t>(std::clamp(n, 0, static_cast<int>(out.size()))));
        return true;
    }
    // Must run before the cursor's attributes are copied, since the format words of the value come
    // from them.
    sheet::LoadAttributes();
    const sheet::AttributeTriple a = sheet::g_cursor.attributes;
    const sheet::CellRecord record = *sheet::RecordForReading(sheet::CursorPosition());
    if (const auto value = calc::DisplayValueOfCell(record))
        out = ShortValue(*value, calc::CellFormatWords(a.word2, a.word3, false, CurrentWindow()));
    return true;
}

std::string TodayText() {
    // 5 March 1998 gives "05-Mar-98" and the same day in 2004 gives "05-Mar-2004": only years 1900
    // to 1999 are shortened to two digits. A month outside 1 to 12 leaves the middle part empty.
    const DateTimeSnapshot t = TakeDateTime();
    auto two = [](int v) {
        std::string s = std::to_string(v % 100);
        return s.size() < 2 ? "0" + s : s;
    };
    std::string out = two(t.day) + "-";
    if (t.month >= 1 && t.month <= 12)
        out += kMonths.substr(static_cast<size_t>(3 * (t.month - 1)), 3);
    out += "-";
    out += t.year >= 1900 && t.year <= 1999 ? two(t.year - 1900) : std::to_string(t.year);
    return out;
}

// Builds the result in one pass over the old text, so inserted text is not searched again for
// `what`.
void ReplaceAll(std::string& text, char what, std::string_view with) {
    std::string out;
    for (char c : text) {
        if (c == what)
            out += with;
        else
            out += c;
    }
    text = std::move(out);
}

// Padding to the usable width wipes whatever stood on the row, including a mode word there;
// callers that share the row must draw that word again afterwards.
void WriteLine(int row, int colour, std::string_view text) {
    PutText(1, row, Colour(colour), Padded(text, UsableWidth()));
}

}  // namespace

void InstallStatusSources(const StatusSources& sources) {
    g_sources = sources;
}

bool MacroRunning() {
    // The pointer is tested first because no source may be installed yet; the answer is then
    // false.
    return g_sources.macro_running != nullptr && g_sources.macro_running();
}

void ResetPanel() {
    // The sources live in g_sources, outside this structure, so clearing the panel does not
    // disconnect them.
    g_panel = PanelState{};
    // Recalculation shows its result: the status line after a change, the screen after a pass.
    calc::g_recalc.redraw_status = DrawStatusLine;
    calc::g_recalc.redraw_screen = RedrawAll;
}

void SetMenuBar(std::string_view text) {
    g_panel.menu_bar = std::string(text);
    if (BarOnLine1()) DrawPanel();
}

void SetPanelText(int line, std::string_view text) {
    // Other line numbers are ignored; this also keeps the index inside the four-element array.
    if (line < 1 || line > 3) return;
    g_panel.lines[line] = std::string(text.substr(0, kTextLimit));
    DrawPanel();
}

void SetStatusText(StatusText which, std::string_view text) {
    g_panel.status_texts[static_cast<int>(which)] = std::string(text.substr(0, kTextLimit));
    DrawStatusLine();
}

void SetModeOverride(std::string_view text) {
    // An empty text removes the override, and the word of the current mode comes back.
    g_panel.mode_override = std::string(text.substr(0, kTextLimit));
    DrawModeWord();
}

void SetPanelOff(bool off, bool clear) {
    // WriteLine does not ask Hidden(), so the suspended display has to be tested here. Without
    // `clear` the last contents stay on the screen, frozen.
    if (off && clear && !g_display.suspended) {
        MouseCursorHidden hidden;
        for (int row = 1; row <= 3; ++row) WriteLine(row, kColourPanel, "");
        WriteLine(StatusLineRow(), kColourCells, "");
    }
    // Changed before the redraws below, because both return at once while the flag is set.
    g_panel.panel_off = off;
    if (!off) {
        DrawPanel();
        DrawStatusLine();
    }
}

void SetStatusLineOff(bool off) {
    // Off removes the texts and indicators only: DrawStatusLine still blanks the row and draws the
    // mode word.
    g_panel.status_off = off;
    DrawStatusLine();
}

// --- Expansion ----------------------------------------------------------------------------

std::string ExpandText(std::string_view source, int width) {
    if (width < 0) return {};
    std::string text(source);
    // Before the screen is set up no cell is looked up and trailing blanks stay; the quotes, "#",
    // "@" and "|" are handled either way.
    if (g_display.set_up) {
        // Trailing blanks go first, so that "\A1  " still names A1 and a closing quote is the last
        // character.
        text.resize(TrimmedLength(text));
        if (!text.empty() && text[0] == '\\') {
            std::string contents;
            bool literal = false;
            if (ReferencedContents(std::string_view(text).substr(1), contents, literal)) {
                // Returns before the "@" replacement below, which would turn the state word into a
                // date followed by "NA".
                if (literal) return Padded(contents, width);  // "@NA" is no date
                // The cell's contents take the place of the whole text and go through the steps
                // below, so quotes, "#", "@" and "|" in the cell work too. An unresolved reference
                // stays as typed, with its backslash.
                text = contents;
            }
        }
    }
    // The length test keeps a single quote character, which is first and last at once, from being
    // stripped.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    ReplaceAll(text, '#', std::to_string(kScreenPage));
    // The search avoids asking DOS for the date when the text has no "@".
    if (text.find('@') != std::string::npos) ReplaceAll(text, '@', TodayText());

    std::string parts[3];
    int count = 0;
    size_t from = 0;
    // Stops after two bars, so a further one stays in the right part: "a|b|c|d" gives "a", "b" and
    // "c|d".
    while (count < 2) {
        const size_t bar = text.find('|', from);
        if (bar == std::string::npos) break;
        parts[count++] = text.substr(from, bar - from);
        from = bar + 1;
    }
    parts[count++] = text.substr(from);

    std::string out = parts[0];
    if (count >= 2) {
        const int left = static_cast<int>(parts[0].size());
        const int centre = static_cast<int>(parts[1].size());
        // With width 80, a left part of 5 and a centre of 4 characters, the gap is 40 - 5 - 2 =
        // 33, which puts the centre in columns 39 to 42. When the gap is not positive, the centre
        // follows the left part directly.
        const int gap = width / 2 - left - centre / 2;
        if (gap > 0) out.append(static_cast<size_t>(gap), ' ');
        out += parts[1];
    }
    if (count == 3) {
        // Continuing with 42 characters used and a right part of 3, the gap is 80 - 42 - 3 = 35,
        // so the text ends in column 80. Parts too long for the width run together and the final
        // padding cuts them at the right.
        const int gap = width - static_cast<int>(out.size()) - static_cast<int>(parts[2].size());
        if (gap > 0) out.append(static_cast<size_t>(gap), ' ');
        out += parts[2];
    }
    return Padded(out, width);
}

// --- The cell line --------------------------------------------------------------------------

std::string BuildCellLine(int column, int row) {
    std::string line;
    if (Settings().labels_hidden == 0) line = sheet::AddressText(column, row) + ": ";
    sheet::ReadOnlyLookups read_only;
    const bool exists = sheet::Find(column, row);
    // A cell that does not exist counts as protected: it shows "PR" under global protection and
    // otherwise no mark, but not "U".
    const uint16_t flags = exists ? sheet::g_cursor.flags : CellFlags::kProtected;
    if (!(flags & CellFlags::kProtected))
        line += "U";
    else if (sheet::g_state.global_protection != 0)
        line += "PR";
    line += ' ';
    if (exists) {
        sheet::LoadAttributes();
        const sheet::AttributeTriple a = sheet::g_cursor.attributes;
        // A hidden cell ends after the protection mark, so neither its kind nor its contents
        // appear on the panel.
        if (!CellHidden(flags, a.word1, a.word2, CurrentWindow())) {
            if (flags & CellFlags::kFormula) line += "F ";
            const uint16_t kind = flags & CellFlags::kKindMask;
            // The flag turns "(L)" into "(LOV)" and "(V)" into "(VOV)"; compact labels show "(F)"
            // with or without it.
            const bool overridden = (flags & CellFlags::kSkip) != 0;
            const bool label = kind == CellFlags::kText || kind == CellFlags::kCompactLabel;
            if (kind == CellFlags::kCompactLabel)
                line += "(F) ";
            else if (label)
                line += overridden ? "(LOV) " : "(L) ";
            else
                line += overridden ? "(VOV) " : "(V) ";
            const sheet::CellRecord record = *sheet::RecordForReading(sheet::CursorPosition());
            switch (flags & CellFlags::kStateMask) {
                case CellFlags::kNa:
                    line += "@NA";
                    break;
                case CellFlags::kErr:
                    line += "@ERR";
                    break;
                case CellFlags::kBlank:  // an erased label still shows how it aligns
                    if (label) line += sheet::LabelPrefix(a.word1 & sheet::Alignment::kMask);
                    break;
                default:
                    if (label) {
                        line += sheet::LabelPrefix(a.word1 & sheet::Alignment::kMask);
                        std::string text(static_cast<size_t>(std::clamp(sheet::TextLength(), 0,
                                                                        sheet::kMaxTextLength)),
                                         '\0');
                        const int n = sheet::ReadText(text.data(), static_cast<int>(text.size()));
                        text.resize(
                            static_cast<size_t>(std::clamp(n, 0, static_cast<int>(text.size()))));
                        line += text;
                    } else if (const auto value = calc::DisplayValueOfCell(record)) {
                        calc::FormatSettings settings = calc::CurrentFormatSettings();
                        // Changes a local copy, so the setting in force for the windows stays. The
                        // value is also formatted as general here and not in the cell's own
                        // format.
                        settings.zero_display = 0;
                        line += TrimBlanks(
                            calc::FormatValue(*value, calc::FormatWords{calc::Word2::kGeneral, 0},
                                              kCellValueWidth, 0, settings));
                    }
                    break;
            }
        }
    }
    if (line.size() > kTextLimit) line.resize(kTextLimit);
    return line;
}

void UpdateCellLine() {
    // Built even when it cannot be drawn now, because DrawPanel later shows this stored line
    // without building it again.
    g_panel.cell_line = BuildCellLine(sheet::g_state.pointer_column, sheet::g_state.pointer_row);
    if (Hidden() || !g_panel.lines[1].empty() || BarOnLine1()) return;
    MouseCursorHidden hidden;
    WriteLine(1, kColourPanel, g_panel.cell_line);
    // The line just written covered the mode word at its right end.
    if (ModeOnLine1()) DrawModeWord();
}

// --- Panel, status line, mode -----------------------------------------------------------------

void DrawPanel() {
    if (Hidden()) return;
    MouseCursorHidden hidden;
    const int width = UsableWidth();
    const std::string& line1 = g_panel.lines[1];
    if (BarOnLine1()) {
        if (!MenuActive()) WriteLine(1, kColourPanel, g_panel.menu_bar);
    } else if (line1.empty() || (PullDown() && MenuActive())) {
        WriteLine(1, kColourPanel, g_panel.cell_line);
    } else {
        const std::string text = ExpandText(line1, width);
        WriteLine(1, kColourPanel, text);
        // Raises the start of the mode word's blanking past the text: with READY at column 76 and
        // a text of 77 characters it becomes 78, so DrawModeWord does not blank the text's end. A
        // shorter text leaves 76 in place. The word itself may still cover the last characters.
        if (ModeOnLine1())
            g_panel.mode_column = std::max<int16_t>(g_panel.mode_column,
                                                    static_cast<int16_t>(TrimmedLength(text) + 1));
    }
    if (ModeOnLine1()) DrawModeWord();
    // With pull-down menus, rows 2 and 3 are not panel lines and must not be overwritten here.
    if (!PullDown()) {
        WriteLine(2, kColourPanel,
                  MenuActive() ? std::string() : ExpandText(g_panel.lines[2], width));
        WriteLine(3, kColourPanel, ExpandText(g_panel.lines[3], width));
    }
    // The five buttons stand in column 79, rows 4 to 8, one character each.
    if (g_mouse_events.present && Settings().mouse_bar != 0) {
        static constexpr char kButtons[] = {'\x11', '\x10', '\x1E', '\x1F',
                                            '?'};  // left right up down help
        for (int i = 0; i < 5; ++i)
            PutText(79, 4 + i, Colour(kColourMouseBar), std::string_view(&kButtons[i], 1));
    }
}

void DrawStatusLine() {
    if (Hidden()) return;
    MouseCursorHidden hidden;
    const int row = StatusLineRow();
    const int width = UsableWidth();
    // Clears the whole row first, so indicators that went off and longer old texts leave nothing
    // behind.
    PutFill(1, row, Colour(kColourCells), ' ', width);
    if (!g_panel.status_off) {
        bool normal = false;
        const std::string& chosen = ChosenStatusText(normal);
        if (!chosen.empty()) {
            const std::string text = ExpandText(chosen, width);
            PutText(1, row, Colour(kColourStatus), text);
            // Only the normal text moves the blanking start; the texts of held keys come and go
            // and leave it alone.
            if (normal && !ModeOnLine1())
                g_panel.mode_column = std::max<int16_t>(
                    g_panel.mode_column, static_cast<int16_t>(TrimmedLength(text) + 1));
        } else {
            // An indicator that would cross the usable width is left out whole: "CALC" at column
            // 36 ends at 39 and needs a width of at least 39.
            for (const Indicator& i : kIndicators)
                if (i.column + static_cast<int>(i.text.size()) - 1 <= width && i.on())
                    PutText(i.column, row, Colour(kColourStatus), i.text);
        }
    }
    DrawModeWord();
}

void SetMode(int16_t mode) {
    // Stored even while nothing may be drawn, since a later DrawModeWord reads the mode from here.
    core::g_keys.mode = mode;
    DrawModeWord();
}

void DrawModeWord() {
    if (Hidden()) return;
    const int16_t mode = core::g_keys.mode;
    if (ModeOnLine1() && PullDown() && mode == core::kModeMenu) return;
    MouseCursorHidden hidden;
    const int width = UsableWidth();
    int row = 1;
    int fill = kColourPanel;
    if (!ModeOnLine1()) {
        row = StatusLineRow();
        // The blanks must match the row: status colour when a normal text fills it, cell colour
        // otherwise.
        fill = g_panel.status_texts[static_cast<int>(StatusText::kNormal)].empty() ? kColourCells
                                                                                   : kColourStatus;
    }
    // Blanks from the start of the previous word, or "WAIT" at column 77 would leave the "R" of
    // "READY" at 76. Column 0 and width + 1 both mean that there is nothing to blank.
    if (g_panel.mode_column >= 1 && g_panel.mode_column <= width)
        PutFill(g_panel.mode_column, row, Colour(fill), ' ', width - g_panel.mode_column + 1);
    std::string_view text = WordOf(mode).text;
    int colour = WordOf(mode).colour;
    if (!g_panel.mode_override.empty()) {
        if (g_panel.mode_override == kHideMode) {
            // The old word is already blanked; a column past the width makes the next call skip
            // that step.
            g_panel.mode_column = static_cast<int16_t>(width + 1);
            return;
        }
        text = g_panel.mode_override;
        colour = kColourMode;
    }
    // Right-aligned: "READY" at width 80 starts at 80 - 5 + 1 = 76. An override longer than the
    // width starts at column 1 and loses its end.
    int start = width - static_cast<int>(text.size()) + 1;
    if (start < 1) {
        start = 1;
        text = text.substr(0, static_cast<size_t>(width));
    }
    PutText(start, row, Colour(colour), text);
    g_panel.mode_column = static_cast<int16_t>(start);
}

void RedrawAll() {
    RedrawAllWindows();
    DrawPanel();
    DrawStatusLine();
}

// --- The prompt box -------------------------------------------------------------------------

void OpenPromptBox(std::string_view text) {
    // Two columns of the 80 are reserved for the left and right frame.
    text = text.substr(0, std::min<size_t>(text.size(), kTextLimit - 2));
    if (!PullDown()) {
        if (!Hidden()) WriteLine(2, kColourPanel, text);
        return;
    }
    // The old box is restored first, so that the save below takes the real screen and not the
    // previous box.
    if (g_panel.prompt_box_open) ClosePromptBox();
    const int left = std::clamp<int>(Settings().edit_box_left, 1, 80);
    const int top = std::clamp<int>(Settings().edit_box_top, 1, ScreenRows());
    // Text of 10 characters with the left edge at 5 has its frame at columns 5 and 16 and the text
    // in 6 to 15. Near the right margin the edge stops at 80 and the text is cut to the space
    // inside.
    const int right = std::min<int>(left + static_cast<int>(text.size()) + 1, 80);
    // Saved before drawing; the result is what tells ClosePromptBox whether there is something to
    // restore.
    g_panel.prompt_box_open = SaveBoxWithShadow(left, top, right, top + 2);
    DrawBoxWithShadow(Colour(kColourPromptBox));
    PutText(left + 1, top + 1, Colour(kColourPromptBox), Padded(text, right - left - 1));
}

void ClosePromptBox() {
    if (!g_panel.prompt_box_open) return;
    g_panel.prompt_box_open = false;
    RestoreRect();
}

core::KeyCode PromptBoxKey(std::string_view text) {
    OpenPromptBox(text);
    // Key code 0 tells the caller that the input has ended.
    core::KeyCode key = core::ReadKeyUnlessInputEnded() ? core::g_key_event.key : core::KeyCode{0};
    // The range test comes before the cast to char, so other key codes pass through unchanged.
    if (key >= 'a' && key <= 'z')
        key = static_cast<core::KeyCode>(core::AsciiUpper(static_cast<char>(key)));
    ClosePromptBox();
    return key;
}

}  // namespace screen
