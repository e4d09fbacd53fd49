/*
 * Lays out one or two worksheet windows on a text screen and draws their border rows, cells and
 * cell pointer. ComputeLayout gives each window its rectangle and raises g_layout.generation; the
 * next DrawWindow sees the new number, has LayOutColumns fill the window's half of the shared
 * display list, and then draws the rows from that list. A window whose columns and generation are
 * unchanged is scrolled or left alone. The pointer is colour laid over finished cells, so
 * RemovePointer has to run before anything beneath it changes, and DrawPointer after. Moving,
 * scrolling and title commands change the window origin and leave the drawing to RedrawWindows.
 */
#include "screen/window.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/key_state.h"
#include "core/notices.h"
#include "core/program_end.h"
#include "pc/video.h"
#include "screen/cell_text.h"
#include "screen/colours.h"
#include "screen/drawing.h"
#include "screen/mouse_events.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"

namespace screen {

ScreenLayout g_layout;

namespace {

constexpr int kRowBorderWidth = 4;
constexpr int kMouseBarMargin = 4;
constexpr int kPullDownMargin = 8;       // the pull-down screen without full width
constexpr int kNormalFirstRow = 4;       // rows 1-3 are the control panel
constexpr int kPullDownFirstRow = 2;     // row 1 is the menu bar
constexpr int kFallbackWidth = 9;
constexpr int kMaxColumnWidth = 240;
// Window 1 uses the entries from 0 and window 2 those from kWindowEntries, so neither layout
// overwrites the other's.
constexpr int kWindowEntries = kDisplayEntries / 2;  // each window has half the list
// Bounds the retries in LayOutColumns, where a retry either jumps to a shown column or moves the
// first column one to the right.
constexpr int kLayoutAttempts = 2 * sheet::kLastSheetColumn + 4;

const sheet::SettingsBlock& Settings() { return sheet::g_settings; }
bool LabelsHidden() { return Settings().labels_hidden != 0; }
bool PullDown() { return Settings().pull_down_menus != 0; }

int WindowCount() { return Windows().count == 2 ? 2 : 1; }
// When hi is below lo the result is lo, so an empty range still gives a defined value.
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Title rows run from title_row_before + 1 to title_row_last: with 2 and 5 they are rows 3 to 5,
// three rows. A title_row_last of 0 means no titles.
int TitleRows(const WindowLayout& l) {
    return l.title_row_last > 0 ? std::max(l.title_row_last - l.title_row_before, 0) : 0;
}
bool HasTitleColumns(const WindowLayout& l) { return l.title_column_last > 0; }
bool HasTitleRows(const WindowLayout& l) { return l.title_row_last > 0; }
int ScrollingRows(const WindowLayout& l) { return std::max(l.bottom - l.scroll_top + 1, 0); }

int16_t W(int v) { return static_cast<int16_t>(v); }

// Points into the shared list, so the entries hold only until the next LayOutColumns for the same
// window.
DisplayEntry* Entries(const WindowLayout& l) { return g_layout.list + l.list_start; }

// Finds only columns placed by the last layout; a hidden or scrolled-off column gives null, which
// callers have to test.
const DisplayEntry* EntryOf(const WindowLayout& l, int column) {
    for (int i = 0; i < l.column_count; ++i)
        if (Entries(l)[i].column == column) return &Entries(l)[i];
    return nullptr;
}

// Compares addresses, so it needs a reference to the stored layout itself; a copy of window 2
// would be taken for window 1.
int WindowNumber(const WindowLayout& l) { return &l == &Window(2) ? 2 : 1; }

// The screen row of worksheet row r in the window, 0 when it does not show it.
int ScreenRowOf(const WindowLayout& l, int r) {
    // Title rows sit directly under the border row: with border_row 4 and title_row_before 2,
    // worksheet row 3 is on screen row 5.
    if (HasTitleRows(l) && r > l.title_row_before && r <= l.title_row_last)
        return l.border_row + r - l.title_row_before;
    // With scroll_top 5 and top_row 20, worksheet row 22 is on screen row 7.
    if (r >= l.top_row && r < l.top_row + ScrollingRows(l)) return l.scroll_top + r - l.top_row;
    return 0;
}

uint8_t BorderColour() { return Colour(LabelsHidden() ? kColourCells : kColourBorder); }

// --- Column layout --------------------------------------------------------------------------

std::string LetterText(int column, int width, bool marked) {
    std::string letters = sheet::ColumnLetters(column);
    if (marked) letters += '*';
    // The letters need at least one column to spare, otherwise asterisks stand in for them: two
    // letters in a width of 2 become "**", and a single letter in a width of 1 becomes "*".
    if (width <= static_cast<int>(letters.size())) return width == 2 ? "**" : "*";
    return letters;
}

// Running state of one layout pass. x is the next free screen column and limit the first one past
// the window; setting x to limit is how Add tells the loops in LayOutColumns to stop.
struct ColumnLayout {
    WindowLayout& l;
    int window;
    int x;
    int limit;
    std::string border;
    bool place_letters;
    int scrolling = 0;  // scrolling columns added

