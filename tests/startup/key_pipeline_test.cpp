// The key pipeline: BIOS translation, type-ahead, filters, repeats, function keys, breaks,
// Ins, Alt+letter macros, the mouse and the working registers.
#include <gtest/gtest.h>

#include "calc/evaluator.h"
#include "key_fixture.h"
#include "sheet/range_names.h"

namespace startup_test {
namespace {

using core::g_key_event;
using core::g_keys;

using KeyPipelineTest = KeyFixture;

// Feeds single BIOS keys to TranslateBiosKey and checks the code, the bell and the break flag. In
// each pair the character comes first and the scan code second; a character of 0 or 0xE0 leaves
// the meaning to the scan code.
TEST_F(KeyPipelineTest, BiosKeysTranslateToKeyCodes) {
    struct Case {
        const char* what;
        pc::BiosKey bios;
        KeyCode code;
        int bells;
        int16_t break_after;  // the break flag was -1 before the key
    };
    const Case cases[] = {
        {"Ctrl+Left is Shift+Tab", {0x00, 0x73}, key::kShiftTab, 0, 0},
        {"Ctrl+Right is Tab", {0x00, 0x74}, key::kTab, 0, 0},
        {"grey Left (E0 prefix)", {0xE0, 0x4B}, key::kLeft, 0, 0},
        {"F1", {0x00, 0x3B}, key::kF1, 0, 0},
        {"Alt+A", {0x00, 0x1E}, key::kAltA, 0, 0},
        {"Shift+F12", {0x00, 0x88}, key::kShiftF12, 0, 0},
        {"a character", {'a', 0x1E}, 'a', 0, 0},
        {"a code-page character", {0x82, 0x00}, 0x82, 0, 0},
        {"Enter", {13, 0x1C}, key::kEnter, 0, 0},
        {"Tab", {9, 0x0F}, key::kTab, 0, 0},
        {"Backspace", {8, 0x0E}, key::kBackspace, 0, 0},
        {"Esc", {27, 0x01}, key::kEsc, 0, 0},
        {"Ctrl+C sets the break flag", {3, 0x2E}, key::kBreak, 0, core::kBreakTyped},
        {"another control character rings", {1, 0x1E}, key::kNone, 1, 0},
        {"scan code 0 rings", {0x00, 0x00}, key::kNone, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::ResetSpeaker();
        // The flag is set before each key to show that translation clears it; only Ctrl+C leaves a
        // new value behind.
        g_keys.break_flag = core::kBreakFromHook;
        Type(c.bios);
        EXPECT_EQ(startup::TranslateBiosKey(), c.code);
        EXPECT_EQ(Bells(), c.bells);
        EXPECT_EQ(g_keys.break_flag, c.break_after);
        // The key has left the BIOS buffer even when it gave no code, so a refused key cannot come
        // back on the next read.
        EXPECT_FALSE(pc::BiosKeyReady());
    }
}

// With the standard service chosen, the E0 prefix and the Ctrl+Left scan code must still give the
// codes of the table above, in the order typed.
TEST_F(KeyPipelineTest, StandardServicesGiveTheSameCodes) {
    g_keys.service = pc::KeyService::Standard;
    Type({0xE0, 0x4B});  // grey Left
    Type({0x00, 0x73});  // Ctrl+Left
    EXPECT_EQ(startup::TranslateBiosKey(), key::kLeft);
    EXPECT_EQ(startup::TranslateBiosKey(), key::kShiftTab);
}

// The read does not return empty-handed after the refused Esc: it rings once and goes on to the
// "x".
TEST_F(KeyPipelineTest, EscWhileDisabledRingsAndGivesNoKey) {
    g_keys.esc_disabled = true;
    TypeKey(pc::Key::Esc);
    TypeText("x");
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{'x'});
    EXPECT_EQ(Bells(), 1);
}

// The type-ahead ring holds 49 keys. A poll that finds it full must leave the key where it is,
// otherwise fast typing would lose it.
TEST_F(KeyPipelineTest, TheFiftiethKeyWaitsInTheBiosBuffer) {
    for (int i = 0; i < 50; ++i) Type({static_cast<uint8_t>('0' + i), 0});
    for (int i = 0; i < 50; ++i) startup::PollInput();
    EXPECT_EQ(core::TypeAheadCount(), 49);
    EXPECT_TRUE(pc::BiosKeyReady()) << "the 50th key stays in the BIOS buffer";
    // Taking one key frees one place, and the next poll moves the waiting key into it.
    EXPECT_EQ(startup::NextTypedKey(), '0');
    startup::PollInput();
    EXPECT_EQ(core::TypeAheadCount(), 49);
    EXPECT_FALSE(pc::BiosKeyReady());
    std::vector<KeyCode> expected;
    // The characters run from '1' up to '0' + 49, which is 'a', so both a lost key and a swapped
    // order would show.
    for (int i = 1; i < 50; ++i) expected.push_back(static_cast<KeyCode>('0' + i));
    EXPECT_EQ(ReadAll(), expected);
}

// 30 keys in, 25 out and 40 in leave 45 waiting. The 70 pushes exceed what the ring holds, so the
// write position has passed its end before the flush.
TEST_F(KeyPipelineTest, FlushingEmptiesTheRingAtAnyPosition) {
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(core::PushKey('a'));
    for (int i = 0; i < 25; ++i) core::TakeTypedKey();
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(core::PushKey('b'));  // wraps around
    EXPECT_EQ(core::TypeAheadCount(), 45);
    core::FlushTypeAhead();
    EXPECT_TRUE(core::TypeAheadEmpty());
    // Flushing sets both positions back to 0 rather than just making them equal.
    EXPECT_EQ(g_keys.type_ahead.read, 0);
    EXPECT_EQ(g_keys.type_ahead.write, 0);
}

// A listed key follows its own entry; an unlisted one follows the kind of the first entry. With
// 'a' refused and then 'b' allowed, "x" passes, although an allow-list would have stopped it.
TEST_F(KeyPipelineTest, FilterListsAllowOrRefuse) {
    struct Case {
        const char* what;
        std::vector<std::pair<KeyCode, bool>> entries;  // key, allowed
        KeyCode key;
        bool passes;
    };
    const Case cases[] = {
        {"empty list", {}, 'x', true},
        {"allow-list: a listed key", {{'a', true}, {key::kEnter, true}}, key::kEnter, true},
        {"allow-list: an unlisted key", {{'a', true}, {key::kEnter, true}}, 'x', false},
        {"refuse-list: a listed key", {{'a', false}}, 'a', false},
        {"refuse-list: an unlisted key", {{'a', false}, {'b', false}}, 'x', true},
        {"mixed, starting refused: unlisted passes", {{'a', false}, {'b', true}}, 'x', true},
        {"mixed, starting allowed: refused entry", {{'b', true}, {'a', false}}, 'a', false},
        {"an extended key", {{key::kDown, true}}, key::kDown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::ResetSpeaker();
        core::ClearFilter();
        for (const auto& [k, allowed] : c.entries) ASSERT_TRUE(core::AddFilterKey(k, allowed));
        // The key goes straight into the type-ahead, past the BIOS translation. The filter works
        // when the key is taken out, not when it is put in.
        ASSERT_TRUE(core::PushKey(c.key));
        EXPECT_EQ(startup::NextTypedKey(), c.passes ? c.key : key::kNone);
        EXPECT_EQ(Bells(), c.passes ? 0 : 1);
    }
}

// Duplicates are not merged: each 'a' takes a place. When the list is full, AddFilterKey returns
// false and the count stays as it was.
TEST_F(KeyPipelineTest, FilterListHasAFixedCapacity) {
    for (int i = 0; i < core::kFilterCapacity; ++i) ASSERT_TRUE(core::AddFilterKey('a', true));
    EXPECT_FALSE(core::AddFilterKey('b', true));
    EXPECT_EQ(g_keys.filter.count, core::kFilterCapacity);
}

TEST_F(KeyPipelineTest, RepeatCountsDeliverTheKeyThatOften) {
    struct Case {
        int32_t count;
        int delivered;
    };
    // Above 32,000 counts as one; zero and negative repeat nothing.
    const Case cases[] = {{-5, 0}, {0, 0}, {1, 1}, {3, 3}, {32000, 32000}, {32001, 1}, {1'000'000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // With a count of 3, three reads give Down and the fourth gives the typed "z", which ends
        // the counting loop. At 0 or below, "z" comes first.
        core::SetRepeat(key::kDown, c.count);
        TypeText("z");
        int downs = 0;
        std::optional<KeyCode> k;
        while ((k = Read()) && *k == key::kDown) ++downs;
        EXPECT_EQ(downs, c.delivered);
        EXPECT_EQ(k, std::optional<KeyCode>('z')) << "the typed key comes after the repeats";
    }
}

TEST_F(KeyPipelineTest, RepeatedKeysAreNotFromTheKeyboard) {
    core::SetFunctionKey(2, -1);  // a typed F2 is refused, a repeated one is not
    core::SetRepeat(key::kF2, 2);
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kF2));
    // Function key states apply to typed keys only, so a repeated key has to be marked as not
    // coming from the keyboard.
    EXPECT_FALSE(g_keys.from_keyboard);
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kF2));
    EXPECT_EQ(Bells(), 0);
}

