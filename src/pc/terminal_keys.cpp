#include "pc/terminal_keys.h"

#include <algorithm>
#include <array>

#include "pc/cp437.h"

namespace pc {
namespace {

constexpr char kEsc = 0x1B;
// A sequence longer than this without its final byte is garbage.
constexpr size_t kMaxSequence = 32;

// Final letters of CSI and SS3 sequences ("ESC [ A", "ESC O P", "ESC [ 1 ; 5 C").
struct LetterRow {
    char final;
    Key key;
};
constexpr LetterRow kLetterKeys[] = {
    {'A', Key::Up},     // cursor keys
    {'B', Key::Down},
    {'C', Key::Right},
    {'D', Key::Left},
    {'H', Key::Home},   // xterm Home and End
    {'F', Key::End},
    {'P', Key::F1},     // F1-F4 in the VT100 form
    {'Q', Key::F2},
    {'R', Key::F3},     // also a cursor report; we never ask for one
    {'S', Key::F4},
    {'M', Key::Enter},  // keypad Enter (SS3 only)
};

// Numbers of "ESC [ n ~" sequences.
struct TildeRow {
    int number;
    Key key;
};
constexpr TildeRow kTildeKeys[] = {
    {1, Key::Home},  // Home in the VT220 form (tmux)
    {2, Key::Ins},
    {3, Key::Del},
    {4, Key::End},   // End in the VT220 form (tmux)
    {5, Key::PgUp},
    {6, Key::PgDn},
    {7, Key::Home},  // rxvt Home and End
    {8, Key::End},
    {11, Key::F1},   // F1-F4 in the VT220 form
    {12, Key::F2},
    {13, Key::F3},
    {14, Key::F4},
    {15, Key::F5},
    {17, Key::F6},   // 16 and 22 are skipped by the VT220 numbering
    {18, Key::F7},
    {19, Key::F8},
    {20, Key::F9},
    {21, Key::F10},
    {23, Key::F11},
    {24, Key::F12},
};

// The Linux console's F1-F5: "ESC [ [ A" ... "ESC [ [ E".
constexpr Key kConsoleF[] = {Key::F1, Key::F2, Key::F3, Key::F4, Key::F5};

// rxvt's Ctrl+cursor keys: "ESC O a" ... "ESC O d".
struct RxvtRow {
    char final;
    Key key;
};
constexpr RxvtRow kRxvtCtrlKeys[] = {
    {'a', Key::Up},
    {'b', Key::Down},
    {'c', Key::Right},
    {'d', Key::Left},
};

Decoded Input(size_t length, InputEvent e) {
    Decoded d;
    d.status = DecodeStatus::Input;
    d.length = length;
    d.input = e;
    return d;
}

Decoded KeyInput(size_t length, BiosKey key) { return Input(length, MakeKeyInput(key)); }

Decoded Ignored(size_t length) {
    Decoded d;
    d.status = DecodeStatus::Ignored;
    d.length = std::max<size_t>(length, 1);
    return d;
}

Decoded NeedMore() { return Decoded{}; }

InputEvent Special(InputKind kind, LockKey lock = LockKey::ScrollLock) {
    InputEvent e;
    e.kind = kind;
    e.lock = lock;
    return e;
}

// xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifier ModifierFromParameter(int p) {
    const int bits = p > 1 ? p - 1 : 0;
    return PickModifier(bits & 1, bits & 4, (bits & 2) || (bits & 8));
}

// A byte decoded on its own, without an ESC in front. Control bytes are the Ctrl keys.
Decoded SingleByte(std::string_view bytes, bool escape_expired) {
    const auto b = static_cast<uint8_t>(bytes[0]);
    switch (b) {
        case 0x0D:
        case 0x0A: return KeyInput(1, KeyToBios(Key::Enter, Modifier::None));  // LF: tmux keypad Enter
        case 0x7F:
        case 0x08: return KeyInput(1, KeyToBios(Key::Backspace, Modifier::None));
        case 0x09: return KeyInput(1, KeyToBios(Key::Tab, Modifier::None));
        case 0x1C: return Input(1, Special(InputKind::CtrlBreak));              // Ctrl+backslash
        case 0x1D: return Input(1, Special(InputKind::Lock, LockKey::ScrollLock));  // Ctrl+]
        case 0x1E: return Input(1, Special(InputKind::Lock, LockKey::NumLock));     // Ctrl+^
        case 0x1F: return Input(1, Special(InputKind::Lock, LockKey::CapsLock));    // Ctrl+_
        case 0x00: return KeyInput(1, BiosKey{0, 0x03});                        // Ctrl+@, Ctrl+Space
        default: break;
    }
    if (b < 0x1B) return KeyInput(1, *CharacterToBios(static_cast<uint8_t>('a' + b - 1), Modifier::Ctrl));
    if (b < 0x80) {
        if (auto key = CharacterToBios(b, Modifier::None)) return KeyInput(1, *key);
        return Ignored(1);
    }
    const Utf8Step step = DecodeUtf8(bytes);
    if (step.status == Utf8Status::Incomplete) return escape_expired ? Ignored(bytes.size()) : NeedMore();
    if (step.status == Utf8Status::Invalid) return Ignored(1);
    const auto byte = UnicodeToCp437(step.code_point);
    if (!byte || *byte < 0x80) return Ignored(static_cast<size_t>(step.length));
    return KeyInput(static_cast<size_t>(step.length), BiosKey{*byte, 0});
}

// ESC followed by one byte: Alt plus that key, when the BIOS has one.
Decoded AltByte(std::string_view bytes) {
    const auto b = static_cast<uint8_t>(bytes[1]);
    auto alt = [](Key k) { return KeyToBios(k, Modifier::Alt); };
    if (b == 0x0D || b == 0x0A) return KeyInput(2, alt(Key::Enter));
    if (b == 0x7F || b == 0x08) return KeyInput(2, alt(Key::Backspace));
    if (b == 0x09) return KeyInput(2, alt(Key::Tab));
    // Ctrl+Alt+letter: Alt wins.
    if (b >= 0x01 && b <= 0x1A) return KeyInput(2, *CharacterToBios(static_cast<uint8_t>('a' + b - 1), Modifier::Alt));
    if (b >= 0x20 && b < 0x7F) {
        const uint8_t lower = (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b | 0x20) : b;
        if (auto key = CharacterToBios(lower, Modifier::Alt)) return KeyInput(2, *key);
    }
    // No Alt form: the Esc key alone; the byte is decoded next.
    return KeyInput(1, KeyToBios(Key::Esc, Modifier::None));
}

// Parameters of a CSI sequence: numbers separated by ";" (missing ones are 0).
struct Parameters {
    std::array<int, 4> values{};
    int count = 0;
    int at(int i, int fallback) const { return i < count ? values[static_cast<size_t>(i)] : fallback; }
};

Parameters ParseParameters(std::string_view p) {
    Parameters out;
    if (p.empty()) return out;
    out.count = 1;
    for (char c : p) {
        if (c == ';') {
            if (out.count < static_cast<int>(out.values.size())) ++out.count;
        } else if (c >= '0' && c <= '9') {
            int& v = out.values[static_cast<size_t>(out.count - 1)];
            if (v < 100000) v = v * 10 + (c - '0');
        }
    }
    return out;
}

// A character key with xterm modifiers (CSI u and the modifyOtherKeys form).
Decoded CharacterCode(size_t length, int code, Modifier m) {
    switch (code) {
        case 9: return KeyInput(length, KeyToBios(Key::Tab, m));
        case 13: return KeyInput(length, KeyToBios(Key::Enter, m));
        case 27: return KeyInput(length, KeyToBios(Key::Esc, m));
        case 127: return KeyInput(length, KeyToBios(Key::Backspace, m));
        default: break;
    }
    if (code < 0x20 || code > 0x7E) return Ignored(length);
    auto c = static_cast<uint8_t>(code);
    if (m == Modifier::Ctrl || m == Modifier::Alt) {
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c | 0x20);
    } else if (m == Modifier::Shift && c >= 'a' && c <= 'z') {
        c = static_cast<uint8_t>(c & ~0x20);
    }
    if (auto key = CharacterToBios(c, m)) return KeyInput(length, *key);
    // Ctrl+digit and the like: the BIOS has none; the plain character is the nearest thing.
    if (auto key = CharacterToBios(c, Modifier::None)) return KeyInput(length, *key);
    return Ignored(length);
}

