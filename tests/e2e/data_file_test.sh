#!/usr/bin/env bash
# The application's data file, headless: an application file and its data file reach the
# command loop with the values on screen; a missing data file gives "File does not exist" and
# the data-file prompt, where a name that exists loads and an empty answer ends the program.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"

# run KEYS ARGUMENT...: headless in the work folder (drive D:); the exit status in $rc.
run() {
    local keys=$1
    shift
    rm -f "$work/out.txt"
    rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out.txt" \
        SHEETRUN_DRIVES="D=$work" SHEETRUN_KEYS="$keys" "$program" "$@" \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
}
row() { sed -n "${1}p" "$work/out.txt"; }
values_shown() {  # CASE
    [ "$(row 5)" = '1   Budget' ] || fail "$1: row 1 is '$(row 5)'"
    [ "$(row 6)" = '2                   7' ] || fail "$1: row 2 is '$(row 6)'"
    [ "$(row 7)" = '3                          250' ] || fail "$1: row 3 is '$(row 7)'"
}

# The application and, beside it, its initial data file APP.WK1 with the values of B2 and C3
# (input cells: a data file stores only into cells open for entry).
build_app APP -o "$work/APP.OVR" <<'TOML'
[application]
name = "APP"
[cells]
c = """
A1 Budget
B2 7      | input
C3 250    | input
A4 @CELL("filename",A1)
"""
TOML
[ -f "$work/APP.WK1" ] || fail "sheetbuild wrote no APP.WK1"
mkdir "$work/SUB"
cp "$work/APP.WK1" "$work/SUB/MINE.WK1"

# The data file named after the application.
run '' 'D:\APP'
[ "$rc" = 0 ] || fail "with its data file: exit status $rc"
values_shown "with its data file"
[ ! -s "$work/stderr" ] || fail "with its data file: messages '$(cat "$work/stderr")'"

# @CELL("filename") is the name of the data file loaded.
[ "$(row 8)" = '4   D:\APP.WK1' ] || fail "with its data file: @CELL(\"filename\") shows '$(row 8)'"

# Named on the command line without an extension, in another folder.
run '' 'D:\APP' 'D:\SUB\MINE'
values_shown "named data file"
[ "$(row 8)" = '4   D:\SUB\MINE.WK1' ] || fail "named data file: @CELL(\"filename\") shows '$(row 8)'"

# Missing: the message, the prompt, a name that exists.
run '~SUB\MINE~' 'D:\APP' 'D:\NONE'
[ "$rc" = 0 ] || fail "missing then named: exit status $rc"
[ "$(cat "$work/stderr")" = 'sheetrun: File does not exist' ] || fail "missing: the log '$(cat "$work/stderr")'"
values_shown "missing then named"

# An accented name typed at the prompt finds the host file "prévu.wk1" (UTF-8) in any case.
cp "$work/APP.WK1" "$work/SUB/prévu.wk1"
run '~sub\PRÉVU~' 'D:\APP' 'D:\NONE'
[ "$rc" = 0 ] || fail "accented name typed: exit status $rc"
values_shown "accented name typed"
[ "$(row 8)" = '4   D:\SUB\PRÉVU.WK1' ] || fail "accented name typed: @CELL(\"filename\") shows '$(row 8)'"

# An empty answer ends the program: the worksheet was never filled.
run '~~' 'D:\APP' 'D:\NONE'
[ "$rc" = 0 ] || fail "empty answer: exit status $rc"
[ "$(row 5)" = '1   Budget' ] || fail "empty answer: the screen in its layout, row 1 is '$(row 5)'"
[ "$(row 6)" = '2                   0' ] || fail "empty answer: no values, row 2 is '$(row 6)'"

finish "data file"
