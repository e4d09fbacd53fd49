/*
 * Checks the bytes that turn a text screen into terminal output in two ways: against exact
 * strings, and by replaying them on a small simulated terminal whose grid is compared with video
 * memory. Most tests render a first frame to bring the shadow in step with the screen, clear the
 * output, change something and render again, so that the second output holds only the difference.
 * The shadow has to be kept from frame to frame, and so does the simulated terminal when it
 * replays partial frames, because those make sense only on top of what was sent before. The last
 * test applies this to hundreds of random frames.
 */
#include "pc/terminal_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace pc {
namespace {

// Sized for the tallest screen, so the same grid serves 25 and 50 rows.
constexpr int kCells = kMaxScreenRows * kScreenColumns;

// A small terminal that understands what the renderer sends, to check frames by their effect.
struct Terminal {
    struct Cell {
        char32_t glyph = U' ';
        // 39 and 49 are the terminal's default colours. ExpectShows never expects them, so a cell
        // that was not painted in an explicit colour fails the comparison.
        int fg = 39, bg = 49;
    };
    std::vector<Cell> grid = std::vector<Cell>(kCells);
    int row = 0, column = 0, fg = 39, bg = 49;
    bool cursor_visible = true;
    int cursor_style = 0;
    // Goes up when a synchronized update begins and down when it ends, so it must be 0 after a
    // complete frame.
    int open_updates = 0;

    // Applies output to the grid and keeps position and colours for the next call. A frame has to
    // be passed whole, since a sequence cut off at the end fails the test. A failed ASSERT leaves
    // only this function, not the calling test.
    void Feed(std::string_view s) {
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] == '\x1b') {
                ASSERT_LT(i + 1, s.size());
                ASSERT_EQ(s[i + 1], '[') << "only CSI sequences expected";
                // Looks for the final byte, which lies between 0x40 and 0x7E; whatever precedes it
                // is the parameters. For ESC [ 3 ; 6 H that gives "3;6" and H.
                size_t j = i + 2;
                while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
                ASSERT_LT(j, s.size());
                Csi(s.substr(i + 2, j - i - 2), s[j]);
                i = j + 1;
                continue;
            }
            const Utf8Step step = DecodeUtf8(s.substr(i));
            ASSERT_EQ(step.status, Utf8Status::Ok);
            ASSERT_GE(step.code_point, 0x20u) << "control byte in a frame";
            grid[static_cast<size_t>(row * kScreenColumns + column)] = {step.code_point, fg, bg};
            // In the last column the position stays put, so another character there would
            // overwrite the same cell.
            if (column + 1 < kScreenColumns) ++column;  // autowrap is off
            i += static_cast<size_t>(step.length);
        }
    }

    // A row's characters (ASCII only), trailing blanks trimmed.
    std::string Text(int r) const {
        std::string text;
        for (int c = 0; c < kScreenColumns; ++c)
            text += static_cast<char>(grid[static_cast<size_t>(r * kScreenColumns + c)].glyph);
        // For a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole
        // text is erased.
        return text.erase(text.find_last_not_of(' ') + 1);
    }

    // Carries out one sequence. Whatever it doesn't know is reported as a failure, so a new kind
    // of sequence in the renderer has to be added here as well.
    void Csi(std::string_view params, char final) {
        std::vector<int> p;
        std::string num;
        bool priv = !params.empty() && params[0] == '?';
        if (priv) params.remove_prefix(1);
        for (char c : params) {
            if (c == ';') {
                // An omitted number counts as 0, and each command below decides what 0 means to
                // it.
                p.push_back(num.empty() ? 0 : std::stoi(num));
                num.clear();
            } else if (c != ' ') {
                // Spaces are skipped because the cursor style sequence has one before its final q.
                num += c;
            }
        }
        // The last number has no semicolon after it. Adding it here also means that p is never
        // empty, so p[0] can be read without a check.
        p.push_back(num.empty() ? 0 : std::stoi(num));
        if (priv && p[0] == 2026) {
            open_updates += final == 'h' ? 1 : -1;
        } else if (priv && p[0] == 25) {
            cursor_visible = final == 'h';
        } else if (final == 'H') {
            // Positions are sent counting from 1, with 1 as the default: "3;6" becomes row 2,
            // column 5, and a bare H goes to the top left.
            row = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            column = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
        } else if (final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'G') {
            ASSERT_EQ(p.size(), 1u);
            const int n = p[0] > 0 ? p[0] : 1;
            if (final == 'A') row -= n;
            if (final == 'B') row += n;
            if (final == 'C') column += n;
            if (final == 'D') column -= n;
            // Unlike the four relative moves, this one names the column itself, counted from 1.
            if (final == 'G') column = n - 1;
            // A real terminal would stop at the edge and hide a wrong distance, so such a move is
            // an error here.
            ASSERT_TRUE(row >= 0 && row < kMaxScreenRows && column >= 0 && column < kScreenColumns)
                << "a move off the screen: " << row << "," << column;
        } else if (final == 'J') {
            ASSERT_EQ(p[0], 2);
            // Clearing fills the grid with the current colours and leaves the position alone.
            for (Cell& c : grid) c = Cell{U' ', fg, bg};
        } else if (final == 'm') {
            for (int v : p) {
                // A reset returns to the default colours, and later numbers in the same sequence
                // still apply on top of it.
                if (v == 0) fg = 39, bg = 49;
                else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) fg = v;
                else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) bg = v;
                else ADD_FAILURE() << "unexpected SGR " << v;
            }
        } else if (final == 'q') {
            cursor_style = p[0];
        } else {
            ADD_FAILURE() << "unexpected CSI final " << final;
        }
    }
};

