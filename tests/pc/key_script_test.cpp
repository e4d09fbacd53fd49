#include "pc/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// The BIOS words of a script that must contain only keys.
std::vector<uint16_t> Words(const KeyScript& s) {
    std::vector<uint16_t> out;
    for (const InputEvent& e : s.events) {
        EXPECT_EQ(e.kind, InputKind::Key);
        out.push_back(e.key.word());
    }
    return out;
}

TEST(KeyScript, KeysAsTheBiosDeliversThem) {
    struct Case {
        const char* script;
        std::vector<uint16_t> words;
    } cases[] = {
        {"", {}},
        {"aB1", {0x1E61, 0x3042, 0x0231}},                      // characters carry their scan code
        {"/FS", {0x352F, 0x2146, 0x1F53}},                      // the menu key is just "/"
        {"~", {0x1C0D}},                                        // Enter
        {"{DOWN}", {0x5000}},
        {"{down 3}", {0x5000, 0x5000, 0x5000}},                 // any case, with a count
        {"{D}{U}{L}{R}", {0x5000, 0x4800, 0x4B00, 0x4D00}},     // one-letter macro names
        {"{DOWN 0}x", {0x2D78}},                                // a count of 0 types nothing
        {"{ }{}", {}},                                          // empty braces type nothing
        {"{{}{}}{~}", {0x1A7B, 0x1B7D, 0x297E}},                // the characters themselves
        {"{HELP}{EDIT}{NAME}{ABS}{GOTO}", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
        {"{WINDOW}{QUERY}{TABLE}{CALC}{GRAPH}", {0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
        {"{F1}{F10}{F11}{F12}", {0x3B00, 0x4400, 0x8500, 0x8600}},
        {"{HOME}{END}{PGUP}{PGDN}", {0x4700, 0x4F00, 0x4900, 0x5100}},
        {"{INS}{INSERT}{DEL}{DELETE}", {0x5200, 0x5200, 0x5300, 0x5300}},
        {"{BS}{BACKSPACE}{RET}{ESC}{ESCAPE}", {0x0E08, 0x0E08, 0x1C0D, 0x011B, 0x011B}},
        {"{TAB}{BIGRIGHT}{BTAB}{BIGLEFT}", {0x0F09, 0x0F09, 0x0F00, 0x0F00}},
        {"{MENU}{BEEP}{BREAK}", {0x352F, 0x2207, 0x0000}},
        {"{ALT-A}{alt-q}{ALT-M}{ALT-Z}", {0x1E00, 0x1000, 0x3200, 0x2C00}},
        {"{ALT-D}", {0x2000}},                                  // Alt+D, not Alt+Down
        {"{ALT-DOWN}{ALT-1}", {0xA000, 0x7800}},
        {"{CTRL-A}{CTRL-Z}{CTRL-C}", {0x1E01, 0x2C1A, 0x2E03}},
        {"{CTRL-LEFT}{CTRL-RIGHT}", {0x7300, 0x7400}},          // the scans the program turns into 415 and 9
        {"{SHIFT-F1}{CTRL-F1}{ALT-F1}", {0x5400, 0x5E00, 0x6800}},
        {"{SHIFT-F12}{CTRL-F12}{ALT-F12}", {0x8800, 0x8A00, 0x8C00}},
        {"{SHIFT-TAB}", {0x0F00}},
        {"\xC3\xA9", {0x0082}},                                 // é: code page byte, scan 0
        {"a\nb\r\n", {0x1E61, 0x3062}},                         // line breaks are layout only
        {"{RIGHT 32000}", std::vector<uint16_t>(32000, 0x4D00)},
    };
    for (const Case& c : cases) {
        const KeyScript s = ParseKeyScript(c.script);
        ASSERT_EQ(s.status, ScriptStatus::Ok) << c.script << ": " << s.error;
        EXPECT_EQ(Words(s), c.words) << c.script;
    }
}

TEST(KeyScript, SpecialEvents) {
    const KeyScript s = ParseKeyScript("{CTRL-BREAK}{SCROLLLOCK}{NUMLOCK}{CAPSLOCK 2}");
    ASSERT_EQ(s.status, ScriptStatus::Ok) << s.error;
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[0].kind, InputKind::CtrlBreak);
    const LockKey locks[] = {LockKey::ScrollLock, LockKey::NumLock, LockKey::CapsLock, LockKey::CapsLock};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.events[i + 1].kind, InputKind::Lock);
        EXPECT_EQ(s.events[i + 1].lock, locks[i]);
    }
}

