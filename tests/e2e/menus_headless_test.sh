#!/usr/bin/env bash
# Menus, dialogs and pop-ups of applications built with sheetbuild (with their initial data
# files), run headless by sheetrun from key scripts; each run's screen (and its attributes
# where colours matter) is compared. Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
builder="$build/sheetbuild"
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8  # cells are counted in characters

# make NAME: builds $work/NAME.toml (read from standard input) into $work/NAME.OVR.
make() {
    cat >"$work/$1.toml"
    "$builder" build "$work/$1.toml" -o "$work/$1.OVR" >"$work/build.$1.log" 2>&1 ||
        { fail "sheetbuild build $1: $(cat "$work/build.$1.log")"; return 1; }
}

# run NAME KEYS: runs the application with the key script; the screen lands in $work/out,
# its attributes (two hex digits a cell) in $work/attrs.
run() {
    local rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_KEYS="$2" \
        SHEETRUN_SCREEN="$work/dump" SHEETRUN_SCREEN_ATTRS=1 SHEETRUN_DRIVES="D=$work" \
        "$program" "D:\\$1" >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" = 0 ] || fail "$1 with $2: exit status $rc: $(cat "$work/stderr")"
    sed '/^-- attributes --$/,$d' "$work/dump" >"$work/out"
    sed '1,/^-- attributes --$/d' "$work/dump" >"$work/attrs"
}
row() { sed -n "$(($1 + 1))p" "$work/out"; }  # ROW (from 0)
cells() {                                     # ROW COLUMN COUNT
    local r
    r=$(row "$1")
    printf '%s' "${r:$2:$3}"
}
attr() { sed -n "$(($1 + 1))p" "$work/attrs" | cut -c"$((2 * $2 + 1))-$((2 * $2 + 2))"; }  # ROW COLUMN
expect_row() {  # ROW TEXT WHAT
    [ "$(row "$1")" = "$2" ] || fail "$3: row $1 is '$(row "$1")', not '$2'"
}

# Colours of the menus, chosen apart: menu 0x70, highlight 0x1F, hot key 0x74, highlighted
# hot key 0x1E, descriptions 0x30, shadows 0x08, dialogs 0x3F / highlight 0x4F.
colours='[colours]
colour = { menu = 0x70, menu_highlight = 0x1F, menu_hot_key = 0x74, menu_highlight_hot_key = 0x1E, menu_description = 0x30, shadow = 0x08, dialog = 0x3F, dialog_highlight = 0x4F }'

# --- Ring menus ----------------------------------------------------------------------------
make RING <<TOML
[application]
name = "RING"
[settings]
ask_before_quit = false
$colours
[menus]
"/" = [
  { text = "&Alone", description = "A menu of one item", items = [
    { text = "&Only", description = "The one item", command = "return" } ] },
  { text = "&Keys", description = "Hot keys", items = [
    { text = "&Save", description = "The first with S", items = [ { text = "&First", command = "return" } ] },
    { text = "&Send", description = "The second with S", items = [ { text = "&Second", command = "return" } ] },
    { text = "&Disabled", command = "return", access = "disabled" },
    { text = "&Macro only", command = "return", access = "macro-only" },
    { text = "&Graph", description = "Pictures", command = 5026 } ] },
  { text = "&Long", description = "Longer than a row", items = [
    { text = "&Axxxxxxxxxxx", command = "return" }, { text = "&Bxxxxxxxxxxx", command = "return" },
    { text = "&Cxxxxxxxxxxx", command = "return" }, { text = "&Dxxxxxxxxxxx", command = "return" },
    { text = "&Exxxxxxxxxxx", command = "return" }, { text = "&Fxxxxxxxxxxx", command = "return" },
    { text = "&Gxxxxxxxxxxx", command = "return" }, { text = "&Hxxxxxxxxxxx", command = "return" } ] },
  { text = "&Run", description = "A macro", macro = "A1" },
]
TOML

run RING '/a{RIGHT}{LEFT}{HOME}{END}{UP}'
expect_row 1 "Only" "a ring of one item"
expect_row 2 "The one item" "its description"
[ "$(attr 1 0)$(attr 1 1)" = "1E1F" ] || fail "the one item stays highlighted: $(attr 1 0)$(attr 1 1)"
run RING '/a~'
expect_row 1 "" "choosing it closes the menu"