// PC colours have blue in bit 0 and red in bit 2, ANSI colours the other way round, so the table
// swaps these bits: 1 becomes 4, 6 becomes 3, while 0, 2, 5 and 7 stay the same.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Works out the expected glyph and colours on its own rather than through the renderer's colour
// code. Only the rows in use are compared.
void ExpectShows(const Terminal& t, const VideoMemory& v) {
    for (int r = 0; r < v.rows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const uint16_t cell = v.cells[r * kScreenColumns + c];
            const Terminal::Cell& got = t.grid[static_cast<size_t>(r * kScreenColumns + c)];
            // The low half of the attribute is the foreground, the high half the background. For
            // 0x4E, colour 6 with the bright bit gives 3 + 90 = 93, and colour 4 gives 1 + 40 =
            // 41.
            const int a = cell >> 8;
            ASSERT_EQ(got.glyph, Cp437ToUnicode(static_cast<uint8_t>(cell))) << r << "," << c;
            ASSERT_EQ(got.fg, kAnsi[a & 7] + (a & 8 ? 90 : 30)) << r << "," << c;
            ASSERT_EQ(got.bg, kAnsi[(a >> 4) & 7] + (a & 0x80 ? 100 : 40)) << r << "," << c;
        }
    }
}

VideoMemory Blank(int rows = 25) {
    VideoMemory v{};
    v.rows = rows;
    // Spaces in light grey on black fill the entire array, including rows beyond the given count.
    for (uint16_t& c : v.cells) c = 0x0720;
    v.cursor_start = 0x20;  // hidden unless a test shows it
    return v;
}

