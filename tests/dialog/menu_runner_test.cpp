// The menu runner with keys from a list: ring and pull-down presentations, hot keys, access
// states, descriptions, side-step, the mouse, re-entry and command results.
#include "dialog/menu_runner.h"

#include <gtest/gtest.h>

#include "dialog/popup.h"
#include "dialog/runner_fixture.h"
#include "macro/engine.h"
#include "screen/status_line.h"
#include "ui/menu_dispatch.h"
#include "ui/menu_items.h"

namespace dialog {
namespace {

using menu_test::Build;
using menu_test::Command;
using menu_test::Item;
using menu_test::Sub;
using menu_test::WithAccess;
using runner_test::Click;
using runner_test::Input;
using runner_test::Keys;
using runner_test::operator+;
using runner_test::RunnerTest;
using runner_test::Typed;
namespace key = core::key;

// The main menu most tests use.
menu_test::Menus Standard() {
    return Build({
        {"/",
         {Sub("&Worksheet",
              {Command("&Recalc", 1000, "Recalculation mode"), Command("&Graph", 5026, "Pictures"),
               WithAccess(Command("&Disabled", 1000), ui::kDisabled), Command("&Titles", 1000)},
              "Global settings"),
          Sub("&File", {Command("&Get", 1044, "Load a data file"), Command("&Save", 1045)},
              "Data files"),
          Sub("&Quit", {Command("&No", 1140), Command("&Yes", 1139)}, "Leave")}},
    });
}

class RingMenu : public RunnerTest {};

TEST_F(RingMenu, ItemsOnTheSecondLineAndTheDescriptionBelow) {
    Standard();
    bool ran_out = false;
    RunMain({}, &ran_out);  // the menu waits for its first key
    EXPECT_TRUE(ran_out);
    EXPECT_EQ(Row(1), "Worksheet File Quit");
    EXPECT_EQ(Row(2), "Global settings");
    EXPECT_EQ(Attr(0, 1), Colour(23));  // the highlighted first item: its hot key
    EXPECT_EQ(Attr(1, 1), Colour(4));
    EXPECT_EQ(Attr(10, 1), Colour(10));  // the hot key of File
    EXPECT_EQ(Attr(11, 1), Colour(12));
    EXPECT_EQ(Attr(0, 2), Colour(13));
}

TEST_F(RingMenu, HotKeysArrowsAndEscBackOutLevelByLevel) {
    const auto tree = Standard();
    const int32_t get = tree.Find("/FG");
    // a lower-case hot key opens File; Right and Left move; Enter chooses Get
    EXPECT_EQ(RunMain(Typed("f") + Keys({key::kRight, key::kLeft, key::kEnter})), get);
    EXPECT_EQ(core::g_key_event.command_result, 1044);
    EXPECT_EQ(Row(1), "");  // leaving clears the two rows
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Attr(0, 1), Colour(12));