run RING '/k'
expect_row 1 "Save Send Graph" "lower-case k opens Keys; Disabled and Macro-Only items are not shown"
run RING '/kdm'
expect_row 1 "Save Send Graph" "the hot keys of hidden items choose nothing"
run RING '/k{END}s'
expect_row 1 "First" "S chooses the first of two items with it, wherever the highlight stands"
run RING '/k{RIGHT}s'
expect_row 1 "First" "from the second item too"
run RING '/kg'
expect_row 1 "Save Send Graph" "a 5000-series command rings and stays"

run RING '/l{END}'
expect_row 1 "Axxxxxxxxxxx Bxxxxxxxxxxx Cxxxxxxxxxxx Dxxxxxxxxxxx Exxxxxxxxxxx Fxxxxxxxxxxx" "a long ring"
expect_row 2 "Gxxxxxxxxxxx Hxxxxxxxxxxx" "continues on the next row"
[ "$(attr 2 14)" = "1F" ] || fail "the highlight follows onto that row: $(attr 2 14)"

run RING '/l{ESC}'
expect_row 1 "Alone Keys Long Run" "Esc backs out one level"
expect_row 2 "Longer than a row" "the level's description"
run RING '/l{ESC}{ESC}'
expect_row 1 "" "and out of the menu"

# A macro item hands its cell to the macro engine and closes the menu; the next "/" starts
# at the top level (only macro menus mark a menu for re-entry).
run RING '/r'
expect_row 1 "" "a macro item closes the menu"
run RING '/r/'
expect_row 1 "Alone Keys Long Run" "the menu again"
[ "$(attr 1 1)" = "1F" ] || fail "from its first item"

# --- The builder's default menus: a source without [menus] --------------------------------
make PLAIN <<TOML
[application]
name = "PLAIN"
TOML
run PLAIN '/'
expect_row 1 "Worksheet Range File Quit" "the default main menu"
expect_row 2 "Global settings, columns and titles" "its first description"
run PLAIN '/wg'
expect_row 1 "Protection Recalculation Zero" "Worksheet Global"
run PLAIN '/wgr{RIGHT}'
expect_row 1 "Automatic Manual" "Recalculation"
expect_row 2 "Only when asked for" "Manual's description"
run PLAIN '/fc'
expect_row 1 "Copy Add Subtract" "File Combine"
run PLAIN '/wgrm'
expect_row 1 "" "a command that runs closes the menu"
run PLAIN '/fs'
expect_row 1 "Get Save Combine Xtract Erase Directory Mode Restart" "a command still to come stays"
run PLAIN '/fg'
expect_row 1 "Enter file name to Get:" "Get asks for its file"

# With pull-down menus the default "VQ" confirmation is a box at column 10, the bar stays
make PLAINBAR <<TOML
[application]
name = "PLAINBAR"
[settings]
pull_down_menus = true
ask_before_quit = true
TOML
run PLAINBAR '/qy'
expect_row 0 "Worksheet Range File Quit" "the bar under the Quit confirmation"
grep -q '^        │ Return     │' "$work/out" || fail "the confirmation's box at column 10: $(cat "$work/out")"
run PLAINBAR '/qyr'
grep -q 'READY' "$work/out" || fail "Return in the confirmation goes back to the worksheet"
grep -q 'Return' "$work/out" && fail "and its box is gone: $(cat "$work/out")"

# --- Pull-down menus -----------------------------------------------------------------------
make BAR <<TOML
[application]
name = "BAR"
[settings]
ask_before_quit = false
pull_down_menus = true
side_step = true
$colours
[menus]
"/" = [
  { text = "&File", description = "Files", items = [
    { text = "&Get", description = "Load a file", command = "return" },
    { text = "&Save", description = "First line  second line  third line", command = "return" } ] },
  { text = "&Two", description = "A command on the bar", command = "return" },
  { text = "&Edit", items = [ { text = "&Undo", command = "return" } ] },
  { text = "&Aaaaaaaaaaaaaaaaaaaaa", items = [ { text = "&X", command = "return" } ] },
  { text = "&Bbbbbbbbbbbbbbbbbbbbb", items = [ { text = "&Y", command = "return" } ] },
  { text = "&Last", items = [ { text = "&An item of twenty ch", command = "return" } ] },
]
TOML

