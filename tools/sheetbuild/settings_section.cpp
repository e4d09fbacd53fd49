// [application], [settings], [colours] and [title].
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sheet/international.h"
#include "sheet/scrambled_text.h"
#include "sheet/settings_block.h"
#include "sheet/settings_fields.h"
#include "sheetbuild/reader.h"

namespace sheetbuild::detail {
namespace {

constexpr int kHelpFileLength = 66;  // a DOS path
constexpr int kSettingsStringLength = 79;
constexpr int kTitleWidth = 80;

// Takes capitals only, so callers pass text that has been through Upper.
bool NameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Changes only a to z; code page characters above 127, such as accented letters, stay as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Starting at 4 means that only names at most three edits away are suggested. On a tie the first
// field in the table wins, and with no near name the result is empty, so the caller can append it
// in any case.
std::string Suggestion(std::string_view name) {
    const sheet::SettingsField* best = nullptr;
    int best_distance = 4;
    for (const sheet::SettingsField& f : sheet::SettingsFields()) {
        const int d = Distance(name, f.name);
        if (d < best_distance) best_distance = d, best = &f;
    }
    return best ? std::string(" (did you mean ") + Quoted(best->name) + "?)" : "";
}

// Clears the whole field first, so no end of a longer earlier text is left behind, and copies at
// most bytes - 1 characters, so a closing zero always remains. `bytes` must be at least 1.
void WriteText(int offset, int bytes, const std::string& text) {
    uint8_t* block = sheet::SettingsBytes();
    std::memset(block + offset, 0, bytes);
    std::memcpy(block + offset, text.data(), std::min<size_t>(text.size(), bytes - 1));
}

// Takes two characters for each byte, so "1F" becomes 31. On failure `out` may be partly filled;
// ReadSecret then returns without copying it to the settings block.
bool ParseHex(std::string_view text, sheet::SecretField& out) {
    if (text.size() != 2 * sheet::kSecretBytes) return false;
    for (int i = 0; i < sheet::kSecretBytes; ++i) {
        const std::string pair(text.substr(2 * i, 2));
        char* end = nullptr;
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) return false;
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

// A secret never stands in the source in the clear: it comes from the environment when the
// application is built, or as the scrambled bytes an application file already holds.
void ReadSecret(Reader& r, const sheet::SettingsField& field, const toml::node& node) {
    const toml::table* t = node.as_table();
    // Exactly one key is accepted, so a table with both "env" and "scrambled" is refused, as is a
    // plain string.
    if (!t || t->size() != 1 || !(t->get("env") || t->get("scrambled"))) {
        r.diag.Error(PosOf(r, node),
                     std::string(field.name) + " is not written in the source: give { env = "
                     "\"VARIABLE\" } to take it from the environment when building, or "
                     "{ scrambled = \"40 hex digits\" }");
        return;
    }
    sheet::SecretField value{};
    if (const toml::node* env = t->get("env")) {
        const auto name = GetString(r, *env, "the variable's name");
        if (!name) return;
        const char* plain = std::getenv(name->c_str());
        // Only a variable that is not set is an error; one set to an empty text goes on as an
        // empty secret.
        if (!plain) {
            r.diag.Error(PosOf(r, *env), "the environment has no variable " + Quoted(*name) +
                                             " for " + field.name);
            return;
        }
        auto text = ToCodePage(r, plain, PosOf(r, *env));
        if (!text) return;
        // The length is checked after the conversion because the limit counts code page bytes: an
        // accented letter takes two bytes in UTF-8 but one here.
        if (static_cast<int>(text->size()) > sheet::kSecretBytes) {
            r.diag.Error(PosOf(r, *env), TooLong(field.name, text->size(), sheet::kSecretBytes));
            return;
        }
        // The password is compared with the upper-case form of what the user types.
        if (std::string_view(field.name) == "password") *text = Upper(*text);
        value = sheet::ScrambleSecret(*text);
    } else {
        // These bytes are stored as given: they are scrambled already, so neither Upper nor
        // ScrambleSecret is applied to them.
        const toml::node& hex = *t->get("scrambled");
        const auto text = GetString(r, hex, "the scrambled bytes");
        if (!text) return;
        if (!ParseHex(*text, value)) {
            r.diag.Error(PosOf(r, hex), "the scrambled bytes are 40 hex digits");
            return;
        }
    }
    // Reached only with a complete value; every error above returns earlier and leaves the field
    // in the block as it was.
    std::memcpy(sheet::SettingsBytes() + field.offset, value.data(), value.size());
}

void ReadField(Reader& r, const sheet::SettingsField& f, const toml::node& node) {
    using sheet::FieldKind;
    // The limits for a value given as a plain integer, used by the number, flag and choice kinds
    // below.
    const sheet::FieldRange range = sheet::SettingsFieldRange(f);
    switch (f.kind) {
        case FieldKind::kNumber:
            if (const auto v = GetIntegerIn(r, node, f.name, range.low, range.high))
                sheet::WriteSettingsNumber(f, *v);
            return;
        case FieldKind::kFlag:
        case FieldKind::kBit:
            if (const auto* b = node.as_boolean()) {
                const bool on = b->get();
                // A bit is written as 1 or 0, while a flag has its own pair of stored values, f.on
                // and f.off, which need not be 1 and 0.
                sheet::WriteSettingsNumber(f, f.kind == FieldKind::kBit ? on : on ? f.on : f.off);
            } else if (node.is_integer() && f.kind == FieldKind::kFlag) {
                // Another stored value: kept as it is.
                if (const auto v = GetIntegerIn(r, node, f.name, range.low, range.high))
                    sheet::WriteSettingsNumber(f, *v);
            } else {
                // An integer for a bit field ends here too, since only flags may be given by their
                // stored value.
                r.diag.Error(PosOf(r, node), std::string(f.name) + " must be true or false");
            }
            return;
        case FieldKind::kChoice: {
            // A choice may be given by its stored number instead of its name; it then only has to
            // lie within the field's range and need not match a named choice.
            if (node.is_integer()) {
                if (const auto v = GetIntegerIn(r, node, f.name, range.low, range.high))
                    sheet::WriteSettingsNumber(f, *v);
                return;
            }
            const auto s = GetString(r, node, f.name);
            if (!s) return;
            std::string names;
            // The list of names for the error message is gathered while searching. A match returns
            // at once, so the message is reached only when the list is complete.
            for (const sheet::FieldChoice& c : f.choices) {
                if (*s == c.name) {
                    sheet::WriteSettingsNumber(f, c.value);
                    return;
                }
                names += (names.empty() ? "" : ", ") + Quoted(c.name);
            }
            r.diag.Error(PosOf(r, node), std::string(f.name) + " is one of " + names);
            return;
        }
        case FieldKind::kChar: {
            const auto text = GetText(r, node, f.name, 1);
            if (!text) return;
            // GetText limits the length only from above, so the empty text has to be refused here
            // before its first character is read.
            if (text->empty()) {
                r.diag.Error(PosOf(r, node), std::string(f.name) + " is one character");
                return;
            }
            // The cast keeps characters above 127 positive: code page byte 156 is written as 156
            // and not as -100.
            sheet::WriteSettingsNumber(f, static_cast<uint8_t>((*text)[0]));
            return;
        }
        case FieldKind::kText:
            // One byte less than the field is allowed, which leaves room for the closing zero, so
            // WriteText has nothing to cut.
            if (const auto text = GetText(r, node, f.name, f.bytes - 1)) WriteText(f.offset, f.bytes, *text);
            return;
        case FieldKind::kSecret:
            ReadSecret(r, f, node);
            return;
        case FieldKind::kColours:
            r.diag.Error(PosOf(r, node), "the colour tables are given in [colours]");
            return;
    }
}

}  // namespace

// Only the name is required. A wrong value is reported and reading goes on with the next key, so
// one run can show several errors; the value concerned keeps what it held before.
void ReadApplication(Reader& r, const toml::table& t) {
    CheckKeys(r, t, {"name", "mode", "data_extension", "help_file", "zero_text", "strings"},
              "[application]");
    if (const toml::node* n = t.get("name")) {
        if (auto name = GetString(r, *n, "the application's name")) {
            // The name is stored in upper case, so "budget" and "BUDGET" name the same
            // application. Letters outside ASCII fail the character test, because Upper leaves
            // their bytes alone.
            const std::string upper = Upper(*name);
            if (upper.empty() || static_cast<int>(upper.size()) > kApplicationNameLength ||
                !std::all_of(upper.begin(), upper.end(), NameCharacter))
                r.diag.Error(PosOf(r, *n), "the application's name is 1 to 8 letters, digits, "
                                           "\"_\" or \"-\" (it names the program file)");
            else
                r.app.name = upper;
        }
    } else {
        r.diag.Error(PosOf(r, t), "[application] needs the application's name: name = \"...\"");
    }
    // Without this key the mode digit already in the application stays.
    if (const toml::node* n = t.get("mode")) {
        if (const auto mode = GetString(r, *n, "mode")) {
            if (*mode == "standalone")
                r.app.mode_digit = '0';
            else if (*mode == "generic")
                r.app.mode_digit = '1';
            else
                r.diag.Error(PosOf(r, *n), "mode is \"standalone\" or \"generic\"");
        }
    }
    if (const toml::node* n = t.get("data_extension")) {
        if (const auto ext = GetText(r, *n, "the data-file extension", 3)) {
            // The field is the four bytes at offset 240, three characters and a closing zero:
            // "wk1" is stored as WK1 and a zero. An empty extension passes the test and clears the
            // field.
            const std::string upper = Upper(*ext);
            if (!std::all_of(upper.begin(), upper.end(), NameCharacter))
                r.diag.Error(PosOf(r, *n), "the data-file extension is letters and digits");
            else
                WriteText(240, 4, upper);
        }
    }
    if (const toml::node* n = t.get("help_file"))
        if (const auto s = GetText(r, *n, "the help file name", kHelpFileLength))
            sheet::SetSettingsString(sheet::kHelpFileString, *s);
    if (const toml::node* n = t.get("zero_text"))
        if (const auto s = GetText(r, *n, "the zero text", kSettingsStringLength))
            sheet::SetSettingsString(sheet::kZeroTextString, *s);
    if (const toml::node* n = t.get("strings")) {
        const toml::array* a = n->as_array();
        if (!a || a->size() > 5) {
            r.diag.Error(PosOf(r, *n), "strings is a list of at most five texts (settings "
                                       "strings 1 to 5)");
        } else {
            // List position 0 is settings string 1. A text that GetText refuses is skipped without
            // moving the others, so the third text is still string 3.
            for (size_t i = 0; i < a->size(); ++i)
                if (const auto s = GetText(r, *a->get(i), "a settings string", kSettingsStringLength))
                    sheet::SetSettingsString(static_cast<int>(i) + 1, *s);
        }
    }
}

// Named values go into the settings block as they are met, in the order in which the table is
// walked. An unknown key is reported and skipped, and the rest are still read.
void ReadSettings(Reader& r, const toml::table& t) {
    for (auto&& [key, node] : t) {
        if (key.str() == "raw") {
            // The raw runs are only kept here, since they have to be written over the block after
            // the named values. Offset 0 is the lowest one allowed, so they may reach any part of
            // the block.
            r.settings_raw = ReadRawBytes(r, node, sheet::kSettingsBlockBytes, 0, "the settings block");
            continue;
        }
        const sheet::SettingsField* f = sheet::FindSettingsField(key.str());
        if (!f) {
            r.diag.Error(PosOf(r, key), "unknown setting " + Quoted(key.str()) + Suggestion(key.str()));
            continue;
        }
        // The table of fields knows this name, but it is turned away so that the extension has a
        // single place in the source.
        if (std::string_view(f->name) == "data_extension") {
            r.diag.Error(PosOf(r, key), "the data-file extension is given in [application]");
            continue;
        }
        ReadField(r, *f, node);
    }
    // Has to follow the loop, so that it works from the named values just written and not from
    // those the block held before.
    sheet::UpdateInternationalFromSettings();
}

void ReadColours(Reader& r, const toml::table& t) {
    CheckKeys(r, t, {"colour", "black_and_white", "monochrome"}, "[colours]");
    struct Table {
        const char* key;
        uint8_t* entries;
    };
    // The pointers lead straight into the settings, so an entry set below takes effect at once,
    // and a table or entry that the source leaves out keeps its colours.
    const Table tables[] = {
        {"colour", sheet::g_settings.colour_table},
        {"black_and_white", sheet::g_settings.bw_table},
        {"monochrome", sheet::g_settings.mono_table},
    };
    for (const Table& table : tables) {
        const toml::node* node = t.get(table.key);
        if (!node) continue;
        // `entry` must be within the table; both callers check that first. A number outside 0 to
        // 255 leaves `a` empty, as does an attribute text that cannot be read, so both get the
        // same message and the entry is not touched.
        auto set = [&](const toml::node& value, int entry) {
            std::optional<uint8_t> a;
            if (const auto* i = value.as_integer()) {
                if (i->get() >= 0 && i->get() <= 255) a = static_cast<uint8_t>(i->get());
            } else if (const auto* s = value.as_string()) {
                a = ParseColourAttribute(s->get());
            }
            if (!a)
                r.diag.Error(PosOf(r, value), "a colour is a number 0 to 255 or written like "
                                              "\"white on blue\"");
            else
                table.entries[entry] = *a;
        };
        if (const toml::array* a = node->as_array()) {
            if (a->size() > static_cast<size_t>(sheet::kColourEntries))
                r.diag.Error(PosOf(r, *node), "a colour table has 34 entries");
            // A list that is too long has been reported above; its first 34 colours are still set,
            // and the second bound keeps the rest from being written past the table. A shorter
            // list sets only the entries it reaches.
            for (size_t i = 0; i < a->size() && i < static_cast<size_t>(sheet::kColourEntries); ++i)
                set(*a->get(i), static_cast<int>(i));
        } else if (const toml::table* entries = node->as_table()) {
            for (auto&& [key, value] : *entries) {
                // The key is looked up as a name first and read as a number only when that fails
                // and it holds nothing but digits, so "12" means entry 12 unless an entry bears
                // that name.
                int entry = sheet::FindColourEntry(key.str());
                if (entry < 0 && !key.str().empty() &&
                    std::all_of(key.str().begin(), key.str().end(), [](char c) { return c >= '0' && c <= '9'; }))
                    entry = std::atoi(std::string(key.str()).c_str());
                // Catches an unknown name, which is still negative here, and a number past the
                // last entry, before either can index the table.
                if (entry < 0 || entry >= sheet::kColourEntries) {
                    r.diag.Error(PosOf(r, key), "unknown colour entry " + Quoted(key.str()));
                    continue;
                }
                set(value, entry);
            }
        } else {
            r.diag.Error(PosOf(r, *node), "a colour table is a list of 34 colours or a table "
                                          "of entries by name");
        }
    }
}

void ReadTitle(Reader& r, const toml::table& t) {
    CheckKeys(r, t, {"lines"}, "[title]");
    const toml::node* node = t.get("lines");
    if (!node) return;
    const toml::array* lines = node->as_array();
    if (!lines || lines->size() > static_cast<size_t>(kTitleLines)) {
        r.diag.Error(PosOf(r, *node), "the title screen is a list of at most 25 lines");
        return;
    }
    // The index is also the line's place on the screen, so a line with an error leaves its own
    // place unset and does not move the ones after it.
    for (size_t i = 0; i < lines->size(); ++i) {
        const toml::node& line = *lines->get(i);
        const auto s = GetString(r, line, "a title line");
        if (!s) continue;
        const TextOrigin o = OriginOf(r, line);
        std::string_view text = *s;
        std::string selector;
        int skipped = 0;
        // A leading "{" always opens a colour selector. With "{5}   BUDGET", `close` is 2 and
        // `inside` is "5", so the entry is 5, `skipped` is 3, and the nine characters "   BUDGET"
        // remain as the text.
        if (!text.empty() && text.front() == '{') {
            const size_t close = text.find('}');
            // Without a closing brace `inside` is empty, and the test of `close` below reports the
            // line.
            const std::string_view inside = text.substr(1, close == std::string_view::npos ? 0 : close - 1);
            int entry = sheet::FindColourEntry(inside);
            // At most two digits are accepted, so atoi gets no more than 99, and the check below
            // turns away 34 and up.
            if (entry < 0 && !inside.empty() &&
                std::all_of(inside.begin(), inside.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                inside.size() <= 2)
                entry = std::atoi(std::string(inside).c_str());
            if (close == std::string_view::npos || entry < 0 || entry >= sheet::kColourEntries) {
                r.diag.Error(InText(r, o, 0, 0), "a title line's colour is {N} (0 to 33) or {name} "
                                                 "of a colour-table entry");
                continue;
            }
            // A name or a number such as "05" is rewritten in one form, here "{5}", so the stored
            // title holds entries by plain number only.
            selector = "{" + std::to_string(entry) + "}";
            // Counted before the prefix is removed, and in characters, not bytes, so that an error
            // in the remaining text is reported at its true column in the source.
            skipped = CharacterColumn(text, close + 1);
            text.remove_prefix(close + 1);
        }
        auto shown = ToCodePage(r, text, InText(r, o, 0, skipped));
        if (!shown) continue;
        // The width is that of the shown text alone: the selector takes no column, so a line may
        // have 80 characters besides it.
        if (static_cast<int>(shown->size()) > kTitleWidth) {
            r.diag.Error(PosOf(r, line), TooLong("a title line", shown->size(), kTitleWidth));
            continue;
        }
        r.app.title[i] = selector + *shown;
    }
}

}  // namespace sheetbuild::detail
