// [messages]: the message table, the standard texts with the source's own by number; and
// [functions]: the add-in function table.
#include <algorithm>
#include <charconv>

#include "calc/app_functions.h"
#include "calc/opcodes.h"
#include "sheetbuild/reader.h"
#include "core/messages.h"
#include "ui/messages.h"

namespace sheetbuild::detail {
namespace {

// Builds the message table and the add-in function table from their source sections. Messages
// start as the full standard set, and the source's entries are laid over it by number. Functions
// start from an emptied registry in calc, and each accepted one is both registered there and
// recorded in r.app. A refused entry is reported and skipped, so the entries after it are still
// read.
constexpr int kMaxFunctionName = 254;  // a 256-byte record: the code, the name, its NUL

// The whole key must be a number: "12a" stops short of the end, while an empty or overflowing key
// fails outright. "007" gives 7, and "-5" parses but falls to the caller's range check.
std::optional<int> Number(std::string_view key) {
    int n = 0;
    const auto res = std::from_chars(key.data(), key.data() + key.size(), n);
    if (res.ec != std::errc{} || res.ptr != key.data() + key.size()) return std::nullopt;
    return n;
}

}  // namespace

void ReadMessages(Reader& r, const toml::table* t) {
    std::vector<MessageText> messages;
    // A text is what its 80-byte slot holds: the file keeps no more (one standard text is
    // a character longer).
    for (const ui::StandardMessage& m : ui::StandardMessages())
        messages.push_back({m.number, std::string(m.text).substr(0, core::kMaxMessageLength), m.resident, false});
    if (t) {
        for (auto&& [key, node] : *t) {
            const auto number = Number(key.str());
            if (!number || *number < 1 || *number > 32767) {
                r.diag.Error(PosOf(r, key), "a message is named by its number, 1 to 32767");
                continue;
            }
            if (core::BuiltInText(*number)) {
                r.diag.Error(PosOf(r, key), "message " + std::to_string(*number) +
                                                " is built into the program; its text cannot change");
                continue;
            }
            // An entry is either the bare text or a table with the text and a resident flag; from
            // here on text points at the right node for both.
            const toml::node* text = &node;
            // Stays empty when the flag is not given, which differs from false: a standard message
            // then keeps its own flag, and a new message becomes non-resident.
            std::optional<bool> resident;
            if (const toml::table* tt = node.as_table()) {
                CheckKeys(r, *tt, {"text", "resident"}, "a message");
                text = tt->get("text");
                if (!text) {
                    r.diag.Error(PosOf(r, node), "a message needs its text");
                    continue;
                }
                if (const toml::node* res = tt->get("resident")) resident = GetBool(r, *res, "resident");
            }
            const auto s = GetText(r, *text, "the message", core::kMaxMessageLength);
            if (!s) continue;
            auto it = std::find_if(messages.begin(), messages.end(),
                                   [&](const MessageText& m) { return m.number == *number; });
            if (it == messages.end()) {
                messages.push_back({*number, *s, resident.value_or(false), true});
            } else {
                it->text = *s;
                if (resident) it->resident = *resident;
                it->overridden = true;
            }
        }
    }
    // New messages were appended after the standard ones, so the table is put back in number order
    // here.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const MessageText& a, const MessageText& b) { return a.number < b.number; });
    r.app.messages_overridden = static_cast<int>(
        std::count_if(messages.begin(), messages.end(), [](const MessageText& m) { return m.overridden; }));
    r.app.messages = std::move(messages);
}

void ReadFunctions(Reader& r, const toml::table& t) {
    calc::ClearAppFunctions();
    for (auto&& [key, node] : t) {
        auto name = ToCodePage(r, key.str(), PosOf(r, key));
        if (!name) continue;
        // Only ASCII letters are raised, so "@foo" is checked, registered and stored as "@FOO";
        // other code page characters stay as they are.
        for (char& c : *name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (name->size() < 2 || name->front() != '@' ||
            name->find_first_of(" \t+-*/^=<>&(),;\"#") != std::string::npos) {
            r.diag.Error(PosOf(r, key), "an add-in function is named like \"@NAME\"");
            continue;
        }
        if (static_cast<int>(name->size()) > kMaxFunctionName) {
            r.diag.Error(PosOf(r, key), TooLong("the function's name", name->size(), kMaxFunctionName));
            continue;
        }
        if (calc::FindFunction(*name) >= 0) {
            r.diag.Error(PosOf(r, key), Quoted(*name) + " is a function of the program's own");
            continue;
        }
        // The range is inclusive, hence the -1: there are exactly as many codes as
        // kAppFunctionEntries.
        const auto code = GetIntegerIn(r, node, "the function's code", calc::kAppFunctionCodeBase,
                                       calc::kAppFunctionCodeBase + calc::kAppFunctionEntries - 1);
        if (!code) continue;
        // A code belongs to one function. The table iterates in key order, so of two names with
        // the same code the one that sorts first keeps it, wherever they stand in the source.
        const auto same = std::find_if(r.app.functions.begin(), r.app.functions.end(),
                                       [&](const AddInFunction& f) { return f.code == *code; });
        if (same != r.app.functions.end()) {
            r.diag.Error(PosOf(r, node), "code " + std::to_string(*code) + " is taken by " + same->name);
            continue;
        }
        r.app.functions.push_back({*code, *name});
        (void)calc::RegisterAppFunction(*code, *name);
    }
    // Codes are unique by now, so the order is fully determined without a stable sort.
    std::sort(r.app.functions.begin(), r.app.functions.end(),
              [](const AddInFunction& a, const AddInFunction& b) { return a.code < b.code; });
}

}  // namespace sheetbuild::detail