run BAR ''
expect_row 0 "File Two Edit Aaaaaaaaaaaaaaaaaaaaa Bbbbbbbbbbbbbbbbbbbbb Last" "the menu bar on line 1"
run BAR '/{DOWN}'
[ "$(cells 2 2 3)" = "Get" ] || fail "Down on the bar opens the box: '$(cells 2 2 3)'"
[ "$(cells 1 0 1)" = "┌" ] || fail "the box's frame: '$(cells 1 0 1)'"
run BAR '/{DOWN}{DOWN}'
[ "$(attr 3 3)" = "1F" ] || fail "Down in the box: the next item"
# right of File's box (columns 0 to 13, its shadow to 15), its first line on Save's row
[ "$(cells 3 19 10)" = "First line" ] || fail "a description in its window: '$(row 3)'"
[ "$(cells 4 19 11)" = "second line" ] || fail "its second line: '$(row 4)'"
[ "$(cells 5 19 10)" = "third line" ] || fail "its third line: '$(row 5)'"
run BAR '/{DOWN}{RIGHT}'
[ "$(attr 0 6)" = "1F" ] || fail "side-step onto Two, a command: highlighted"
[ "$(cells 2 2 3)" != "Get" ] || fail "and the box closed"
row 2 | grep -q 'Undo' && fail "a command on the bar opens nothing"
run BAR '/{DOWN}{LEFT}'
row 2 | grep -q 'An item' || fail "Left from File's box side-steps round to Last: '$(row 2)'"
run BAR '/{END}{DOWN}'
# Last stands at column 58: under it the box would pass column 72; moved left, it ends at 69
[ "$(cells 2 48 20)" = "An item of twenty ch" ] || fail "the box near the right edge: '$(row 2)'"
[ "$(cells 1 69 1)" = "┐" ] || fail "its frame ends at 69: '$(row 1)'"
run BAR '/{CLICK 5 0}'
grep -q 'READY' "$work/out" || fail "a click on Two, a command on the bar, chooses it"
run BAR '/{CLICK 11 0}'
row 2 | grep -q 'Undo' || fail "a click on Edit opens its box: '$(row 2)'"
run BAR '/{CLICK 1 0}{CLICK 3 3}'
expect_row 0 "File Two Edit Aaaaaaaaaaaaaaaaaaaaa Bbbbbbbbbbbbbbbbbbbbb Last" "a click on Save chose it"
grep -q 'READY' "$work/out" || fail "the menu is closed after the click on Save"
run BAR '/{DOWN}{CLICK 40 15}'
grep -q 'READY' "$work/out" || fail "a click outside closes the menu"
[ "$(cells 2 2 3)" != "Get" ] || fail "and its box"

# --- Dialogs -------------------------------------------------------------------------------
# Deep: eight levels, each a box with a dialog beside it, fill the sixteen pop-up windows;
# the ninth level's box is the seventeenth.
deep='{ text = "&Return", command = "return" }'
for level in 8 7 6 5 4 3 2 1; do
    deep="{ type = 4, text = \"D$level\", box = [$((36 + 4 * level)), $((level + 1)), 12, 5], items = [ { type = 21, text = \"Level $level\", box = [$((38 + 4 * level)), $((level + 2)), 0, 0] } ] }, { text = \"&Next\", items = [ $deep ] }"
