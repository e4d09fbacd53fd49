// Where the menu runner puts things: the items of a ring menu on the control panel, the
// boxes of pull-down and pop-up menus, and the windows of item descriptions. Plain
// computations over lengths and positions (0-based screen columns and rows), so that the
// drawing code only writes what these decide.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dialog {

// The menu width: the pop-up width, plus 4 in the ring presentation when the pop-up width is
// less than 80.
int MenuWidth(bool ring, int popup_width);

// --- Ring menus --------------------------------------------------------------------------

// One item of a ring menu: its column and its row counted from the menu row (0, or 1 once
// the items continue on the next row).
struct RingPlace {
    int column;
    int row;
};
// The items one after another from column 0, each followed by one blank; an item that would
// pass the menu width starts the next row at column 0.
std::vector<RingPlace> LayRing(std::span<const int> lengths, int menu_width);

// --- Boxes -------------------------------------------------------------------------------

enum class BoxKind {
    kBelowBar,  // the first level below the menu bar: at the parent item's column + 1
    kDeeper,    // deeper levels: at the parent item's column
    kBoxMenu,   // a menu whose first item carries a box: its own column (1: centred)
};

// The column the item texts of a box start at (the box itself is drawn 2 columns left of
// it): at least 2, and moved left so that edge + inner width + 5 does not pass the pop-up
// width.
int BoxEdge(BoxKind kind, int parent_column, int own_column, int inner_width, int popup_width,
            int screen_columns);

// The menu row of a box menu from its first item's row byte: that byte - 2, or for a byte of
// 0 the row that centres a box of `box_rows` rows, (screen rows - box rows - 4) / 2 (0 when
// the box does not fit).
int BoxMenuRow(int row_byte, int box_rows, int screen_rows);

// The rows of a box: frame, `path` lines each with a separator, the items, and the closing
// separator with the "Esc=Cancel" line when it has one.
int BoxRows(int path, int items, bool esc_line);

// --- Descriptions ------------------------------------------------------------------------

// The lines of a description shown in its own window: split at every two blanks in a row;
// a text without such a break is one line when it fits into `popup_width` - 3 characters,
// else it is broken at the last blank that fits (or cut there when it has none) into two.
std::vector<std::string> DescriptionLines(std::string_view text, int popup_width);

// The window of a description: its frame's left column and top row, and its size (the
// longest line with a blank and the frame on either side).
struct DescriptionBox {
    int left;
    int top;
    int columns;
    int rows;
};
// At the top level of a bar: the row below the bar, one column left of the item (column 1
// for an item in column 0). In a box: right of the box (the item's column + the box's width
// + 1), one row above the item. Moved left when it would pass the pop-up width.
DescriptionBox PlaceDescription(std::span<const std::string> lines, bool on_bar, int item_column,
                                int item_row, int box_width, int popup_width);

}  // namespace dialog
