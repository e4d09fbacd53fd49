/*
 * Turns key-script text into a list of input events, and turns one BIOS key back into the notation
 * that types it. The parser reads from left to right: plain characters and "~" become keys at
 * once, while text in braces is split into words and taken as a mouse click, a modified character
 * or a name from a sorted table. The first fault ends the parse and discards the events. The way
 * back is a search that sends candidates through the same key tables until one gives the wanted
 * pair. A last function cuts the finished list into the steps that one wait delivers.
 */
#include "pc/key_script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "pc/cp437.h"
#include "pc/video.h"

namespace pc {
namespace {

// Bounds one group in braces, not the whole script. The error text in Braces spells the number out
// and has to change with it.
constexpr int kMaxRepeat = 32000;

// What a key name in braces stands for.
enum class NameKind : uint8_t { Key, Character, Word, Lock, Click };
// The kind decides which of the last two fields counts; Key::Enter in the rows for words, locks
// and clicks is only a filler.
struct KeyName {
    std::string_view name;
    NameKind kind;
    Key key = Key::Enter;    // NameKind::Key
    uint16_t value = 0;      // Character: the character; Word: the BIOS word; Lock: the bit;
                             // Click: the mouse button
};

// Sorted by name for the binary search below.
constexpr KeyName kNames[] = {
    {"ABS", NameKind::Key, Key::F4},
    {"BACKSPACE", NameKind::Key, Key::Backspace},
    {"BEEP", NameKind::Word, Key::Enter, 0x2207},  // Ctrl+G: typed, it only rings the bell
    {"BIGLEFT", NameKind::Key, Key::Tab, 0},       // Shift+Tab, see the modifier below
    {"BIGRIGHT", NameKind::Key, Key::Tab},
    {"BREAK", NameKind::Word, Key::Enter, 0x0000},  // ASCII 0 scan 0: no real key
    {"BS", NameKind::Key, Key::Backspace},
    {"BTAB", NameKind::Key, Key::Tab, 0},          // Shift+Tab, see the modifier below
    {"CALC", NameKind::Key, Key::F9},
    {"CAPSLOCK", NameKind::Lock, Key::Enter, static_cast<uint16_t>(LockKey::CapsLock)},
    {"CLICK", NameKind::Click, Key::Enter, kMouseLeft},
    {"D", NameKind::Key, Key::Down},
    {"DEL", NameKind::Key, Key::Del},
    {"DELETE", NameKind::Key, Key::Del},
    {"DOWN", NameKind::Key, Key::Down},
    {"EDIT", NameKind::Key, Key::F2},
    {"END", NameKind::Key, Key::End},
    {"ESC", NameKind::Key, Key::Esc},
    {"ESCAPE", NameKind::Key, Key::Esc},
    {"F1", NameKind::Key, Key::F1},
    {"F10", NameKind::Key, Key::F10},
    {"F11", NameKind::Key, Key::F11},
    {"F12", NameKind::Key, Key::F12},
    {"F2", NameKind::Key, Key::F2},
    {"F3", NameKind::Key, Key::F3},
    {"F4", NameKind::Key, Key::F4},
    {"F5", NameKind::Key, Key::F5},
    {"F6", NameKind::Key, Key::F6},
    {"F7", NameKind::Key, Key::F7},
    {"F8", NameKind::Key, Key::F8},
    {"F9", NameKind::Key, Key::F9},
    {"GOTO", NameKind::Key, Key::F5},
    {"GRAPH", NameKind::Key, Key::F10},
    {"HELP", NameKind::Key, Key::F1},
    {"HOME", NameKind::Key, Key::Home},
    {"INS", NameKind::Key, Key::Ins},
    {"INSERT", NameKind::Key, Key::Ins},
    {"L", NameKind::Key, Key::Left},
    {"LEFT", NameKind::Key, Key::Left},
    {"MENU", NameKind::Character, Key::Enter, '/'},
    {"NAME", NameKind::Key, Key::F3},
    {"NUMLOCK", NameKind::Lock, Key::Enter, static_cast<uint16_t>(LockKey::NumLock)},
    {"PGDN", NameKind::Key, Key::PgDn},
    {"PGUP", NameKind::Key, Key::PgUp},
    {"QUERY", NameKind::Key, Key::F7},
    {"R", NameKind::Key, Key::Right},
    {"RCLICK", NameKind::Click, Key::Enter, kMouseRight},
    {"RET", NameKind::Key, Key::Enter},
    {"RIGHT", NameKind::Key, Key::Right},
    {"SCROLLLOCK", NameKind::Lock, Key::Enter, static_cast<uint16_t>(LockKey::ScrollLock)},
    {"TAB", NameKind::Key, Key::Tab},
    {"TABLE", NameKind::Key, Key::F8},
    {"U", NameKind::Key, Key::Up},
    {"UP", NameKind::Key, Key::Up},
    {"WINDOW", NameKind::Key, Key::F6},
};

// The comparison is strict, so a duplicate name fails the build too. Order is by bytes, not by
// number: "F10", "F11" and "F12" stand before "F2".
constexpr bool NamesSorted() {
    for (size_t i = 1; i < std::size(kNames); ++i)
        if (!(kNames[i - 1].name < kNames[i].name)) return false;
    return true;
}
static_assert(NamesSorted(), "kNames must stay sorted for the binary search");

// Expects upper case, as the table has no other. The search stops at the first name not below the
// wanted one, which may be a different name: "F13" lands on "F2", hence the test for equality.
const KeyName* FindName(std::string_view upper) {
    auto it = std::lower_bound(std::begin(kNames), std::end(kNames), upper,
                               [](const KeyName& n, std::string_view s) { return n.name < s; });
    if (it == std::end(kNames) || it->name != upper) return nullptr;
    return &*it;
}

// The cast to unsigned char matters because toupper is undefined for the negative values a plain
// char may hold.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Strips spaces alone; a tab or line break inside braces stays part of a word.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "12x" fails because parsing stops at the "x". A minus sign is
// accepted, so callers check the range themselves.
bool ParseNumber(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Splits "NAME a b" at spaces.
std::vector<std::string_view> Words(std::string_view s) {
    // The words are views into the argument, whose text must outlive them.
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && s[pos] == ' ') ++pos;
        size_t end = pos;
        while (end < s.size() && s[end] != ' ') ++end;
        if (end > pos) words.push_back(s.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// One object parses one text: Run moves the script out at the end. Only a view of the text is
// kept, so the text must live as long as the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    KeyScript Run() {
        size_t pos = 0;
        // The status test is what ends the loop after a fault in Character or Braces, which return
        // normally once they have called Fail.
        while (pos < text_.size() && script_.status == ScriptStatus::Ok) {
            const char c = text_[pos];
            if (c == '{') {
                const size_t close = text_.find('}', pos + 1);
                // "{}}" is the closing brace itself.
                if (close == pos + 1 && pos + 2 < text_.size() && text_[pos + 2] == '}') {
                    // Without this case the text would read as an empty group followed by a stray
                    // brace.
                    Character('}', pos);
                    pos += 3;
                    continue;
                }
                if (close == std::string_view::npos) {
                    Fail(ScriptStatus::UnclosedBrace, pos, "\"{\" without \"}\"");
                    break;
                }
                // Faults inside a group are reported at its opening brace, whose position is
                // passed along.
                Braces(text_.substr(pos + 1, close - pos - 1), pos);
                pos = close + 1;
            } else if (c == '}') {
                Fail(ScriptStatus::StrayBrace, pos, "\"}\" outside braces");
            } else if (c == '~') {
                Push(KeyToBios(Key::Enter, Modifier::None));
                ++pos;
            } else if (c == '\n' || c == '\r') {
                // Line breaks type nothing, so a script can be spread over lines; Enter has to be
                // written "~" or by name.
                ++pos;
            } else {
                const Utf8Step step = DecodeUtf8(text_.substr(pos));
                if (step.status != Utf8Status::Ok) {
                    Fail(ScriptStatus::BadCharacter, pos, "not UTF-8 text");
                    break;
                }
                // Control characters are refused before the lookup. A tab typed into the script is
                // therefore a fault, and {TAB} is the way to write it.
                const auto byte = step.code_point < 0x20 ? std::nullopt : UnicodeToCp437(step.code_point);
                if (!byte) {
                    Fail(ScriptStatus::BadCharacter, pos, "no such character in the code page");
                    break;
                }
                Character(*byte, pos);
                pos += static_cast<size_t>(step.length);
            }
        }
        return std::move(script_);
    }

private:
    void Fail(ScriptStatus status, size_t offset, std::string what) {
        if (script_.status != ScriptStatus::Ok) return;
        script_.status = status;
        script_.error_offset = offset;
        script_.error_line = 1;
        script_.error_column = 1;
        for (size_t i = 0; i < offset && i < text_.size(); ++i) {
            const auto b = static_cast<uint8_t>(text_[i]);
            // CR LF counts as one line end, at the LF; a CR without LF after it counts by itself.
            if (b == '\n' || (b == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n'))) {
                ++script_.error_line;
                script_.error_column = 1;
            } else if (b != '\r' && (b & 0xC0) != 0x80) {
                ++script_.error_column;  // UTF-8 continuation bytes belong to the character before
            }
        }
        script_.error = std::move(what);
        // A script with a fault delivers nothing, not even the keys before the fault.
        script_.events.clear();
    }

    // A count of 0 adds nothing, so {DOWN 0} is valid and types no key.
    void Push(BiosKey key, int times = 1) {
        for (int i = 0; i < times; ++i) script_.events.push_back(MakeKeyInput(key));
    }

    // Bytes below 20h and the byte 7Fh have no plain key and end up in the failure branch.
    void Character(uint8_t c, size_t offset) {
        if (auto key = CharacterToBios(c, Modifier::None)) {
            Push(*key);
        } else {
            Fail(ScriptStatus::BadCharacter, offset, "a character no key types");
        }
    }

    // Takes the text between the braces. Clicks are sorted out before the repeat count is read,
    // because they need two numbers where other names take one at most.
    void Braces(std::string_view inside, size_t offset) {
        // One-character names that stand for themselves.
        if (inside == "{" || inside == "~") {
            Character(static_cast<uint8_t>(inside[0]), offset);
            return;
        }
        const std::vector<std::string_view> words = Words(Trim(inside));
        if (words.empty()) return;  // "{}" types nothing
        const std::string name = Upper(words[0]);

        // Two-number names: the mouse.
        if (const KeyName* n = FindName(name); n != nullptr && n->kind == NameKind::Click) {
            int column = 0, row = 0;
            if (words.size() != 3 || !ParseNumber(words[1], column) || !ParseNumber(words[2], row) ||
                column < 0 || column >= kScreenColumns || row < 0 || row >= kMaxScreenRows) {
                Fail(ScriptStatus::BadMouse, offset, "{" + name + " column row} needs a screen cell");
                return;
            }
            // A click is a press and a release at the same cell. ScriptStepLength runs on past the
            // press to the release, so both belong to one step.
            script_.events.push_back(MakeMouseInput(column, row, n->value));
            script_.events.push_back(MakeMouseInput(column, row, 0));
            return;
        }

        // {DOWN} counts as 1 and {DOWN 3} gives three keys, while {DOWN -1}, {DOWN x} and {DOWN 1
        // 2} are faults.
        int times = 1;
        if (words.size() > 2 || (words.size() == 2 && (!ParseNumber(words[1], times) || times < 0 ||
                                                       times > kMaxRepeat))) {
            Fail(ScriptStatus::BadCount, offset, "a repeat count must be a number from 0 to 32000");
            return;
        }
        Named(name, words[0], times, offset);
    }

    // name is upper case; original keeps the case of a single character ("{ALT-a}").
    void Named(const std::string& name, std::string_view original, int times, size_t offset) {
        // Tested before the prefixes are split off: "CTRL-" would leave BREAK, which is a word and
        // takes no modifier, and the name would be refused.
        if (name == "CTRL-BREAK") {
            InputEvent e;
            e.kind = InputKind::CtrlBreak;
            for (int i = 0; i < times; ++i) script_.events.push_back(e);
            return;
        }
        Modifier modifier = Modifier::None;
        std::string_view base = name;
        std::string_view base_original = original;
        static constexpr std::pair<std::string_view, Modifier> kPrefixes[] = {
            {"SHIFT-", Modifier::Shift}, {"CTRL-", Modifier::Ctrl}, {"ALT-", Modifier::Alt}};
        for (const auto& [prefix, m] : kPrefixes) {
            // At most one prefix is removed, so {SHIFT-CTRL-A} leaves "CTRL-A", which is no name,
            // and fails. Both views are cut by the same length to stay in step.
            if (base.size() > prefix.size() && base.substr(0, prefix.size()) == prefix) {
                modifier = m;
                base.remove_prefix(prefix.size());
                base_original.remove_prefix(prefix.size());
                break;
            }
        }
        if (modifier != Modifier::None && base_original.size() == 1) {
            // A modified character: {ALT-A}, {CTRL-C}, {ALT-1}; {ALT-D} is Alt+D, not Alt+Down.
            const auto c = static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(base_original[0])));
            if (auto key = CharacterToBios(c, modifier)) {
                Push(*key, times);
                return;
            }
            Fail(ScriptStatus::UnknownName, offset, "no key {" + name + "}");
            return;
        }
        const KeyName* n = FindName(base);
        // A click arrives here only with a modifier, as in {SHIFT-CLICK}, since Braces has handled
        // the bare name. Modifiers apply to real keys alone, so {ALT-MENU} is refused as well.
        if (n == nullptr || n->kind == NameKind::Click ||
            (modifier != Modifier::None && n->kind != NameKind::Key)) {
            Fail(ScriptStatus::UnknownName, offset, "no key {" + name + "}");
            return;
        }
        switch (n->kind) {
            case NameKind::Key: {
                // BTAB and BIGLEFT are Shift+Tab.
                const bool back_tab = n->name == "BTAB" || n->name == "BIGLEFT";
                // A written modifier wins over the implied Shift: {BTAB} gives 0F00h, while
                // {CTRL-BTAB} gives 9400h, the same as {CTRL-TAB}.
                if (back_tab && modifier == Modifier::None) modifier = Modifier::Shift;
                Push(KeyToBios(n->key, modifier), times);
                return;
            }
            case NameKind::Character:
                // The result is used without a test, which holds because "/" has a plain key. A
                // new Character row must also name a byte that has one.
                Push(*CharacterToBios(static_cast<uint8_t>(n->value), Modifier::None), times);
                return;
            case NameKind::Word:
                // The low byte is the ASCII code and the high byte the scan code: 2207h becomes
                // ASCII 7 with scan 22h.
                Push(BiosKey{static_cast<uint8_t>(n->value & 0xFF), static_cast<uint8_t>(n->value >> 8)},
                     times);
                return;
            case NameKind::Lock: {
                InputEvent e;
                e.kind = InputKind::Lock;
                e.lock = static_cast<LockKey>(n->value);
                for (int i = 0; i < times; ++i) script_.events.push_back(e);
                return;
            }
            case NameKind::Click:
                return;
        }
    }