// Plain keys count from 1, Alt from 13, Ctrl from 25 and Shift from 37, twelve to a group:
// Shift+F11 is 36 + 11 = 47. Keys that are not function keys give 0.
TEST_F(KeyPipelineTest, FunctionKeyNumbers) {
    struct Case {
        KeyCode key;
        int number;
    };
    const Case cases[] = {
        {key::kF1, 1},       {key::kF10, 10},      {key::kF11, 11},      {key::kF12, 12},
        {key::kAltF1, 13},   {key::kAltF12, 24},   {key::kCtrlF1, 25},   {key::kCtrlF10, 34},
        {key::kCtrlF12, 36}, {key::kShiftF1, 37},  {key::kShiftF11, 47}, {key::kShiftF12, 48},
        {key::kHome, 0},     {'a', 0},             {key::kAltA, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(core::FunctionKeyNumber(c.key), c.number) << c.key;
}

TEST_F(KeyPipelineTest, FunctionKeyStatesForTypedAndMacroKeys) {
    // Delivered means the caller gets the key. Refused means a bell and no key. Consumed means
    // neither, because the program has acted on it itself.
    enum class Outcome { kDelivered, kRefused, kConsumed };
    struct Case {
        const char* what;
        KeyCode key;
        // 0 is normal, 1 means a macro is assigned and -1 means refused.
        int16_t state;
        bool restricted;  // input-wait bit 0x40
        bool from_macro;
        Outcome outcome;
    };
    const Case cases[] = {
        {"typed, normal", key::kF2, 0, false, false, Outcome::kDelivered},
        {"typed, macro assigned", key::kF2, 1, false, false, Outcome::kConsumed},
        {"typed, refused", key::kF2, -1, false, false, Outcome::kRefused},
        {"typed, restricted", key::kF2, 0, true, false, Outcome::kRefused},
        {"typed F1, restricted", key::kF1, 0, true, false, Outcome::kConsumed},  // help opens
        {"typed Shift+F3, refused", key::kShiftF1 + 2, -1, false, false, Outcome::kRefused},
        {"macro, normal", key::kF2, 0, false, true, Outcome::kDelivered},
        {"macro, macro assigned", key::kF2, 1, false, true, Outcome::kDelivered},
        {"macro, refused", key::kF2, -1, false, true, Outcome::kDelivered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::ResetSpeaker();
        // The state is stored by function key number, not by key code, so Shift+F3 is set under
        // 39.
        core::SetFunctionKey(core::FunctionKeyNumber(c.key), c.state, "MAC");
        g_keys.input_wait = c.restricted ? core::kWaitFunctionKeysOff : 0;
        if (c.from_macro) {
            RunMacro({c.key, 'm'});
        } else {
            // A macro left from another case would supply keys ahead of the typed ones, so the
            // engine is reset first.
            macro::ResetEngine();
            Type({0x00, static_cast<uint8_t>(c.key - key::kExtended)});
            // The "m" after the function key shows that reading goes on when the key itself is
            // refused or consumed.
            TypeText("m");
        }
        const std::vector<KeyCode> keys = ReadAll();
        const std::vector<KeyCode> expected =
            c.outcome == Outcome::kDelivered ? std::vector<KeyCode>{c.key, 'm'} : std::vector<KeyCode>{'m'};
        EXPECT_EQ(keys, expected);
        EXPECT_EQ(Bells(), c.outcome == Outcome::kRefused ? 1 : 0);
        core::SetFunctionKey(core::FunctionKeyNumber(c.key), 0);
    }
}

TEST_F(KeyPipelineTest, CtrlBreakWithBreakOffRingsAndFlushesTheTypeAhead) {
    startup::HookCtrlBreak();
    TypeText("abc");
    // The polls move "abc" from the BIOS buffer into the type-ahead, so that the break has waiting
    // keys to flush.
    for (int i = 0; i < 3; ++i) startup::PollInput();
    sheet::g_settings.break_off = -1;
    pc::BiosCtrlBreak();
    EXPECT_EQ(g_keys.break_flag, core::kBreakFromHook);
    // With break off the caller sees no key at all: the bell rings, the waiting keys are dropped
    // and the flag is cleared at once.
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{});
    EXPECT_EQ(Bells(), 1);
    EXPECT_TRUE(core::TypeAheadEmpty());
    EXPECT_EQ(g_keys.break_flag, 0);
}

// The counterpart with break allowed: the waiting keys are flushed too, but the caller gets kBreak
// and the bell stays silent.
TEST_F(KeyPipelineTest, CtrlBreakAllowedDeliversKeyThreeAndFlushes) {
    startup::HookCtrlBreak();
    TypeText("abc");
    for (int i = 0; i < 3; ++i) startup::PollInput();
    pc::BiosCtrlBreak();
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kBreak));
    EXPECT_TRUE(core::TypeAheadEmpty());
    EXPECT_EQ(Bells(), 0);
    EXPECT_NE(g_keys.break_flag, 0) << "the command loop clears the flag at its next turn";
}