TEST(TerminalRender, ColoursMapFromBgrToRgb) {
    struct Case {
        uint8_t attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[37;40m"},   // light grey on black
        {0x17, "\x1b[37;44m"},   // PC blue (1) is ANSI blue (4)
        {0x1F, "\x1b[97;44m"},   // bright white
        {0x31, "\x1b[34;46m"},   // blue on cyan (PC 3 is ANSI 6)
        {0x4E, "\x1b[93;41m"},   // yellow (PC 14) on red (PC 4 is ANSI 1)
        {0x20, "\x1b[30;42m"},   // green stays green
        {0x56, "\x1b[33;45m"},   // brown (PC 6) on magenta (PC 5)
        {0xCF, "\x1b[97;101m"},  // bit 7: bright red background
        {0xF0, "\x1b[30;107m"},
        {0x08, "\x1b[90;40m"},   // dark grey
    };
    for (const Case& c : cases) {
        // The function appends, so each case needs its own empty string.
        std::string out;
        AppendAttributeSgr(c.attribute, out);
        EXPECT_EQ(out, c.sgr) << std::hex << int(c.attribute);
    }
}

TEST(TerminalRender, FirstFrameClearsAndPaintsEverything) {
    VideoMemory v = Blank();
    v.cells[0 * kScreenColumns + 0] = 0x1FC9;
    v.cells[24 * kScreenColumns + 79] = 0x4E41;  // the bottom-right cell is safe with autowrap off
    TerminalShadow shadow;
    std::string out;
    RenderFrame(shadow, ImageOfVideo(v), out);
    // The opening and closing brackets are 8 bytes each. Checking the size first keeps the
    // subtraction below from wrapping around.
    ASSERT_GE(out.size(), 16u);
    EXPECT_EQ(out.substr(0, 8), "\x1b[?2026h");
    EXPECT_EQ(out.substr(out.size() - 8), "\x1b[?2026l");
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    // The terminal starts out unpainted, so this one frame has to set every visible cell.
    Terminal t;
    t.Feed(out);
    EXPECT_EQ(t.open_updates, 0);
    ExpectShows(t, v);
    EXPECT_FALSE(t.cursor_visible);
}

TEST(TerminalRender, UnchangedScreenSendsNothing) {
    VideoMemory v = Blank();
    // The cursor is shown here, which makes the test cover its position, style and visibility too:
    // none may be sent again.
    v.cursor_start = 6;
    TerminalShadow shadow;
    std::string out;
    RenderFrame(shadow, ImageOfVideo(v), out);
    // RenderFrame adds to the string, so without this the first frame would still be in it.
    out.clear();
    RenderFrame(shadow, ImageOfVideo(v), out);
    EXPECT_EQ(out, "");
}

// Each frame is as short as it can be, and replayed on a terminal it shows the screen.
TEST(TerminalRender, OnlyChangedCellsAreSent) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint16_t>> changes;  // cell index, new cell
        std::string bytes;                               // between the update brackets
        std::vector<std::pair<int, uint16_t>> before = {};  // cells of the first screen
    } cases[] = {
        {"one cell", {{2 * 80 + 5, 0x0778}}, "\x1b[3;6Hx"},
        {"a contiguous run needs one move", {{80, 0x0761}, {81, 0x0762}, {82, 0x0763}}, "\x1b[2Habc"},
        {"a gap needs a second move, along the row", {{80, 0x0761}, {90, 0x0762}}, "\x1b[2Ha\x1b[9Cb"},
        {"a short gap in the same colours is sent again", {{80, 0x0761}, {83, 0x0762}}, "\x1b[2Ha  b"},
        {"a short gap in other colours is moved over", {{80, 0x0761}, {83, 0x0762}}, "\x1b[2Ha\x1b[2Cb",
         {{81, 0x1720}}},
        {"only the row changes", {{2 * 80 + 5, 0x0778}, {5 * 80 + 6, 0x0779}}, "\x1b[3;6Hx\x1b[3By"},
        {"a row end and the next row start", {{79, 0x0761}, {80, 0x0762}}, "\x1b[1;80Ha\x1b[2Hb"},
        {"colour is sent once for a run", {{0, 0x1F61}, {1, 0x1F62}, {2, 0x0763}},
         "\x1b[H\x1b[97;44mab\x1b[37;40mc"},
        {"a colour change alone redraws the cell", {{0, 0x1720}}, "\x1b[H\x1b[44m "},
        {"only the foreground changes", {{0, 0x0F41}}, "\x1b[H\x1b[97mA"},
        {"code page glyphs go out as UTF-8", {{0, 0x07C9}, {1, 0x0701}}, "\x1b[H\u2554\u263A"},
        {"0x00 and 0xFF are blanks", {{0, 0x0700}, {1, 0x07FF}}, "\x1b[H  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VideoMemory v = Blank();
        // Part of the first screen, so not a change. In the case with 0x1720 at cell 81, the gap
        // can't be filled with blanks in the current colours and must be jumped over; the same gap
        // in equal colours takes two spaces, shorter than a four-byte move.
        for (const auto& [i, cell] : c.before) v.cells[i] = cell;
        TerminalShadow shadow;
        Terminal t;
        std::string out;
        RenderFrame(shadow, ImageOfVideo(v), out);
        t.Feed(out);
        for (const auto& [i, cell] : c.changes) v.cells[i] = cell;
        out.clear();
        RenderFrame(shadow, ImageOfVideo(v), out);
        // Cells in 0x07 carry no colour code, since the first frame ended in those colours. After
        // x at row 2, column 5, the position is column 6, so a change at row 5, column 6 needs
        // only a move three rows down.
        EXPECT_EQ(out, "\x1b[?2026h" + c.bytes + "\x1b[?2026l");
        t.Feed(out);
        ExpectShows(t, v);
    }
}

