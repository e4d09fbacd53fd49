// Drawing the worksheet screen: pointer moves against full redraws in the same run.
//
// A headless VGA machine in 50 rows without a mouse driver (so that vertical scrolling may
// use the BIOS scroll), the screen set up as start-up leaves it, over a sheet of 26 columns
// by 2,000 rows filled with numbers in three formats and labels. Then:
//   moves    10,000 keys in cycles of Right, Down, Page Down (pointer and window down by a
//            page) and back up a page, to the column right of where the cycle began (of the
//            first six) and one row below it; each brought up to date on the screen as the
//            movement keys do (the origin set, then screen::MovePointerTo);
//   redraws  1,000 full redraws (windows, panel, status line).
// Timing covers the drawing into screen memory; the terminal renderer is measured apart, in
// bytes: the frame it writes after a one-cell move inside the window.
//
// Then the entry workload (entry_workload.h): 1,000 numbers typed into an input cell that
// 10,000 formulas depend on, with automatic recalculation, printed as
// "entry per_entry_ms=X recalc_share=S" (S the share of the time spent recalculating).
//
// The last line: "screen per_key_us=X full_redraw_us=Y ratio_move=R bytes_per_move=B", X the
// mean time of a key of the mix, Y of a full redraw, R the mean time of a one-cell move that
// scrolls nothing divided by Y, B the mean bytes of such a move's frame. Goals: R <= 0.2,
// B <= 120, X <= 50.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "pc/machine.h"
#include "pc/terminal_render.h"
#include "pc/video.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"

#include "entry_workload.h"

namespace {

constexpr int kColumns = 26;
constexpr int kRows = 2000;
constexpr int kMoves = 10000;
constexpr int kRedraws = 1000;

using Clock = std::chrono::steady_clock;

double Microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void FillSheet() {
    sheet::EnsureCells({1, 1, kColumns, kRows}, sheet::CellFlags::kNumber | sheet::CellFlags::kProtected);
    const sheet::AttributeTriple formats[] = {
        {0x2000, 0x4200, 0x0000},  // the window's format
        {0x2000, 0x0000, 0x0012},  // two decimals with separators
        {0x2000, 0x0000, 0x0402},  // percent
    };
    for (int c = 1; c <= kColumns; ++c) {
        for (int r = 1; r <= kRows; ++r) {
            sheet::Find(c, r);
            if ((c + r) % 4 == 0) {
                const std::string label = "Item " + std::to_string(c * r);
                (void)sheet::PushString(label);
                (void)sheet::SetFlags(static_cast<uint16_t>(sheet::CellFlags::kText | sheet::CellFlags::kProtected));
                (void)sheet::StoreText(sheet::Prefix::kLiteral);
            } else {
                (void)sheet::SetNumber((c * 1000 + r) / 7.0);
                (void)sheet::SetAttributes(formats[(c + r) % 3]);
            }
        }
    }
}

void SetUp() {
    pc::MachineConfig config = startup::HeadlessConfig();
    config.start_rows = 50;
    config.mouse = false;
    startup::StartFreshWorksheet(config);
    screen::IdentifyDisplay();
    sheet::g_settings.last_row = 49;
    screen::AdjustDisplay();
    FillSheet();
    screen::SetWindowsToWholeSheet();
    screen::DrawWholeScreen();
}

int Page() {
    const screen::WindowLayout& w = screen::CurrentLayout();
    return w.bottom - w.scroll_top + 1;
}

}  // namespace

int main() {
    SetUp();
    if (pc::g_video.rows != 50) {
        std::fprintf(stderr, "bench_screen: the screen has %d rows, not 50\n", pc::g_video.rows);
        return 1;
    }
    sheet::WorksheetState& s = sheet::g_state;

    // The mix of keys: from (c, r) Right, Down, Page Down, then back to (c % 6 + 1, r + 1),
    // so the pointer stays within the shown columns and the cycles walk down the sheet.
    double small = 0;
    int small_moves = 0;
    int start_column = 1, start_row = 1;
    const auto begin = Clock::now();
    for (int k = 0; k < kMoves; ++k) {
        int column = s.pointer_column, row = s.pointer_row;
        const int step = k % 4;
        switch (step) {
            case 0:
                start_column = column;
                start_row = row;
                ++column;
                break;
            case 1: ++row; break;
            case 2: row += Page(); break;
            default:
                column = start_column % 6 + 1;
                row = start_row % (kRows - 100) + 1;
                break;
        }
        screen::WindowLayout& w = screen::CurrentLayout();
        const int first_column = w.first_column, top_row = w.top_row;
        const auto t0 = Clock::now();
        // Page Down moves the window's top row by the page as well, and the way back returns it.
        if (step == 2) w.top_row = static_cast<int16_t>(w.top_row + Page());
        if (step == 3) w.top_row = static_cast<int16_t>(std::max(w.top_row - Page(), 1));
        screen::MovePointerTo(column, row);
        const auto t1 = Clock::now();
        if (step <= 1 && w.first_column == first_column && w.top_row == top_row) {
            small += Microseconds(t1 - t0);
            ++small_moves;
        }
    }
    const double all = Microseconds(Clock::now() - begin);

    // Full redraws.
    const auto r0 = Clock::now();
    for (int i = 0; i < kRedraws; ++i) screen::RedrawAll();
    const double redraw = Microseconds(Clock::now() - r0) / kRedraws;

    // Terminal bytes of one-cell moves inside the window: round a square of four cells.
    pc::TerminalShadow shadow;
    std::string out;
    screen::MovePointerTo(3, screen::CurrentLayout().top_row + 10);
    pc::RenderFrame(shadow, pc::ImageOfVideo(pc::g_video), out);
    static constexpr int kSquare[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};  // right, down, left, up
    size_t bytes = 0;
    const int frames = 200;
    for (int i = 0; i < frames; ++i) {
        screen::MovePointerTo(s.pointer_column + kSquare[i % 4][0], s.pointer_row + kSquare[i % 4][1]);
        out.clear();
        pc::RenderFrame(shadow, pc::ImageOfVideo(pc::g_video), out);
        bytes += out.size();
    }

    const double per_key = all / kMoves;
    const double per_small = small / std::max(small_moves, 1);

    const entry_workload::Result e = entry_workload::Run();
    if (!e.right) std::printf("entry: the last formula does not show the last entry's result\n");
    std::printf("entry entries=%d formulas=%d seconds=%.3f manual_seconds=%.3f\n", entry_workload::kEntries,
                entry_workload::kFormulas, e.seconds, e.manual_seconds);
    std::printf("entry per_entry_ms=%.3f recalc_share=%.3f\n", e.seconds / entry_workload::kEntries * 1000,
                e.seconds > 0 ? (e.seconds - e.manual_seconds) / e.seconds : 0.0);
    std::printf("screen moves=%d redraws=%d one_cell_move_us=%.2f\n", kMoves, kRedraws, per_small);
    std::printf("screen per_key_us=%.2f full_redraw_us=%.2f ratio_move=%.3f bytes_per_move=%zu\n", per_key, redraw,
                per_small / redraw, bytes / frames);
    return 0;
}
