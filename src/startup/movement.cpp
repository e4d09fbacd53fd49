/*
 * Turns movement keys, GOTO addresses and mouse clicks into a new pointer cell and window origin.
 * MovePointer loads the current layout into g_movement.window, and CarryOut picks input-range,
 * drill-down or plain movement. These choose a target and, where a screen is scrolled, change the
 * origin in that copy; MoveTo and PlacePointer write it back, move the pointer and load the copy
 * again. The copy must therefore be fresh before a move starts, and a changed origin must be
 * stored before the next load. A move that returns false was blocked, which CarryOut answers with
 * the bell.
 */
#include "startup/movement.h"

#include <algorithm>
#include <string>

#include "calc/recalc.h"
#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/notices.h"
#include "entry/cell_entry.h"
#include "entry/line_editor.h"
#include "macro/engine.h"
#include "pc/video.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/address.h"
#include "sheet/cell_store.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"

namespace startup {

using core::g_key_event;
using core::g_keys;
using core::KeyCode;
namespace key = core::key;
using sheet::CellFlags;

// Lives on between keys: besides the window copy it holds the spot remembered for each window, the
// drill-down mode, the automatic title positions and the note that no input cell was found.
MovementState g_movement;

namespace {

constexpr int kMessageGoToPrompt = 2;      // "Enter address to go to"
constexpr int kMessageInvalidAddress = 3;  // "Invalid cell or range address"
constexpr int kMessageColumnHidden = 23;   // "Column hidden"
constexpr int kMessageNoInputCells = 208;  // "No Input Cells in Input Range"
constexpr int kMessageNoDrillCells = 229;  // "No drill down cells in area"
constexpr uint16_t kDrillDownFlag = 0x4000;
// Either bit is enough. They are tested in the attribute word, while kDrillDownFlag, though it has
// the value of one of them, is tested in the cell's own flags.
constexpr uint16_t kOpenForEntry = 0x2000 | 0x4000;
constexpr int kScreenRows = 20;  // scrolling rows of the window record's default

bool MacroRunning() {
    return macro::Running();
}

// --- Cell tests on a record ---------------------------------------------------------------

bool OpenRecord(uint16_t flags, uint8_t index) {
    // The order decides: a compact label or a protected cell is refused before anything else is
    // looked at, and a formula is accepted without its attributes. The attribute bits settle the
    // remaining cells.
    if ((flags & CellFlags::kKindMask) == CellFlags::kCompactLabel) return false;
    if (flags & CellFlags::kProtected) return false;
    if (flags & CellFlags::kFormula) return true;
    return (sheet::AttributesAt(index).word1 & kOpenForEntry) != 0;
}

// The unused index keeps the signature that CellTest asks for, so this test and OpenRecord can be
// passed to the same searches.
bool DrillRecord(uint16_t flags, uint8_t) {
    return (flags & kDrillDownFlag) != 0;
}

// A cell without a record and a record in the blank state both count as empty. The compact label
// is tested first, so it counts as filled whatever its state bits hold.
bool EmptyAt(int column, int row) {
    sheet::ReadOnlyLookups read_only;
    if (!sheet::Find(column, row)) return true;
    const uint16_t flags = sheet::g_cursor.flags;
    if ((flags & CellFlags::kKindMask) == CellFlags::kCompactLabel) return false;
    return (flags & CellFlags::kStateMask) == CellFlags::kBlank;
}

// A cell without a record fails whichever test is given. Find leaves the record's flags in
// g_cursor, and their low byte is handed on as the attribute index.
bool TestAt(int column, int row, CellTest test) {
    sheet::ReadOnlyLookups read_only;
    return sheet::Find(column, row) &&
           test(sheet::g_cursor.flags, static_cast<uint8_t>(sheet::g_cursor.flags & 0xFF));
}

// --- Searching --------------------------------------------------------------------------

// The first (or last) row of a column within first..last that passes the test.
std::optional<int> RowInColumn(int column, int first, int last, bool want_first, CellTest test) {
    // The callers narrow the range for each column and can leave it empty, for example when
    // searching below the area's last row.
    if (first > last) return std::nullopt;
    sheet::ReadOnlyLookups read_only;
    std::optional<int> found;
    for (bool more = sheet::StartColumnWalk(column, first); more; more = sheet::NextInColumn()) {
        const sheet::CellRecord& rec = *sheet::g_cursor.record;
        // Records come in rising row order, so the first one that starts below the range ends the
        // walk.
        if (rec.row > last) break;
        if (!test(rec.flags, static_cast<uint8_t>(rec.flags & 0xFF))) continue;
        // A record can cover several rows, so it is cut to the range. With a record on rows 5 to 9
        // and a search of 7 to 20, lo is 7 and hi is 9: the first match is row 7, the last is row
        // 9 unless a later record passes too.
        const int lo = std::max<int>(rec.row, first);
        const int hi = std::min<int>(rec.LastRow(), last);
        if (lo > hi) continue;
        if (want_first) return lo;
        // Overwritten by each later match, so a search for the last row has to walk on to the end
        // of the range.
        found = hi;
    }
    return found;
}

// A strict order: equal spots are not before each other. Column 2, row 5 comes after column 3, row
// 4 by rows, but before it by columns.
bool Before(Spot a, Spot b, SearchOrder order) {
    if (order == SearchOrder::kByRows) return a.row != b.row ? a.row < b.row : a.column < b.column;
    return a.column != b.column ? a.column < b.column : a.row < b.row;
}

}  // namespace

// Finds the nearest cell that passes the test, after `from` or, when not forward, before it.
// Hidden columns are left out, and `from` itself is not looked at in the first pass. With wrap the
// second pass covers the whole area, `from` included, so a lone match under the pointer is
// returned as the pointer's own cell. No match gives an empty result.
std::optional<Spot> SearchCells(const SearchArea& area, Spot from, SearchOrder order, bool forward,
                                bool wrap, CellTest test) {
    std::optional<Spot> best;
    auto offer = [&](Spot s) {
        // Forward keeps the earliest candidate and backward the latest, so the columns can be
        // visited from left to right in both cases.
        if (!best || (forward ? Before(s, *best, order) : Before(*best, s, order))) best = s;
    };
    // One pass over the columns: each column's nearest candidate beyond `from` (or, for the
    // wrap, from the area's start), the nearest of them in the order asked.
    auto pass = [&](bool after_from) {
        for (int c = area.first_column; c <= area.last_column; ++c) {
            if (sheet::ColumnHidden(c)) continue;
            int first = area.first_row, last = area.last_row;
            if (after_from) {
                // By rows, the row of `from` is still open only in the columns beyond it. From
                // column 3, row 10, a forward search starts at row 10 in column 4 and at row 11 in
                // columns 1 to 3; a backward one ends at row 10 in column 2 and at row 9 from
                // column 3 on.
                if (order == SearchOrder::kByRows) {
                    if (forward)
                        first = std::max<int>(first, c > from.column ? from.row : from.row + 1);
                    else
                        last = std::min<int>(last, c < from.column ? from.row : from.row - 1);
                } else {
                    // By columns, the columns already passed drop out, the column of `from` is
                    // searched from the next row on, and the columns beyond it are searched in
                    // full.
                    if (forward) {
                        if (c < from.column) continue;
                        if (c == from.column) first = std::max<int>(first, from.row + 1);
                    } else {
                        if (c > from.column) continue;
                        if (c == from.column) last = std::min<int>(last, from.row - 1);
                    }
                }
            }
            // The direction also tells RowInColumn which end to take: the first row when going
            // forward, the last when going backward.
            if (const std::optional<int> r = RowInColumn(c, first, last, forward, test))
                offer({static_cast<int16_t>(c), static_cast<int16_t>(*r)});
        }
    };
    pass(true);
    // Wrapping is a second choice: a match beyond `from` wins even if one near the start of the
    // area exists.
    if (!best && wrap) pass(false);
    return best;
}

namespace {

// --- The window --------------------------------------------------------------------------

// The record movement works on, from the current window's layout.
void LoadWindow() {
    // Overwrites the whole copy. An origin changed there and not yet stored is lost.
    const screen::WindowLayout& l = screen::CurrentLayout();
    PointerWindow& w = g_movement.window;
    w.min_row = l.min_row;
    w.max_row = l.max_row;
    w.min_column = l.min_column;
    // The layout's limit is cut to the last sheet column, so the column walks stay within the
    // sheet.
    w.max_column = static_cast<int16_t>(std::min<int>(l.max_column, sheet::kLastSheetColumn));
    w.title_row_last = l.title_row_last;
    w.title_column_last = l.title_column_last;
    w.top_row = l.top_row;
    w.first_column = l.first_column;
    w.last_row = l.last_row;
    w.last_column = l.last_column;
    w.height = l.height;
}

// The origin movement chose goes back into the layout; true when it changed.
bool StoreOrigin() {
    // Of the copy, just the top row and first column go back; the limits, titles and last row and
    // column belong to the layout.
    screen::WindowLayout& l = screen::CurrentLayout();
    const PointerWindow& w = g_movement.window;
    const bool changed = l.top_row != w.top_row || l.first_column != w.first_column;
    l.top_row = w.top_row;
    l.first_column = w.first_column;
    return changed;
}

// Used when the window scrolls under a pointer that stays put. An unchanged origin saves the
// redraw. The reload afterwards fetches the last row and column that belong to the new origin.
void RecomputeShown(PointerWindow&) {
    if (StoreOrigin()) screen::RedrawWindows(true);
    LoadWindow();
}

// Scrolling rows of the window: its height less the border row and the title rows (which
// need not start at the top of the area: titles may be set lower down).
int ScrollingRows(const PointerWindow& w) {
    // With a height of 20 and titles on rows 1 and 2, 20 - 1 - 2 leaves 17. Titles on rows 11 and
    // 12 with title_row_before at 10 are also two rows and give the same 17. The result is at
    // least 1, so a page move has a step even in a very low window.
    const int before = screen::CurrentLayout().title_row_before;
    const int titles = w.title_row_last ? w.title_row_last - before : 0;
    return std::max(1, w.height - 1 - std::max(0, titles));
}

// A last title row of 0 stands for no titles; then the area's first row is the answer.
int RowBelowTitles(const PointerWindow& w) {
    return w.title_row_last ? w.title_row_last + 1 : w.min_row;
}
int ColumnRightOfTitles(const PointerWindow& w) {
    return w.title_column_last ? w.title_column_last + 1 : w.min_column;
}

// In POINT mode the pointer may go into the title rows and columns, which otherwise stop it.
bool PointMode() {
    return g_keys.mode == core::kModePoint;
}

Spot Pointer() {
    return {sheet::g_state.pointer_column, sheet::g_state.pointer_row};
}

// The pointer goes to a cell; the window follows it (only the pointer when it is shown).
void PlacePointer(Spot s) {
    // The origin has to be stored before the pointer moves, because the reload at the end would
    // replace it with the old one.
    StoreOrigin();
    screen::MovePointerTo(s.column, s.row);
    LoadWindow();
}

// The next visible column in a direction, or 0.
int NextVisibleColumn(int column, int step, int lo, int hi) {
    // Starts beside the given column, so that column itself is not a candidate. From column 3 with
    // step 1 and column 4 hidden the result is 5. Since 0 means none, the lower limit has to be at
    // least 1.
    for (int c = column + step; c >= lo && c <= hi; c += step)
        if (!sheet::ColumnHidden(c)) return c;
    return 0;
}

// Held-down keys pile up while the pointer is blocked. Dropping the copies gives one beep for the
// whole run; a different key ends the dropping and stays queued. Nothing is dropped while a macro
// runs.
void DropTypedCopies(KeyCode k) {
    if (MacroRunning()) return;
    while (core::PeekTypedKey() == k) core::TakeTypedKey();
}

void Blocked(KeyCode k) {
    screen::Bell();
    DropTypedCopies(k);
}

// Automatic titles as the pointer crosses the column right of the title column or the row
// below the title row: set once the pointer stands there, cleared when it leaves.
enum class AutoTitles : uint8_t { kNone, kSetColumns, kSetRows, kClear };
// With the title column at 2, a move from column 2 to 3 asks for column titles and a move from 3
// back to 2 asks to clear them. Titles are not set when the target is the last column or row
// shown, or when titles of that kind are there already. A position of 0 turns the feature off.
// Columns are looked at before rows, so one move causes one change at most.
AutoTitles AutomaticTitles(Spot from, Spot to) {
    const PointerWindow& w = CurrentPointerWindow();
    const int tc = g_movement.auto_title_column;
    if (tc > 0) {
        if (to.column == tc + 1 && from.column < to.column && to.column != w.last_column &&
            !w.title_column_last)
            return AutoTitles::kSetColumns;
        if (from.column == tc + 1 && to.column < from.column && w.title_column_last)
            return AutoTitles::kClear;
    }
    const int tr = g_movement.auto_title_row;
    if (tr > 0) {
        if (to.row == tr + 1 && from.row < to.row && to.row != w.last_row && !w.title_row_last)
            return AutoTitles::kSetRows;
        if (from.row == tr + 1 && to.row < from.row && w.title_row_last) return AutoTitles::kClear;
    }
    return AutoTitles::kNone;
}

// The decision is made from the window as it was before the move. Returns true so that callers can
// pass the result on as a completed move.
bool MoveTo(Spot from, Spot to) {
    const AutoTitles titles = AutomaticTitles(from, to);
    if (titles == AutoTitles::kClear) screen::ClearTitles();
    PlacePointer(to);
    switch (titles) {
        case AutoTitles::kSetColumns:
            screen::SetVerticalTitles();
            break;
        case AutoTitles::kSetRows:
            screen::SetHorizontalTitles();
            break;
        case AutoTitles::kClear:
        case AutoTitles::kNone:
            break;
    }
    // Setting titles changes the layout after PlacePointer has loaded it, so the copy is loaded
    // once more.
    LoadWindow();
    return true;
}

// F6: the other window becomes current; the pointer goes where it was in that window, or
// across the split when nothing is remembered.
bool SwitchWindow() {
    screen::WindowSet& set = screen::Windows();
    // Without a second window F6 counts as blocked.
    if (set.count != 2) return false;
    const int from = screen::CurrentWindow();
    // Windows are numbered 1 and 2, so 3 - 1 gives 2 and 3 - 2 gives 1.
    const int to = 3 - from;
    const Spot p = Pointer();
    g_movement.remembered[from] = p;
    sheet::g_state.current_window = static_cast<int16_t>(to);
    const screen::WindowLayout& l = screen::Window(to);
    Spot target = g_movement.remembered[to];
    // Row 0 marks a window for which no spot has been remembered yet.
    if (target.row == 0) {
        // Across the split, keeping the distance from the first column or top row.
        const screen::WindowLayout& old = screen::Window(from);
        const bool side = set.split == screen::Split::kSideBySide;
        target = p;
        if (side) {
            // The pointer enters next to the split: at the first column of window 2, or at the
            // last column of window 1.
            target.column = to == 2 ? l.first_column : l.last_column;
            // With the old top row at 11, the pointer on row 15 and the new top row at 31, the
            // target is 31 + 4 = row 35. Synchronised windows keep the row as it is.
            if (!set.synchronised)
                target.row = static_cast<int16_t>(l.top_row + (p.row - old.top_row));
        } else {
            target.row = to == 2 ? l.top_row : l.last_row;
            if (!set.synchronised)
                target.column =
                    static_cast<int16_t>(l.first_column + (p.column - old.first_column));
        }
    } else if (set.synchronised) {
        // Synchronised windows scroll together along one direction, so there the present position
        // replaces the remembered one; the other coordinate is still the remembered one.
        if (set.split == screen::Split::kSideBySide)
            target.row = p.row;
        else
            target.column = p.column;
    }
    target.row = std::max(target.row, l.top_row);
    // Has to come after current_window is changed and before PlacePointer: PlacePointer stores the
    // copy's origin, and a copy still holding the old window's origin would scroll the new window
    // to it.
    LoadWindow();
    screen::RedrawAllWindows();
    PlacePointer(target);
    return true;
}

// --- Plain movement ----------------------------------------------------------------------

Spot EndTargetOf(Spot from, KeyCode k) {
    return EndTarget(CurrentPointerWindow(), from, k, PointMode());
}

// Tab and Shift+Tab without an open cell to go to: a screen to the right or the left.
bool ScreenMove(bool forward) {
    PointerWindow& w = CurrentPointerWindow();
    const Spot p = Pointer();
    if (forward) {
        // With columns up to 8 shown, column 9 becomes both the first column and the pointer's
        // column; a hidden column 9 is passed over for the next visible one.
        const int c = NextVisibleColumn(w.last_column, 1, w.min_column, w.max_column);
        if (!c) return false;
        w.first_column = static_cast<int16_t>(c);
        return MoveTo(p, {static_cast<int16_t>(c), p.row});
    }
    const int c = NextVisibleColumn(w.first_column, -1, w.min_column, w.max_column);
    // Going left stops at the title columns, which do not scroll.
    if (!c || c <= w.title_column_last) return false;
    // Scroll left by a screen: the new first column shows `c` as its last.
    const screen::WindowLayout& l = screen::CurrentLayout();
    const int window = screen::CurrentWindow();
    const int room = l.right_limit - l.scroll_x;
    // Counts back from `c` as long as the widths fit. With a room of 72 and columns 9 wide, eight
    // fit: if `c` is 10, column 3 becomes the first. Hidden columns take no room, and `c` is kept
    // even when it is wider than the room.
    int first = c, used = screen::ColumnWidth(c, window);
    for (int x = c - 1; x >= std::max<int>(w.min_column, w.title_column_last + 1); --x) {
        if (sheet::ColumnHidden(x)) continue;
        used += screen::ColumnWidth(x, window);
        if (used > room) break;
        first = x;
    }
    w.first_column = static_cast<int16_t>(first);
    return MoveTo(p, {static_cast<int16_t>(c), p.row});
}

bool InputCellSearch(bool forward) {
    // After one search without a result Tab and Shift+Tab scroll at once, without walking the
    // sheet again, until the note is cleared, as ResetMovement does.
    if (g_movement.no_input_cell) return ScreenMove(forward);
    const PointerWindow& w = CurrentPointerWindow();
    const SearchArea area{w.min_column, w.min_row, w.max_column, w.max_row};
    const std::optional<Spot> s =
        SearchCells(area, Pointer(), SearchOrder::kByRows, forward, true, OpenRecord);
    // The search wraps, so a lone open cell under the pointer is found again and the move stays on
    // it; that is not a failure.
    if (!s || (*s == Pointer() && !TestAt(s->column, s->row, OpenRecord))) {
        g_movement.no_input_cell = true;
        return ScreenMove(forward);
    }
    return MoveTo(Pointer(), *s);
}

// Moves outside input ranges and drill-down. False means that there is nowhere to go; the origin
// is changed only where a screen or the window itself scrolls.
bool PlainMove(KeyCode k) {
    PointerWindow& w = CurrentPointerWindow();
    const Spot p = Pointer();
    const bool point = PointMode();
    const bool end = g_key_event.end_prefix != 0;
    switch (k) {
        case key::kUp:
        case key::kDown:
        case key::kLeft:
        case key::kRight: {
            if (end) {
                const Spot t = EndTargetOf(p, k);
                // An End move that gets nowhere counts as blocked and beeps.
                return t == p ? false : MoveTo(p, t);
            }
            if (g_keys.scroll_lock) {
                // The window moves instead of the pointer, unless it is at the area's edge.
                const int titles_end = w.title_row_last;
                // Titles end the scrolling up: with title rows up to 2 the top row does not go
                // above 3. When no scrolling is possible, the code falls through to the pointer
                // movement below.
                if (k == key::kUp && w.top_row > std::max<int>(w.min_row, titles_end + 1)) {
                    --w.top_row;
                    RecomputeShown(w);
                    return true;
                }
                if (k == key::kDown && w.last_row < w.max_row) {
                    ++w.top_row;
                    RecomputeShown(w);
                    return true;
                }
                if (k == key::kLeft) {
                    const int c = NextVisibleColumn(
                        w.first_column, -1, std::max<int>(w.min_column, w.title_column_last + 1),
                        w.max_column);
                    if (c) {
                        w.first_column = static_cast<int16_t>(c);
                        RecomputeShown(w);
                        return true;
                    }
                }
                if (k == key::kRight && w.last_column < w.max_column) {
                    const int c = NextVisibleColumn(w.first_column, 1, w.min_column, w.max_column);
                    if (c) {
                        w.first_column = static_cast<int16_t>(c);
                        RecomputeShown(w);
                        // A pointer in the column that scrolled off goes along: if the first
                        // column changes from 3 to 4, a pointer in column 3 moves to 4. One in the
                        // title columns is still shown and stays.
                        if (p.column < w.first_column && p.column > w.title_column_last)
                            PlacePointer({w.first_column, p.row});
                        return true;
                    }
                }
            }
            if (k == key::kUp) {
                if (p.row <= w.min_row) return false;
                const bool auto_titles = g_movement.auto_title_row > 0 &&
                                         p.row == g_movement.auto_title_row + 1 && w.title_row_last;
                // Titles stop the pointer only when the window is scrolled right up to them;
                // otherwise the step up goes on and the window follows. Automatic titles do not
                // stop it, because MoveTo clears them on the way.
                if (!point && !auto_titles && w.title_row_last && p.row == w.top_row &&
                    w.top_row == w.title_row_last + 1)
                    return false;
                return MoveTo(p, {p.column, static_cast<int16_t>(p.row - 1)});
            }
            if (k == key::kDown) {
                if (p.row >= w.max_row) return false;
                return MoveTo(p, {p.column, static_cast<int16_t>(p.row + 1)});
            }
            if (k == key::kLeft) {
                if (p.column <= w.min_column) return false;
                // Left from the column after automatic title columns clears them first.
                const bool auto_titles = g_movement.auto_title_column > 0 &&
                                         p.column == g_movement.auto_title_column + 1 &&
                                         w.title_column_last;
                // The same stop as for Up, here at the title columns.
                if (!point && !auto_titles && w.title_column_last && p.column == w.first_column &&
                    w.first_column == w.title_column_last + 1)
                    return false;
                const int c = NextVisibleColumn(p.column, -1, w.min_column, w.max_column);
                if (!c) return false;
                return MoveTo(p, {static_cast<int16_t>(c), p.row});
            }
            if (p.column >= w.max_column) return false;
            const int c = NextVisibleColumn(p.column, 1, w.min_column, w.max_column);
            if (!c) return false;
            return MoveTo(p, {static_cast<int16_t>(c), p.row});
        }
        case key::kPgUp: {
            // Directly below the titles PgUp is blocked, in POINT mode too.
            if (p.row == w.min_row || p.row == RowBelowTitles(w)) return false;
            const int n = ScrollingRows(w);
            const int floor_row = point ? w.min_row : std::max<int>(w.min_row, RowBelowTitles(w));
            const int row = std::max(p.row - n, floor_row);
            // Pointer and top row go up by the same amount, which keeps the pointer's place on the
            // screen: with 19 scrolling rows, row 50 under top row 41 becomes row 31 under 22.
            // Near the top each is held at its own limit.
            w.top_row = static_cast<int16_t>(
                std::max<int>(w.top_row - n, std::max<int>(w.min_row, w.title_row_last + 1)));
            return MoveTo(p, {p.column, static_cast<int16_t>(row)});
        }
        case key::kPgDn: {
            if (p.row >= w.max_row) return false;
            const int n = ScrollingRows(w);
            const int row = std::min<int>(p.row + n, w.max_row);
            // The inner limit lets the last page end at the area's last row: with 20 scrolling
            // rows, 100 rows in all and top row 70, the new top row is 81 and not 90. The outer
            // one keeps PgDn from scrolling up when the top row is already beyond that, say at 85.
            w.top_row = static_cast<int16_t>(
                std::max<int>(w.top_row, std::min<int>(w.top_row + n, w.max_row - n + 1)));
            return MoveTo(p, {p.column, static_cast<int16_t>(row)});
        }
        case key::kHome: {
            if (end) {
                // A hidden last column is passed over to the left, down to the area's first column
                // at most.
                int c = w.max_column;
                while (c > w.min_column && sheet::ColumnHidden(c)) --c;
                return MoveTo(p, {static_cast<int16_t>(c), w.max_row});
            }
            return MoveTo(p, {static_cast<int16_t>(ColumnRightOfTitles(w)),
                              static_cast<int16_t>(RowBelowTitles(w))});
        }
        case key::kTab:
        case key::kShiftTab:
            return InputCellSearch(k == key::kTab);
        default:  // F6
            return SwitchWindow();
    }
}

// --- Input ranges ------------------------------------------------------------------------

SearchArea InputArea() {
    const commands::InputRange& r = commands::g_input_range;
    return {r.first_column, r.first_row, r.last_column, r.last_row};
}

bool Inside(const SearchArea& a, Spot s) {
    return s.column >= a.first_column && s.column <= a.last_column && s.row >= a.first_row &&
           s.row <= a.last_row;
}

// Leaves the input range, so the next movement key works on the whole window again. The caller
// reports the key as done, which avoids a beep on top of the message.
void NoInputCells() {
    core::ShowMessage(kMessageNoInputCells);
    commands::LeaveInputRange();
    screen::DrawWholeScreen();
}

bool InputRangeMove(KeyCode k) {
    const SearchArea a = InputArea();
    const Spot p = Pointer();
    // These keys could lead out of the range, so they are blocked while it is active.
    if (k == key::kPgUp || k == key::kPgDn || k == key::kTab || k == key::kShiftTab ||
        k == key::kF6)
        return false;
    // A pointer outside the range starts from the last corner. Nothing lies after that corner, so
    // a forward key wraps around to the range's first open cell.
    Spot from = Inside(a, p) ? p : Spot{a.last_column, a.last_row};
    std::optional<Spot> s;
    if (k == key::kHome || k == key::kEnd) {
        const bool home = k == key::kHome;
        const Spot corner =
            home ? Spot{a.first_column, a.first_row} : Spot{a.last_column, a.last_row};
        // An open corner is taken at once; otherwise the search goes from it into the range,
        // forward for Home and backward for End.
        if (TestAt(corner.column, corner.row, OpenRecord)) return MoveTo(p, corner);
        s = SearchCells(a, corner, SearchOrder::kByColumns, home, true, OpenRecord);
    } else {
        const bool vertical = k == key::kUp || k == key::kDown;
        const bool forward = k == key::kDown || k == key::kRight;
        // Down goes through a column and on into the next one, Right through a row and on into the
        // next one. The wrap makes both run in a circle.
        s = SearchCells(a, from, vertical ? SearchOrder::kByColumns : SearchOrder::kByRows, forward,
                        true, OpenRecord);
    }
    if (!s || !TestAt(s->column, s->row, OpenRecord)) {
        NoInputCells();
        return true;
    }
    return MoveTo(p, *s);
}

// --- Drill-down --------------------------------------------------------------------------

bool DrillMove(KeyCode k) {
    PointerWindow& w = CurrentPointerWindow();
    if (k == key::kPgUp || k == key::kPgDn || k == key::kTab || k == key::kShiftTab ||
        k == key::kF6)
        return false;
    // The title rows and columns are not part of the search.
    const SearchArea a{static_cast<int16_t>(ColumnRightOfTitles(w)),
                       static_cast<int16_t>(RowBelowTitles(w)), w.max_column, w.max_row};
    const Spot p = Pointer();
    int16_t& mode = g_movement.drill_mode;
    if (k == key::kHome || k == key::kEnd) {
        const bool home = k == key::kHome;
        const Spot corner =
            home ? Spot{a.first_column, a.first_row} : Spot{a.last_column, a.last_row};
        // The pointer really goes to the corner, because the second call takes Pointer() as its
        // start. That call gets an arrow key, so it does not come back to this branch.
        MoveTo(p, corner);
        if (TestAt(corner.column, corner.row, DrillRecord)) return true;
        if (mode != kDrillWrap) mode = kDrillSearching;
        return DrillMove(home ? key::kRight : key::kLeft);
    }
    // Both the searching and the wrapping mode go around the area. Searching is a passing state:
    // it shows WAIT during the search and becomes kDrillNoWrap once a cell is found.
    const bool wrap = mode != kDrillNoWrap;
    const int16_t saved_mode = g_keys.mode;
    if (mode == kDrillSearching) {
        g_keys.mode = core::kModeWait;
        screen::RedrawStatusLine();
    }
    const bool vertical = k == key::kUp || k == key::kDown;
    const bool forward = k == key::kDown || k == key::kRight;
    // Without wrapping the walk keeps to the pointer's row (or column).
    SearchArea walk = a;
    // Down from column 4 looks at column 4 alone, Right from row 7 at row 7 alone.
    if (!wrap && vertical) walk.first_column = walk.last_column = p.column;
    if (!wrap && !vertical) walk.first_row = walk.last_row = p.row;
    const std::optional<Spot> s =
        SearchCells(walk, p, vertical ? SearchOrder::kByColumns : SearchOrder::kByRows, forward,
                    wrap, DrillRecord);
    // The mode shown before is put back whether or not a cell was found.
    if (mode == kDrillSearching) {
        g_keys.mode = saved_mode;
        screen::RedrawStatusLine();
    }
    if (!s) {
        if (!wrap) return false;  // at the edge without wrapping: the pointer stays
        // Drill-down is switched off after the message, so the next arrow key is a plain move. The
        // pointer's own cell can pass although the search found nothing when it lies outside the
        // searched area, as in the title rows; then the mode stays.
        if (!TestAt(p.column, p.row, DrillRecord)) {
            core::ShowMessage(kMessageNoDrillCells);
            mode = kDrillOff;
        }
        return true;
    }
    if (mode == kDrillSearching) mode = kDrillNoWrap;
    if (*s == p) return true;
    return MoveTo(p, *s);
}

// --- One key -----------------------------------------------------------------------------

// False when the key was blocked (beeped, copies dropped).
bool CarryOut(KeyCode k) {
    bool moved;
    // An input range comes before drill-down, and both come before plain movement. In the first
    // two End is a jump to the last corner and not a prefix.
    if (commands::InputRangeActive()) {
        moved = InputRangeMove(k);
    } else if (g_movement.drill_mode != kDrillOff) {
        moved = DrillMove(k);
    } else if (k == key::kEnd) {
        // A second End takes the prefix back.
        g_key_event.end_prefix = g_key_event.end_prefix ? 0 : 1;
        screen::RedrawStatusLine();
        return true;
    } else {
        moved = PlainMove(k);
    }
    if (!moved) Blocked(k);
    // The prefix serves one key, and a blocked one uses it up as well.
    if (g_key_event.end_prefix) {
        g_key_event.end_prefix = 0;
        screen::RedrawStatusLine();
    }
    return moved;
}

}  // namespace

// Follows an arrow to the edge of a block of filled cells. With rows 1 to 5 and 9 filled, Down
// from row 2 stops at 5, where the next cell is empty; from row 5 it crosses the gap and stops at
// 9; from 9 it runs to the area's last row. If no step is possible it returns `from`, which
// PlainMove takes as blocked.
Spot EndTarget(const PointerWindow& w, Spot from, KeyCode arrow, bool point_mode) {
    // The key has to be one of the four arrows: with another one both steps are 0 and the walk
    // would not advance.
    const int dc = arrow == key::kLeft ? -1 : arrow == key::kRight ? 1 : 0;
    const int dr = arrow == key::kUp ? -1 : arrow == key::kDown ? 1 : 0;
    const int first_row = point_mode ? w.min_row : std::max<int>(w.min_row, w.title_row_last + 1);
    const int first_column =
        point_mode ? w.min_column : std::max<int>(w.min_column, w.title_column_last + 1);
    auto next = [&](Spot s) -> std::optional<Spot> {
        int c = s.column, r = s.row + dr;
        if (dc) {
            // The titles limit the walk just towards the left and, below, upwards, so a walk that
            // starts inside the titles can still leave them to the right or down.
            c = NextVisibleColumn(s.column, dc, dc < 0 ? first_column : w.min_column, w.max_column);
            if (!c) return std::nullopt;
        }
        if (r < (dr < 0 ? first_row : w.min_row) || r > w.max_row) return std::nullopt;
        return Spot{static_cast<int16_t>(c), static_cast<int16_t>(r)};
    };
    Spot at = from;
    // An empty start counts as a gap already entered, so the first filled cell ends the walk.
    bool passed_empty = EmptyAt(from.column, from.row);
    for (;;) {
        const std::optional<Spot> n = next(at);
        if (!n) return at;
        const bool empty = EmptyAt(n->column, n->row);
        if (passed_empty) {
            at = *n;
            if (!empty) return at;
        } else if (empty) {
            // An empty cell after at least one step ends the block, and the last filled cell is
            // the answer. Directly beside the start it opens a gap to be crossed.
            if (!(at == from)) return at;
            passed_empty = true;
            at = *n;
        } else {
            at = *n;
        }
    }
}

void ResetMovement() {
    g_movement = MovementState{};
    // The cleared copy holds no window, so it is filled again from the layout at once.
    LoadWindow();
}

// Hands out the copy itself, not a snapshot: callers change the origin through it, and a later
// LoadWindow changes what they see.
PointerWindow& CurrentPointerWindow() {
    return g_movement.window;
}

void MovePointer(KeyCode k) {
    // A change waiting for recalculation is worked off first.
    if (calc::g_recalc.changed.count != 0 && (!MacroRunning() || g_keys.input_wait) &&
        sheet::g_state.automatic_recalculation) {
        calc::Recalculate();
    }
    LoadWindow();
    CarryOut(k);
    // Movement keys typed ahead are carried out without drawing in between.
    while (!MacroRunning()) {
        const KeyCode next = core::PeekTypedKey();
        // PgUp and PgDn stay queued for the command loop, where they can also answer a PAUSEPG
        // wait.
        if (!IsMovementKey(next) || next == key::kPgUp || next == key::kPgDn) break;
        core::TakeTypedKey();
        CarryOut(next);
    }
    // One update covers the key and those worked off after it.
    screen::UpdatePointerDisplay();
    screen::RefreshControlPanel();
}

void GoToAddress() {
    // The prompt on the second panel line, the answer edited after it.
    const std::string prompt = core::Message(kMessageGoToPrompt) + ": ";
    const uint8_t colour = screen::Colour(5);
    for (int c = 0; c < pc::kScreenColumns; ++c)
        pc::ScreenCell(1, c) = static_cast<uint16_t>(
            colour << 8 |
            static_cast<uint8_t>(c < static_cast<int>(prompt.size()) ? prompt[c] : ' '));
    // The depth is noted before the empty string is pushed, so PopTo can take off whatever the
    // prompt left, also after a cancelled answer.
    const int level = sheet::StackDepth();
    (void)sheet::PushEmptyString();
    entry::EditorWindow window;
    window.row = 1;
    // Column 60 is the limit for a long prompt, so that room for the answer remains.
    window.column = std::min<int>(static_cast<int>(prompt.size()), 60);
    window.width = pc::kScreenColumns - window.column;
    window.colour = colour;
    int16_t mode = entry::editor_mode::kPrompt;
    const entry::EditResult r = entry::EditLine(mode, nullptr, window);
    // A movement key that ended the prompt is dropped here; otherwise it would be left for a later
    // turn.
    entry::g_pending_move = entry::PendingMove{};
    sheet::CellRange range{};
    const bool answered = r == entry::EditResult::kText;
    // Parsed before PopTo removes the text, and quietly, because the message is shown further
    // down, once the screen is in order again.
    const bool parsed = answered && sheet::ParseRangeOrName(range, sheet::Report::kQuiet);
    sheet::PopTo(level);
    screen::RefreshControlPanel();
    if (!answered) return;
    LoadWindow();
    const PointerWindow& w = CurrentPointerWindow();
    // Of a range only the first cell counts: B5..D9 leads to B5. It has to lie within the window's
    // area, not just on the sheet.
    if (!parsed || range.first_column < w.min_column || range.first_column > w.max_column ||
        range.first_row < w.min_row || range.first_row > w.max_row) {
        core::ShowMessage(kMessageInvalidAddress);
        return;
    }
    if (sheet::ColumnHidden(range.first_column)) {
        core::ShowMessage(kMessageColumnHidden);
        return;
    }
    LoadWindow();
    PointerWindow& pw = CurrentPointerWindow();
    // The cell goes to the window's top left unless it is already shown.
    const Spot to{range.first_column, range.first_row};
    // With rows 10 to 28 shown, row 40 becomes the top row while row 15 leaves the window alone. A
    // target in the title rows does not scroll, since they are on the screen already.
    if ((to.row < pw.top_row || to.row > pw.last_row) && to.row > pw.title_row_last)
        pw.top_row = to.row;
    if ((to.column < pw.first_column || to.column > pw.last_column) &&
        to.column > pw.title_column_last)
        pw.first_column = to.column;
    PlacePointer(to);
    screen::UpdatePointerDisplay();
    screen::RefreshControlPanel();
}

// Translates a click into keys, so that the mouse takes the same path as the keyboard. Returns the
// first key, or kNone when the click means nothing, and queues the others.
KeyCode WorksheetMouseKey(const screen::MouseRecord& click) {
    const sheet::SettingsBlock& s = sheet::g_settings;
    // The mouse bar: columns 77 to 79 of rows 3 to 7 (1-based), arrows and help.
    if (s.mouse_bar && click.column >= 76 && click.column <= 78) {
        switch (click.row + 1) {
            case 3:
                return key::kLeft;
            case 4:
                return key::kRight;
            case 5:
                return key::kUp;
            case 6:
                return key::kDown;
            case 7:
                return key::kF1;
            // Other rows in the bar's columns are treated as an ordinary click on the worksheet.
            default:
                break;
        }
    }
    // A cell of a window: the pointer's gives Enter, another one the keys that lead there.
    const int x = click.column + 1, y = click.row + 1;  // the layout counts from 1
    const screen::WindowSet& set = screen::Windows();
    int inside = 0;
    for (int n = 1; n <= set.count; ++n) {
        const screen::WindowLayout& l = screen::Window(n);
        if (x >= l.left && x < l.right_limit && y >= l.border_row && y <= l.bottom) inside = n;
    }
    if (!inside) return key::kNone;
    // A click in the other window just switches to it; the clicked cell is not sought.
    if (inside != screen::CurrentWindow()) return key::kF6;
    const screen::WindowLayout& l = screen::CurrentLayout();
    if (y <= l.border_row || y < l.scroll_top) return key::kNone;  // the letters or the title rows
    // With top row 21 and scrolling rows that begin on screen row 6, a click on screen row 9 means
    // row 24.
    const int row = l.top_row + (y - l.scroll_top);
    if (x < l.scroll_x) return key::kNone;  // the row numbers or the title columns
    int column = 0;
    // Adds up the widths of the shown columns until the click falls inside one. With scroll_x at 6
    // and widths of 9, the first column covers 6 to 14, so 16 lies in the second.
    for (int c = l.first_column, left = l.scroll_x; c <= l.max_column && left < l.right_limit;
         ++c) {
        if (!screen::ColumnShown(c)) continue;
        const int width = screen::ColumnWidth(c, screen::CurrentWindow());
        if (x < left + width) {
            column = c;
            break;
        }
        left += width;
    }
    const PointerWindow& w = CurrentPointerWindow();
    if (!column || row > w.max_row) return key::kNone;
    const Spot p = Pointer();
    if (column == p.column && row == p.row) return key::kEnter;
    // Step by step: the first key now, the rest typed ahead.
    const KeyCode horizontal = column > p.column ? key::kRight : key::kLeft;
    const KeyCode vertical = row > p.row ? key::kDown : key::kUp;
    // Hidden columns are not counted, because an arrow key jumps over them: from column 2 to 5
    // with column 4 hidden takes two steps, 2 to 3 and 3 to 5.
    int steps_h = 0;
    for (int c = std::min<int>(column, p.column); c < std::max<int>(column, p.column); ++c)
        if (!sheet::ColumnHidden(c)) ++steps_h;
    const int steps_v = std::abs(row - p.row);
    KeyCode first = key::kNone;
    // Two columns right and one row down return Right and queue Right and Down. If the columns are
    // equal, the first vertical key is returned instead.
    for (int i = 0; i < steps_h; ++i) {
        if (!first)
            first = horizontal;
        else
            core::PushKey(horizontal);
    }
    for (int i = 0; i < steps_v; ++i) {
        if (!first)
            first = vertical;
        else
            core::PushKey(vertical);
    }
    return first;
}

}  // namespace startup