TEST(TerminalRender, Cursor) {
    struct Case {
        const char* what;
        uint8_t mode, start, end;
        int row, column;
        std::string bytes;  // the frame after a first one with the cursor hidden
    } cases[] = {
        {"normal lines 6-7: underline", 3, 6, 7, 4, 9, "\x1b[5;10H\x1b[4 q\x1b[?25h"},
        {"insert lines 5-7: block", 3, 5, 7, 0, 0, "\x1b[H\x1b[2 q\x1b[?25h"},
        {"monochrome 10-12: underline", 7, 10, 12, 1, 1, "\x1b[2;2H\x1b[4 q\x1b[?25h"},
        {"monochrome insert 9-12: block", 7, 9, 12, 1, 1, "\x1b[2;2H\x1b[2 q\x1b[?25h"},
        {"start line bit 0x20: hidden", 3, 0x26, 7, 3, 3, ""},
        {"off the screen: hidden", 3, 6, 7, 25, 0, ""},
    };
    for (const Case& c : cases) {
        VideoMemory v = Blank();
        v.mode = c.mode;
        TerminalShadow shadow;
        std::string out;
        RenderFrame(shadow, ImageOfVideo(v), out);
        // Set only after the first frame, so the second one differs in nothing but the cursor.
        v.cursor_start = c.start;
        v.cursor_end = c.end;
        v.cursor_row = c.row;
        v.cursor_column = c.column;
        out.clear();
        RenderFrame(shadow, ImageOfVideo(v), out);
        // A cursor that stays hidden gives no output at all, not even an empty pair of brackets.
        // Row 25 is the first one below a 25-row screen.
        EXPECT_EQ(out, c.bytes.empty() ? "" : "\x1b[?2026h" + c.bytes + "\x1b[?2026l") << c.what;
    }
}

