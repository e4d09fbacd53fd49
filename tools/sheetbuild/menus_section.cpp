// [menus]: the main menu and the named menus, as trees of items.
#include <algorithm>

#include "sheetbuild/default_menus.h"
#include "sheetbuild/reader.h"
#include "ui/menu_commands.h"

namespace sheetbuild::detail {
namespace {

// Reads the menu tables of a source into trees of items and completes them with the standard menus
// the source leaves out. ReadMenus drives the work; ReadItems and ReadItem call each other down
// each tree, and the smaller readers fill in an item's target and box. The standard menus are
// parsed from a built-in text and pass through the same readers. Mistakes go to the shared
// diagnostics and reading carries on, so one run can report several. The finished menus and their
// item total end up in r.app.
constexpr int kMaxItemText = 75;  // "&" included
constexpr int kMaxDescription = 200;
constexpr int kMaxLevels = 13;    // the top level and 12 opened below it
constexpr std::string_view kDefaultsFile = "<standard menus>";

struct Access {
    const char* name;
    uint8_t state;
};
constexpr Access kAccessStates[] = {
    {"enabled", 0}, {"removed", 1}, {"macro-only", 2}, {"disabled", 3}, {"never", 4},
};

// Takes the character after "&", or the first one when there is no "&", and raises ASCII lower
// case: "E&xit" gives 'X', "Save" gives 'S'. The text must not be empty or end in "&"; ReadItem
// checks both before calling.
char HotKey(std::string_view text) {
    const size_t amp = text.find('&');
    const char c = amp == std::string_view::npos ? text.front() : text[amp + 1];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

void ReadCommand(Reader& r, const toml::node& node, MenuItem& item) {
    if (const auto* i = node.as_integer()) {
        if (!ui::KnownMenuCommand(static_cast<int>(i->get()))) {
            r.diag.Error(PosOf(r, node), "unknown command code " + std::to_string(i->get()) +
                                             " (the program's commands are 1000 to 1142, the "
                                             "further series 2000 to 5999)");
            return;
        }
        item.command = static_cast<int16_t>(i->get());
        return;
    }
    const auto name = GetString(r, node, "a command");
    if (!name) return;
    const int code = ui::MenuCommandCode(*name);
    if (code < 0) {
        std::string nearest;
        int best = 3;  // at most two letters off
        // Each hit lowers the limit, so the nearest name wins and the first of equals is kept. If
        // no name comes under 3, nearest stays empty and the message makes no suggestion.
        for (const ui::MenuCommand& c : ui::MenuCommands())
            if (c.name)
                if (const int d = Distance(*name, c.name); d < best) best = d, nearest = c.name;
        r.diag.Error(PosOf(r, node),
                     "unknown command " + Quoted(*name) +
                         " (a command's name, or its code as a number)" +
                         (nearest.empty() ? "" : "; did you mean " + Quoted(nearest) + "?"));
        return;
    }
    item.command = static_cast<int16_t>(code);
}

// A macro item has no field for a column of its own: command holds the column and macro_row the
// row. Range names are tried before addresses, so a name that also reads as an address means the
// range, and its first cell is taken.
void ReadMacro(Reader& r, const toml::node& node, MenuItem& item) {
    const auto text = GetString(r, node, "a macro");
    if (!text) return;
    if (const NameDefinition* d = FindDefinedName(r, *text)) {
        item.command = d->range.first_column;
        item.macro_row = d->range.first_row;
        return;
    }
    int16_t column = 0, row = 0;
    // This parse only decides whether the text has the form of an address on the sheet; ParseCell
    // then gives the cell that is stored. If ParseCell fails, the item is left as it was and the
    // error below is not added.
    if (sheet::ParseAddress(*text, column, row, sheet::Bounds::kAnywhere) &&
        column <= sheet::kLastSheetColumn) {
        if (ParseCell(r, *text, PosOf(r, node), column, row)) item.command = column, item.macro_row = row;
        return;
    }
    r.diag.Error(PosOf(r, node), "the macro " + Quoted(*text) + " is not a range name of the "
                                 "source or a cell address");
}

std::vector<MenuItem> ReadItems(Reader& r, const toml::node& node, int level);

// Each value must fit a byte. A refused value leaves its own byte unchanged while the others are
// still stored.
void ReadBox(Reader& r, const toml::node& node, std::array<uint8_t, 4>& box) {
    const toml::array* a = node.as_array();
    if (!a || a->size() != 4) {
        r.diag.Error(PosOf(r, node), "box is [column, row, width, height]");
        return;
    }
    for (size_t i = 0; i < 4; ++i)
        if (const auto v = GetIntegerIn(r, *a->get(i), "a box value", 0, 255))
            box[i] = static_cast<uint8_t>(*v);
}

// Yields nothing only when the node is not a table or its text is missing or unusable. Later
// errors are reported but the item is still returned, so its other keys and its children get
// checked in the same run.
std::optional<MenuItem> ReadItem(Reader& r, const toml::node& node, int level) {
    const toml::table* t = node.as_table();
    if (!t) {
        r.diag.Error(PosOf(r, node), "a menu item is a table: { text = \"&Save\", command = \"save\" }");
        return std::nullopt;
    }
    CheckKeys(r, *t, {"text", "description", "command", "macro", "items", "access", "box", "type"},
              "a menu item");
    MenuItem item;
    item.pos = PosOf(r, node);
    const toml::node* text = t->get("text");
    if (!text) {
        r.diag.Error(item.pos, "a menu item needs its text");
        return std::nullopt;
    }
    const auto s = GetText(r, *text, "the item's text", kMaxItemText);
    if (!s) return std::nullopt;
    if (s->empty() || s->back() == '&' || std::count(s->begin(), s->end(), '&') > 1) {
        r.diag.Error(PosOf(r, *text), "an item's text is not empty and has at most one \"&\", "
                                      "before its hot key");
        return std::nullopt;
    }
    item.text = *s;
    item.hot_key = HotKey(item.text);
    if (const toml::node* d = t->get("description"))
        if (const auto ds = GetText(r, *d, "the item's description", kMaxDescription)) item.description = *ds;

    const toml::node* command = t->get("command");
    const toml::node* macro = t->get("macro");
    const toml::node* items = t->get("items");
    const toml::node* type = t->get("type");
    std::optional<int> given_type;
    if (type) given_type = GetIntegerIn(r, *type, "type", 0, 255);
    // Dialog entries and the other node types keep their command word as a number.
    const bool other_type = given_type && *given_type > 2;
    if (command && macro) r.diag.Error(item.pos, "a menu item runs a command or a macro, not both");
    if (macro && items) r.diag.Error(item.pos, "a macro item has no items of its own");
    if (!command && !macro && !items && !other_type)
        r.diag.Error(item.pos, "a menu item needs a command, a macro or items");
    // A first guess from the keys present: a macro outranks a command, and items alone give 0. An
    // item with both a command and items is therefore type 1.
    item.type = macro ? 2 : command ? 1 : 0;
    // With type = 5, command = 7 is stored as it stands; with type = 1 or no type, the same 7 must
    // pass the known-command check in ReadCommand. A command given by name takes that path for
    // every type.
    if (command && other_type && command->is_integer()) {
        if (const auto v = GetIntegerIn(r, *command, "the command word", -32768, 32767))
            item.command = static_cast<int16_t>(*v);
    } else if (command) {
        ReadCommand(r, *command, item);
    }
    if (macro) ReadMacro(r, *macro, item);
    if (items) {
        // Levels count from 0, so an item at level 11 may open level 12, but one at level 12 may
        // not open a 13th. This also bounds the recursion.
        if (level + 1 >= kMaxLevels)
            r.diag.Error(PosOf(r, *items), "menus open at most 12 levels below the top level");
        else
            item.children = ReadItems(r, *items, level + 1);
    }
    if (const toml::node* a = t->get("access")) {
        // A number and a name reach the same states: 3 and "disabled" are equal. A refused value
        // leaves the item's access as it was.
        if (a->is_integer()) {
            if (const auto v = GetIntegerIn(r, *a, "access", 0, 4)) item.access = static_cast<uint8_t>(*v);
        } else if (const auto name = GetString(r, *a, "access")) {
            const auto it = std::find_if(std::begin(kAccessStates), std::end(kAccessStates),
                                         [&](const Access& x) { return *name == x.name; });
            if (it == std::end(kAccessStates))
                r.diag.Error(PosOf(r, *a), "access is \"enabled\", \"removed\", \"macro-only\", "
                                           "\"disabled\" or \"never\"");
            else
                item.access = it->state;
        }
    }
    if (const toml::node* b = t->get("box")) ReadBox(r, *b, item.box);
    // Must come after the type derived above, which a given type replaces.
    if (given_type) item.type = static_cast<int16_t>(*given_type);
    return item;
}

std::vector<MenuItem> ReadItems(Reader& r, const toml::node& node, int level) {
    std::vector<MenuItem> items;
    const toml::array* a = node.as_array();
    if (!a || a->empty()) {
        r.diag.Error(PosOf(r, node), "a menu is a list of items");
        return items;
    }
    for (const toml::node& n : *a)
        if (auto item = ReadItem(r, n, level)) items.push_back(std::move(*item));
    // The runner chooses the first item of a hot key: a second one is reached only by
    // moving to it.
    for (size_t i = 0; i < items.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (items[i].hot_key == items[j].hot_key && items[i].type < 20) {
                r.diag.Warning(items[i].pos, "the hot key " + std::string(1, items[i].hot_key) +
                                                 " is taken by an earlier item of this menu");
                break;
            }
    return items;
}

// Counts items at every depth: two items, one of them with three children, make 5.
int CountItems(const std::vector<MenuItem>& items) {
    int n = 0;
    for (const MenuItem& i : items) n += 1 + CountItems(i.children);
    return n;
}

}  // namespace

// t may be null when the source has no menus; every standard menu then comes from the default set.
void ReadMenus(Reader& r, const toml::table* t) {
    std::vector<NamedMenu> given;
    if (t) {
        std::vector<std::pair<const toml::key*, const toml::node*>> menus;
        for (auto&& [key, node] : *t) menus.emplace_back(&key, &node);
        // A toml++ table iterates in key order, so the keys are sorted by position to bring back
        // the order of the source. Menus with names of their own keep that order in the result.
        std::sort(menus.begin(), menus.end(),
                  [](const auto& a, const auto& b) { return a.first->source().begin < b.first->source().begin; });
        for (const auto& [key, node] : menus) {
            auto name = ToCodePage(r, key->str(), PosOf(r, *key));
            if (!name) continue;
            if (name->empty() || static_cast<int>(name->size()) > kMaxItemText) {
                r.diag.Error(PosOf(r, *key), "a menu's name is 1 to 75 characters");
                continue;
            }
            NamedMenu menu{*name, {}, {}, false};
            // A menu is its list of items, or a table with the items and the root's box.
            if (const toml::table* mt = node->as_table()) {
                CheckKeys(r, *mt, {"items", "box"}, "a menu");
                if (const toml::node* b = mt->get("box")) ReadBox(r, *b, menu.box);
                if (const toml::node* items = mt->get("items"))
                    menu.items = ReadItems(r, *items, 0);
                else
                    r.diag.Error(PosOf(r, *node), "a menu needs its items");
            } else {
                menu.items = ReadItems(r, *node, 0);
            }
            given.push_back(std::move(menu));
        }
    }
    // The standard menus the source left out come from the default set.
    const char* defaults = DefaultMenusSource();
    toml::table default_root = toml::parse(defaults, kDefaultsFile);
    // Shares the application and diagnostics with r but has its own file name and lines, so that
    // positions refer to the default text. The lines are views into that text, not copies.
    Reader dr(r.app, r.diag);
    dr.file = std::string(kDefaultsFile);
    for (std::string_view rest = defaults; !rest.empty();) {
        // The last line may lack a newline: find then gives npos, which min cuts to the remaining
        // size. "a\nb" yields "a" and "b".
        const size_t end = std::min(rest.find('\n'), rest.size());
        dr.lines.push_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::vector<NamedMenu> menus;
    // Standard menus come first, in the order of kStandardMenus. One given by the source replaces
    // the default whole, with no merging of items, and is erased from given so that only the
    // source's other menus remain to be appended.
    for (const std::string_view name : kStandardMenus) {
        const auto it = std::find_if(given.begin(), given.end(), [&](const NamedMenu& m) { return m.name == name; });
        if (it != given.end()) {
            menus.push_back(std::move(*it));
            given.erase(it);
        } else {
            // The default text must hold an entry for each standard name, since the node is used
            // without a test.
            const toml::node* node = default_root["menus"][name].node();
            menus.push_back({std::string(name), ReadItems(dr, *node, 0), {}, true});
        }
    }
    for (NamedMenu& m : given) menus.push_back(std::move(m));
    // Counted over the completed set, defaults included, and before the menus are moved away.
    r.app.menu_items = 0;
    for (const NamedMenu& m : menus) r.app.menu_items += CountItems(m.items);
    r.app.menus = std::move(menus);
}

}  // namespace sheetbuild::detail
