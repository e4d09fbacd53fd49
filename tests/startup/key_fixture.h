// A fresh key pipeline on a fresh machine without a front end: keys go straight into the
// BIOS buffer, and a read that finds nothing more reports the end of input.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "commands/worksheet_commands.h"
#include "core/key_state.h"
#include "core/program_end.h"
#include "macro/engine.h"
#include "pc/front_end_keys.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/video.h"
#include "screen/mouse_events.h"
#include "screen/video.h"
#include "sheet/cell_store.h"
#include "sheet/settings_block.h"
#include "sheet/value_stack.h"
#include "sheet/worksheet_state.h"
#include "startup/program.h"
#include "startup/read_key.h"
#include "startup/reset_all.h"
#include "ui/menu.h"
#include "vm/init.h"
#include "vm/virtual_store.h"

namespace startup_test {

using core::KeyCode;
namespace key = core::key;

class KeyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        pc::MachineConfig config;
        config.display = pc::Display::Headless;
        pc::ResetMachine(config);
        startup::ResetAll();
        vm::g_startup_settings.ems_disabled = true;
        sheet::InitCellStore();
        macro_keys().clear();
    }
    void TearDown() override {
        macro::ResetEngine();
        vm::ReleaseAll();
        core::ResetExitHandlers();
    }

    static int Bells() { return pc::ToneCount(screen::kBellFrequency, screen::kBellMilliseconds); }

    static void Type(pc::BiosKey k) { ASSERT_TRUE(pc::BiosPushKey(k)); }
    static void TypeText(std::string_view text) {
        for (char c : text) Type(*pc::CharacterToBios(static_cast<uint8_t>(c)));
    }
    static void TypeKey(pc::Key k, pc::Modifier m = pc::Modifier::None) { Type(pc::KeyToBios(k, m)); }

    // The next key ReadKey delivers, or nothing when the input ran out first.
    static std::optional<KeyCode> Read() {
        if (!startup::ReadKeyUnlessInputEnded()) return std::nullopt;
        return core::g_key_event.key;
    }
    // Every key delivered until the input runs out.
    static std::vector<KeyCode> ReadAll() {
        std::vector<KeyCode> keys;
        while (auto k = Read()) keys.push_back(*k);
        return keys;
    }

    // Keys a running macro hands out, as its text would.
    static std::deque<KeyCode>& macro_keys() {
        static std::deque<KeyCode> keys;
        return keys;
    }
    static KeyCode NextMacroKey() {
        if (macro_keys().empty()) return key::kNone;
        const KeyCode k = macro_keys().front();
        macro_keys().pop_front();
        return k;
    }
    static void RunMacro(std::initializer_list<KeyCode> keys) {
        macro_keys().assign(keys);
        macro::g_engine.level = 1;
        macro::SetTestKeySource(NextMacroKey);
    }
};

}  // namespace startup_test
