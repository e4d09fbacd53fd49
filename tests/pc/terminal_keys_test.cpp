#include "pc/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc {
namespace {

// Each case is one whole key: the bytes decode to one BIOS word and use them all.
struct KeyCase {
    std::string bytes;
    uint16_t word;
};

const KeyCase kKeyCases[] = {
    {"a", 0x1E61},                 // characters with their scan codes
    {"A", 0x1E41},
    {"/", 0x352F},
    {" ", 0x3920},
    {"\r", 0x1C0D},                // Enter
    {"\n", 0x1C0D},                // keypad Enter behind tmux
    {"\x1bOM", 0x1C0D},
    {"\x7f", 0x0E08},              // Backspace
    {"\x08", 0x0E08},
    {"\t", 0x0F09},                // Tab
    {"\x1b[Z", 0x0F00},            // Shift+Tab
    {"\x01", 0x1E01},              // Ctrl+A
    {"\x03", 0x2E03},              // Ctrl+C
    {"\x1a", 0x2C1A},              // Ctrl+Z
    {std::string(1, '\0'), 0x0300},    // Ctrl+Space / Ctrl+@
    {"\x1bOP", 0x3B00},            // F1-F4, VT100 form
    {"\x1bOS", 0x3E00},
    {"\x1b[11~", 0x3B00},          // F1-F4, VT220 form
    {"\x1b[14~", 0x3E00},
    {"\x1b[[A", 0x3B00},           // F1-F5, Linux console
    {"\x1b[[E", 0x3F00},
    {"\x1b[15~", 0x3F00},          // F5 ... F12
    {"\x1b[17~", 0x4000},
    {"\x1b[21~", 0x4400},
    {"\x1b[23~", 0x8500},
    {"\x1b[24~", 0x8600},
    {"\x1b[1;2P", 0x5400},         // Shift+F1
    {"\x1b[1;5P", 0x5E00},         // Ctrl+F1
    {"\x1b[1;3P", 0x6800},         // Alt+F1
    {"\x1b[1;2R", 0x5600},         // Shift+F3 (looks like a cursor report; none is asked for)
    {"\x1bO2Q", 0x5500},           // Shift+F2, old xterm form
    {"\x1b[15;5~", 0x6200},        // Ctrl+F5
    {"\x1b[21;3~", 0x7100},        // Alt+F10
    {"\x1b[24;2~", 0x8800},        // Shift+F12
    {"\x1b[23;5~", 0x8900},        // Ctrl+F11
    {"\x1b[24;3~", 0x8C00},        // Alt+F12
    {"\x1b[1;7P", 0x6800},         // Ctrl+Alt+F1: Alt wins
    {"\x1b[1;6P", 0x5E00},         // Ctrl+Shift+F1: Ctrl wins
    {"\x1b[1;9P", 0x6800},         // Meta counts as Alt
    {"\x1b[A", 0x4800},            // cursor keys
    {"\x1b[B", 0x5000},
    {"\x1b[C", 0x4D00},
    {"\x1b[D", 0x4B00},
    {"\x1bOA", 0x4800},
    {"\x1b[1;2A", 0x4800},         // Shift+Up: the BIOS has no code of its own
    {"\x1b[1;5D", 0x7300},         // Ctrl+Left
    {"\x1b[1;5C", 0x7400},         // Ctrl+Right
    {"\x1bOd", 0x7300},            // rxvt Ctrl+Left
    {"\x1bOc", 0x7400},
    {"\x1b[1;3A", 0x9800},         // Alt+Up
    {"\x1b[1~", 0x4700},           // Home and End, every form
    {"\x1b[4~", 0x4F00},
    {"\x1b[H", 0x4700},
    {"\x1b[F", 0x4F00},
    {"\x1bOH", 0x4700},
    {"\x1bOF", 0x4F00},
    {"\x1b[7~", 0x4700},
    {"\x1b[8~", 0x4F00},
    {"\x1b[5~", 0x4900},           // PgUp PgDn Ins Del
    {"\x1b[6~", 0x5100},
    {"\x1b[2~", 0x5200},
    {"\x1b[3~", 0x5300},
    {"\x1b[5;5~", 0x8400},         // Ctrl+PgUp
    {"\x1b" "a", 0x1E00},          // Alt+letter: ESC and the letter
    {"\x1b" "A", 0x1E00},          // Alt+Shift+A is Alt+A
    {"\x1bq", 0x1000},
    {"\x1bm", 0x3200},
    {"\x1b" "1", 0x7800},          // Alt+1
    {"\x1b\x01", 0x1E00},          // Ctrl+Alt+A: Alt wins
    {"\x1b\r", 0x1C00},            // Alt+Enter
    {"\x1b\x7f", 0x0E00},          // Alt+Backspace
    {"\x1b[97;3u", 0x1E00},        // CSI u: Alt+a
    {"\x1b[97;5u", 0x1E01},        // CSI u: Ctrl+a
    {"\x1b[97;2u", 0x1E41},        // CSI u: Shift+a
    {"\x1b[13;3u", 0x1C00},        // CSI u: Alt+Enter
    {"\x1b[27;5;99~", 0x2E03},     // modifyOtherKeys: Ctrl+c
    {"\xc3\xa9", 0x0082},          // é in UTF-8 is code page 0x82
    {"\xe2\x95\x94", 0x00C9},      // a frame corner typed as UTF-8
};

TEST(TerminalKeys, SequencesBecomeBiosKeys) {
    for (const KeyCase& c : kKeyCases) {
        const Decoded d = DecodeTerminalInput(c.bytes, false);
        ASSERT_EQ(d.status, DecodeStatus::Input) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.input.kind, InputKind::Key) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.input.key.word(), c.word) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.length, c.bytes.size()) << testing::PrintToString(c.bytes);
    }
}