    // Adds column c; false when it was skipped or did not fit. The first scrolling column
    // is clipped to the room left, beside title columns too, so that it always shows.
    bool Add(int c, bool title) {
        // A hidden column takes neither an entry nor room, so x stays put and the caller goes on
        // with the next column.
        if (!ColumnShown(c)) {
            l.hidden_skipped = 1;
            return false;
        }
        int width = ColumnWidth(c, window);
        const int space = limit - x;
        if (width > space) {
            if (scrolling > 0 || title) {
                x = limit;
                return false;
            }
            width = space;
        }
        if (!title) ++scrolling;
        // The window's half of the list is full. Going on would write into the other window's
        // entries or past the end, so the layout stops here.
        if (l.column_count >= kWindowEntries) {
            x = limit;
            return false;
        }
        DisplayEntry& e = Entries(l)[l.column_count++];
        e.column = W(c);
        e.x = W(x);
        e.width = W(width);
        // Without letters the entry keeps a letter count of 0, which tells DrawPointer that there
        // is nothing to recolour in the border row.
        e.letters_x = W(x);
        e.letters = 0;
        if (place_letters) {
            const std::string text = LetterText(c, width, sheet::ColumnHidden(c));
            const int n = std::min(static_cast<int>(text.size()), width);
            // Centres the letters: one letter in a width of 9 gets an offset of 4. The border
            // string begins at l.left, hence the subtraction when the text is put into it.
            const int offset = std::max((width - n) / 2, 0);
            e.letters_x = W(x + offset);
            e.letters = W(n);
            border.replace(static_cast<size_t>(x - l.left + offset), static_cast<size_t>(n), text, 0,
                           static_cast<size_t>(n));
        }
        l.last_column = W(c);
        x += width;
        return true;
    }
};

// The nearest shown column left of `from` within the allowed area (right when none).
int NearestShownColumn(const WindowLayout& l, int from) {
    // The search to the left begins beside `from`, the one to the right at `from` itself. Getting
    // `from` back tells LayOutColumns that another attempt would change nothing.
    for (int c = std::min(from - 1, static_cast<int>(l.max_column)); c >= l.min_column; --c)
        if (ColumnShown(c)) return c;
    for (int c = std::max(from, static_cast<int>(l.min_column)); c <= l.max_column; ++c)
        if (ColumnShown(c)) return c;
    return from;
}

// Fills the window's display-list entries and returns its border string.
std::string LayOutColumns(WindowLayout& l) {
    const int w = WindowNumber(l);
    const bool current = w == CurrentWindow();
    const int pointer = sheet::g_state.pointer_column;
    ColumnLayout layout{l, w, 0, 0, {}, !PullDown() && !LabelsHidden()};
    // Each attempt starts from an empty list, because a new first column changes the position of
    // everything after it.
    for (int attempt = 0; attempt < kLayoutAttempts; ++attempt) {
        l.hidden_skipped = 0;
        l.column_count = 0;
        l.last_column = 0;
        layout.scrolling = 0;
        layout.border.assign(static_cast<size_t>(std::max(l.width, int16_t{0})), ' ');
        // The room for the row numbers comes first; border_width is 0 when there are none.
        layout.x = l.left + g_layout.border_width;
        layout.limit = l.right_limit;
        if (HasTitleColumns(l))
            for (int c = l.title_column_before + 1; c <= l.title_column_last && layout.x < layout.limit; ++c)
                layout.Add(c, true);
        // The scrolling area starts where the title columns ended. DrawRow uses this value to tell
        // the two groups of entries apart.
        l.scroll_x = W(layout.x);
        int added = 0;
        for (int c = l.first_column; layout.x < layout.limit && c <= l.max_column; ++c)
            if (layout.Add(c, false)) ++added;
        // No scrolling column was placed, for instance because all from first_column on are
        // hidden. Start again from the nearest shown one, or give up if that is the same column.
        if (added == 0) {
            const int nearest = NearestShownColumn(l, l.first_column);
            if (nearest == l.first_column) break;
            l.first_column = W(nearest);
            continue;
        }
        // The pointer is beyond the last column placed, so move the window one column and lay it
        // out again. With the pointer in column 12 and last_column 9, first_column rises until
        // column 12 is placed. Only the current window does this, since the pointer belongs to it.
        if (current && pointer > l.last_column && pointer <= l.max_column && l.first_column < pointer &&
            l.first_column < l.max_column) {
            ++l.first_column;
            continue;
        }
        break;
    }
    return layout.border;
}

// A header text takes the place of the column letters. With labels hidden it still appears unless
// the window has full width; otherwise the border string is drawn, which is then blank.
void DrawBorderRow(const WindowLayout& l, const std::string& border) {
    const std::string& header = g_layout.headers[WindowNumber(l)];
    if (!header.empty() && (!LabelsHidden() || Settings().full_width == 0)) {
        PutText(l.left, l.border_row, Colour(kColourBorder), ExpandText(header, l.width));
        return;
    }
    PutText(l.left, l.border_row, BorderColour(), border);
}

// --- Rows ---------------------------------------------------------------------------------

// Writes a cell's text from x, cut at the limit, and blanks the rest up to the limit.
void DrawText(int x, int limit, int colour, std::string_view text, int row) {
    const int space = limit - x;
    if (space <= 0) return;
    // Keeps a long text from running over the next filled cell or out of the window.
    if (static_cast<int>(text.size()) > space) text = text.substr(0, static_cast<size_t>(space));
    PutText(x, row, Colour(colour), text);
    const int length = static_cast<int>(text.size());
    // The remainder is blanked in the plain cell colour, not the text's, and this also wipes what
    // stood in the empty cells to the right.
    if (length < space) PutFill(x + length, row, Colour(kColourCells), ' ', space - length);
}

// A label of a column scrolled off to the left shows its tail from the area's left edge.
// Returns the new limit.
int SpillFromLeft(const WindowLayout& l, int w, int r, int row, int area_left, int limit,
                  const calc::FormatSettings& settings) {
    // The search must not enter the title columns, which are drawn on their own.
    const int lowest = std::max<int>(l.min_column, HasTitleColumns(l) ? l.title_column_last + 1 : 1);
    // Distance from the left edge of column c to the left edge of the area. With widths of 9 and
    // the window starting at column 5, a 25-character label in column 3 reaches a sum of 18, so
    // its last seven characters show.
    int sum = 0;
    for (int c = l.first_column - 1; c >= lowest; --c) {
        if (!ColumnShown(c)) continue;
        const int width = ColumnWidth(c, w);
        sum += width;
        // Empty columns add to the distance but cannot stop a text, so the search goes on past
        // them.
        if (sheet::ColumnRecordCount(c) == 0) continue;
        const CellText t = BuildCellText(c, r, width, w, settings);
        if (!t.shown) continue;
        // The nearest shown cell decides: if its text ends before the area, nothing further left
        // may show through it.
        if (static_cast<int>(t.text.size()) <= sum) return limit;
        DrawText(area_left, limit, t.colour, std::string_view(t.text).substr(static_cast<size_t>(sum)), row);
        return area_left;
    }
    return limit;
}

void DrawRowNumber(const WindowLayout& l, int r, int row) {
    const int width = g_layout.border_width;
    if (width <= 0) return;
    // A border can remain even with the labels hidden, when the window is not full width; it is
    // blanked to clear old numbers.
    if (LabelsHidden()) {
        PutFill(l.left, row, Colour(kColourCells), ' ', width);
        return;
    }
    std::string number = std::to_string(r);
    // Only four digits are written for high rows, and the number of recoloured positions gives the
    // ten thousands: row 23456 shows as 3456 with two positions coloured, row 10007 as 0007 with
    // one.
    if (r >= 10000) {
        number = std::to_string(r % 10000);
        number.insert(0, 4 - number.size(), '0');
    }
    number.resize(static_cast<size_t>(width), ' ');
    PutText(l.left, row, Colour(kColourBorder), number);
    if (r >= 10000) PutAttribute(l.left, row, Colour(kColourHighRows), std::min(r / 10000, width));
}

// The texts of a block of rows, built with one walk down each shown column: the store is
// searched once a column, not once a cell.
struct PreparedRows {
    int first_row = 0;
    int rows = 0;
    int columns = 0;
    std::vector<CellText> cells;  // row by row, one per display-list entry of the window