TEST(KeyScript, ClicksArePressAndRelease) {
    const KeyScript s = ParseKeyScript("{CLICK 0 0}{RCLICK 79 49}x");
    ASSERT_EQ(s.status, ScriptStatus::Ok) << s.error;
    ASSERT_EQ(s.events.size(), 5u);
    struct Expected {
        int column, row;
        uint16_t buttons;
    } expected[] = {{0, 0, kMouseLeft}, {0, 0, 0}, {79, 49, kMouseRight}, {79, 49, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.events[i].kind, InputKind::Mouse);
        EXPECT_EQ(s.events[i].column, expected[i].column);
        EXPECT_EQ(s.events[i].row, expected[i].row);
        EXPECT_EQ(s.events[i].buttons, expected[i].buttons);
    }
    // A step is one key, or one mouse action up to its release.
    EXPECT_EQ(ScriptStepLength(s.events, 0), 2u);
    EXPECT_EQ(ScriptStepLength(s.events, 2), 2u);
    EXPECT_EQ(ScriptStepLength(s.events, 4), 1u);
    EXPECT_EQ(ScriptStepLength(s.events, 5), 0u);
}

TEST(KeyScript, Errors) {
    struct Case {
        const char* script;
        ScriptStatus status;
        size_t offset;
    } cases[] = {
        {"ab{NOSUCH}", ScriptStatus::UnknownName, 2},
        {"{F13}", ScriptStatus::UnknownName, 0},
        {"{ALT-}", ScriptStatus::UnknownName, 0},
        {"{ALT-\xC3\xA9}", ScriptStatus::UnknownName, 0},     // no Alt form of a code-page letter
        {"{CTRL-1}", ScriptStatus::UnknownName, 0},           // the BIOS has no Ctrl+1
        {"{ALT-SCROLLLOCK}", ScriptStatus::UnknownName, 0},
        {"{CTRL-MENU}", ScriptStatus::UnknownName, 0},
        {"{CLICK}", ScriptStatus::BadMouse, 0},
        {"{CLICK 80 0}", ScriptStatus::BadMouse, 0},          // off the screen
        {"{CLICK 1 -1}", ScriptStatus::BadMouse, 0},
        {"{CLICK 1 x}", ScriptStatus::BadMouse, 0},
        {"{DOWN x}", ScriptStatus::BadCount, 0},
        {"{DOWN -1}", ScriptStatus::BadCount, 0},
        {"{DOWN 32001}", ScriptStatus::BadCount, 0},
        {"{DOWN 1 2}", ScriptStatus::BadCount, 0},
        {"x{DOWN", ScriptStatus::UnclosedBrace, 1},
        {"x}", ScriptStatus::StrayBrace, 1},
        {"a\xFF", ScriptStatus::BadCharacter, 1},             // not UTF-8
        {"\xE2\x82\xAC", ScriptStatus::BadCharacter, 0},      // euro sign: not in the code page
        {"a\tb", ScriptStatus::BadCharacter, 1},              // control characters need names
    };
    for (const Case& c : cases) {
        const KeyScript s = ParseKeyScript(c.script);
        EXPECT_EQ(s.status, c.status) << c.script;
        EXPECT_EQ(s.error_offset, c.offset) << c.script;
        EXPECT_FALSE(s.error.empty()) << c.script;
        EXPECT_TRUE(s.events.empty()) << c.script;
    }
}