// A formula loop asks the key layer whether to stop: only for a Ctrl+Break that is pending
// and allowed; the break stays for the next key request.
TEST_F(KeyPipelineTest, FormulaLoopsStopAtAnAllowedCtrlBreak) {
    const struct {
        const char* what;
        bool pressed;
        int16_t break_off;
        bool stops;
    } cases[] = {
        {"no break", false, 0, false},
        {"Ctrl+Break", true, 0, true},
        {"Ctrl+Break with break off", true, -1, false},
    };
    startup::HookCtrlBreak();
    // Hooking Ctrl+Break also installs the function that formula loops call; unhooking must take
    // it out again, as checked at the end.
    ASSERT_NE(calc::g_break_hook.pending, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Asking does not clear the flag, so a break from the case before would still be pending
        // without this reset.
        g_keys.break_flag = 0;
        sheet::g_settings.break_off = c.break_off;
        if (c.pressed) pc::BiosCtrlBreak();
        EXPECT_EQ(calc::g_break_hook.pending(), c.stops);
        // The flag stays set even when break is off: the question only reports, and the next key
        // request deals with the break.
        EXPECT_EQ(g_keys.break_flag != 0, c.pressed);
    }
    startup::UnhookCtrlBreak();
    EXPECT_EQ(calc::g_break_hook.pending, nullptr);
}

