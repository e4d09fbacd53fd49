#!/usr/bin/env bash
# Working the sheet of applications built with sheetbuild, headless: pointer movement (Tab
# to the open cells, End jumps, the sheet's extent, hidden columns, Goto a range name, the
# screen move of Tab on a sheet without open cells), cell entry (an expression into a
# numeric input cell, the currency character, Y into a yes/no cell, the ^ prefix, a value
# over a formula, the kind lock) and recalculation after an entry, automatic and manual
# with CALC and the Calc key, Del, and the edit box of pull-down menus. Each case is its keys
# and what the screen shows after them.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

# run APP KEYS: headless in the work folder; the screen in $work/out.
run() {
    local rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out" \
        SHEETRUN_KEYS="$2" "$program" "$1.OVR" >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" = 0 ] || fail "$1 with $2: exit status $rc: $(cat "$work/stderr")"
}
row() { sed -n "$(($1 + 1))p" "$work/out"; }  # ROW (from 0)
# cases APP: reads "KEYS|ROW|TEXT" lines; after the keys, screen row ROW (from 0) must read
# TEXT ("^" before TEXT: must start with it).
cases() {
    local app=$1 keys r text
    while IFS='|' read -r keys r text; do
        [ -n "$keys$r" ] || continue
        run "$app" "$keys"
        if [ "${text:0:1}" = "^" ]; then
            [[ "$(row "$r")" == "${text:1}"* ]] || fail "$app $keys: row $r is '$(row "$r")', not '${text:1}...'"
        else
            [ "$(row "$r")" = "$text" ] || fail "$app $keys: row $r is '$(row "$r")', not '$text'"
        fi
    done
}

# --- Movement ------------------------------------------------------------------------------
build_app MOVE -o "$work/MOVE.OVR" <<'TOML'
[application]
name = "MOVE"
[sheet]
last_column = "F"
last_row = 12
hidden = ["E"]
[names]
total = "C12"
[cells]
c = '''
A1   'Moves
B2               | input
D2               | input
B5               | input
C7   'a
C8   'b
C9   'c
C12  'd
F7   'edge
'''
TOML
# Row 0 is the cell line: the pointer's address first.
cases MOVE <<'CASES'
{TAB}|0|^B2:
{TAB 2}|0|^D2:
{TAB 3}|0|^B5:
{TAB 4}|0|^B2:
{BTAB}|0|^B5:
{GOTO}C7~{END}{DOWN}|0|^C9:
{GOTO}C7~{END}{DOWN}{END}{DOWN}|0|^C12:
{GOTO}C12~{END}{UP}{END}{UP}|0|^C7:
{GOTO}A7~{END}{RIGHT}|0|^C7:
{GOTO}D1~{RIGHT}|0|^F1:
{GOTO}D1~{RIGHT 2}|0|^F1:
{GOTO}F1~{LEFT}|0|^D1:
{DOWN 20}|0|^A12:
{END}{HOME}|0|^F12:
{END}{HOME}{HOME}|0|^A1:
{GOTO}TOTAL~|0|^C12:
{GOTO}total~|0|^C12:
{GOTO}G1~|0|^A1:
CASES
# Hidden column E: the layout goes from D to F.
run MOVE ''
[ "$(row 3)" = "        A        B        C        D        F" ] || fail "the letters over a hidden column: '$(row 3)'"

# Tab on a sheet without open cells moves by a screen, at once the next time.
build_app NONE -o "$work/NONE.OVR" <<<$'[application]\nname = "NONE"\n[cells]\nc = "A1 \'nothing open"'
cases NONE <<'CASES'
{TAB}|0|^I1:
{TAB}|3|^        I        J
{TAB 2}|0|^Q1:
CASES

# --- Entry and recalculation ----------------------------------------------------------------
entry_source() {  # NAME SHEET-LINES SETTINGS-LINES
    cat <<TOML
[application]
name = "$1"
[settings]
$3
[sheet]
column_width = 12
$2
[cells]
c = '''
A1   'Amount
B1   100         | input currency:0
A2   'Product
B2               | input
A3   'Agreed
B3   0           | input yesno
A4   'Name
B4   'x          | input
A5   'Double
B5   +B1*2       | unprotected
A6   'Sum
B6   +B1+B2
'''
TOML
}
entry_source ENTRY "" "" | build_app ENTRY -o "$work/ENTRY.OVR"
cases ENTRY <<'CASES'
|4|^1   Amount             $100
|8|^5   Double              200
{GOTO}B2~+2*3~|0|B2: U (V) 6
{GOTO}B2~+2*3~|9|^6   Sum                 106
{GOTO}B1~$5~|0|B1: U (V) 5
{GOTO}B1~$5~|4|^1   Amount               $5
{GOTO}B3~y~|6|^3   Agreed                Y
{GOTO}B3~y~|0|B3: U (V) 1
{GOTO}B3~Y~n~|6|^3   Agreed                N
{GOTO}B4~^abc~|0|B4: U (L) ^abc
{GOTO}B4~^abc~|7|4   Name             abc
{GOTO}B4~abc~|0|B4: U (L) 'abc
{GOTO}B5~7~|0|B5: U F (VOV) 7
{GOTO}B5~7~{GOTO}B1~50~|8|^5   Double                7
{GOTO}B1~50~|8|^5   Double              100
{GOTO}B1~50~|9|^6   Sum                  50
{GOTO}B6~9~|0|B6: PR F (V) 100
CASES
grep -q 'Protected cell' "$work/stderr" || fail "ENTRY: typing into a protected formula: $(cat "$work/stderr")"

# The kind lock (the security setting's user bit 0x80): a word into a number cell only rings
# and leaves the editor open with the word; Esc twice gives up and keeps the value.
entry_source LOCK "" "security = 0x80" | build_app LOCK -o "$work/LOCK.OVR"
cases LOCK <<'CASES'
{GOTO}B1~abc~|2|abc
{GOTO}B1~abc~|0|B1: U (V) 100
{GOTO}B1~abc~{ESC}{ESC}|2|
{GOTO}B1~abc~{ESC}{ESC}|4|^1   Amount             $100
{GOTO}B1~abc~{BS 3}7~|4|^1   Amount               $7
{GOTO}B1~7~|4|^1   Amount               $7
CASES

# Manual recalculation: an entry leaves the formulas as they were and shows CALC on the
# status line; the Calc key works them out and CALC goes.
entry_source MANUAL 'recalculation = "manual"' "" | build_app MANUAL -o "$work/MANUAL.OVR"
cases MANUAL <<'CASES'
{GOTO}B1~50~|4|^1   Amount              $50
{GOTO}B1~50~|9|^6   Sum                 100
{GOTO}B1~50~|24|                                   CALC                                    READY
{GOTO}B1~50~{CALC}|9|^6   Sum                  50
{GOTO}B1~50~{CALC}|24|                                                                           READY
{GOTO}B1~{DEL}|4|1   Amount
{GOTO}B1~{DEL}|0|B1: U (V)
CASES

# Pull-down menus: the entry is edited in the framed edit box of the settings, drawn over
# the sheet and taken away afterwards.
entry_source BOX "" "pull_down_menus = true" | build_app BOX -o "$work/BOX.OVR"
cases BOX <<'CASES'
{GOTO}B1~12|10|^    ┌──────────────────
{GOTO}B1~12|11|^    │12    
{GOTO}B1~12|13|^    └──────────────────
{GOTO}B1~12~|11|
{GOTO}B1~12~|2|Amount              $12
CASES

finish "working the sheet, headless"
