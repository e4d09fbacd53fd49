// The menu runner in-process: a fresh program state, a menu tree built in the test
// (tests/ui/menu_fixture.h), and keys handed to ReadKey from a list, so that a test runs a
// menu to its end and then reads the screen.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/key_reader.h"
#include "core/key_state.h"
#include "core/messages.h"
#include "core/program_end.h"
#include "dialog/menu_runner.h"
#include "dialog/popup.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/mouse_events.h"
#include "screen/popup_video.h"
#include "screen/video.h"
#include "sheet/settings_block.h"
#include "startup/reset_all.h"
#include "ui/menu.h"
#include "ui/menu_fixture.h"
#include "ui/messages.h"

namespace runner_test {

using core::KeyCode;
namespace key = core::key;

// One key for ReadKey; a click carries its screen cell.
struct Input {
    KeyCode key;
    int column = 0;
    int row = 0;
};

inline std::deque<Input>& Pending() {
    static std::deque<Input> keys;
    return keys;
}

inline bool ReadListed() {
    if (Pending().empty()) {
        core::g_key_event.key = 0;
        return false;
    }
    const Input in = Pending().front();
    Pending().pop_front();
    if (in.key == key::kMouse) {
        screen::g_mouse_events.current = {screen::MouseButtonPressed::kLeft,
                                          static_cast<int16_t>(in.column),
                                          static_cast<int16_t>(in.row)};
    }
    core::g_key_event.key = in.key;
    return true;
}

// Keys from text: each character stands for itself.
inline std::vector<Input> Typed(std::string_view text) {
    std::vector<Input> out;
    for (const char c : text) out.push_back({static_cast<KeyCode>(static_cast<unsigned char>(c))});
    return out;
}

inline Input Click(int column, int row) {
    return {key::kMouse, column, row};
}

// Keys by their codes, and key lists one after the other.
inline std::vector<Input> Keys(std::initializer_list<KeyCode> keys) {
    std::vector<Input> out;
    for (const KeyCode k : keys) out.push_back({k});
    return out;
}
inline std::vector<Input> operator+(std::vector<Input> a, const std::vector<Input>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pc::ResetMachine(pc::MachineConfig{});
        startup::ResetAll();
        screen::InitPopupVideo();
        core::InstallKeyReader({ReadListed});
        ui::UseStandardMessages();
        Pending().clear();
        sheet::g_settings.screen_columns = 80;
        // every colour entry its own attribute, so that a cell shows which entry drew it
        for (size_t i = 0; i < screen::g_colours.size(); ++i)
            screen::g_colours[i] = static_cast<uint8_t>(0x40 + i);
        Ring();
    }
    void TearDown() override {
        Pending().clear();
        core::SetMessageSource({});
        ui::DestroyMenuHeap();
    }

    static void Ring() {
        ui::SetMenuPresentation(false);
        ui::g_menu.menu_row = 1;
    }
    static void PullDown() {
        sheet::g_settings.pull_down_menus = 1;
        ui::SetMenuPresentation(true);
    }

    // Runs the menu with these keys; false when the keys ran out before it ended (the
    // program would have waited for more).
    static int32_t Run(int32_t first, const std::vector<Input>& keys, bool* ran_out = nullptr) {
        // a run that waited for more keys left its windows open, as the program ended there
        if (LeftOpen()) dialog::ResetPopups();
        LeftOpen() = false;
        Pending().assign(keys.begin(), keys.end());
        try {
            const int32_t chosen = dialog::RunMenu(first);
            EXPECT_TRUE(Pending().empty()) << Pending().size() << " keys left";
            if (ran_out) *ran_out = false;
            return chosen;
        } catch (const core::ProgramEnd&) {
            LeftOpen() = true;
            if (ran_out)
                *ran_out = true;
            else
                ADD_FAILURE() << "the menu waited for more keys";
            return ui::kNoNode;
        }
    }
    static bool& LeftOpen() {
        static bool open = false;
        return open;
    }
    static int32_t RunMain(const std::vector<Input>& keys, bool* ran_out = nullptr) {
        return Run(ui::FirstChild(0), keys, ran_out);
    }

    // The screen as text (code page bytes) and attributes.
    static std::string Row(int row) {
        std::string out;
        for (int c = 0; c < pc::g_video.columns; ++c)
            out.push_back(static_cast<char>(pc::ScreenCell(row, c) & 0xFF));
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    static std::string Cells(int column, int row, int count) {
        std::string out;
        for (int c = column; c < column + count; ++c)
            out.push_back(static_cast<char>(pc::ScreenCell(row, c) & 0xFF));
        return out;
    }
    static uint8_t Attr(int column, int row) {
        return static_cast<uint8_t>(pc::ScreenCell(row, column) >> 8);
    }
    static uint8_t Colour(int entry) { return screen::Colour(entry); }
    static int Bells() { return pc::ToneCount(screen::kBellFrequency, screen::kBellMilliseconds); }
    // The column of the first cell of `row` showing `text`, -1 when none does.
    static int Find(int row, std::string_view text) {
        const std::string r = Row(row);
        const size_t at = r.find(text);
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
};

}  // namespace runner_test