TEST_F(KeyPipelineTest, CtrlBreakStopsARunningMacro) {
    RunMacro({'a', 'b'});
    g_keys.input_wait = core::kWaitAnswer;
    g_keys.break_flag = core::kBreakFromHook;
    // Neither 'a' nor 'b' arrives: the break comes ahead of the macro's keys, ends the macro and
    // cancels its wait for an answer.
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kBreak));
    EXPECT_FALSE(macro::Running());
    EXPECT_EQ(g_keys.input_wait, 0);
    EXPECT_EQ(g_keys.break_flag, core::kBreakBeingHandled);
    // Being handled: not handled twice.
    EXPECT_EQ(startup::HandleBreak(), 0);
    EXPECT_EQ(g_keys.break_flag, core::kBreakBeingHandled);
}

// One Ins before the "a" and two after it turn the flag on, off and on again. None of them reaches
// the caller.
TEST_F(KeyPipelineTest, InsTogglesOverwriteUnlessARawReadWaits) {
    TypeKey(pc::Key::Ins);
    TypeText("a");
    TypeKey(pc::Key::Ins);
    TypeKey(pc::Key::Ins);
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{'a'});
    EXPECT_EQ(g_key_event.overwrite, 1) << "toggled three times";

    // A raw read wants the keys themselves, so Ins and F1 are delivered and the overwrite flag
    // keeps its value.
    g_keys.raw_key_read = true;
    TypeKey(pc::Key::Ins);
    TypeKey(pc::Key::F1);
    EXPECT_EQ(ReadAll(), (std::vector<KeyCode>{key::kIns, key::kF1}));
    EXPECT_EQ(g_key_event.overwrite, 1);
}