    bool ran_out = false;
    RunMain(Typed("q"), &ran_out);
    EXPECT_EQ(Row(1), "No Yes");
    EXPECT_EQ(Row(2), "");  // no description: the submenu's items (none) would show
    RunMain(Typed("q") + Keys({key::kEsc}), &ran_out);
    EXPECT_EQ(Row(1), "Worksheet File Quit");  // one level back
    EXPECT_EQ(Attr(16, 1), Colour(4));         // Quit still highlighted
    EXPECT_EQ(RunMain(Typed("q") + Keys({key::kEsc, key::kEsc})), ui::kNoNode);
}

TEST_F(RingMenu, DescriptionOfASubmenuWithoutOneListsItsItems) {
    Build({{"/", {Sub("&Range", {Command("&Erase", 1000), Command("&Protect", 1000)})}}});
    bool ran_out = false;
    RunMain({}, &ran_out);
    EXPECT_EQ(Row(2), "Erase  Protect");
}

TEST_F(RingMenu, OneItemRing) {
    const auto tree = Build({{"/", {Command("&Only", 1139)}}});
    EXPECT_EQ(
        RunMain(Keys({key::kRight, key::kLeft, key::kHome, key::kEnd, key::kUp, key::kEnter})),
        tree.Find("/O"));
}

TEST_F(RingMenu, DisabledAndMacroOnlyItems) {
    const auto tree =
        Build({{"/",
                {Command("&Alpha", 1139), WithAccess(Command("&Beta", 1139), ui::kDisabled),
                 WithAccess(Command("&Gamma", 1139), ui::kMacroOnly), Command("&Delta", 1139)}}});
    bool ran_out = false;
    RunMain({}, &ran_out);
    EXPECT_EQ(Row(1), "Alpha Delta");
    // the arrows step over both; their hot keys ring the bell
    const int bells = Bells();
    EXPECT_EQ(RunMain(Typed("bg") + Keys({key::kRight, key::kEnter})), tree.Find("/D"));
    EXPECT_EQ(Bells() - bells, 2);
    // a macro choosing sees the Macro-Only item
    macro::g_engine.level = 1;
    EXPECT_EQ(RunMain(Typed("g")), tree.Find("/G"));
    EXPECT_EQ(RunMain(Keys({key::kRight, key::kEnter})), tree.Find("/G"));
    macro::g_engine.level = 0;
}

TEST_F(RingMenu, TheSameHotKeyTwiceAlwaysChoosesTheFirst) {
    Build({{"/", {Command("&Save", 1139), Command("&Send", 1140), Command("&Size", 1044)}}});
    const int32_t first = ui::FirstChild(0);
    EXPECT_EQ(RunMain(Keys({key::kEnd}) + Typed("s")), first);  // the highlight on the last
    EXPECT_EQ(RunMain(Keys({key::kRight}) + Typed("S")), first);
}

TEST_F(RingMenu, ALongRingContinuesOnTheNextRow) {
    std::vector<Item> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(Command("&" + std::string(1, 'A' + i) + std::string(11, 'x'), 1139));
    Build({{"/", items}});
    bool ran_out = false;
    RunMain(Keys({key::kEnd}), &ran_out);
    // eight items of 12 and a blank: six fit into 80 columns
    EXPECT_EQ(Row(1),
              "Axxxxxxxxxxx Bxxxxxxxxxxx Cxxxxxxxxxxx Dxxxxxxxxxxx Exxxxxxxxxxx Fxxxxxxxxxxx");
    EXPECT_EQ(Row(2), "Gxxxxxxxxxxx Hxxxxxxxxxxx");
    EXPECT_EQ(Attr(14, 2), Colour(4));  // the highlight followed the last item onto that row
    EXPECT_EQ(Attr(1, 2), Colour(12));
}

// A ring too long for its two rows shows the two rows that hold the highlighted item and
// never writes below them.
TEST_F(RingMenu, ARingLongerThanTwoRowsStaysOnThem) {
    std::vector<Item> items;
    for (int i = 0; i < 14; ++i)
        items.push_back(Command("&" + std::string(1, 'A' + i) + std::string(11, 'x'), 1139));
    Build({{"/", items}});
    for (int c = 0; c < 80; ++c) pc::ScreenCell(3, c) = 0x1741;
    const std::string first =
        "Axxxxxxxxxxx Bxxxxxxxxxxx Cxxxxxxxxxxx Dxxxxxxxxxxx Exxxxxxxxxxx Fxxxxxxxxxxx";
    const std::string second =
        "Gxxxxxxxxxxx Hxxxxxxxxxxx Ixxxxxxxxxxx Jxxxxxxxxxxx Kxxxxxxxxxxx Lxxxxxxxxxxx";
    bool ran_out = false;
    RunMain({}, &ran_out);
    EXPECT_EQ(Row(1), first);
    EXPECT_EQ(Row(2), second);
    EXPECT_EQ(Row(3), std::string(80, 'A'));
    RunMain(Keys({key::kEnd}), &ran_out);  // the third row's items, in the first row's place
    EXPECT_EQ(Row(1), "Mxxxxxxxxxxx Nxxxxxxxxxxx");
    EXPECT_EQ(Row(2), "");
    EXPECT_EQ(Attr(14, 1), Colour(4));
    EXPECT_EQ(Row(3), std::string(80, 'A'));
    RunMain(Keys({key::kEnd, key::kRight}), &ran_out);  // round to the first again
    EXPECT_EQ(Row(1), first);
    EXPECT_EQ(Attr(1, 1), Colour(4));
    RunMain(Keys({key::kEnd, key::kLeft}), &ran_out);
    EXPECT_EQ(Row(1), "Mxxxxxxxxxxx Nxxxxxxxxxxx");
    EXPECT_EQ(Attr(1, 1), Colour(4));
    RunMain(Keys({key::kEnd, key::kLeft, key::kLeft}), &ran_out);
    EXPECT_EQ(Row(2), second);
    EXPECT_EQ(Attr(66, 2), Colour(4));  // L
    // a click chooses what is shown where it lands; the items not shown cannot be hit
    Build({{"/", items}});
    EXPECT_EQ(RunMain(Keys({key::kEnd}) + std::vector<Input>{Click(1, 1)}), ui::FindByPath("/M"));
    EXPECT_EQ(RunMain(std::vector<Input>{Click(1, 1)}), ui::FindByPath("/A"));
    RunMain(Keys({key::kEsc}));
    EXPECT_EQ(Row(3), std::string(80, 'A'));
}

// A menu whose first item is boxed is a box menu in the ring presentation too: its
// submenus open as boxes, and a command leaves the screen outside its windows alone (the
// panel's rows are not its rows).
TEST_F(RingMenu, ABoxMenuKeepsToItsBoxes) {
    Item bell = Command("&Bell", 5001);
    bell.fields.box = {20, 8, 0, 1};  // menu row 6, the box from row 7
    Build({{"/",
            {bell, Sub("&More", {Command("&Inner", 5001), Command("&Other", 1000)}),
             Command("&Stay", 1000)}}});
    const auto fill = [] {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) pc::ScreenCell(r, c) = 0x1741;
    };
    fill();
    std::vector<uint16_t> before(pc::g_video.cells, pc::g_video.cells + 25 * 80);
    // the box and its shadow: rows 7 to `bottom`, columns 18 to 33
    const auto outside_kept = [&](int bottom) {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c)
                if ((r < 7 || r > bottom || c < 18 || c > 33) &&
                    pc::ScreenCell(r, c) != before[static_cast<size_t>(r * 80 + c)])
                    return false;
        return true;
    };
    bool ran_out = false;
    RunMain(Typed("b"), &ran_out);  // the bell: the menu stays
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Cells(20, 8, 4), "Bell");
    EXPECT_TRUE(outside_kept(12));
    RunMain(Typed("m"), &ran_out);  // the submenu: a box over the menu's own
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Row(1), std::string(80, 'A'));
    EXPECT_EQ(Cells(20, 8, 5), "Inner");
    EXPECT_EQ(Cells(20, 9, 5), "Other");
    EXPECT_TRUE(outside_kept(13));
    fill();  // the runs above ended waiting, their windows open
    RunMain(Typed("mi") + Keys({key::kEsc, key::kEsc}));
    EXPECT_EQ(std::vector<uint16_t>(pc::g_video.cells, pc::g_video.cells + 25 * 80), before);
}

