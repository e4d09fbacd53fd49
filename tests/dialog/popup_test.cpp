// Pop-up windows: what they save and put back, their shadow and frame, and their limits.
#include "dialog/popup.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/video.h"
#include "screen/popup_video.h"
#include "screen/video.h"

namespace dialog {
namespace {

constexpr uint8_t kBody = 0x30;
constexpr uint8_t kShadow = 0x08;

std::vector<uint16_t> Screen() {
    const auto& v = pc::g_video;
    return std::vector<uint16_t>(v.cells, v.cells + v.rows * v.columns);
}

uint8_t AttributeAt(int column, int row) {
    return static_cast<uint8_t>(pc::ScreenCell(row, column) >> 8);
}
unsigned char CharAt(int column, int row) {
    return static_cast<unsigned char>(pc::ScreenCell(row, column));
}

class Popups : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::ResetMachine(pc::MachineConfig{});
        screen::ResetDisplay();
        screen::InitPopupVideo();
        ResetPopups();
        // a screen with something on every cell, so that saving and restoring show
        for (int r = 0; r < pc::g_video.rows; ++r)
            for (int c = 0; c < pc::g_video.columns; ++c)
                pc::ScreenCell(r, c) = static_cast<uint16_t>(0x1700 | ('a' + (r + c) % 26));
    }
    void TearDown() override { ResetPopups(); }
};

TEST_F(Popups, ShowDrawsBoxFrameAndShadowAndHideRestores) {
    const std::vector<uint16_t> before = Screen();
    const int n = OpenPopup(10, 5, 8, kBody, kShadow, kBody, 4);
    ASSERT_NE(n, 0);
    EXPECT_EQ(Popup(n)->columns, 9);  // one more for the shadow
    EXPECT_EQ(Popup(n)->save_size, 5 * 10 * 2);
    // the frame on the box's border, the inside cleared in the body colour
    EXPECT_EQ(CharAt(10, 5), 0xDA);
    EXPECT_EQ(CharAt(17, 5), 0xBF);
    EXPECT_EQ(CharAt(10, 8), 0xC0);
    EXPECT_EQ(CharAt(17, 8), 0xD9);
    EXPECT_EQ(CharAt(12, 6), ' ');
    EXPECT_EQ(AttributeAt(12, 6), kBody);
    // the shadow darkens without changing characters: two columns from the second row to one
    // below the box, and the row below from the third column
    EXPECT_EQ(AttributeAt(18, 5), 0x17);
    for (int row = 6; row <= 9; ++row) {
        EXPECT_EQ(AttributeAt(18, row), kShadow) << row;
        EXPECT_EQ(AttributeAt(19, row), kShadow) << row;
        EXPECT_EQ(CharAt(19, row), before[row * 80 + 19] & 0xFF) << row;
    }
    EXPECT_EQ(AttributeAt(20, 6), 0x17);
    EXPECT_EQ(AttributeAt(11, 9), 0x17);
    EXPECT_EQ(AttributeAt(12, 9), kShadow);
    ClosePopup(n);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(g_popups.in_use, 0);
    EXPECT_EQ(SaveHeapFree(), kScreenSaveHeapBytes);
}

TEST_F(Popups, ShadowAtTheRightEdge) {
    struct Case {
        int left;
        uint8_t shadow;
        int columns_shaded;  // right of a box 10 wide
    };
    const Case cases[] = {
        {60, kShadow, 2},
        {69, kShadow, 1},                   // the box ends one column before the edge
        {70, kShadow, 0},                   // the box reaches the last column
        {60, kShadow | kNoRightShadow, 0},  // bit 7: no right-hand shadow
    };
    for (const Case& c : cases) {
        SetUp();
        const int n = OpenPopup(c.left, 5, 10, kBody, c.shadow, kBody, 4);
        ASSERT_NE(n, 0);
        const int right = c.left + 9;
        int shaded = 0;
        for (int column = right + 1; column < 80; ++column)
            shaded += AttributeAt(column, 6) == kShadow;
        EXPECT_EQ(shaded, c.columns_shaded) << c.left;
        EXPECT_EQ(AttributeAt(c.left + 2, 9), kShadow) << c.left;  // the row below is there
        ClosePopup(n);
    }
}

TEST_F(Popups, NestedWindowsRestoreInReverseOrder) {
    const std::vector<uint16_t> before = Screen();
    const int a = OpenPopup(5, 3, 30, kBody, kShadow, kBody, 10);
    const std::vector<uint16_t> with_a = Screen();
    const int b = OpenPopup(20, 8, 30, 0x70, kShadow, 0x70, 6);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    ClosePopup(b);
    EXPECT_EQ(Screen(), with_a);
    ClosePopup(a);
    EXPECT_EQ(Screen(), before);
}