    // Gives the first of `columns` consecutive texts, in display-list order. Null for a row
    // outside the block makes DrawRow build the texts itself.
    const CellText* Row(int r) const {
        return r >= first_row && r < first_row + rows ? cells.data() + static_cast<size_t>((r - first_row) * columns)
                                                      : nullptr;
    }
};

// Needs a display list that is already laid out. It moves the shared sheet cursor, so callers
// cannot count on its position afterwards.
void PrepareRows(const WindowLayout& l, int first_row, int rows, const calc::FormatSettings& settings,
                 PreparedRows& out) {
    const int w = WindowNumber(l);
    // Rows beyond the allowed area are not looked up; their texts stay unshown and DrawRow blanks
    // those rows.
    const int last_row = std::min(first_row + rows - 1, static_cast<int>(l.max_row));
    out.first_row = first_row;
    out.rows = rows;
    out.columns = l.column_count;
    // Positions without a record keep this unshown text, so neighbouring texts may run across
    // them.
    out.cells.assign(static_cast<size_t>(rows * l.column_count), CellText{false, kColourCells, {}});
    sheet::ReadOnlyLookups read_only;
    for (int i = 0; i < l.column_count; ++i) {
        const DisplayEntry& e = Entries(l)[i];
        if (sheet::ColumnRecordCount(e.column) == 0) continue;
        for (bool more = sheet::StartColumnWalk(e.column, first_row); more; more = sheet::NextInColumn()) {
            const sheet::CellRecord& record = *sheet::g_cursor.record;
            // The walk goes down the column, so the first record below the block ends it.
            if (record.row > last_row) break;
            // One record may cover several rows. For a block starting at row 10, a record for rows
            // 5 to 12 fills rows 10 to 12.
            const int from = std::max<int>(record.row, first_row);
            const int to = std::min(record.LastRow(), last_row);
            if (from > to) continue;
            // Built once from the record under the cursor and copied to the rows it covers; the
            // last of them takes the text by move.
            CellText t = BuildFoundCellText(e.width, w, settings);
            for (int r = from; r < to; ++r) out.cells[static_cast<size_t>((r - first_row) * out.columns + i)] = t;
            out.cells[static_cast<size_t>((to - first_row) * out.columns + i)] = std::move(t);
        }
    }
}

// Draws worksheet row r of the window on a screen row; `prepared` holds the row's cell
// texts when they were built already.
void DrawRow(const WindowLayout& l, int r, int row, const calc::FormatSettings& settings,
             const CellText* prepared = nullptr) {
    const int w = WindowNumber(l);
    // A screen row without a worksheet row, such as one below the end of the allowed area, is
    // blanked over the full width, row number included.
    if (r < 1 || r > l.max_row) {
        PutFill(l.left, row, Colour(kColourCells), ' ', l.width);
        return;
    }
    const DisplayEntry* entries = Entries(l);
    CellText built;
    // The reference may point to `built`, which the next call overwrites, so a text has to be used
    // before another is asked for.
    auto text_of = [&](int i, int limit) -> const CellText& {
        if (prepared != nullptr) return prepared[i];
        const DisplayEntry& e = entries[i];
        // The width is cut to the room left, so that a cell at the window's edge is built for the
        // columns it really has.
        built = BuildCellText(e.column, r, std::min<int>(e.width, limit - e.x), w, settings);
        return built;
    };
    // Visits the entries from i leftwards while they start at or right of `from`: each drawn
    // cell ends the space of the one left of it. Returns the limit left over.
    int i = l.column_count - 1;
    // Working from right to left lets a text run over empty cells: with filled cells at x 5 and
    // 32, the first may use 27 positions. Since i is shared, the second call goes on where the
    // first stopped.
    auto visit = [&](int from, int limit) {
        for (; i >= 0 && entries[i].x >= from; --i) {
            const DisplayEntry& e = entries[i];
            if (sheet::ColumnRecordCount(e.column) == 0) continue;
            const CellText& t = text_of(i, limit);
            if (!t.shown) continue;
            DrawText(e.x, limit, t.colour, t.text, row);
            limit = e.x;
        }
        return limit;
    };
    int limit = visit(l.scroll_x, l.right_limit);
    // Space left over means that the leftmost columns are empty in this row, so a label from a
    // column scrolled off may reach into it.
    if (limit > l.scroll_x) limit = SpillFromLeft(l, w, r, row, l.scroll_x, limit, settings);
    if (limit > l.scroll_x) PutFill(l.scroll_x, row, Colour(kColourCells), ' ', limit - l.scroll_x);
    // Starting again with scroll_x as the limit keeps title texts out of the scrolling area.
    limit = visit(0, l.scroll_x);  // the title columns, on their own
    const int area = l.left + g_layout.border_width;
    if (limit > area) PutFill(area, row, Colour(kColourCells), ' ', limit - area);
    DrawRowNumber(l, r, row);
}

void DrawScrollingRows(const WindowLayout& l, int first_screen_row, int last_screen_row,
                       const calc::FormatSettings& settings) {
    const int count = last_screen_row - first_screen_row + 1;
    if (count <= 0) return;
    // Worksheet row of the first screen row asked for: with top_row 20 and scroll_top 5, screen
    // row 8 shows row 23.
    const int first = l.top_row + first_screen_row - l.scroll_top;
    // Static so that the storage is used again from one redraw to the next; the contents are only
    // good within one call.
    static PreparedRows prepared;
    // For a single row the cells are looked up one by one in DrawRow instead of walking the
    // columns.
    if (count > 1) PrepareRows(l, first, count, settings, prepared);
    for (int row = first_screen_row; row <= last_screen_row; ++row) {
        const int r = first + row - first_screen_row;
        DrawRow(l, r, row, settings, count > 1 ? prepared.Row(r) : nullptr);
    }
}

void DrawWindow(WindowLayout& l, const calc::FormatSettings& settings) {
    const int w = WindowNumber(l);
    // A change of first column, a new generation or a forced redraw makes the display list stale.
    // With the mouse present the window is also drawn in full each time, without the scrolling
    // shortcut.
    const bool full = g_layout.force_full || g_mouse_events.present || l.first_column != l.drawn_first_column ||
                      g_layout.generation != g_layout.drawn_generation[w];
    if (full) {
        // The layout has to come before the rows: it fills the entries DrawRow reads and may still
        // move first_column.
        DrawBorderRow(l, LayOutColumns(l));
        for (int r = l.title_row_before + 1; HasTitleRows(l) && r <= l.title_row_last; ++r)
            DrawRow(l, r, l.border_row + r - l.title_row_before, settings);
        DrawScrollingRows(l, l.scroll_top, l.bottom, settings);
    } else if (const int d = l.top_row - l.drawn_top_row; d != 0) {
        const int rows = ScrollingRows(l);
        // Scrolling pays only if at least one row stays on the screen. With 20 rows and d = 3, the
        // contents go up by 3 and just the last three rows are drawn; with d = -3 it is the first
        // three.
        if (std::abs(d) <= rows - 1) {
            // Only the scrolling area moves; the border row and title rows above it keep their
            // place and contents.
            SetRectangle(l.left, l.scroll_top, l.right, l.bottom);
            if (d > 0) {
                ScrollUp(d);
                DrawScrollingRows(l, l.bottom - d + 1, l.bottom, settings);
            } else {
                ScrollDown(-d);
                DrawScrollingRows(l, l.scroll_top, l.scroll_top - d - 1, settings);
            }
        } else {
            DrawScrollingRows(l, l.scroll_top, l.bottom, settings);
        }
    }
    l.last_row = W(std::min(l.top_row + (l.bottom - l.scroll_top), static_cast<int>(l.max_row)));
    // Noted after drawing, because the layout may have changed first_column. The next call
    // compares against these values to find the least work.
    l.drawn_first_column = l.first_column;
    l.drawn_top_row = l.top_row;
    g_layout.drawn_generation[w] = g_layout.generation;
}

bool CanDraw() {
    if (!g_display.set_up || g_display.suspended || g_layout.windows_off) return false;
    // With pull-down menus nothing here is drawn during edit mode.
    return !(core::g_keys.mode == core::kModeEdit && PullDown());
}

// The pointer and the window origin back inside the allowed area.
void KeepInsideAllowedArea() {
    WindowLayout& l = CurrentLayout();
    sheet::WorksheetState& s = sheet::g_state;
    const bool outside = s.pointer_row < l.min_row || s.pointer_row > l.max_row || s.pointer_column < l.min_column ||
                         s.pointer_column > l.max_column || l.top_row < l.min_row || l.top_row > l.max_row ||
                         l.first_column < l.min_column || l.first_column > l.max_column;
    if (!outside) return;
    // Pointer and origin go to the first allowed cell together; moving one alone could leave the
    // pointer outside the window.
    s.pointer_row = l.top_row = l.min_row;
    s.pointer_column = l.first_column = l.min_column;
}

// The pointer into the shown part of the current window.
void ClampPointer() {
    const WindowLayout& l = CurrentLayout();
    sheet::WorksheetState& s = sheet::g_state;
    const bool in_title_rows = HasTitleRows(l) && s.pointer_row > l.title_row_before && s.pointer_row <= l.title_row_last;
    // Relies on last_row from the drawing just done. If the window now shows rows 21 to 40 and the
    // pointer was in row 10, it goes to 21. A pointer in the title rows stays there.
    if (!in_title_rows) s.pointer_row = W(Clamp(s.pointer_row, l.top_row, std::max(l.top_row, l.last_row)));
    const bool in_title_columns =
        HasTitleColumns(l) && s.pointer_column > l.title_column_before && s.pointer_column <= l.title_column_last;
    // Only the left side needs this, since LayOutColumns moves the window when the pointer is too
    // far right.
    if (!in_title_columns && s.pointer_column < l.first_column) s.pointer_column = l.first_column;
}

// An empty cell has no record and so counts as protected here.
bool PointerUnprotected() {
    sheet::ReadOnlyLookups read_only;
    return sheet::Find(sheet::g_state.pointer_column, sheet::g_state.pointer_row) &&
           !(sheet::g_cursor.flags & sheet::CellFlags::kProtected);
}

// The range includes its last row and column. Rows and columns not on the screen are passed over,
// so the range may be larger than the window.
void ColourHighlight(const WindowLayout& l) {
    const sheet::CellRange& h = g_layout.highlight_range;
    for (int r = h.first_row; r <= h.last_row; ++r) {
        const int row = ScreenRowOf(l, r);
        if (row == 0) continue;
        for (int i = 0; i < l.column_count; ++i) {
            const DisplayEntry& e = Entries(l)[i];
            if (e.column >= h.first_column && e.column <= h.last_column)
                PutAttribute(e.x, row, Colour(kColourPointer), e.width);
        }
    }
}

// Uses the position saved by DrawPointer, not the current pointer, which may already have moved to
// another cell.
void BorderColoursBack(const WindowLayout& l) {
    if (LabelsHidden()) return;
    const int r = g_layout.pointer_row;
    const int row = g_layout.pointer_screen_row;
    if (g_layout.border_width > 0) {
        PutAttribute(l.left, row, Colour(kColourBorder), g_layout.border_width);
        // The ten thousands marks were covered by the pointer's colour and have to be put back as
        // DrawRowNumber drew them.
        if (r >= 10000) PutAttribute(l.left, row, Colour(kColourHighRows), std::min<int>(r / 10000, g_layout.border_width));
    }
    if (g_layout.headers[WindowNumber(l)].empty() && g_layout.pointer_letters > 0)
        PutAttribute(g_layout.pointer_letters_x, l.border_row, Colour(kColourBorder), g_layout.pointer_letters);
}

}  // namespace

// --- Records ------------------------------------------------------------------------------

WindowSet& Windows() { return *reinterpret_cast<WindowSet*>(sheet::StateBytes() + kWindowSetOffset); }

// Window numbers start at 1; any number other than 2 gives the first window.
WindowLayout& Window(int w) { return Windows().windows[w == 2 ? 1 : 0]; }

// Window 2 counts as current only while two windows are open, so a leftover number cannot select a
// closed one.
int CurrentWindow() { return sheet::g_state.current_window == 2 && WindowCount() == 2 ? 2 : 1; }

WindowLayout& CurrentLayout() { return Window(CurrentWindow()); }

void ResetWindows() {
    g_layout = ScreenLayout{};
    g_layout.border_width = kRowBorderWidth;
    g_layout.first_window_row = kNormalFirstRow;
    Windows() = WindowSet{};
    Windows().count = 1;
    Windows().split = Split::kSideBySide;
    SetWindowsToWholeSheet();
}

// The column's own width comes first, then the window's default, then the fallback. Zero or less
// means not set, so the result lies between 1 and 240.
int ColumnWidth(int column, int window) {
    const sheet::WorksheetState& s = sheet::g_state;
    int width = column >= 1 && column <= sheet::kLastSheetColumn ? s.column_widths[column] : 0;
    if (width <= 0) width = s.default_widths[window == 2 ? 2 : 1];
    if (width <= 0) width = kFallbackWidth;
    return std::min(width, kMaxColumnWidth);
}

bool ColumnShown(int column) { return g_layout.show_hidden || !sheet::ColumnHidden(column); }

// Opens the allowed area to the whole sheet and repairs stored window values that do not fit it,
// so that the layout can rely on them.
void SetWindowsToWholeSheet() {
    WindowSet& set = Windows();
    if (set.count != 2) set.count = 1;
    if (set.split != Split::kStacked) set.split = Split::kSideBySide;
    sheet::WorksheetState& s = sheet::g_state;
    const int last_row = Clamp(s.last_row, 1, sheet::kMaxRow);
    const int last_column = Clamp(s.last_column, 1, sheet::kLastSheetColumn);
    for (int w = 1; w <= 2; ++w) {
        WindowLayout& l = Window(w);
        l.min_row = 1;
        l.max_row = W(last_row);
        l.min_column = 1;
        l.max_column = W(last_column);
        l.top_row = W(Clamp(l.top_row, 1, last_row));
        l.first_column = W(Clamp(l.first_column, 1, last_column));
        // Title rows must be a non-empty range that ends above the scrolling rows; anything else
        // is dropped rather than adjusted. Columns follow the same rule below.
        const bool rows_ok = l.title_row_last > 0 && l.title_row_before >= 0 && l.title_row_before < l.title_row_last &&
                             l.title_row_last < l.top_row;
        if (!rows_ok) l.title_row_before = l.title_row_last = 0;
        const bool columns_ok = l.title_column_last > 0 && l.title_column_before >= 0 &&
                                l.title_column_before < l.title_column_last && l.title_column_last < l.first_column;
        if (!columns_ok) l.title_column_before = l.title_column_last = 0;
        // Rows and columns count from 1, so 0 matches no origin and forces the next drawing.
        l.drawn_first_column = l.drawn_top_row = 0;
    }
    if (s.current_window != 2 || set.count != 2) s.current_window = 1;
    s.pointer_column = W(Clamp(s.pointer_column, 1, last_column));
    s.pointer_row = W(Clamp(s.pointer_row, 1, last_row));
    ComputeLayout();
}

// --- Layout -------------------------------------------------------------------------------

void ComputeLayout() {
    const sheet::SettingsBlock& st = Settings();
    WindowSet& set = Windows();
    const int last = LastRow();
    const int columns = pc::kScreenColumns;
    const bool full = st.full_width != 0;
    bool side = set.count == 2 && set.split == Split::kSideBySide;

    int bottom = last;
    int width = columns;
    if (PullDown()) {
        g_layout.first_window_row = kPullDownFirstRow;
        g_layout.border_width = 0;
        g_layout.margin = 0;
        if (!full) {
            bottom = last - 2;
            width = columns - kPullDownMargin;
        }
    } else {
        // The margin at the right is left off for full width or windows side by side, except that
        // a present mouse brings it back at full width while labels show.
        int margin = full || side ? 0 : kMouseBarMargin;
        if (g_mouse_events.present && full && !LabelsHidden()) margin = kMouseBarMargin;
        g_layout.first_window_row = kNormalFirstRow;
        g_layout.border_width = LabelsHidden() && full ? 0 : kRowBorderWidth;
        g_layout.margin = W(margin);
        width = columns - margin;
    }
    const int top = g_layout.first_window_row;
    // Leaves room for at least the border row and one row of cells.
    bottom = std::max(bottom, top + 1);

    WindowLayout& one = Window(1);
    WindowLayout& two = Window(2);
    // right is the last column inside the window and right_limit the one after it. Titles push
    // scroll_top down: border row 4 with three title rows gives 8, but it never passes the bottom.
    auto place = [&](WindowLayout& l, int left, int w, int border_row, int b) {
        l.left = W(left);
        l.width = W(w);
        l.right = W(left + w - 1);
        l.right_limit = W(left + w);
        l.border_row = W(border_row);
        l.bottom = W(b);
        l.height = W(b - border_row + 1);
        l.scroll_top = W(border_row + 1 + TitleRows(l));
        if (l.scroll_top > l.bottom) l.scroll_top = l.bottom;
    };
    if (set.count == 2 && set.split == Split::kStacked) {
        int height = one.height;
        // A stored height is kept if it leaves room for the second window, otherwise the space is
        // halved. With rows 4 to 24, a first window that filled all 21 gets 10, rows 4 to 13, and
        // the second starts at 14.
        if (height < 2 || height > bottom - top) height = (bottom - top + 1) / 2;
        const int second_border = top + height;
        // A window needs a border row and a row of cells; if the second cannot have both, the
        // screen goes back to one window.
        if (bottom - second_border + 1 < 2) {
            set.count = 1;
        } else {
            place(one, 1, width, top, second_border - 1);
            place(two, 1, width, second_border, bottom);
        }
    } else if (side) {
        int first_width = one.width;
        const int least = g_layout.border_width + 1;
        // Either window must hold the row numbers and one column more. A stored width outside
        // those bounds, such as the full width of a single window, is replaced by half.
        if (first_width < least || first_width > width - least) first_width = width / 2;
        place(one, 1, first_width, top, bottom);
        place(two, first_width + 1, width - first_width, top, bottom);
    }
    // Tested again instead of an else, because the stacked case may just have given up its second
    // window.
    if (set.count != 2) {
        if (sheet::g_state.current_window == 2) sheet::g_state.current_window = 1;
        place(one, 1, width, top, bottom);
    }
    one.list_start = 0;
    two.list_start = kWindowEntries;
    for (int w = 1; w <= 2; ++w) {
        const int d = sheet::g_state.default_widths[w];
        Window(w).default_width = W(d > 0 ? std::min(d, kMaxColumnWidth) : kFallbackWidth);
    }
    sheet::g_settings.status_row = W(bottom);
    g_layout.width = W(width);
    // Both windows compare this with their own drawn_generation, so each gets a full redraw the
    // next time it is drawn.
    ++g_layout.generation;
}

void LayoutScreen() {
    ComputeLayout();
    // True when the windows reach the right and bottom edges; only then is the cleared screen
    // given the cell colour.
    const bool whole = g_layout.width == pc::kScreenColumns && sheet::g_settings.status_row + 1 == ScreenRows();
    {
        MouseCursorHidden hidden;
        // A BIOS scroll by 0 lines blanks the whole rectangle; its coordinates start at 0, hence
        // the subtractions.
        pc::BiosScrollUp(0, whole ? Colour(kColourCells) : kPlainAttribute, 0, 0, ScreenRows() - 1,
                         pc::kScreenColumns - 1);
    }
    // The cells saved under the pointer were wiped with the screen. Dropping them and the flag
    // keeps RemovePointer from putting old contents back.
    FreeRun();
    g_layout.pointer_drawn = false;
    SetMouseRows(sheet::g_settings.status_row + 1);
    RedrawAll();
}

// --- Redrawing ----------------------------------------------------------------------------

void RedrawWindows(bool current_only) {
    // Returning here leaves force_full and current_only set, so the request still stands for the
    // next redraw that can draw.
    if (!CanDraw()) return;
    // Has to come first: the saved cells belong to the old picture and would spoil the new one if
    // restored later.
    RemovePointer();
    WindowSet& set = Windows();
    const int current = CurrentWindow();
    // Synchronised windows are drawn together, whatever the caller asked for.
    current_only = (current_only || g_layout.current_only) && set.synchronised == 0;
    const bool synchronised = set.count == 2 && set.synchronised != 0;
    // The other window of a synchronised pair follows the current one's origin.
    auto follow = [&] {
        const WindowLayout& c = Window(current);
        WindowLayout& other = Window(3 - current);
        // Side by side windows share their top row, stacked ones their first column, and only if
        // that origin lies in the other window's allowed area.
        if (set.split == Split::kSideBySide && c.top_row >= other.min_row && c.top_row <= other.max_row)
            other.top_row = c.top_row;
        if (set.split == Split::kStacked && c.first_column >= other.min_column && c.first_column <= other.max_column)
            other.first_column = c.first_column;
    };
    if (synchronised) follow();
    // While a macro runs, pointer and origin are left where they are.
    if (!MacroRunning()) KeepInsideAllowedArea();
    const calc::FormatSettings settings = calc::CurrentFormatSettings();
    MouseCursorHidden hidden;
    if (set.count == 1 || current_only) {
        DrawWindow(Window(current), settings);
    } else if (synchronised) {
        // The current window first: its column layout may scroll it further right to
        // show the pointer, and the other window takes the columns it ended on.
        DrawWindow(Window(current), settings);
        follow();
        DrawWindow(Window(3 - current), settings);
    } else {
        DrawWindow(Window(1), settings);
        DrawWindow(Window(2), settings);
    }
    g_layout.force_full = false;
    g_layout.current_only = false;
    // Drawing has just settled last_row and first_column, so the pointer can be brought into view
    // before it is drawn.
    ClampPointer();
    FreeRun();
    DrawPointer();
}

void RedrawAllWindows() {
    g_layout.force_full = true;
    RedrawWindows(false);
}

// Redraws the row in each window that shows it, from the existing display list; the columns are
// not laid out again.
void RedrawRow(int r) {
    if (!CanDraw()) return;
    RemovePointer();
    const calc::FormatSettings settings = calc::CurrentFormatSettings();
    MouseCursorHidden hidden;
    for (int w = 1; w <= WindowCount(); ++w) {
        const WindowLayout& l = Window(w);
        if (const int row = ScreenRowOf(l, r); row != 0) DrawRow(l, r, row, settings);
    }
    DrawPointer();
}

void RedrawPointerRow() { RedrawRow(sheet::g_state.pointer_row); }

// --- The pointer ----------------------------------------------------------------------------

void DrawPointer() {
    if (!CanDraw() || g_layout.pointer_drawn) return;
    WindowLayout& l = CurrentLayout();
    sheet::WorksheetState& s = sheet::g_state;
    // A pointer in a hidden column moves to the next column on the screen to its right. If there
    // is none, the program ends with a message.
    if (!ColumnShown(s.pointer_column)) {
        int next = 0;
        for (int i = 0; i < l.column_count && next == 0; ++i)
            if (Entries(l)[i].column > s.pointer_column) next = Entries(l)[i].column;
        if (next == 0) {
            core::ShowMessage(kMessageAllColumnsHidden);
            core::EndProgram();
        }
        s.pointer_column = W(next);
    }
    const DisplayEntry* e = EntryOf(l, s.pointer_column);
    const int row = ScreenRowOf(l, s.pointer_row);
    // Leaves pointer_drawn false, so that RemovePointer does not try to undo something that was
    // never drawn.
    if (e == nullptr || row == 0) return;
    MouseCursorHidden hidden;
    const int length = std::min<int>(e->width, l.right_limit - e->x);
    // SaveRun takes no arguments, so the run has to be described here first, and saved before any
    // colour below changes it.
    g_drawing.run_column = e->x;
    g_drawing.run_row = W(row);
    g_drawing.run_length = W(length);
    FreeRun();
    SaveRun();
    if (g_layout.highlight) {
        ColourHighlight(l);
    } else if (!g_layout.pointer_off) {
        PutAttribute(e->x, row, Colour(PointerUnprotected() ? kColourPointerUnprotected : kColourPointer), length);
    }
    // The row number and column letters of the pointer take the cell colour to stand out from the
    // border; a header text is left as it is.
    if (!LabelsHidden()) {
        if (g_layout.border_width > 0) PutAttribute(l.left, row, Colour(kColourCells), g_layout.border_width);
        if (g_layout.headers[WindowNumber(l)].empty() && e->letters > 0)
            PutAttribute(e->letters_x, l.border_row, Colour(kColourCells), e->letters);
    }
    // From here on RemovePointer works from these saved values, so window, origin and pointer may
    // change in between.
    g_layout.pointer_drawn = true;
    g_layout.pointer_window = W(WindowNumber(l));
    g_layout.pointer_row = s.pointer_row;
    g_layout.pointer_screen_row = W(row);
    g_layout.pointer_letters_x = e->letters_x;
    g_layout.pointer_letters = e->letters;
    UpdateCellLine();
}

void RemovePointer() {
    if (!g_layout.pointer_drawn) return;
    g_layout.pointer_drawn = false;
    if (g_display.suspended) return;
    MouseCursorHidden hidden;
    const WindowLayout& l = Window(g_layout.pointer_window);
    // Only the pointer's own cell is saved, so highlighted rows are drawn anew. The highlight flag
    // and range must still be those the pointer was drawn with.
    if (g_layout.highlight) {
        FreeRun();
        const calc::FormatSettings settings = calc::CurrentFormatSettings();
        const sheet::CellRange& h = g_layout.highlight_range;
        for (int r = h.first_row; r <= h.last_row; ++r)
            if (const int row = ScreenRowOf(l, r); row != 0) DrawRow(l, r, row, settings);
    } else {
        RestoreRun();
    }
    BorderColoursBack(l);
}

// Both outputs are set even when the result is false; the part that is off the screen is then 0.
bool PointerScreenPos(int& column, int& row) {
    const WindowLayout& l = CurrentLayout();
    const DisplayEntry* e = EntryOf(l, sheet::g_state.pointer_column);
    row = ScreenRowOf(l, sheet::g_state.pointer_row);
    column = e != nullptr ? e->x : 0;
    return e != nullptr && row != 0;
}

// --- Moving ---------------------------------------------------------------------------------

void MovePointerTo(int column, int row) {
    WindowLayout& l = CurrentLayout();
    sheet::WorksheetState& s = sheet::g_state;
    // Removed while the screen still matches the saved cells. If no redraw follows, DrawPointer
    // alone completes the move.
    RemovePointer();
    s.pointer_column = W(Clamp(column, l.min_column, l.max_column));
    s.pointer_row = W(Clamp(row, l.min_row, l.max_row));
    const bool title_column = HasTitleColumns(l) && s.pointer_column <= l.title_column_last;
    const bool title_row = HasTitleRows(l) && s.pointer_row <= l.title_row_last;
    bool redraw = false;
    if (!title_column && s.pointer_column < l.first_column) {
        l.first_column = s.pointer_column;
        redraw = true;
    } else if (!title_column && s.pointer_column > l.last_column) {
        redraw = true;  // the layout moves the first column until the pointer column fits
        // first_column has not changed yet, so without this DrawWindow would see no reason to lay
        // the columns out again.
        g_layout.force_full = true;
    }
    const int rows = ScrollingRows(l);
    if (!title_row && s.pointer_row < l.top_row) {
        l.top_row = s.pointer_row;
        redraw = true;
    } else if (!title_row && s.pointer_row >= l.top_row + rows) {
        // Puts the pointer on the last row: pointer row 45 with 20 scrolling rows gives top_row
        // 26, showing 26 to 45.
        l.top_row = W(s.pointer_row - rows + 1);
        redraw = true;
    }
    // The caller may have moved the origin itself (Page Down moves it by a page).
    redraw = redraw || l.top_row != l.drawn_top_row || l.first_column != l.drawn_first_column;
    if (redraw)
        RedrawWindows(true);
    else
        DrawPointer();
}

void ScrollRows(int delta) {
    WindowLayout& l = CurrentLayout();
    // The scrolling rows may not go back into the title rows, which would show them twice.
    const int lowest = std::max<int>(l.min_row, HasTitleRows(l) ? l.title_row_last + 1 : 1);
    l.top_row = W(Clamp(l.top_row + delta, lowest, l.max_row));
    // The pointer is not moved here; ClampPointer brings it along if its row has left the window.
    RedrawWindows(true);
}

void ScrollColumns(int delta) {
    WindowLayout& l = CurrentLayout();
    const int lowest = std::max<int>(l.min_column, HasTitleColumns(l) ? l.title_column_last + 1 : 1);
    int c = l.first_column;
    const int step = delta < 0 ? -1 : 1;
    // Hidden columns are passed without being counted: two steps right from column 3 with column 4
    // hidden end at 6. At the edge of the allowed area the loop stops early.
    for (int n = std::abs(delta); n > 0;) {
        const int next = c + step;
        if (next < lowest || next > l.max_column) break;
        c = next;
        if (ColumnShown(c)) --n;
    }
    l.first_column = W(c);
    RedrawWindows(true);
}

// --- Titles ---------------------------------------------------------------------------------

bool SetHorizontalTitles() {
    WindowLayout& l = CurrentLayout();
    const int pointer = sheet::g_state.pointer_row;
    // With the pointer on the top row there is nothing above it to hold as titles.
    if (pointer == l.top_row) {
        Bell();
        return false;
    }
    // Without titles, top_row 5 and pointer row 8 give 4, so rows 5 to 7 become titles. With
    // titles already set, their number is added: two of them, top_row 10 and pointer row 12 give
    // four title rows, 8 to 11.
    const int before = l.title_row_before + (l.top_row - l.title_row_last - 1);
    l.title_row_before = W(std::max(before, l.min_row - 1));
    l.title_row_last = W(pointer - 1);
    l.top_row = W(pointer);
    // Set at once because no ComputeLayout follows; it needs the new title rows from above.
    l.scroll_top = W(l.border_row + TitleRows(l) + 1);
    g_layout.force_full = true;
    RedrawWindows(true);
    return true;
}

bool SetVerticalTitles() {
    WindowLayout& l = CurrentLayout();
    const int pointer = sheet::g_state.pointer_column;
    if (pointer == l.first_column) {
        Bell();
        return false;
    }
    // Title columns must not include hidden ones, so this refuses with a message before anything
    // has changed.
    for (int c = l.first_column; c < pointer; ++c) {
        if (sheet::ColumnHidden(c)) {
            core::ShowMessage(kMessageHiddenInTitles);
            return false;
        }
    }
    // Same reckoning as for rows: first_column 3 and pointer column 5 without titles give 2, so
    // columns 3 and 4 become titles.
    const int before = l.first_column + l.title_column_before - l.title_column_last - 1;
    l.title_column_before = W(std::max(before, l.min_column - 1));
    l.title_column_last = W(pointer - 1);
    l.first_column = W(pointer);
    g_layout.force_full = true;
    RedrawWindows(true);
    return true;
}

// Both are tried in any case, so one kind of titles may be set even though the result is false.
bool SetBothTitles() {
    const bool rows = SetHorizontalTitles();
    const bool columns = SetVerticalTitles();
    return rows && columns;
}

void ClearTitles() {
    WindowLayout& l = CurrentLayout();
    if (!HasTitleRows(l) && !HasTitleColumns(l)) return;
    if (HasTitleRows(l)) {
        // Moves the origin back by the number of title rows: titles 5 to 7 with top_row 8 return
        // it to 5.
        l.top_row = W(std::max<int>(l.title_row_before + l.top_row - l.title_row_last, l.min_row));
        l.title_row_before = l.title_row_last = 0;
        l.scroll_top = W(l.border_row + 1);
    }
    if (HasTitleColumns(l)) {
        int total = 0;
        for (int c = l.title_column_before + 1; c <= l.title_column_last; ++c)
            if (ColumnShown(c)) total += ColumnWidth(c, WindowNumber(l));
        // Goes back over as many columns as fit in the width the titles took, so the pointer
        // column tends to keep its place. Freed titles 18 wide bring back two columns of 9; hidden
        // columns cost nothing.
        int c = l.first_column;
        while (c - 1 >= l.min_column) {
            const int width = ColumnShown(c - 1) ? ColumnWidth(c - 1, WindowNumber(l)) : 0;
            if (width > total) break;
            total -= width;
            --c;
        }
        l.first_column = W(c);
        l.title_column_before = l.title_column_last = 0;
        l.scroll_x = W(l.left + g_layout.border_width);
    }
    g_layout.force_full = true;
    RedrawWindows(true);
}

// The range includes both ends and is cut to the sheet's columns. Hiding changes the display list
// of both windows, hence the new generation.
void HideColumns(int first, int last, bool hidden) {
    for (int c = std::max(first, 1); c <= std::min(last, static_cast<int>(sheet::kLastSheetColumn)); ++c)
        sheet::SetColumnHidden(c, hidden);
    ++g_layout.generation;
    RedrawAllWindows();
}

// Window 0 means the current one. The text is cut to 80 characters, and an empty text brings the
// column letters back.
void SetWindowHeader(int window, std::string_view text) {
    const int w = window == 0 ? CurrentWindow() : (window == 2 ? 2 : 1);
    g_layout.headers[w] = std::string(text.substr(0, 80));
    ++g_layout.generation;
    RedrawAllWindows();
}

}  // namespace screen
