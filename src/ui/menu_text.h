// Item texts of menus and dialogs: "&" stands before the hot-key character and is not
// shown; "&&" is a literal "&". These rules are shared by the tree operations (paths,
// created items, the menu bar line) and by everything that draws an item.
//
//   "&File"   shown "File", hot key F (index 0)
//   "Sa&ve"   shown "Save", hot key V (index 2)
//   "R&&D"    shown "R&D", no hot key
//   "Quit"    shown "Quit", no hot key (a path still selects it by its Q)
#pragma once

#include <string>
#include <string_view>

namespace ui {

// The text as shown: without the marking "&", "&&" as one "&".
std::string ShownText(std::string_view text);
int ShownLength(std::string_view text);

// Where the hot key stands in the shown text, or -1 when the text marks none.
int HotKeyIndex(std::string_view text);
// The hot-key character in upper case (a-z only are changed), 0 when the text marks none.
char HotKey(std::string_view text);
// The character a path or a typed key selects the item by: its hot key, or, for a text that
// marks none, its first character; upper case. 0 for an empty text.
char PathKey(std::string_view text);

// A text for a created item: cut to 74 characters, with "&" put before the first
// character whose code is between 33 and 96 (a capital, a digit or a punctuation mark);
// a text without one is kept as it is. "Quit" becomes "&Quit", "ab1" "ab&1", "abc" stays.
constexpr int kCreatedTextLength = 74;
std::string MarkCreatedText(std::string_view text);

}  // namespace ui