done
make BOXES <<TOML
[application]
name = "BOXES"
[settings]
ask_before_quit = false
pull_down_menus = true
dialog_display = true
$colours
[menus]
"/" = [
  { text = "&Options", items = [
    { type = 4, text = "Options", box = [20, 5, 50, 12], items = [
      { type = 15, text = "&Inverted", command = 41, box = [22, 7, 3, 0] },
      { type = 14, text = "&Bell off", command = 42, box = [22, 8, 1, 0] },
      { type = 12, text = "&Left", command = 43, box = [40, 7, 0, 0] },
      { type = 12, text = "&Right", command = 43, box = [40, 8, 2, 0] },
      { type = 16, text = "&Header", command = 31, box = [22, 10, 10, 19] } ] },
    { text = "&Apply", command = 1000 } ] },
  { text = "&Edge", items = [
    { type = 4, text = "Edge", box = [56, 5, 24, 6], items = [ { type = 21, text = "At the edge", box = [58, 7, 0, 0] } ] } ] },
  { text = "&Near", items = [
    { type = 4, text = "Near", box = [55, 5, 24, 6], items = [ { type = 21, text = "Near the edge", box = [57, 7, 0, 0] } ] } ] },
  { text = "&Deep", items = [ $deep ] },
]
TOML

run BOXES '/{DOWN}'
[ "$(cells 15 28 34)" = " Press F2 (EDIT) to edit settings " ] || fail "the view state's line: '$(row 15)'"
[ "$(cells 7 22 12)" = "[X] Inverted" ] || fail "an inverted check box shows X while its bit is clear: '$(row 7)'"
[ "$(cells 10 22 19)" = "Header [··········]" ] || fail "a text field filled with 0xFA: '$(row 10)'"
run BOXES '/{DOWN}{F2}~'
[ "$(cells 7 22 4)" = "[ ] " ] || fail "choosing it sets the bit (mask 4 for value 3): '$(row 7)'"
[ "$(cells 15 49 8)" = "   OK   " ] || fail "the edit state's OK: '$(row 15)'"
[ "$(cells 15 59 8)" = " CANCEL " ] || fail "the edit state's CANCEL: '$(row 15)'"
changes='/{DOWN}{F2}brhReport~'
settings() { printf '%s' "$(cells 8 22 4)$(cells 8 40 4)$(cells 10 22 19)"; }
run BOXES "$changes"
[ "$(settings)" = "[X] (*) Header [Report····]" ] || fail "three settings changed: '$(row 8)' '$(row 10)'"
run BOXES "$changes"'{ESC}'
[ "$(settings)" = "[ ] ( ) Header [··········]" ] || fail "Esc puts all three back: '$(row 8)' '$(row 10)'"
[ "$(cells 15 28 34)" = " Press F2 (EDIT) to edit settings " ] || fail "back in the view state"
run BOXES "$changes"'{END}{UP}~'
[ "$(settings)" = "[X] (*) Header [Report····]" ] || fail "OK keeps them: '$(row 8)' '$(row 10)'"
[ "$(cells 15 28 34)" = " Press F2 (EDIT) to edit settings " ] || fail "OK: back in the view state"
# A dialog reaching the last column has no shadow on its right (which would wrap into the
# next rows' first columns); one ending a column before the edge has one shadow column.
run BOXES '/{RIGHT}{DOWN}'
[ "$(cells 5 56 1)$(cells 5 79 1)" = "┌┐" ] || fail "the dialog at the right edge: '$(row 5)'"
[ "$(attr 11 58)" = "08" ] || fail "its shadow below"
for r in 6 7 8 9 10 11; do
    [ "$(attr $r 0)$(attr $r 1)" != "0808" ] || fail "a shadow wrapped into row $r"
done
[ "$(attr 6 0)" = "$(attr 13 0)" ] || fail "the first column keeps its colour"
run BOXES '/{RIGHT}{RIGHT}{DOWN}'
[ "$(cells 5 55 1)$(cells 5 78 1)" = "┌┐" ] || fail "the dialog near the edge: '$(row 5)'"
[ "$(attr 6 79)" = "08" ] || fail "one shadow column at 79"
[ "$(attr 7 0)" != "08" ] || fail "and nothing wrapped"

run BOXES '/{END}{DOWN}nnnnnnn'
cp "$work/dump" "$work/eight"
run BOXES '/{END}{DOWN}nnnnnnnn'
cmp -s "$work/eight" "$work/dump" || fail "the seventeenth pop-up window changed the screen"
run BOXES '/{END}{DOWN}nnnnnnnnr'
grep -q 'READY' "$work/out" || fail "its level works without its box: Return chosen"
[ "$(cells 2 40 1)" != "┌" ] || fail "every window closed: '$(row 2)'"


finish menus_headless
