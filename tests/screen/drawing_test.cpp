// The screen primitives of both families: saved rectangles and their limit, frames and
// shadows, the pointer's save slot, text from the string stack, the retrace rule, and the
// software mouse cursor.
#include <gtest/gtest.h>

#include <string>

#include "pc/mouse.h"
#include "screen/mouse_events.h"
#include "screen/popup_video.h"
#include "screen_fixture.h"

namespace screen_test {
namespace {

using screen::g_drawing;

// Every cell gets a character and attribute of its own, so that any cell put back in the
// wrong place shows.
void FillPattern() {
    // Attributes run from 0x01 to 0x70 and characters from 'A' to 'Z'. Row 4, column 12 gets 28 +
    // 12 + 1 = 41, which is 0x29, and 'A' + 16 = 'Q', together 0x2951.
    for (int r = 0; r < pc::g_video.rows; ++r)
        for (int c = 0; c < pc::kScreenColumns; ++c)
            pc::ScreenCell(r, c) = static_cast<uint16_t>(((r * 7 + c) % 0x70 + 1) << 8 | ('A' + (r + c) % 26));
}

// Bounds are 1-based and inclusive, while `ScreenCell` counts from 0. The character, '*', is
// outside 'A' to 'Z', so an overwritten cell never passes for a pattern cell.
void Scribble(int left, int top, int right, int bottom) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) pc::ScreenCell(r - 1, c - 1) = 0x4F2A;
}

// The cells of a rectangle (1-based, inclusive).
std::string Cells(int left, int top, int right, int bottom) {
    // Values keep character and attribute together, so comparing two of these strings checks both
    // for every cell: 0x0741 is written as "1857,".
    std::string s;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) s += std::to_string(pc::ScreenCell(r - 1, c - 1)) + ",";
    return s;
}

// Mind the argument order: `Text`, `Attr` and `Attrs` take the row first, `SetRectangle`,
// `PutText` and `Cells` the column, all counting from 1.
class DrawingTest : public ScreenTest {};

TEST_F(DrawingTest, SavedRectanglesNestAndTakeTheShadowAlong) {
    FillPattern();
    const std::string first = Cells(10, 5, 22, 9);  // 10..20 x 5..8, shadow two columns and a row more
    const std::string second = Cells(30, 2, 40, 3);
    screen::SetRectangle(10, 5, 20, 8);
    g_drawing.shadow = true;
    ASSERT_TRUE(screen::SaveRect());
    EXPECT_EQ(g_drawing.width, 11) << "the rectangle keeps its own width";
    // The second rectangle is saved without a shadow. The first must still come back with its own
    // although the flag is off by then, so its extent has to come from the stack entry and not
    // from `g_drawing`.
    g_drawing.shadow = false;
    Scribble(10, 5, 22, 9);
    screen::SetRectangle(30, 2, 40, 3);
    ASSERT_TRUE(screen::SaveRect());
    Scribble(30, 2, 40, 3);
    EXPECT_EQ(sheet::StackDepth(), 2);

    ASSERT_TRUE(screen::RestoreRect());
    EXPECT_EQ(Cells(30, 2, 40, 3), second);
    EXPECT_NE(Cells(10, 5, 22, 9), first);
    ASSERT_TRUE(screen::RestoreRect());
    EXPECT_EQ(Cells(10, 5, 22, 9), first) << "the shadow columns and row come back too";
    EXPECT_EQ(sheet::StackDepth(), 0);
    EXPECT_FALSE(screen::RestoreRect()) << "nothing saved";
    EXPECT_FALSE(g_drawing.save_failed);
}

TEST_F(DrawingTest, ASaveThatWouldPassByte8000KeepsTheRowsThatFitted) {
    FillPattern();
    ASSERT_EQ(sheet::PushStringOfLength(7000), sheet::StackStatus::kOk);  // a formula string below
    const std::string six_rows = Cells(1, 1, 80, 6);
    // 7000 + 6 * 162 = 7972 stays below 8000, while a seventh row would reach 8134.
    screen::SetRectangle(1, 1, 80, 10);  // 162 bytes a row: six rows fit below byte 8000
    // A partly kept save still returns true; only `save_failed` tells the caller that rows are
    // missing.
    ASSERT_TRUE(screen::SaveRect());
    EXPECT_TRUE(g_drawing.save_failed);
    Scribble(1, 1, 80, 10);
    ASSERT_TRUE(screen::RestoreRect());
    EXPECT_EQ(Cells(1, 1, 80, 6), six_rows);
    EXPECT_EQ(pc::ScreenCell(6, 0), 0x4F2A) << "the seventh row was not saved";
    EXPECT_EQ(sheet::StackDepth(), 1) << "the string below stays";
}