TEST_F(KeyPipelineTest, AltLetterRunsItsMacroOrRings) {
    TypeKey(pc::Key::Home);
    Type({0x00, 0x1E});  // Alt+A without "\A": the bell
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{key::kHome});
    EXPECT_EQ(Bells(), 1);

    // The names point to A1 and A2, where no cells were made, so the macros start but have no keys
    // to give. The bell count stays at the 1 from before.
    ASSERT_EQ(sheet::CreateName("\\A", {1, 1, 1, 1}), sheet::NameStatus::kOk);
    ASSERT_EQ(sheet::CreateName("\\Q", {1, 2, 1, 2}), sheet::NameStatus::kOk);
    Type({0x00, 0x1E});  // Alt+A
    Type({0x00, 0x10});  // Alt+Q
    TypeText("x");
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{'x'}) << "the macros start, no key reaches the caller";
    EXPECT_EQ(Bells(), 1);
}

TEST_F(KeyPipelineTest, AMacroStartedByTheLastTypedKeyRunsAtOnce) {
    // Nothing more is typed: the read must go on with the macro's text instead of waiting
    // for (or, at the end of input, giving up on) another key.
    ASSERT_EQ(sheet::CreateName("\\A", {1, 1, 1, 1}), sheet::NameStatus::kOk);
    // The second way to start the same macro: F3 carries its name as an assigned macro.
    core::SetFunctionKey(3, core::kFunctionKeyMacro, "\\A");
    struct Case {
        const char* what;
        pc::BiosKey key;
    };
    const Case cases[] = {
        {"Alt+A runs \\A", {0x00, 0x1E}},
        {"F3 runs its assigned macro", {0x00, 0x3D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // RunMacro is not used here because it would mark a macro as running already; the typed
        // key has to start it.
        macro_keys().assign({'k'});
        macro::SetTestKeySource(NextMacroKey);
        Type(c.key);
        EXPECT_EQ(Read(), std::optional<KeyCode>('k'));
        EXPECT_FALSE(g_keys.from_keyboard);
    }
}

// No "\M" is defined, so without a running macro this key would ring. While a macro waits for an
// answer, it is passed on as the answer.
TEST_F(KeyPipelineTest, AltLetterWhileAMacroRunsIsAKey) {
    RunMacro({});
    macro::g_engine.level = 1;
    g_keys.input_wait = core::kWaitAnswer;
    Type({0x00, 0x32});  // Alt+M
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kAltM));
    EXPECT_EQ(Bells(), 0);
}