// Every proper prefix of a multi-byte key waits for more; nothing is decided early.
TEST(TerminalKeys, PartialSequencesWait) {
    for (const KeyCase& c : kKeyCases) {
        if (c.bytes.size() < 2 || c.bytes == "\x1b\r" || c.bytes == "\x1b\x7f" || c.bytes == "\x1b\x01") continue;
        for (size_t n = 1; n < c.bytes.size(); ++n) {
            const std::string prefix = c.bytes.substr(0, n);
            EXPECT_EQ(DecodeTerminalInput(prefix, false).status, DecodeStatus::NeedMore)
                << testing::PrintToString(prefix);
        }
    }
}

TEST(TerminalKeys, EscapeDelayDecides) {
    struct Case {
        std::string bytes;
        DecodeStatus status;
        uint16_t word;   // when Input
        size_t length;
    } cases[] = {
        {"\x1b", DecodeStatus::Input, 0x011B, 1},      // a lone ESC is the Esc key
        {"\x1b[", DecodeStatus::Input, 0x1A00, 2},     // Alt+[
        {"\x1bO", DecodeStatus::Input, 0x1800, 2},     // Alt+O
        {"\x1b[1;5", DecodeStatus::Ignored, 0, 5},     // a broken sequence is dropped whole
        {"\x1b[<0;3", DecodeStatus::Ignored, 0, 6},
        {"\xc3", DecodeStatus::Ignored, 0, 1},         // half a character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeTerminalInput(c.bytes, false).status, DecodeStatus::NeedMore)
            << testing::PrintToString(c.bytes);
        const Decoded d = DecodeTerminalInput(c.bytes, true);
        EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
        if (c.status == DecodeStatus::Input) {
            EXPECT_EQ(d.input.key.word(), c.word);
        }
    }
    EXPECT_EQ(EscapeWaitMs(0), kEscapeDelayMs);
    EXPECT_EQ(EscapeWaitMs(20), kEscapeDelayMs - 20);
    EXPECT_EQ(EscapeWaitMs(kEscapeDelayMs), 0);
    EXPECT_EQ(EscapeWaitMs(1000), 0);
}

TEST(TerminalKeys, EscFollowedByAnotherKey) {
    // Two Esc presses, and Esc before a sequence: the first ESC is the Esc key alone.
    for (const std::string& bytes : {std::string("\x1b\x1b"), std::string("\x1b\x1b[A"), std::string("\x1b\xc3\xa9")}) {
        const Decoded d = DecodeTerminalInput(bytes, false);
        ASSERT_EQ(d.status, DecodeStatus::Input) << testing::PrintToString(bytes);
        EXPECT_EQ(d.input.key.word(), 0x011B);
        EXPECT_EQ(d.length, 1u);
    }
}

TEST(TerminalKeys, KeysWithoutTerminalCodes) {
    struct Case {
        std::string bytes;
        InputKind kind;
        LockKey lock;
    } cases[] = {
        {"\x1c", InputKind::CtrlBreak, LockKey::ScrollLock},  // Ctrl+backslash
        {"\x1d", InputKind::Lock, LockKey::ScrollLock},       // Ctrl+]
        {"\x1e", InputKind::Lock, LockKey::NumLock},          // Ctrl+^
        {"\x1f", InputKind::Lock, LockKey::CapsLock},         // Ctrl+_
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeTerminalInput(c.bytes, false);
        ASSERT_EQ(d.status, DecodeStatus::Input);
        EXPECT_EQ(d.input.kind, c.kind);
        if (c.kind == InputKind::Lock) {
            EXPECT_EQ(d.input.lock, c.lock);
        }
        EXPECT_EQ(d.length, 1u);
    }
}