TEST_F(RingMenu, CommandsOfTheFurtherSeriesRingAndStay) {
    Standard();
    const int bells = Bells();
    bool ran_out = false;
    RunMain(Typed("wg"), &ran_out);
    EXPECT_EQ(Bells() - bells, 1);
    EXPECT_EQ(Row(1), "Recalc Graph Titles");  // still in the Worksheet level
    EXPECT_EQ(ui::g_unavailable_commands.count, 0);
}

TEST_F(RingMenu, HandlerResults) {
    const auto tree = Build(
        {{"/",
          {Sub("&One", {Sub("&Two", {Command("&Back", 1141), Command("&Both", 1142),
                                     Command("&Stay", 1000, "x"), Command("&Restart", 2000)})})}}});
    bool ran_out = false;
    RunMain(Typed("otb"), &ran_out);
    EXPECT_EQ(Row(1), "Two");  // one level closed
    RunMain(Typed("ot") + Keys({key::kRight, key::kEnter}), &ran_out);
    EXPECT_EQ(Row(1), "One");  // two closed
    RunMain(Typed("ots"), &ran_out);
    EXPECT_EQ(Row(1), "Back Both Stay Restart");
    EXPECT_EQ(core::g_key_event.command_result, 1000);
    EXPECT_EQ(RunMain(Typed("otr")), tree.Find("/OTR"));
    EXPECT_EQ(core::g_key_event.command_result, 2000);
}

TEST_F(RingMenu, AtMostTwelveLevelsBelowTheTop) {
    Item deepest = Command("&Z", 1139);
    for (int i = 0; i < 13; ++i) deepest = Sub("&N", {deepest});
    Build({{"/", {deepest}}});
    bool ran_out = false;
    RunMain(Typed(std::string(14, 'n')), &ran_out);
    EXPECT_TRUE(ran_out);
    EXPECT_EQ(Row(1), "N");  // the thirteenth submenu did not open: no Z
}