Decoded SgrMouse(std::string_view params, char final, size_t length) {
    const Parameters p = ParseParameters(params);
    if (p.count != 3) return Ignored(length);
    const int b = p.at(0, 0);
    Decoded d;
    d.status = DecodeStatus::Mouse;
    d.length = length;
    d.mouse.column = std::max(p.at(1, 1) - 1, 0);
    d.mouse.row = std::max(p.at(2, 1) - 1, 0);
    d.mouse.button = b & 3;
    d.mouse.motion = (b & 32) != 0;
    d.mouse.wheel = (b & 64) != 0;
    d.mouse.release = final == 'm';
    return d;
}

Decoded X10Mouse(std::string_view bytes) {
    const int b = static_cast<uint8_t>(bytes[3]) - 32;
    Decoded d;
    d.status = DecodeStatus::Mouse;
    d.length = 6;
    d.mouse.column = std::max(static_cast<uint8_t>(bytes[4]) - 33, 0);
    d.mouse.row = std::max(static_cast<uint8_t>(bytes[5]) - 33, 0);
    d.mouse.button = b & 3;
    d.mouse.motion = (b & 32) != 0;
    d.mouse.wheel = (b & 64) != 0;
    d.mouse.release = !d.mouse.wheel && d.mouse.button == 3;
    return d;
}