TEST(TerminalKeys, UnknownInputIsDroppedWhole) {
    struct Case {
        std::string bytes;
        size_t length;
    } cases[] = {
        {"\x1b[I", 3},          // focus report
        {"\x1b[200~x", 6},      // bracketed paste start; the text follows as keys
        {"\x1b[?1;2c", 7},      // device attributes answer
        {"\x1b[99~", 5},        // no such key number
        {"\x1b[1;5X", 6},
        {"\x80", 1},            // stray UTF-8 continuation byte
        {"\xe2\x82\xac", 3},    // euro sign: no code-page byte
        {"\x1b[1\x1b[A", 3},    // a sequence cut short by the next one
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeTerminalInput(c.bytes, false);
        EXPECT_EQ(d.status, DecodeStatus::Ignored) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
    }
}

TEST(TerminalKeys, MouseReports) {
    struct Case {
        std::string bytes;
        MouseReport report;
    } cases[] = {
        //                                 col row button release motion wheel
        {"\x1b[<0;10;5M", {9, 4, 0, false, false, false}},    // left press at column 10, row 5
        {"\x1b[<0;10;5m", {9, 4, 0, true, false, false}},     // its release
        {"\x1b[<2;1;1M", {0, 0, 2, false, false, false}},     // right press
        {"\x1b[<32;12;5M", {11, 4, 0, false, true, false}},   // drag with the left button
        {"\x1b[<64;3;3M", {2, 2, 0, false, false, true}},     // wheel up
        {"\x1b[<4;80;25M", {79, 24, 0, false, false, false}}, // Shift is not a mouse matter
        {"\x1b[M !!", {0, 0, 0, false, false, false}},        // X10 form: press at 1,1
        {"\x1b[M#!!", {0, 0, 3, true, false, false}},         // X10 release
    };
    for (const Case& c : cases) {
        const Decoded d = DecodeTerminalInput(c.bytes, false);
        ASSERT_EQ(d.status, DecodeStatus::Mouse) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.length, c.bytes.size());
        EXPECT_EQ(d.mouse.column, c.report.column) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.mouse.row, c.report.row) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.mouse.button, c.report.button) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.mouse.release, c.report.release) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.mouse.motion, c.report.motion) << testing::PrintToString(c.bytes);
        EXPECT_EQ(d.mouse.wheel, c.report.wheel) << testing::PrintToString(c.bytes);
    }
}

TEST(TerminalKeys, MouseButtonsFollowPressesAndReleases) {
    struct Step {
        std::string bytes;
        uint16_t held_after;
    } steps[] = {
        {"\x1b[<0;1;1M", kMouseLeft},
        {"\x1b[<2;1;1M", kMouseLeft | kMouseRight},
        {"\x1b[<32;2;1M", kMouseLeft},              // dragging reports the button it holds
        {"\x1b[<64;2;1M", kMouseLeft},              // the wheel changes nothing
        {"\x1b[<0;2;1m", 0},
        {"\x1b[<1;2;1M", kMouseMiddle},
        {"\x1b[M#!!", 0},                            // X10 release: every button up
    };
    uint16_t held = 0;
    for (const Step& s : steps) {
        const Decoded d = DecodeTerminalInput(s.bytes, false);
        ASSERT_EQ(d.status, DecodeStatus::Mouse);
        held = MouseButtonsAfter(held, d.mouse);
        EXPECT_EQ(held, s.held_after) << testing::PrintToString(s.bytes);
    }
}

// What tmux sends for `send-keys 'Hi' Enter F1 C-Left M-a BTab`, read in one go.
TEST(TerminalKeys, AStreamDecodesKeyByKey) {
    std::string stream = "Hi\r\x1bOP\x1b[1;5D\x1b" "a\x1b[Z";
    const std::vector<uint16_t> expected = {0x2348, 0x1769, 0x1C0D, 0x3B00, 0x7300, 0x1E00, 0x0F00};
    std::vector<uint16_t> got;
    std::string_view rest = stream;
    while (!rest.empty()) {
        const Decoded d = DecodeTerminalInput(rest, false);
        ASSERT_EQ(d.status, DecodeStatus::Input) << testing::PrintToString(std::string(rest));
        got.push_back(d.input.key.word());
        rest.remove_prefix(d.length);
    }
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace pc