TEST(KeyScript, KeysAreNamedInTheNotation) {
    struct Case {
        BiosKey key;
        const char* name;
    } cases[] = {
        {{'a', 0x1E}, "a"},
        {{'A', 0x1E}, "A"},
        {{0x82, 0x00}, "\xC3\xA9"},         // é, from the code page
        {{'{', 0x1A}, "{{}"},                // the notation's own characters
        {{'~', 0x29}, "{~}"},
        {{0x0D, 0x1C}, "~"},                 // Enter
        {{0x0A, 0x1C}, "{CTRL-RET}"},
        {{0x00, 0x50}, "{DOWN}"},
        {{0x00, 0x0F}, "{SHIFT-TAB}"},
        {{0x00, 0x73}, "{CTRL-LEFT}"},
        {{0x00, 0x1E}, "{ALT-A}"},
        {{0x00, 0x68}, "{ALT-F1}"},
        {{0x00, 0x78}, "{ALT-1}"},           // the key's own character, not its shifted one
        {{0x00, 0x81}, "{ALT-0}"},
        {{0x00, 0x83}, "{ALT-=}"},
        {{0x00, 0x27}, "{ALT-;}"},
        {{0x00, 0x28}, "{ALT-'}"},
        {{0x00, 0x29}, "{ALT-`}"},
        {{0x00, 0x2B}, "{ALT-\\}"},
        {{0x00, 0x35}, "{ALT-/}"},
        {{0x00, 0x03}, "{CTRL-2}"},
        {{0x1F, 0x0C}, "{CTRL--}"},
        {{0x03, 0x2E}, "{CTRL-C}"},
        {{0x07, 0x22}, "{CTRL-G}"},          // also {BEEP}: the modifier reads plainer
        {{0x08, 0x0E}, "{BS}"},              // not Ctrl+H, which has the H key's scan
        {{0x00, 0x00}, "{BREAK}"},
        {{0x00, 0x77}, "{CTRL-HOME}"},
        {{0x41, 0x00}, ""},                  // a character without its key's scan (Alt and keypad)
        {{0xFF, 0x00}, ""},                  // shown as a blank: no text types it
        {{0x00, 0xFF}, ""},                  // no key has it
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyNotation(c.key), c.name) << std::hex << int(c.key.ascii) << " " << int(c.key.scan);
}

TEST(KeyScript, EveryNameTypesItsKey) {
    std::vector<BiosKey> keys;
    for (int k = 0; k <= static_cast<int>(Key::F12); ++k)
        for (const Modifier m : {Modifier::None, Modifier::Shift, Modifier::Ctrl, Modifier::Alt})
            keys.push_back(KeyToBios(static_cast<Key>(k), m));
    for (int c = 0; c < 256; ++c)
        for (const Modifier m : {Modifier::None, Modifier::Ctrl, Modifier::Alt})
            if (auto key = CharacterToBios(static_cast<uint8_t>(c), m)) keys.push_back(*key);
    for (const BiosKey key : keys) {
        const std::string name = KeyNotation(key);
        SCOPED_TRACE(name);
        if (key.ascii == 0xFF) continue;  // the one character no text types
        ASSERT_FALSE(name.empty()) << std::hex << int(key.ascii) << " " << int(key.scan);
        const KeyScript s = ParseKeyScript(name);
        ASSERT_EQ(s.status, ScriptStatus::Ok) << s.error;
        ASSERT_EQ(s.events.size(), 1u);
        EXPECT_EQ(s.events[0].key.ascii, key.ascii);
        EXPECT_EQ(s.events[0].key.scan, key.scan);
    }
}

TEST(KeyScript, FaultsArePlacedByLineAndColumn) {
    struct Case {
        const char* script;
        int line;
        int column;
        const char* error;
    } cases[] = {
        {"ab{NOSUCH}", 1, 3, "no key {NOSUCH}"},
        {"ab\ncd{F13}", 2, 3, "no key {F13}"},
        {"ab\r\n\r\nx}", 3, 2, "\"}\" outside braces"},               // CR LF is one break
        {"a\rb\r{DOWN x}", 3, 1, "a repeat count must be a number from 0 to 32000"},  // so is CR
        {"\xC3\xA9\xC3\xA9{CLICK 80 0}", 1, 3, "{CLICK column row} needs a screen cell"},  // characters, not bytes
        {"\n\n  x{DOWN", 3, 4, "\"{\" without \"}\""},
        {"ok\n\xE2\x82\xAC", 2, 1, "no such character in the code page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const KeyScript s = ParseKeyScript(c.script);
        EXPECT_EQ(s.error_line, c.line);
        EXPECT_EQ(s.error_column, c.column);
        EXPECT_EQ(s.error, c.error);
    }
}

}  // namespace
}  // namespace pc