Decoded Csi(std::string_view bytes, bool escape_expired) {
    // bytes starts with ESC [
    if (bytes.size() >= 3 && bytes[2] == 'M') {  // X10 mouse: ESC [ M b x y
        if (bytes.size() < 6) return escape_expired ? Ignored(bytes.size()) : NeedMore();
        return X10Mouse(bytes);
    }
    if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1-F5
        if (bytes.size() < 4) return escape_expired ? Ignored(bytes.size()) : NeedMore();
        const char f = bytes[3];
        if (f >= 'A' && f <= 'E') return KeyInput(4, KeyToBios(kConsoleF[f - 'A'], Modifier::None));
        return Ignored(4);
    }
    // Parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E.
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    const size_t params_end = i;
    while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i >= bytes.size()) {
        if (i > kMaxSequence || escape_expired) return Ignored(bytes.size());
        // ESC [ alone may still be Alt+[ when nothing follows.
        return NeedMore();
    }
    const char final = bytes[i];
    const size_t length = i + 1;
    if (final < 0x40 || final > 0x7E) return Ignored(i);  // broken: drop what came before
    if (params_end != i) return Ignored(length);          // intermediates: nothing we know
    std::string_view params = bytes.substr(2, params_end - 2);

    if (!params.empty() && params[0] == '<') {
        if (final != 'M' && final != 'm') return Ignored(length);
        return SgrMouse(params.substr(1), final, length);
    }
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return Ignored(length);  // private forms
    const Parameters p = ParseParameters(params);

    if (final == '~') {
        const int n = p.at(0, 0);
        if (n == 27) return CharacterCode(length, p.at(2, 0), ModifierFromParameter(p.at(1, 1)));
        for (const TildeRow& row : kTildeKeys)
            if (row.number == n) return KeyInput(length, KeyToBios(row.key, ModifierFromParameter(p.at(1, 1))));
        return Ignored(length);
    }
    if (final == 'u') return CharacterCode(length, p.at(0, 0), ModifierFromParameter(p.at(1, 1)));
    if (final == 'Z') {
        const Modifier m = ModifierFromParameter(p.at(1, 1));
        return KeyInput(length, KeyToBios(Key::Tab, m == Modifier::None ? Modifier::Shift : m));
    }
    for (const LetterRow& row : kLetterKeys)
        if (row.final == final && final != 'M')
            return KeyInput(length, KeyToBios(row.key, ModifierFromParameter(p.at(1, 1))));
    return Ignored(length);
}

Decoded Ss3(std::string_view bytes, bool escape_expired) {
    // bytes starts with ESC O; an optional modifier digit may come before the final.
    size_t i = 2;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    if (i >= bytes.size()) {
        if (!escape_expired) return NeedMore();
        if (i == 2) return KeyInput(2, *CharacterToBios('o', Modifier::Alt));  // Alt+O
        return Ignored(bytes.size());
    }
    const char final = bytes[i];
    const size_t length = i + 1;
    const Modifier m = ModifierFromParameter(ParseParameters(bytes.substr(2, i - 2)).at(0, 1));
    for (const LetterRow& row : kLetterKeys)
        if (row.final == final) return KeyInput(length, KeyToBios(row.key, m));
    for (const RxvtRow& row : kRxvtCtrlKeys)
        if (row.final == final) return KeyInput(length, KeyToBios(row.key, Modifier::Ctrl));
    if (i == 2) return AltByte(bytes);  // not a sequence after all: Alt+O
    return Ignored(length);
}

}  // namespace

Decoded DecodeTerminalInput(std::string_view bytes, bool escape_expired) {
    if (bytes.empty()) return NeedMore();
    if (bytes[0] != kEsc) return SingleByte(bytes, escape_expired);
    if (bytes.size() == 1) return escape_expired ? KeyInput(1, KeyToBios(Key::Esc, Modifier::None)) : NeedMore();
    switch (bytes[1]) {
        case '[':
            if (bytes.size() == 2) {
                if (escape_expired) return KeyInput(2, *CharacterToBios('[', Modifier::Alt));  // Alt+[
                return NeedMore();
            }
            return Csi(bytes, escape_expired);
        case 'O': return Ss3(bytes, escape_expired);
        case kEsc: return KeyInput(1, KeyToBios(Key::Esc, Modifier::None));  // Esc, then the next
        default: return AltByte(bytes);
    }
}

int EscapeWaitMs(int since_last_byte_ms) { return std::max(kEscapeDelayMs - since_last_byte_ms, 0); }

uint16_t MouseButtonsAfter(uint16_t held, const MouseReport& report) {
    if (report.wheel) return held;
    constexpr uint16_t kBits[] = {kMouseLeft, kMouseMiddle, kMouseRight, 0};
    const uint16_t bit = kBits[report.button & 3];
    if (report.release) return bit == 0 ? 0 : static_cast<uint16_t>(held & ~bit);  // X10: all up
    if (report.motion) return bit;  // a drag reports the button it holds; 3 is none
    return static_cast<uint16_t>(held | bit);
}

}  // namespace pc
