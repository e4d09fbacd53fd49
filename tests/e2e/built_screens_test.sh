#!/usr/bin/env bash
# Screens of applications built with sheetbuild, headless: each source is built with its
# initial data file, run with a key script, and its screen dump (text and attributes) is
# compared with the expected dump in screens/ (UPDATE=1 writes them anew; read the diff
# before committing it). The cases: every value format in a wide and a narrow column, two
# windows side by side and one above the other (with row numbers past 9999), titles frozen
# by the menu, and hidden columns skipped by the layout and refused in a title region.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

# screen NAME APP KEYS: runs APP headless with KEYS; the dump is compared with
# screens/NAME.txt. Standard error is left in $work/stderr.
screen() {
    local name=$1 app=$2 keys=$3 rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/$name.txt" \
        SHEETRUN_SCREEN_ATTRS=1 SHEETRUN_KEYS="$keys" "$program" "$app.OVR" \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" = 0 ] || fail "$name: exit status $rc: $(cat "$work/stderr")"
    same_as_expected "$name" "$work/$name.txt" "$here/screens/$name.txt"
}

# --- Formats: each in a column of 12 and one of 5 (stars where it does not fit) -----------
build_app FORMATS -o "$work/FORMATS.OVR" <<'TOML'
[application]
name = "FORMATS"
[settings]
negative_parentheses = true
[sheet]
protection = false          # the data file fills every cell
column_width = 12
widths = { A = 16, C = 5 }
[cells]
values = '''
A1   'currency:2
B1   1234.5          | currency:2
C1   1234.5          | currency:2
A2   'parentheses
B2   -1234.5         | currency:2 parentheses
C2   -1234.5         | currency:2 parentheses
A3   'percent:1
B3   0.1255          | percent:1
C3   0.1255          | percent:1
A4   'scientific:2
B4   9.995           | scientific:2
C4   9.995           | scientific:2
A5   'comma:0
B5   -1234567        | comma:0
C5   -1234567        | comma:0
A6   'general
B6   1234567890123
C6   0.5
A7   'fixed:3 plus
B7   2.5             | fixed:3 plus
C7   2.5             | fixed:3 plus
A8   'date:1, date:2
B8   45672           | date:1
C8   60              | date:2
A9   'time:1, time:2
B9   0.5458          | time:1
C9   0.9999          | time:2
A10  'yesno
B10  1               | yesno
C10  0               | yesno
A11  'bar
B11  3.7             | bar
C11  -2              | bar
A12  'blank-zero
B12  0               | fixed:2 blank-zero
C12  0               | fixed:2
A13  'ERR
C13  @ERR
A14  'a long label spills over the empty cells to its right
A15  'this label is cut where a value stands
C15  7
'''
TOML
screen formats FORMATS ''

# --- Two windows: side by side (F6 to the right one), one above the other -----------------
windows() {  # NAME SPLIT
    build_app "$1" -o "$work/$1.OVR" <<TOML
[application]
name = "$1"
[sheet]
protection = false
hidden = ["C"]
raw = { 0x12A8 = "02 00 $2 00 00 00" }   # two windows, split $2, not synchronised
[cells]
c = '''
A1   'Region
B1   'North
C1   'hidden
D1   'South
A2   'Sales
B2   120
C2   999
D2   80
A3   'Costs
B3   45
D3   30
A4   'Margin
B4   +B2-B3
D4   +D2-D3
A12345 'far down
'''
TOML
}
windows SIDE 01
screen side_by_side SIDE '{F6}{RIGHT}{DOWN}'
windows STACKED 02
screen stacked STACKED '{F6}{GOTO}A12345~'

# --- Titles and hidden columns ------------------------------------------------------------
build_app TITLES -o "$work/TITLES.OVR" <<'TOML'
[application]
name = "TITLES"
[sheet]
protection = false
hidden = ["D"]
[cells]
c = '''
A1   'Month
B1   'Plan
C1   'Actual
E1   'Notes
A2   'January
B2   100
C2   90
A3   'February
B3   110
C3   120
A40  'December
B40  150
C40  160
'''
TOML
# Both titles at B2 (row 1 and column A stay), then far down and right.
screen titles TITLES '{DOWN}{RIGHT}/WTB{DOWN 40}{RIGHT 8}'
# Vertical titles with the hidden column D left of the pointer: refused, nothing changes.
screen titles_refused TITLES '{RIGHT 4}/WTV'
[ "$(cat "$work/stderr")" = 'sheetrun: Hidden columns not allowed in title region' ] ||
    fail "titles over a hidden column: '$(cat "$work/stderr")'"

finish "screens of built applications"
