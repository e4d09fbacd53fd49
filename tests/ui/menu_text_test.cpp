// Item texts: what is shown, which character is the hot key, and how created items get one.
#include "ui/menu_text.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

TEST(MenuText, ShownTextAndHotKey) {
    struct Case {
        const char* text;
        const char* shown;
        int index;  // of the hot key in the shown text
        char hot_key;
        char path_key;
    };
    const Case cases[] = {
        {"&File", "File", 0, 'F', 'F'},
        {"Sa&ve", "Save", 2, 'V', 'V'},
        {"e&xit", "exit", 1, 'X', 'X'},  // upper case, whatever the text has
        {"R&&D", "R&D", -1, 0, 'R'},     // a literal "&" marks nothing
        {"R&&&D", "R&D", 2, 'D', 'D'},   // a literal "&", then the mark
        {"Quit", "Quit", -1, 0, 'Q'},    // no mark: a path still takes the first character
        {"quit", "quit", -1, 0, 'Q'},
        {"&#", "#", 0, '#', '#'},
        {"End&", "End", -1, 0, 'E'},  // a mark with nothing after it
        {"", "", -1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
        EXPECT_EQ(ShownLength(c.text), static_cast<int>(std::string(c.shown).size())) << c.text;
        EXPECT_EQ(HotKeyIndex(c.text), c.index) << c.text;
        EXPECT_EQ(HotKey(c.text), c.hot_key) << c.text;
        EXPECT_EQ(PathKey(c.text), c.path_key) << c.text;
    }
}

TEST(MenuText, CreatedItemsMarkTheirFirstCapitalDigitOrPunctuation) {
    struct Case {
        std::string text;
        std::string marked;
    };
    const Case cases[] = {
        {"Quit", "&Quit"},
        {"ab1", "ab&1"},
        {"abc", "abc"},  // nothing between 33 and 96: no hot key
        {"a b", "a b"},  // a blank (32) is not one either
        {"go Home", "go &Home"},
        {"x-ray", "x&-ray"},
        {"`tick", "&`tick"},                           // 96 is the last code that counts
        {"{brace", "{brace"},                          // 123 is not
        {std::string(80, 'a'), std::string(74, 'a')},  // cut to 74
        {std::string(73, 'a') + "BC", std::string(73, 'a') + "&B"},  // cut, then marked
    };
    for (const Case& c : cases) EXPECT_EQ(MarkCreatedText(c.text), c.marked) << c.text;
}

}  // namespace
}  // namespace ui
