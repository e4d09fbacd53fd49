// A fresh machine with an identified display and an empty worksheet for each screen test,
// helpers that put cells into the sheet, and the screen read back as text and attributes.
// Rows and columns of the helpers are 1-based, as the screen code counts them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/program_end.h"
#include "pc/video.h"
#include "screen/drawing.h"
#include "screen/status_line.h"
#include "screen/video.h"
#include "screen/window.h"
#include "screen/worksheet_screen.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/fresh_worksheet.h"

namespace screen_test {

using sheet::CellFlags;

constexpr uint16_t kProtected = CellFlags::kProtected;

inline pc::MachineConfig Config(pc::AdapterClass adapter = pc::AdapterClass::Vga, bool mouse = false) {
    pc::MachineConfig config = startup::HeadlessConfig();
    config.adapter = adapter;
    config.mouse = mouse;
    return config;
}

// The text of screen row `row`, trailing blanks removed (bytes of the code page as they are).
inline std::string Text(int row) {
    std::string s;
    for (int c = 0; c < pc::kScreenColumns; ++c) s += static_cast<char>(pc::ScreenCell(row - 1, c) & 0xFF);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
// `length` characters of row `row` from `column`, blanks kept.
inline std::string Text(int row, int column, int length) {
    std::string s;
    for (int c = column; c < column + length; ++c) s += static_cast<char>(pc::ScreenCell(row - 1, c - 1) & 0xFF);
    return s;
}
inline uint8_t Attr(int row, int column) { return static_cast<uint8_t>(pc::ScreenCell(row - 1, column - 1) >> 8); }
// The attributes of `length` cells, as two hex digits each.
inline std::string Attrs(int row, int column, int length) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (int c = column; c < column + length; ++c) {
        const uint8_t a = Attr(row, c);
        s += kHex[a >> 4];
        s += kHex[a & 15];
    }
    return s;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { Start(Config()); }
    void TearDown() override { core::ResetExitHandlers(); }

    // A fresh program on the adapter, the settings as loaded, before the screen is drawn.
    static void Start(const pc::MachineConfig& config) {
        startup::StartFreshWorksheet(config);
        screen::IdentifyDisplay();
        screen::AdjustDisplay();
    }

    static sheet::CellRange Cell(int column, int row) {
        return {static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(column),
                static_cast<int16_t>(row)};
    }
    static void Attributes(int column, int row, sheet::AttributeTriple a) {
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_EQ(sheet::SetAttributes(a), sheet::StoreStatus::kOk);
    }
    // A number cell in the given format words (word 2 0x4200 is the window's default format).
    static void Number(int column, int row, double value, uint16_t flags = kProtected,
                       sheet::AttributeTriple a = sheet::kDefaultAttributes) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kNumber | flags);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetNumber(value));
        Attributes(column, row, a);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_TRUE(sheet::SetFlags(static_cast<uint16_t>(sheet::g_cursor.flags | flags)));
    }
    // A label cell; a leading prefix character sets its alignment.
    static void Label(int column, int row, std::string_view text, uint16_t flags = kProtected) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kText | flags);
        ASSERT_TRUE(sheet::Find(column, row));
        ASSERT_EQ(sheet::PushString(text), sheet::StackStatus::kOk);
        ASSERT_EQ(sheet::StoreText(sheet::Prefix::kInterpret), sheet::StoreStatus::kOk);
    }
    // A cell with no value (the blank state), with attributes.
    static void Blank(int column, int row, uint16_t flags, sheet::AttributeTriple a) {
        sheet::EnsureCells(Cell(column, row), CellFlags::kBlank | flags);
        Attributes(column, row, a);
    }
    static void State(int column, int row, uint16_t state, uint16_t flags = kProtected) {
        sheet::EnsureCells(Cell(column, row), state | flags);
    }
    static void Width(int column, int width) { sheet::g_state.column_widths[column] = static_cast<int16_t>(width); }

    static void Draw() { screen::DrawWholeScreen(); }
    // Moves the pointer as the movement keys do; the screen is drawn first when it is not set up.
    static void Pointer(int column, int row) {
        if (!screen::g_display.set_up) Draw();
        screen::MovePointerTo(column, row);
    }
};

}  // namespace screen_test