    std::string_view text_;
    KeyScript script_;
};

// The names KeyNotation gives the keys that are not characters, in the order of Key.
constexpr std::string_view kKeyNotationNames[] = {
    "RET", "ESC", "BS", "TAB",
    "UP", "DOWN", "LEFT", "RIGHT", "HOME", "END", "PGUP", "PGDN", "INS", "DEL",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
// Checks the number of names only; their order has to be kept equal to that of Key by hand.
static_assert(std::size(kKeyNotationNames) == static_cast<size_t>(Key::F12) + 1);

struct ModifierName {
    Modifier modifier;
    std::string_view prefix;
};
constexpr ModifierName kModifierNames[] = {
    {Modifier::None, ""}, {Modifier::Shift, "SHIFT-"}, {Modifier::Ctrl, "CTRL-"}, {Modifier::Alt, "ALT-"},
};

bool Same(BiosKey a, BiosKey b) { return a.ascii == b.ascii && a.scan == b.scan; }

}  // namespace

KeyScript ParseKeyScript(std::string_view text) { return Parser(text).Run(); }

// Tries named keys with each modifier, then plain characters, then Ctrl and Alt characters, and
// returns the first match. Where several ways of typing give one pair, this order picks the
// notation.
std::string KeyNotation(BiosKey key) {
    // The pair 0, 0 comes from no row of the key tables, so the searches below would not find it.
    if (key.ascii == 0 && key.scan == 0) return "{BREAK}";
    // Unmodified keys before modified ones: the BIOS gives Shift+Up as Up.
    for (const ModifierName& m : kModifierNames) {
        for (size_t k = 0; k < std::size(kKeyNotationNames); ++k) {
            // Esc gives 011Bh plain, with Shift and with Ctrl; the plain form is met first, so the
            // result is {ESC}.
            if (!Same(KeyToBios(static_cast<Key>(k), m.modifier), key)) continue;
            if (m.modifier == Modifier::None && static_cast<Key>(k) == Key::Enter) return "~";
            return "{" + std::string(m.prefix) + std::string(kKeyNotationNames[k]) + "}";
        }
    }
    // The counter is an int because a byte would wrap after FFh and the loop would not end.
    for (int c = 0x20; c <= 0xFF; ++c) {
        const auto byte = static_cast<uint8_t>(c);
        const std::optional<BiosKey> plain = CharacterToBios(byte, Modifier::None);
        if (!plain || !Same(*plain, key)) continue;
        // These three have a meaning of their own in a script, so they are written in braces; for
        // "}" this gives "{}}", which Run reads as the character.
        if (c == '{' || c == '}' || c == '~') return std::string("{") + static_cast<char>(c) + "}";
        // Typed text goes back through the code page: 0xFF shows as a blank and types none.
        if (UnicodeToCp437(Cp437ToUnicode(byte)) != byte) return {};
        return std::string(Cp437ToUtf8(byte));
    }
    // A key's own character before its shifted one: Alt+1 is {ALT-1}, not {ALT-!}.
    constexpr std::string_view kShiftedCharacters = "!@#$%^&*()_+|:\"<>?";
    for (const Modifier modifier : {Modifier::Ctrl, Modifier::Alt}) {
        for (const bool shifted : {false, true}) {
            // Starts after the space: its Ctrl and Alt word is 3920h, the same as the plain space,
            // and was matched above.
            for (int c = 0x21; c < 0x7F; ++c) {
                if (c == '{' || c == '}' || c == '~' || (c >= 'a' && c <= 'z')) continue;  // letters in upper case
                if ((kShiftedCharacters.find(static_cast<char>(c)) != std::string_view::npos) != shifted) continue;
                const std::optional<BiosKey> typed = CharacterToBios(static_cast<uint8_t>(c), modifier);
                if (!typed || !Same(*typed, key)) continue;
                return std::string(modifier == Modifier::Ctrl ? "{CTRL-" : "{ALT-") + static_cast<char>(c) + "}";
            }
        }
    }
    // An empty result means that none of the notations tried here types this pair.
    return {};
}

// A step is a run of mouse events with a button down, plus the first event that is anything else.
// For a press, a release and a key the steps are 2 and 1 events long; at the end of the list the
// length is 0.
size_t ScriptStepLength(const std::vector<InputEvent>& events, size_t from) {
    size_t i = from;
    while (i < events.size()) {
        const InputEvent& e = events[i++];
        if (e.kind != InputKind::Mouse || e.buttons == 0) break;
    }
    return i - from;
}

}  // namespace pc