// The key toggles the setting from 1 to -1 and is used up: only the "q" after it is delivered.
TEST_F(KeyPipelineTest, CtrlF10SwitchesTheDirectWriteFlag) {
    sheet::g_settings.direct_write = 1;
    Type({0x00, static_cast<uint8_t>(key::kCtrlF10 - key::kExtended)});
    TypeText("q");
    EXPECT_EQ(ReadAll(), std::vector<KeyCode>{'q'});
    EXPECT_EQ(sheet::g_settings.direct_write, -1);
}

// "t" is typed before the macro starts and still comes last. The macro counts as ended once its
// source has no more keys.
TEST_F(KeyPipelineTest, MacroKeysComeBeforeTypedOnes) {
    TypeText("t");
    RunMacro({'m', 'n'});
    EXPECT_EQ(ReadAll(), (std::vector<KeyCode>{'m', 'n', 't'}));
    EXPECT_FALSE(macro::Running());
}

TEST_F(KeyPipelineTest, EnterEndsTheWaitsOfRunningMacros) {
    // {?}: Enter clears the bit and the macro goes on.
    RunMacro({'z'});
    g_keys.input_wait = core::kWaitTyping;
    TypeKey(pc::Key::Enter);
    EXPECT_EQ(Read(), std::optional<KeyCode>('z'));
    EXPECT_EQ(g_keys.input_wait, 0);

    // GET outside EDIT: Enter is repeated once for the field and the wait ends.
    RunMacro({'y'});
    g_keys.input_wait = core::kWaitAnswer;
    TypeKey(pc::Key::Enter);
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kEnter));
    // The Enter delivered is the repeat, not the typed key, hence the flag is false. Only after it
    // does the macro go on with "y".
    EXPECT_FALSE(g_keys.from_keyboard);
    EXPECT_EQ(g_keys.input_wait, 0);
    EXPECT_EQ(Read(), std::optional<KeyCode>('y'));

    // In EDIT mode it is an ordinary key.
    RunMacro({});
    g_keys.input_wait = core::kWaitAnswer;
    g_keys.mode = core::kModeEdit;
    TypeKey(pc::Key::Enter);
    EXPECT_EQ(Read(), std::optional<KeyCode>(key::kEnter));
    EXPECT_TRUE(g_keys.from_keyboard);
    // The wait is still on, because in EDIT mode this Enter belongs to the editor and does not end
    // the macro's wait.
    EXPECT_EQ(g_keys.input_wait, core::kWaitAnswer);
}

TEST_F(KeyPipelineTest, TheOutermostReadKeepsTheWorkingRegisters) {
    // Static because the key source below is a lambda without captures and could not reach a local
    // variable.
    static int16_t seen = 0;
    g_key_event.command_result = 5;
    sheet::g_cursor.column = 7;
    macro::g_engine.level = 1;
    macro::SetTestKeySource([]() -> KeyCode {
        seen = g_key_event.command_result;
        // Macro text that runs commands disturbs the registers.
        g_key_event.command_result = 9;
        sheet::g_cursor.column = 99;
        // The source removes itself, so it is called once only.
        macro::SetTestKeySource(nullptr);
        return 'k';
    });
    EXPECT_EQ(Read(), std::optional<KeyCode>('k'));
    EXPECT_EQ(seen, 5);
    // The source saw 5 and left 9 and 99 behind; the outermost read puts 5 and 7 back before it
    // returns. Without that, a macro's commands would disturb the caller's work.
    EXPECT_EQ(g_key_event.command_result, 5);
    EXPECT_EQ(sheet::g_cursor.column, 7);
    EXPECT_EQ(g_keys.read_depth, 0);
}