TEST_F(DrawingTest, FramesAndShadows) {
    FillPattern();
    const uint16_t outside = pc::ScreenCell(4, 12);
    screen::SetRectangle(3, 2, 8, 5);
    g_drawing.attribute = 0x1E;
    screen::DrawFrame(screen::FrameKind::kDouble);
    EXPECT_EQ(Text(2, 3, 6), "\xC9\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(Text(3, 3, 1) + Text(3, 8, 1), "\xBA\xBA");
    EXPECT_EQ(Text(5, 3, 6), "\xC8\xCD\xCD\xCD\xCD\xBC");
    EXPECT_EQ(Attr(5, 8), 0x1E);
    screen::DrawFrame(screen::FrameKind::kSingle);
    EXPECT_EQ(Text(2, 3, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(Text(5, 3, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
    EXPECT_EQ(Text(4, 8, 1), "\xB3");

    const std::string text_before = Text(6);
    // For the rectangle 3 to 8 by 2 to 5 the shadow is columns 9 and 10 in rows 3 to 5, and
    // columns 5 to 10 in row 6.
    screen::DrawShadow();
    EXPECT_EQ(Attrs(3, 9, 2), "0707");
    EXPECT_EQ(Attrs(5, 9, 2), "0707");
    EXPECT_NE(Attrs(2, 9, 2), "0707") << "the shadow starts one row below the top";
    EXPECT_EQ(Attrs(6, 5, 6), "070707070707") << "the row below, from left + 2 to right + 2";
    EXPECT_NE(Attr(6, 4), 0x07);
    EXPECT_EQ(Text(6), text_before) << "only colours change";
    EXPECT_EQ(pc::ScreenCell(4, 12), outside);
}

TEST_F(DrawingTest, TextComesFromTheStringStack) {
    ASSERT_EQ(sheet::PushString("hello"), sheet::StackStatus::kOk);
    // Three letters fit in columns 78 to 80; the other two land at the start of row 4.
    g_drawing.column = 78;
    g_drawing.row = 3;
    g_drawing.attribute = 0x4E;
    screen::WriteText();
    EXPECT_EQ(sheet::StackDepth(), 0);
    EXPECT_EQ(Text(3, 78, 3), "hel");
    EXPECT_EQ(Text(4, 1, 2), "lo") << "a text runs on in screen memory";
    EXPECT_EQ(Attr(3, 79), 0x4E);
    EXPECT_EQ(g_drawing.column, 78) << "the position does not advance";
    ASSERT_EQ(sheet::PushInt16(5), sheet::StackStatus::kOk);
    screen::WriteText();
    EXPECT_EQ(sheet::StackDepth(), 1) << "no string: nothing written, nothing popped";
}

TEST_F(DrawingTest, AttributeRunsAndTheSaveSlot) {
    screen::PutText(1, 1, 0x17, "0123456789");
    g_drawing.run_column = 3;
    g_drawing.run_row = 1;
    g_drawing.run_length = 4;
    screen::SaveRun();
    g_drawing.attribute = 0x70;
    screen::FillAttr();
    EXPECT_EQ(Attrs(1, 2, 6), "177070707017");
    EXPECT_EQ(Text(1), "0123456789");
    // The pointer fill uses a colour of its own, 0x31 here, and ignores `attribute`, which is
    // still 0x70.
    screen::FillPointerAttr();
    EXPECT_EQ(Attrs(1, 3, 1), "31");

    g_drawing.run_column = 7;  // a busy slot keeps what it holds
    // Had this call replaced the slot, the restore would put back column 7 onwards and leave the
    // pointer colour in columns 3 to 6. Restoring also frees the slot.
    screen::SaveRun();
    screen::RestoreRun();
    EXPECT_EQ(Attrs(1, 2, 6), "171717171717");
    EXPECT_FALSE(screen::RunSaved());

    screen::g_display.suspended = true;
    screen::FillAttr();
    EXPECT_EQ(Attrs(1, 7, 1), "17") << "a suspended display gets no attribute fill";
}

TEST_F(DrawingTest, WaitingForTheRetraceOnACga) {
    Start(Config(pc::AdapterClass::Cga));
    ASSERT_EQ(sheet::g_settings.direct_write, 1);
    const uint64_t reads = pc::VideoRetraceCounts().status_reads;
    screen::PutText(1, 1, 0x17, std::string(40, 'x'));
    EXPECT_EQ(pc::VideoRetraceCounts().status_reads, reads) << "after start-up a CGA is written at once";

    // The sign is the switch: 1 writes at once, -1 waits for the retrace before writing.
    sheet::g_settings.direct_write = -sheet::g_settings.direct_write;  // Ctrl+F10
    const pc::RetraceCounts before = pc::VideoRetraceCounts();
    screen::PutText(1, 2, 0x17, std::string(40, 'y'));
    const pc::RetraceCounts after = pc::VideoRetraceCounts();
    EXPECT_EQ(after.cells - before.cells, 40u);
    EXPECT_EQ(after.outside_retrace, before.outside_retrace) << "no cell outside a retrace";

    sheet::g_settings.direct_write = -sheet::g_settings.direct_write;  // and back
    const uint64_t again = pc::VideoRetraceCounts().status_reads;
    screen::PutText(1, 3, 0x17, "z");
    EXPECT_EQ(pc::VideoRetraceCounts().status_reads, again);

    const pc::RetraceCounts popup = pc::VideoRetraceCounts();  // the pop-up family always waits
    // The text is padded to 10 cells, and each of them waits although `direct_write` is 1 again.
    screen::PopupWrite(0, 5, 0x70, ' ', "box", 10);
    EXPECT_EQ(pc::VideoRetraceCounts().cells - popup.cells, 10u);
    EXPECT_EQ(pc::VideoRetraceCounts().outside_retrace, popup.outside_retrace);
}

TEST_F(DrawingTest, RetraceRulesDoNotApplyToMonochromeOrVga) {
    struct Case {
        pc::AdapterClass adapter;
        int16_t direct_write;
    };
    // A monochrome adapter writes at once whatever the flag says; a VGA as identified.
    const Case cases[] = {{pc::AdapterClass::Mono, -1}, {pc::AdapterClass::Hercules, -1}, {pc::AdapterClass::Vga, 1}};
    for (const Case& c : cases) {
        Start(Config(c.adapter));
        sheet::g_settings.direct_write = c.direct_write;
        const uint64_t reads = pc::VideoRetraceCounts().status_reads;
        screen::PutText(1, 1, 0x07, "text");
        screen::PopupWrite(0, 2, 0x70, ' ', "box", 5);
        EXPECT_EQ(pc::VideoRetraceCounts().status_reads, reads);
    }
}

TEST_F(DrawingTest, PopupFamilyCountsFromZero) {
    FillPattern();
    const uint16_t kept = pc::ScreenCell(2, 12);
    // The literal is split because a hex escape takes every hex digit that follows: "\x01c" would
    // be the single character 0x1C. Width 6 is filled by a, b, the kept cell, c and two dots.
    screen::PopupWrite(10, 2, 0x1E, '.', std::string("ab\x01" "c"), 6);
    EXPECT_EQ(Text(3, 11, 2), "ab");
    EXPECT_EQ(pc::ScreenCell(2, 12), kept) << "a 0x01 keeps the screen cell";
    EXPECT_EQ(Text(3, 14, 3), "c..");
    EXPECT_EQ(Attr(3, 16), 0x1E);
    screen::PopupFrame(0, 0, 4, 0x70, 3);
    EXPECT_EQ(Text(1, 1, 4), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(Text(3, 1, 4), "\xC0\xC4\xC4\xD9");
    screen::PopupEditCursor(true);
    EXPECT_EQ(pc::g_video.cursor_start, 5);
    // Out-of-range positions are clamped here, 200 to 79 and -3 to 0, whereas
    // `BiosSetCursorPosition` keeps a row off the screen as given.
    screen::PopupSetCursor(200, -3);
    EXPECT_EQ(pc::g_video.cursor_column, 79);
    EXPECT_EQ(pc::g_video.cursor_row, 0);

    Start(Config(pc::AdapterClass::Mono));
    screen::PopupEditCursor(false);
    EXPECT_EQ(pc::g_video.cursor_start, 10);
    EXPECT_EQ(pc::g_video.cursor_end, 12);
}

TEST_F(DrawingTest, TheMouseCursorShowsExchangedColours) {
    Start(Config(pc::AdapterClass::Vga, true));
    screen::PutText(1, 1, 0x71, "panel");
    screen::PutText(11, 6, 0xCF, "x");
    screen::StartMouse();
    ASSERT_TRUE(screen::g_mouse_events.present);
    EXPECT_EQ(Attr(1, 1), 0x17) << "0x71 exchanged";
    const int height = pc::g_video.char_height;
    // Mouse positions are in pixels counted from 0, 8 to a column and `char_height` to a row, so
    // this is column 11, row 6 in the 1-based count.
    pc::MouseInput(10 * 8, 5 * height, 0);
    EXPECT_EQ(Attr(1, 1), 0x71) << "the old cell gets its own colour back";
    // 0xCF with its halves exchanged is 0xFC, and clearing bit 7 leaves 0x7C.
    EXPECT_EQ(Attr(6, 11), 0x7C) << "blink cleared, the bright background becomes bright text";

    screen::PutText(11, 6, 0x1F, "y");  // drawing under the cursor
    EXPECT_EQ(Attr(6, 11), 0x71);
    // Moving away must put back 0x1F. A colour remembered from before the drawing, 0xCF, would
    // overwrite the new text's attribute.
    pc::MouseInput(20 * 8, 5 * height, 0);
    EXPECT_EQ(Attr(6, 11), 0x1F) << "what was drawn last, not a stale colour";

    screen::ExcludeMouseRect(30, 10, 40, 12);
    pc::MouseInput(28 * 8, 8 * height, 0);  // two cells off the rectangle
    EXPECT_EQ(Attr(9, 29), 0x07) << "hidden near the excluded rectangle";
    // One column further left is enough to bring the cursor back, so the hiding margin ends
    // between the two positions.
    pc::MouseInput(27 * 8, 8 * height, 0);
    EXPECT_EQ(Attr(9, 28), 0x70);
    // Hiding gives the cell its own colour back, and showing marks the same cell again without any
    // mouse movement.
    screen::HideMouseCursor();
    EXPECT_EQ(Attr(9, 28), 0x07);
    screen::ShowMouseCursor();
    EXPECT_EQ(Attr(9, 28), 0x70);
}

}  // namespace
}  // namespace screen_test
