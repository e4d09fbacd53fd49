// One small application source per feature of the source format, for the round trips of
// the writer, the application file and dump --source.
#pragma once

namespace sheetbuild::testing {

// One row of the table below, which takes its length from its initializer, so a new feature needs
// just a new row. The sources use several forms for the same thing, and these should survive an
// edit: a command is a word or a number, "VQ" is a table with a box and items while "OWN" is a
// bare list of items, and a message is a string or a table.
struct Feature {
    // Names the row, not the application: "hidden columns" contains a blank, while its source
    // calls the application HIDDEN.
    const char* name;
    // The complete source text. In the raw strings backslashes and quotes stand as they are, so
    // '\G' is a backslash and a G. Settings in a source govern how its own cells read: the
    // "settings" row makes the comma the decimal point and the semicolon the argument separator,
    // so @TAX(2;3)+1,5 has two arguments and adds one and a half. Change the separators and the
    // cells together.
    const char* source;
};

// One small source per feature of the format; each starts with its [application].
inline const Feature kFeatures[] = {
    {"minimal", "[application]\nname = \"MIN\"\n"},
    {"names", R"T([application]
name = "NAMES"
[sheet]
last_row = 80
[names]
rate = "B4"
table = "A10..D20"
"!work" = "H1..H9"
log = "C30..E*"
[cells]
c = '''
B4   0.05                  | input percent:2
B5   +RATE*@SUM(TABLE)
B6   @COUNT(LOG)
'''
)T"},
    {"menus", R"T([application]
name = "MENUS"
[[macros]]
name = '\G'
at = "H1"
lines = ['{GOTO}B3~']
[menus]
"/" = [
  { text = "&Go", description = "Go to the figures", macro = '\G' },
  { text = "&File", items = [
    { text = "&Save", command = "save", access = "macro-only" },
    { text = "&Box", command = 1001, box = [10, 2, 20, 3] },
  ] },
  { text = "&Form", type = 4, items = [ { text = "&Amount", type = 12, command = 7 }, { text = "&OK", type = 8 } ] },
  { text = "&Quit", items = [ { text = "&No", command = "return" }, { text = "&Yes", command = "quit" } ] },
]
"VQ" = { box = [10, 0, 0, 1], items = [
  { text = "&Return", command = "return" },
  { text = "&Quit", command = "confirm-quit" },
] }
"OWN" = [ { text = "&A", command = 2000 } ]
[messages]
124 = "Which file?"
500 = { text = "Own message", resident = true }
3 = { text = "Invalid cell or range address", resident = true }
)T"},
    {"templates", R"T([application]
name = "TEMPL"
[cells]
c = '''
B3   100                   | input currency:0
B4                         | input underscores
B5   45672                 | input date:1
'''
[[macros]]
name = '\0'
at = "H1"
lines = ['{TEMPLATETABLE TEMPLATES}']
[[macros]]
name = '\@'
at = "H3"
lines = ['{GOTO}B3~']
[templates]
at = "E21"
rows = [
  { range = "B3", mask = "#########", validation = "+E20<=0", help = 12 },
  { range = "B4", mask = "99" },
  { range = "B5" },
]
)T"},
    {"hidden columns", R"T([application]
name = "HIDDEN"
[sheet]
last_column = "M"
column_width = 11
widths = { A = 24, c = 3 }
hidden = ["G", "J..L"]
format = "fixed:2 thousands"
label_prefix = "^"
protection = false
recalculation = "manual"
save_mode = "everything"
pointer = "B3"
[cells]
c = '''
A1   ^Centred
A2   \=
A3   \=
B1   'a | b |
B2   "right                | unprotected
B3   |hidden text
B4   'typed                | input
C1   1.5
C2   5                     | real
C3   -7                    | secured dots highlight
C4   12                    | attributes:2408/4000/0A12
'''
)T"},
    {"iteration", R"T([application]
name = "ITER"
[sheet]
iterations = 20
[cells]
c = '''
A1   +B1/2+1
B1   +A1*0.5
C1   +A1+B1                | integers
D1   @IF(A1>1,@CHOOSE(1,"x","y"),@ROUND(B1,2))
'''
)T"},
    {"settings", R"T([application]
name = "SET"
data_extension = "DAT"
help_file = "SET.HLP"
zero_text = "'nil"
strings = ["one", "", "three"]
[settings]
pull_down_menus = true
bell_off = true
currency = "EUR "
currency_position = "after"
decimal_point = ","
thousands_separator = "."
argument_separator = ";"
security = 0x21
in_cell_editing = 7
mouse_delay = -1
encryption_key = { scrambled = "5A3C96000102030405060708090A0B0C0D0E0F10" }
raw = { 52 = "01 02", 188 = "ff ff" }
[colours]
colour = { cells = "white on blue", 33 = 7 }
monochrome = { error = "blink white on black" }
[title]
lines = ["", "{panel}   Settings", "{3}in colour 3", "no colour"]
[functions]
"@TAX" = 156
"@DUTY" = 200
[cells]
c = '''
A1   @TAX(2;3)+1,5
A2   1.234,5
'''
)T"},
};

}  // namespace sheetbuild::testing