// Each click is queued as a mouse event, and one poll turns it into a key in the type-ahead. kNone
// as the expected key means that nothing was queued.
TEST_F(KeyPipelineTest, MouseClicksBecomeKeys) {
    struct Case {
        const char* what;
        screen::MouseButtonPressed button;
        int row;
        int16_t mode;
        bool esc_disabled;
        KeyCode queued;
        int bells;
    };
    const Case cases[] = {
        {"right button is Esc", screen::MouseButtonPressed::kRight, 10, core::kModeReady, false, key::kEsc, 0},
        {"right button with Esc disabled", screen::MouseButtonPressed::kRight, 10, core::kModeReady, true,
         key::kNone, 1},
        {"left on the control panel opens the menu", screen::MouseButtonPressed::kLeft, 2, core::kModeReady,
         false, key::kSlash, 0},
        {"left on the cell below the pointer", screen::MouseButtonPressed::kLeft, 5, core::kModeReady, false,
         key::kDown, 0},
        {"left in a menu waits in the mouse record", screen::MouseButtonPressed::kLeft, 2, core::kModeMenu,
         false, key::kMouse, 0},
    };
    screen::g_mouse_events.present = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pc::ResetSpeaker();
        g_keys.mode = c.mode;
        g_keys.esc_disabled = c.esc_disabled;
        // Column 5 lies in worksheet column A, and screen row 5 shows worksheet row 2, one below
        // the pointer at A1, hence Down.
        screen::QueueMouseEvent({c.button, 5, static_cast<int16_t>(c.row)});
        startup::PollInput();
        EXPECT_EQ(core::TakeTypedKey(), c.queued);
        EXPECT_TRUE(core::TypeAheadEmpty());
        EXPECT_EQ(Bells(), c.bells);
    }
}

// With pull-down menus only row 0 opens the menu. The two clicks need two polls, and only the
// first of them leaves a key.
TEST_F(KeyPipelineTest, PullDownMenusTakeOnlyTheMenuBarLine) {
    screen::g_mouse_events.present = true;
    ui::SetMenuPresentation(true);
    screen::QueueMouseEvent({screen::MouseButtonPressed::kLeft, 5, 0});
    screen::QueueMouseEvent({screen::MouseButtonPressed::kLeft, 5, 1});
    startup::PollInput();
    startup::PollInput();
    EXPECT_EQ(core::TakeTypedKey(), key::kSlash);
    EXPECT_TRUE(core::TypeAheadEmpty()) << "row 1 is the worksheet's";
}

TEST_F(KeyPipelineTest, TheDriverHandlerQueuesPresses) {
    screen::StartMouse();
    ASSERT_TRUE(screen::g_mouse_events.present);
    // The driver reports pixels: 3 * 8 is column 3, and 4 times the character height is row 4. The
    // second call, with no button down, is the release.
    pc::MouseInput(3 * 8, 4 * pc::g_video.char_height, pc::kMouseRight);
    pc::MouseInput(3 * 8, 4 * pc::g_video.char_height, 0);
    ASSERT_TRUE(screen::MouseEventWaiting());
    // No BIOS key is waiting, so translation takes the mouse event, copies it into the current
    // record and returns kMouse. The record can be read only after this call.
    EXPECT_EQ(startup::TranslateBiosKey(), key::kMouse);
    EXPECT_EQ(screen::g_mouse_events.current.button, screen::MouseButtonPressed::kRight);
    EXPECT_EQ(screen::g_mouse_events.current.column, 3);
    EXPECT_EQ(screen::g_mouse_events.current.row, 4);
    EXPECT_FALSE(screen::MouseEventWaiting()) << "the release is not queued";
}

}  // namespace
}  // namespace startup_test
