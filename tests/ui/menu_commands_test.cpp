// Menu command codes: which are known, and names that lead to codes and back.
#include "ui/menu_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ui {
namespace {

TEST(MenuCommands, KnownCodes) {
    struct Case {
        int code;
        bool known;
    };
    const Case cases[] = {
        {999, false},  {1000, true}, {1055, true},  // an empty entry of the table
        {1142, true},  {1143, false}, {1999, false}, {2000, true},
        {5999, true},  {6000, false}, {-1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(KnownMenuCommand(c.code), c.known) << c.code;
    EXPECT_EQ(FindMenuCommand(5026)->action, CommandAction::kBell);
    EXPECT_EQ(FindMenuCommand(1140)->action, CommandAction::kAnswer);
}

TEST(MenuCommands, NamesAndCodes) {
    EXPECT_EQ(MenuCommandCode("save"), 1029);
    EXPECT_EQ(MenuCommandCode("quit"), 1138);
    EXPECT_EQ(MenuCommandCode("restart"), 2000);
    EXPECT_EQ(MenuCommandCode("Save"), -1);
    EXPECT_EQ(MenuCommandName(1000), nullptr);
    // Every name is unique and leads back to its code; rows do not overlap.
    std::set<std::string> names;
    int last = 0;
    for (const MenuCommand& c : MenuCommands()) {
        EXPECT_GT(c.first, last);
        EXPECT_GE(c.last, c.first);
        last = c.last;
        if (!c.name) continue;
        EXPECT_EQ(c.first, c.last) << c.name;
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_EQ(MenuCommandCode(c.name), c.first);
        EXPECT_STREQ(MenuCommandName(c.first), c.name);
    }
}

}  // namespace
}  // namespace ui
