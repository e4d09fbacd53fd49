// The whole program with an application file made by the writer: "/" in READY opens the
// loaded main menu through the real key pipeline, the mode word shows MENU, commands run by
// their codes, and leaving the menu gives the panel back.
#include "core/key_state.h"
#include "dialog/popup.h"
#include "screen/window.h"
#include "sheet/settings_block.h"
#include "sheet/worksheet_state.h"
#include "startup_fixture.h"
#include "ui/menu.h"
#include "ui/menu_dispatch.h"
#include "ui/resources.h"

namespace startup_test {
namespace {

ui::MenuTreeItem Command(std::string text, int16_t code, std::string description = {}) {
    ui::MenuTreeItem i;
    i.type = ui::kCommandItem;
    i.text = std::move(text);
    i.command = code;
    i.description = std::move(description);
    return i;
}

ui::MenuTreeItem Sub(std::string text, std::vector<ui::MenuTreeItem> children,
                     std::string description = {}) {
    ui::MenuTreeItem i;
    i.text = std::move(text);
    i.children = std::move(children);
    i.description = std::move(description);
    return i;
}

int g_sections_loaded = 0;

files::LoadStatus CountedSections(const files::ApplicationSource& source) {
    ++g_sections_loaded;
    return files::LoadApplicationSections(source);
}

class MenuRunTest : public StartupFixture {
  protected:
    void Run(bool pull_down) {
        support::TestApplication app;
        app.menus = {
            {"/",
             {Sub("&Worksheet",
                  {Command("&Recalc", 1003, "Manual recalculation"), Command("&Titles", 1015),
                   Command("&Clear", 1017)},
                  "Settings"),
              Sub("&File", {Command("&Get", 1028, "Load a data file"), Command("&Restart", 2000)},
                  "Data files"),
              Sub("&Quit", {Command("&No", 1140), Command("&Yes", 1138)}, "Leave")}}};
        app.prepare = [pull_down] {
            sheet::g_settings.pull_down_menus = pull_down ? 1 : 0;
            sheet::g_settings.ask_before_quit = 0;
        };
        Write("APP.OVR", MakeApplication(app).main);
        g_sections_loaded = 0;
        startup::g_loaders = {ui::LoadResources, CountedSections, LoadEmptyDataFile};
        Start({"D:\\APP"});
        ASSERT_FALSE(h_.Ended());
    }
    // The mode word: on the status line, one row below the settings' status row.
    bool StatusShows(std::string_view word) const {
        return h_.Row(sheet::g_settings.status_row).find(word) != std::string::npos;
    }
};

TEST_F(MenuRunTest, SlashOpensTheRingMenuAndEscBacksOutToReady) {
    Run(false);
    const std::string line1 = h_.Row(0);
    h_.Keys("/");
    EXPECT_EQ(h_.Row(1), "Worksheet File Quit");
    EXPECT_EQ(h_.Row(2), "Settings");
    EXPECT_TRUE(StatusShows("MENU"));
    h_.Keys("f");
    EXPECT_EQ(h_.Row(1), "Get Restart");
    EXPECT_EQ(h_.Row(2), "Load a data file");
    h_.Keys("{ESC}");
    EXPECT_EQ(h_.Row(1), "Worksheet File Quit");
    h_.Keys("{ESC}");
    EXPECT_TRUE(StatusShows("READY"));
    EXPECT_EQ(h_.Row(1), "");
    EXPECT_EQ(h_.Row(0), line1);
    EXPECT_EQ(dialog::g_popups.in_use, 0);
    // the mouse: a click on the panel opens the menu, a click on an item chooses it, a right
    // click backs out one level
    h_.Keys("{CLICK 3 1}");
    EXPECT_TRUE(StatusShows("MENU"));
    h_.Keys("{CLICK 11 1}");
    EXPECT_EQ(h_.Row(1), "Get Restart");
    h_.Keys("{RCLICK 11 1}");
    EXPECT_EQ(h_.Row(1), "Worksheet File Quit");
    h_.Keys("{CLICK 30 12}");
    EXPECT_TRUE(StatusShows("READY"));
}

TEST_F(MenuRunTest, CommandsRunByTheirCodes) {
    Run(false);
    sheet::g_state.automatic_recalculation = 1;
    h_.Keys("/wr");
    EXPECT_EQ(sheet::g_state.automatic_recalculation, 0);
    EXPECT_TRUE(StatusShows("READY"));
    // titles of the window: the rows above the pointer
    h_.Keys("{DOWN}{DOWN}/wt");
    EXPECT_EQ(screen::CurrentLayout().title_row_last, 2);
    h_.Keys("/wc");
    EXPECT_EQ(screen::CurrentLayout().title_row_last, 0);
    // Get asks for its file; no name leaves the menu where it was
    const int bells = h_.BellCount();
    h_.Keys("/fg");
    EXPECT_EQ(h_.Row(1), "Enter file name to Get:");
    h_.Keys("{ESC}");
    EXPECT_EQ(h_.BellCount(), bells);
    EXPECT_EQ(ui::g_unavailable_commands.count, 0);
    EXPECT_EQ(h_.Row(1), "Get Restart");
    h_.Keys("{ESC}{ESC}");
    // restart loads the application again
    h_.Keys("/fr");
    EXPECT_EQ(g_sections_loaded, 2);
    EXPECT_TRUE(StatusShows("READY"));
    h_.Keys("/qy");
    EXPECT_TRUE(h_.Ended());
}

TEST_F(MenuRunTest, PullDownMenusShowTheBarAndTheMouseOpensIt) {
    Run(true);
    EXPECT_EQ(h_.Row(0), "Worksheet File Quit");
    h_.Keys("/{DOWN}");
    EXPECT_EQ(h_.Row(2).substr(0, 10), "\xE2\x94\x82 Recalc");
    h_.Keys("{ESC}{ESC}");
    EXPECT_EQ(h_.Row(0), "Worksheet File Quit");
    EXPECT_TRUE(StatusShows("READY"));
    // a click on the bar in READY opens the menu; a click on File opens its box
    h_.Keys("{CLICK 11 0}");
    EXPECT_TRUE(StatusShows("MENU"));
    h_.Keys("{CLICK 11 0}");
    EXPECT_NE(h_.Row(2).find("Get"), std::string::npos);
    h_.Keys("{CLICK 40 20}");  // outside: the menu closes
    EXPECT_TRUE(StatusShows("READY"));
    EXPECT_EQ(h_.Row(0), "Worksheet File Quit");
}

}  // namespace
}  // namespace startup_test
