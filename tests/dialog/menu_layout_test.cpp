// Menu layout: ring rows, box edges and rows, description lines and windows.
#include "dialog/menu_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace dialog {
namespace {

TEST(MenuLayout, MenuWidth) {
    EXPECT_EQ(MenuWidth(true, 80), 80);
    EXPECT_EQ(MenuWidth(true, 72), 76);  // a ring under a 72-column pop-up width
    EXPECT_EQ(MenuWidth(false, 72), 72);
    EXPECT_EQ(MenuWidth(false, 80), 80);
}

TEST(MenuLayout, RingContinuesOnTheNextRow) {
    struct Case {
        std::vector<int> lengths;
        int width;
        std::vector<RingPlace> places;
    };
    const Case cases[] = {
        {{4}, 80, {{0, 0}}},
        {{4, 5, 3}, 80, {{0, 0}, {5, 0}, {11, 0}}},
        // 10 + 1 + 10 = 21 fits into 21; the next item would pass it
        {{10, 10, 3}, 21, {{0, 0}, {11, 0}, {0, 1}}},
        {{10, 11}, 21, {{0, 0}, {0, 1}}},
        // an item longer than the row still starts at column 0
        {{30, 2}, 20, {{0, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<RingPlace> got = LayRing(c.lengths, c.width);
        ASSERT_EQ(got.size(), c.places.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].column, c.places[i].column) << i;
            EXPECT_EQ(got[i].row, c.places[i].row) << i;
        }
    }
}

TEST(MenuLayout, BoxEdge) {
    struct Case {
        BoxKind kind;
        int parent;
        int own;
        int inner;
        int popup;
        int edge;
    };
    const Case cases[] = {
        {BoxKind::kBelowBar, 10, 0, 12, 72, 11},
        {BoxKind::kBelowBar, 0, 0, 12, 72, 2},  // at least 2
        {BoxKind::kDeeper, 11, 0, 12, 72, 11},
        // near the right edge: moved left so that edge + inner + 5 stays within 72
        {BoxKind::kBelowBar, 60, 0, 12, 72, 56},
        {BoxKind::kBelowBar, 54, 0, 12, 72, 55},  // 55 + 12 + 5 = 72: does not pass
        {BoxKind::kBelowBar, 60, 0, 12, 80, 61},
        {BoxKind::kBoxMenu, 0, 10, 12, 72, 10},
        {BoxKind::kBoxMenu, 0, 1, 12, 72, 32},  // centred: (80 - 12 - 4) / 2
        {BoxKind::kBoxMenu, 0, 0, 12, 72, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BoxEdge(c.kind, c.parent, c.own, c.inner, c.popup, 80), c.edge)
            << c.parent << " " << c.own;
}

TEST(MenuLayout, BoxMenuRowAndRows) {
    EXPECT_EQ(BoxMenuRow(5, 6, 25), 3);
    EXPECT_EQ(BoxMenuRow(0, 5, 25), 8);   // (25 - 5 - 4) / 2
    EXPECT_EQ(BoxMenuRow(0, 30, 25), 0);  // too tall to centre
    EXPECT_EQ(BoxRows(0, 3, true), 7);    // frame 2, items 3, separator and Esc=Cancel 2
    EXPECT_EQ(BoxRows(2, 3, false), 9);   // two path lines, each with its separator
}

TEST(MenuLayout, DescriptionLines) {
    struct Case {
        std::string text;
        int popup;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"Load a data file", 72, {"Load a data file"}},
        {"First line  second line  third", 72, {"First line", "second line", "third"}},
        {"One  ", 72, {"One", ""}},
        // 20 - 3 = 17 characters fit: broken at the last blank that fits
        {"alpha beta gamma delta", 20, {"alpha beta gamma", "delta"}},
        {"abcdefghijklmnopqrstu", 20, {"abcdefghijklmnopq", "rstu"}},  // no blank: cut
    };
    for (const Case& c : cases) EXPECT_EQ(DescriptionLines(c.text, c.popup), c.lines) << c.text;
}

TEST(MenuLayout, DescriptionPlacement) {
    const std::vector<std::string> three = {"First line", "second line", "third"};
    struct Case {
        bool on_bar;
        int column;
        int row;
        int inner;
        DescriptionBox box;
    };
    const Case cases[] = {
        {true, 10, 0, 0, {9, 1, 15, 5}},
        {true, 0, 0, 0, {1, 1, 15, 5}},     // an item in column 0
        {false, 12, 4, 9, {22, 3, 15, 5}},  // right of the box, one row above the item
        {false, 62, 4, 9, {57, 3, 15, 5}},  // moved left to end at the pop-up width
    };
    for (const Case& c : cases) {
        const DescriptionBox got = PlaceDescription(three, c.on_bar, c.column, c.row, c.inner, 72);
        EXPECT_EQ(got.left, c.box.left) << c.column;
        EXPECT_EQ(got.top, c.box.top) << c.column;
        EXPECT_EQ(got.columns, c.box.columns);
        EXPECT_EQ(got.rows, c.box.rows);
    }
}

}  // namespace
}  // namespace dialog