TEST_F(Popups, TheSeventeenthWindowFailsAndChangesNothing) {
    int opened[kPopupWindows];
    for (int i = 0; i < kPopupWindows; ++i) {
        opened[i] = OpenPopup(i * 4, i, 6, kBody, kShadow, kBody, 3);
        ASSERT_EQ(opened[i], i + 1);
    }
    const std::vector<uint16_t> full = Screen();
    const int free_bytes = SaveHeapFree();
    EXPECT_EQ(CreatePopup(40, 20, 6, kBody, kShadow, kBody, 3), 0);
    EXPECT_EQ(OpenPopup(40, 20, 6, kBody, kShadow, kBody, 3), 0);
    EXPECT_EQ(Screen(), full);
    EXPECT_EQ(g_popups.in_use, kPopupWindows);
    EXPECT_EQ(SaveHeapFree(), free_bytes);
    // closing one makes room again
    ClosePopup(opened[15]);
    EXPECT_EQ(OpenPopup(40, 20, 6, kBody, kShadow, kBody, 3), 16);
}

TEST_F(Popups, AFullSaveHeapLeavesTheWindowHidden) {
    // a whole-screen window saves 26 x 81 x 2 = 4212 bytes: three fit into 16,000
    for (int i = 0; i < 3; ++i) ASSERT_NE(OpenPopup(0, 0, 79, kBody, kShadow, kBody, 25), 0);
    const std::vector<uint16_t> before = Screen();
    const int n = CreatePopup(0, 0, 79, kBody, kShadow, kBody, 25);
    ASSERT_NE(n, 0);
    EXPECT_FALSE(ShowPopup(n));
    EXPECT_EQ(Popup(n)->state, kPopupHidden);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(OpenPopup(0, 0, 79, kBody, kShadow, kBody, 25), 0);
    EXPECT_EQ(g_popups.in_use, 4);  // the failed OpenPopup left no entry behind
    // a small window still fits in what is left
    EXPECT_NE(OpenPopup(0, 0, 10, kBody, kShadow, kBody, 3), 0);
}

// A box of a loaded dialog may be as large as its bytes say: a save block too large for 16
// bits must not come out small and be overrun.
TEST_F(Popups, ABoxLargerThanTheSaveHeapIsNotShown) {
    const std::vector<uint16_t> before = Screen();
    struct Case {
        int columns, rows;  // 255 x 129 x 2 = 65,790 bytes, 254 once cut to 16 bits
    };
    for (const Case c : {Case{127, 254}, Case{254, 254}, Case{200, 100}}) {
        const int n = CreatePopup(0, 0, c.columns, kBody, kShadow, kBody, c.rows);
        ASSERT_NE(n, 0);
        EXPECT_FALSE(ShowPopup(n)) << c.columns << " x " << c.rows;
        EXPECT_EQ(SaveHeapFree(), kScreenSaveHeapBytes);
        EXPECT_EQ(Screen(), before);
        DestroyPopup(n);
    }
}

TEST_F(Popups, FreedSaveSpaceIsUsedAgain) {
    const int a = OpenPopup(0, 0, 79, kBody, kNoShadow, kNoFrame, 25);
    const int b = OpenPopup(0, 0, 79, kBody, kNoShadow, kNoFrame, 25);
    const int c = OpenPopup(0, 0, 79, kBody, kNoShadow, kNoFrame, 25);
    ASSERT_NE(c, 0);
    HidePopup(b);  // out of order: the gap in the middle is reused
    EXPECT_TRUE(ShowPopup(b));
    EXPECT_EQ(OpenPopup(0, 0, 79, kBody, kNoShadow, kNoFrame, 25), 0);
    ClosePopup(c);
    ClosePopup(b);
    ClosePopup(a);
    EXPECT_EQ(SaveHeapFree(), kScreenSaveHeapBytes);
}

TEST_F(Popups, MessageBoxIsCentredOnRowTen) {
    const int n = MessageBox("Invalid input!", 0xCF);
    ASSERT_NE(n, 0);
    const PopupWindow& w = *Popup(n);
    EXPECT_EQ(w.left, (80 - 14) / 2);
    EXPECT_EQ(w.top, 10);
    EXPECT_EQ(w.rows, 3);
    EXPECT_EQ(BoxColumns(w), 16);
    std::string row;
    for (int c = 0; c < 14; ++c) row.push_back(static_cast<char>(CharAt(w.left + 1 + c, 11)));
    EXPECT_EQ(row, "Invalid input!");
    EXPECT_EQ(AttributeAt(w.left + 1, 11), 0xCF);
    // a long text is cut to 72 characters
    ClosePopup(n);
    const int m = MessageBox(std::string(100, 'x'), 0x70);
    EXPECT_EQ(BoxColumns(*Popup(m)), 74);
    EXPECT_EQ(Popup(m)->left, 4);
}

}  // namespace
}  // namespace dialog
