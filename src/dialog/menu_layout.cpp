/*
 * Computes positions and sizes for menus from text lengths, item positions and screen sizes,
 * without drawing or keeping state. The ring, box and description functions are independent of one
 * another; the caller passes the results on to its drawing code.
 */
#include "dialog/menu_layout.h"

#include <algorithm>

namespace dialog {

namespace {

constexpr int kFullWidth = 80;
constexpr int kRingExtra = 4;
constexpr int kMinimumEdge = 2;

}  // namespace

int MenuWidth(bool ring, int popup_width) {
    return ring && popup_width < kFullWidth ? popup_width + kRingExtra : popup_width;
}

std::vector<RingPlace> LayRing(std::span<const int> lengths, int menu_width) {
    std::vector<RingPlace> places;
    places.reserve(lengths.size());
    int column = 0;
    int row = 0;
    for (const int length : lengths) {
        // The blank after an item is not counted: in a width of 20, an item of 8 at column 12
        // still fits. The test for column 0 keeps an overlong first item from leaving an empty
        // row.
        if (column > 0 && column + length > menu_width) {
            ++row;
            column = 0;
        }
        places.push_back({column, row});
        column += length + 1;
    }
    return places;
}

int BoxEdge(BoxKind kind, int parent_column, int own_column, int inner_width, int popup_width,
            int screen_columns) {
    int edge = 0;
    switch (kind) {
        case BoxKind::kBelowBar:
            edge = parent_column + 1;
            break;
        case BoxKind::kDeeper:
            edge = parent_column;
            break;
        case BoxKind::kBoxMenu:
            edge = own_column == 1 ? (screen_columns - inner_width - 4) / 2 : own_column;
            break;
    }
    edge = std::max(edge, kMinimumEdge);
    // In a pop-up width of 80 with inner width 20, edge 60 becomes 56, so the box covers columns
    // 54 to 77. For a box too wide to fit, the last line's minimum of 2 wins.
    if (edge + inner_width + 5 > popup_width) edge = popup_width - inner_width - 4;
    return std::max(edge, kMinimumEdge);
}

int BoxMenuRow(int row_byte, int box_rows, int screen_rows) {
    // A byte of 1 gives -1; the caller adds 1 for the frame, which then stands on row 0.
    if (row_byte != 0) return row_byte - 2;
    if (box_rows >= screen_rows) return 0;
    return std::max(0, (screen_rows - box_rows - 4) / 2);
}

int BoxRows(int path, int items, bool esc_line) {
    return 2 + 2 * path + items + (esc_line ? 2 : 0);
}

std::vector<std::string> DescriptionLines(std::string_view text, int popup_width) {
    std::vector<std::string> lines;
    if (text.find("  ") != std::string_view::npos) {
        for (;;) {
            const size_t at = text.find("  ");
            // Four blanks in a row give an empty line between two texts. At the last piece `at` is
            // npos, so the whole rest is taken.
            lines.emplace_back(text.substr(0, at));
            if (at == std::string_view::npos) break;
            text.remove_prefix(at + 2);
        }
        return lines;
    }
    const size_t fits = static_cast<size_t>(std::max(1, popup_width - 3));
    if (text.size() <= fits) {
        lines.emplace_back(text);
        return lines;
    }
    // The search includes the position just after the last fitting character, so a first line may
    // fill the width exactly. What the second line cannot hold is dropped.
    size_t cut = text.rfind(' ', fits);
    if (cut == std::string_view::npos || cut == 0) {
        lines.emplace_back(text.substr(0, fits));
        lines.emplace_back(text.substr(fits, fits));
    } else {
        lines.emplace_back(text.substr(0, cut));
        lines.emplace_back(text.substr(cut + 1, fits));
    }
    return lines;
}

DescriptionBox PlaceDescription(std::span<const std::string> lines, bool on_bar, int item_column,
                                int item_row, int box_width, int popup_width) {
    size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    DescriptionBox box{};
    box.columns = static_cast<int>(longest) + 4;
    box.rows = static_cast<int>(lines.size()) + 2;
    if (on_bar) {
        box.left = item_column == 0 ? 1 : item_column - 1;
        box.top = item_row + 1;
    } else {
        box.left = item_column + box_width + 1;
        box.top = item_row - 1;
    }
    if (box.left + box.columns > popup_width) box.left = std::max(0, popup_width - box.columns);
    box.top = std::max(0, box.top);
    return box;
}

}  // namespace dialog