TEST_F(RingMenu, ABreakLeavesEveryLevel) {
    Standard();
    EXPECT_EQ(RunMain(Typed("f") + Keys({key::kExtended})), ui::kNoNode);
    EXPECT_EQ(Row(1), "");
}

class PullDownMenu : public RunnerTest {
  protected:
    void SetUp() override {
        RunnerTest::SetUp();
        PullDown();
    }
};

TEST_F(PullDownMenu, DownOnTheBarOpensTheBoxAndMovesInIt) {
    const auto tree = Standard();
    bool ran_out = false;
    RunMain(Keys({key::kRight, key::kDown}), &ran_out);
    EXPECT_EQ(Row(0), "Worksheet File Quit");
    // File stands at column 10: the box's texts at 11, its frame two columns left
    EXPECT_EQ(Cells(9, 1, 1), "\xDA");
    EXPECT_EQ(Cells(11, 2, 3), "Get");
    EXPECT_EQ(Attr(12, 2), Colour(4));
    EXPECT_EQ(Cells(11, 3, 4), "Save");
    EXPECT_EQ(Cells(11, 5, 10), "Esc=Cancel");
    RunMain(Keys({key::kRight, key::kDown, key::kDown}), &ran_out);
    EXPECT_EQ(Attr(12, 3), Colour(4));  // Down in the box: the next item
    EXPECT_EQ(Attr(12, 2), Colour(12));
    EXPECT_EQ(RunMain(Keys({key::kRight, key::kDown, key::kDown, key::kEnter})), tree.Find("/FS"));
}

TEST_F(PullDownMenu, SideStep) {
    Build({{"/",
            {Sub("&One", {Command("&A", 1139)}), Command("&Two", 1140),
             Sub("&Three", {Command("&B", 1139)})}}});
    sheet::g_settings.side_step = 1;
    bool ran_out = false;
    RunMain(Keys({key::kDown, key::kRight}), &ran_out);
    // Right in One's box closed it and moved to Two, a command item: only highlighted
    EXPECT_EQ(Attr(5, 0), Colour(4));
    EXPECT_EQ(Find(2, "A"), -1);
    EXPECT_EQ(g_popups.in_use, 0);
    // from Three's box Right wraps round to One and opens its box
    RunMain(Keys({key::kEnd, key::kDown, key::kRight}), &ran_out);
    EXPECT_EQ(Find(2, "A"), 2);
    EXPECT_EQ(Attr(1, 0), Colour(4));
    // without the setting Right moves inside the box
    sheet::g_settings.side_step = 0;
    RunMain(Keys({key::kEnd, key::kDown, key::kRight}), &ran_out);
    EXPECT_EQ(Find(2, "B"), 9);
}

TEST_F(PullDownMenu, ABoxNearTheRightEdgeMovesLeft) {
    Build({{"/",
            {Sub("&Aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", {}), Sub("&Bbbbbbbbbbbbbbbbbbbbbbbbbbbbb", {}),
             Sub("&Last", {Command("&A long item of twenty", 1139)})}}});
    bool ran_out = false;
    RunMain(Keys({key::kEnd, key::kDown}), &ran_out);
    // Last stands at column 62: under it the box would pass column 72; moved left, its frame
    // ends at 69 and its shadow at 71
    EXPECT_EQ(Find(2, "A long item of twenty"), 47);
    EXPECT_EQ(Cells(69, 1, 1), "\xBF");
    EXPECT_EQ(Attr(71, 2), Colour(22));
    EXPECT_NE(Attr(72, 2), Colour(22));
}