// The cursor, shown in its place, moves to the changed cell and back by the shortest moves.
TEST(TerminalRender, CursorReturnsAfterDrawing) {
    struct Case {
        const char* what;
        int cell_row, cell_column;  // where an "A" is drawn
        int row, column;            // where the cursor is shown
        std::string bytes;
    } cases[] = {
        {"elsewhere: an absolute move", 0, 0, 10, 10, "\x1b[HA\x1b[11;11H"},
        {"back along the row", 10, 20, 10, 5, "\x1b[15CA\x1b[16D"},
        {"up its column", 10, 5, 3, 6, "\x1b[11;6HA\x1b[7A"},
        {"along the row from the last column", 10, 79, 10, 3, "\x1b[76CA\x1b[4G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoMemory v = Blank();
        v.cursor_start = 6;
        v.cursor_row = c.row;
        v.cursor_column = c.column;
        TerminalShadow shadow;
        Terminal t;
        std::string out;
        RenderFrame(shadow, ImageOfVideo(v), out);
        t.Feed(out);
        // Drawing moves the position one column on, which the way back must allow for: from column
        // 5 to 20 is 15 right, the A ends at 21, and 16 left returns to 5. From the last column
        // there is no such step, so the column is named outright.
        v.cells[c.cell_row * kScreenColumns + c.cell_column] = 0x0741;
        out.clear();
        RenderFrame(shadow, ImageOfVideo(v), out);
        EXPECT_EQ(out, "\x1b[?2026h" + c.bytes + "\x1b[?2026l");
        t.Feed(out);
        ExpectShows(t, v);
        // The grid alone would not reveal a cursor left in the wrong place.
        EXPECT_EQ(t.row, c.row);
        EXPECT_EQ(t.column, c.column);
    }
}

TEST(TerminalRender, RepaintAfterInvalidateOrRowChange) {
    VideoMemory v = Blank();
    TerminalShadow shadow;
    std::string out;
    RenderFrame(shadow, ImageOfVideo(v), out);

    out.clear();
    // The screen has not changed, so without this call the next frame would be empty.
    InvalidateShadow(shadow);
    RenderFrame(shadow, ImageOfVideo(v), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);

    v = Blank(50);
    // A mark in the bottom row shows that the repaint reaches all 50 rows and not just the former
    // 25.
    v.cells[49 * kScreenColumns + 0] = 0x0741;
    out.clear();
    RenderFrame(shadow, ImageOfVideo(v), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    Terminal t;
    t.Feed(out);
    ExpectShows(t, v);
}

TEST(TerminalRender, TooSmall) {
    TerminalShadow shadow;
    VideoMemory v = Blank();
    std::string out;
    RenderFrame(shadow, ImageOfVideo(v), out);
    out.clear();
    // The arguments are the rows needed, then the columns and rows there are.
    RenderTooSmall(shadow, 25, 60, 20, out);
    EXPECT_NE(out.find("too small: need 80x25"), std::string::npos);
    // The message has overwritten the screen, so the shadow no longer describes what is on it.
    EXPECT_FALSE(shadow.valid);
    Terminal t;
    t.Feed(out);
    EXPECT_EQ(t.open_updates, 0);
    EXPECT_FALSE(t.cursor_visible);
    EXPECT_EQ(t.Text(0), "too small: need 80x25, have 60x20") << "the size it has";
    // The hint is broken between words to fit 60 columns. Text trims each row, so joining them
    // with single spaces gives the sentence back.
    EXPECT_EQ(t.Text(2) + " " + t.Text(3) + " " + t.Text(4),
              "Make the window at least 80 columns wide and 25 rows high (or the font smaller). Keys wait "
              "until it fits.");
    // Once it fits, the next frame repaints in full.
    out.clear();
    RenderFrame(shadow, ImageOfVideo(v), out);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

TEST(TerminalRender, TooSmallWritesOnlyTheRowsThereAre) {
    for (const int rows : {1, 3, 4}) {
        SCOPED_TRACE(rows);
        TerminalShadow shadow;
        std::string out;
        RenderTooSmall(shadow, 50, 80, rows, out);
        Terminal t;
        t.Feed(out);
        EXPECT_EQ(t.Text(0), "too small: need 80x50, have 80x" + std::to_string(rows));
        // The simulated grid is taller than the window under test, so text written below the last
        // real row would show up here.
        for (int r = rows; r < 6; ++r) EXPECT_EQ(t.Text(r), "") << "row " << r;
    }
}

// Many frames of random edits: after each one the terminal must show exactly the screen.
TEST(TerminalRender, RandomEditsStayInStep) {
    // A fixed seed repeats the same edits in each run, so a failure can be reproduced.
    std::mt19937 rng(20240601);
    VideoMemory v = Blank();
    TerminalShadow shadow;
    Terminal t;
    for (int frame = 0; frame < 300; ++frame) {
        const int edits = static_cast<int>(rng() % 40);
        for (int e = 0; e < edits; ++e) {
            const int start = static_cast<int>(rng() % (25 * 80));
            const int run = static_cast<int>(rng() % 12) + 1;
            // About three in four runs share one attribute, which gives the renderer neighbouring
            // runs of equal colour to join; the others take any value.
            const auto attribute = static_cast<uint16_t>(rng() % 4 == 0 ? rng() % 256 : 0x17);
            // The second condition cuts off a run that would go past the end of the screen.
            for (int i = start; i < start + run && i < 25 * 80; ++i)
                v.cells[i] = static_cast<uint16_t>(attribute << 8 | (rng() % 256));
        }
        v.cursor_start = rng() % 3 == 0 ? 0x20 : 6;
        v.cursor_row = static_cast<int>(rng() % 25);
        v.cursor_column = static_cast<int>(rng() % 80);
        // The text is new for each frame, while the shadow and the terminal carry on, so an error
        // in one frame can surface in a later one.
        std::string out;
        RenderFrame(shadow, ImageOfVideo(v), out);
        t.Feed(out);
        ASSERT_EQ(t.open_updates, 0);
        ExpectShows(t, v);
        // The position is compared only while the cursor is visible; a hidden one may be left
        // wherever drawing ended.
        if ((v.cursor_start & 0x20) == 0) {
            ASSERT_TRUE(t.cursor_visible);
            ASSERT_EQ(t.row, v.cursor_row);
            ASSERT_EQ(t.column, v.cursor_column);
        } else {
            ASSERT_FALSE(t.cursor_visible);
        }
    }
}

}  // namespace
}  // namespace pc