// A box menu two levels down stands where its first item places it, each time it opens
// and after a command that stays (its items' rows are recorded in the same fields).
TEST_F(PullDownMenu, ABoxMenuBelowTheBarKeepsItsPlace) {
    Item inner = Command("&Inner", 5001);
    inner.fields.box = {30, 10, 0, 1};  // menu row 8: the box from row 9, its first item on 10
    Build({{"/", {Sub("&File", {Sub("&More", {inner, Command("&Other", 1000)})})}}});
    struct Case {
        std::vector<Input> keys;
        const char* what;
    };
    const Case cases[] = {
        {Typed("fm"), "opened"},
        {Typed("fm") + Keys({key::kEsc}) + Typed("m"), "opened again"},
        {Typed("fm") + Keys({key::kEsc}) + Typed("m") + Keys({key::kEsc}) + Typed("m"),
         "and again"},
        {Typed("fmi"), "after a command that stays"},
        {Typed("fmii"), "after two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool ran_out = false;
        RunMain(c.keys, &ran_out);
        ASSERT_TRUE(ran_out);
        EXPECT_EQ(Find(10, "Inner"), 30);
        EXPECT_EQ(Find(11, "Other"), 30);
        EXPECT_EQ(Cells(28, 9, 1), "\xDA");
    }
}

TEST_F(PullDownMenu, ADescriptionWithTwoDoubleBlanksHasThreeLines) {
    Build({{"/", {Sub("&File", {Command("&Get", 1139, "First line  second line  third line")})}}});
    bool ran_out = false;
    RunMain(Keys({key::kDown}), &ran_out);
    // right of the box, one row above the item: the window's first text row is the item's
    const int column = Find(2, "First line");
    ASSERT_GT(column, 0);
    EXPECT_EQ(Cells(column, 3, 11), "second line");
    EXPECT_EQ(Cells(column, 4, 10), "third line");
    EXPECT_EQ(Attr(column, 2), Colour(13));
    EXPECT_EQ(Cells(column - 2, 1, 1), "\xDA");
    EXPECT_EQ(Cells(column - 2, 5, 1), "\xC0");
}

TEST_F(PullDownMenu, TheMouse) {
    const auto tree = Standard();
    bool ran_out = false;
    RunMain({Click(11, 0)}, &ran_out);  // a click on File opens its box
    EXPECT_EQ(Cells(11, 2, 3), "Get");
    EXPECT_EQ(RunMain({Click(11, 0), Click(12, 3)}),
              tree.Find("/FS"));                                     // a click on Save chooses it
    EXPECT_EQ(RunMain({Click(11, 0), Click(60, 20)}), ui::kNoNode);  // outside: the menu closes
    EXPECT_EQ(g_popups.in_use, 0);
    // a click on another bar item while a box is open opens that one
    RunMain({Click(11, 0), Click(16, 0)}, &ran_out);
    EXPECT_EQ(Cells(16, 2, 2), "No");
}

TEST_F(PullDownMenu, ReentryReopensTheLevelsOnlyWhenMarked) {
    auto tree = Build({{"/", {Sub("&Macros", {Sub("&Deep", {Command("&Other", 1139)})})}}});
    const int32_t deep = tree.Find("/MD");
    const int32_t macro_item = ui::CreateItem("Run", "runs it", ui::FirstChild(deep), 3, 4);
    ASSERT_NE(macro_item, ui::kNoNode);
    EXPECT_EQ(RunMain(Typed("mdr")), macro_item);
    // marked: the levels come back and Enter chooses the item again
    ui::Node(ui::FirstChild(0))->ring = ui::kRingInner;
    EXPECT_EQ(RunMain(Keys({key::kEnter})), macro_item);
    EXPECT_EQ(ui::Node(ui::FirstChild(0))->ring, ui::kRingFirst);  // the mark is spent
    // not marked: the top level
    bool ran_out = false;
    RunMain(Keys({key::kEnter}), &ran_out);
    EXPECT_TRUE(ran_out);
    EXPECT_EQ(g_popups.in_use, 1);  // only Macros' box is open
}

// A macro menu made high in a large heap comes back as well: the record keeps its 16-bit
// offsets, which are not negative.
TEST_F(PullDownMenu, ReentryOfAMenuHighInTheHeap) {
    Build({{"/", {Sub("&Macros", {Command("&Other", 1139)})}}}, 65536);
    ASSERT_GE(ui::MenuHeapAllocate(40000), 0);
    const int32_t first = ui::CreateItem("Alpha", "a", ui::kNoNode, 3, 4);
    const int32_t second = ui::CreateItem("Beta", "b", first, 3, 5);
    ASSERT_GT(first, 0x8000);
    EXPECT_EQ(Run(first, Typed("b")), second);
    ui::Node(first)->ring = ui::kRingInner;
    EXPECT_EQ(Run(first, Keys({key::kEnter})), second);
}

TEST_F(PullDownMenu, TheMenuBarStaysOnLineOne) {
    Standard();
    screen::g_display.set_up = true;
    ui::BuildMenuBar();
    screen::UpdateCellLine();  // the pointer moved: the cell line does not take line 1
    EXPECT_EQ(Row(0), "Worksheet File Quit");
    EXPECT_EQ(Attr(0, 0), Colour(5));
    sheet::g_settings.pull_down_menus = 0;  // ring menus: line 1 is the cell line again
    screen::DrawPanel();
    EXPECT_NE(Row(0), "Worksheet File Quit");
}

TEST_F(PullDownMenu, LeavingPutsTheScreenBack) {
    Standard();
    for (int c = 0; c < 80; ++c) pc::ScreenCell(10, c) = 0x1741;
    const uint16_t below = pc::ScreenCell(3, 12);
    RunMain(Keys({key::kRight, key::kDown, key::kEsc, key::kEsc}));
    EXPECT_EQ(pc::ScreenCell(3, 12), below);
    EXPECT_EQ(pc::ScreenCell(10, 5), 0x1741);
    EXPECT_EQ(g_popups.in_use, 0);
    EXPECT_EQ(SaveHeapFree(), kScreenSaveHeapBytes);
}

// Quit asks with "VQ" when the settings want it; in the pull-down presentation "VQ" is a
// box where its root places it.
class QuitCommand : public RunnerTest {
  protected:
    void SetUp() override {
        RunnerTest::SetUp();
        tree_ = Build({
            {"/", {Sub("&Quit", {Command("&No", 1140), Command("&Yes", 1138)})}},
            {"VQ", {Command("&Return", 1140), Command("&Quit", 1139)}},
        });
        ui::MenuNode& root = *ui::Node(ui::FindNamedRoot("VQ"));
        root.box_column = 10;
        root.box_height = 1;
    }
    // Runs the keys and a sentinel after them: true when the program ended before the
    // sentinel was read.
    bool Ended(const std::vector<Input>& keys) {
        bool ran_out = false;
        RunMain(keys + Keys({'#'}), &ran_out);
        const bool ended = ran_out && runner_test::Pending().size() == 1;
        runner_test::Pending().clear();
        return ended;
    }
    menu_test::Menus tree_;
};

TEST_F(QuitCommand, WithoutTheConfirmationSettingQuitEnds) {
    sheet::g_settings.ask_before_quit = 0;
    EXPECT_TRUE(Ended(Typed("qy")));
}

TEST_F(QuitCommand, TheConfirmationAsksFirst) {
    sheet::g_settings.ask_before_quit = 1;
    EXPECT_TRUE(Ended(Typed("qyq")));
    EXPECT_EQ(RunMain(Typed("qyr")), tree_.Find("/QY"));  // Return: back to the worksheet
    bool ran_out = false;
    RunMain(Typed("qy") + Keys({key::kEsc}), &ran_out);  // Esc cancels: the menu stays
    EXPECT_TRUE(ran_out);
    EXPECT_EQ(Row(1), "No Yes");
    EXPECT_EQ(g_popups.in_use, 0);
}

TEST_F(QuitCommand, InPullDownMenusTheConfirmationIsABox) {
    PullDown();
    sheet::g_settings.ask_before_quit = 1;
    sheet::g_settings.esc_cancel_line = 0;
    bool ran_out = false;
    RunMain(Typed("qy"), &ran_out);
    // a box menu at its root's column; its row 0 centres it: (25 rows - 4 - 4) / 2 is the menu
    // row, the box below it, its first item below the frame
    const int row = 10;
    EXPECT_EQ(Find(row, "Return"), 10);
    EXPECT_EQ(Cells(8, row - 1, 1), "\xDA");
    EXPECT_EQ(Cells(10, row + 1, 4), "Quit");
}

// An application whose "VQ" root places nothing still gets the confirmation as a box at
// column 10 in pull-down menus, and unboxed in the ring.
TEST_F(QuitCommand, TheConfirmationIsPlacedWhenItsRootIsNot) {
    ui::MenuNode& root = *ui::Node(ui::FindNamedRoot("VQ"));
    root.box_column = 0;
    root.box_height = 0;
    sheet::g_settings.ask_before_quit = 1;
    sheet::g_settings.esc_cancel_line = 0;
    bool ran_out = false;
    PullDown();
    RunMain(Typed("qy"), &ran_out);
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Find(0, "Return"), -1);  // not on the bar line
    EXPECT_EQ(Find(10, "Return"), 10);
    EXPECT_EQ(Cells(8, 9, 1), "\xDA");
    EXPECT_EQ(Cells(10, 11, 4), "Quit");
    Ring();
    sheet::g_settings.pull_down_menus = 0;
    RunMain(Typed("qy"), &ran_out);
    ASSERT_TRUE(ran_out);
    EXPECT_EQ(Row(1), "Return Quit");
}

}  // namespace
}  // namespace dialog
