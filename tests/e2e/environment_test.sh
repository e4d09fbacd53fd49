#!/usr/bin/env bash
# The SHEETRUN_* variables from the outside: every value that is not accepted stops the run
# before it starts (status 1), with a line naming the variable, its value and what it takes;
# a value taken with a fallback says so on standard error. Key-script faults are placed by
# line and column. The key test runs headless with one key, so an accepted run ends at once.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"

mkdir "$work/folder"
printf 'ab\n{DOWN}\r\ncd{F13}\n' >"$work/keys.txt"
printf 'x' >"$work/good-keys.txt"

# Each case: the settings (VAR=value, space-separated), the status, standard error
# ("\n" between lines).
while IFS='|' read -r settings status expected; do
    read -r -a vars <<<"$settings"
    rc=0
    env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_KEYS=x "${vars[@]}" "$program" --keytest \
        >"$work/stdout" 2>"$work/stderr" || rc=$?
    [ "$rc" = "$status" ] || fail "$settings: exit status $rc, not $status"
    [ "$(cat "$work/stderr")" = "$(printf '%b' "$expected")" ] || fail "$settings: stderr '$(cat "$work/stderr")'"
done <<CASES
SHEETRUN_DISPLAY=bogus|1|sheetrun: SHEETRUN_DISPLAY=bogus is not accepted: terminal or headless
SHEETRUN_ADAPTER=bogus|1|sheetrun: SHEETRUN_ADAPTER=bogus is not accepted: vga, mcga, ega, cga, mono or hercules
SHEETRUN_ADAPTER=EGA|0|
SHEETRUN_KEYBOARD=bogus|1|sheetrun: SHEETRUN_KEYBOARD=bogus is not accepted: enhanced or standard
SHEETRUN_KEYBOARD=standard|0|
SHEETRUN_ROWS=30|1|sheetrun: SHEETRUN_ROWS=30 is not accepted: 25, 43 or 50
SHEETRUN_ROWS=43x|1|sheetrun: SHEETRUN_ROWS=43x is not accepted: 25, 43 or 50
SHEETRUN_ROWS=50|0|
SHEETRUN_ROWS=50 SHEETRUN_ADAPTER=ega|0|sheetrun: SHEETRUN_ROWS=50: the ega adapter cannot show 50 rows; it starts with 25
SHEETRUN_EMS_PAGES=abc|1|sheetrun: SHEETRUN_EMS_PAGES=abc is not accepted: a whole number from 0
SHEETRUN_EMS_PAGES=-1|1|sheetrun: SHEETRUN_EMS_PAGES=-1 is not accepted: a whole number from 0
SHEETRUN_EMS_PAGES=70000|0|sheetrun: SHEETRUN_EMS_PAGES=70000: the manager counts its pages in 16 bits; taking 65535
SHEETRUN_CONV_KB=512k|1|sheetrun: SHEETRUN_CONV_KB=512k is not accepted: a whole number from 0
SHEETRUN_MOUSE=maybe|1|sheetrun: SHEETRUN_MOUSE=maybe is not accepted: 1, 0, on, off, yes or no
SHEETRUN_BELL=OFF|0|
SHEETRUN_SCREEN_ATTRS=2|1|sheetrun: SHEETRUN_SCREEN_ATTRS=2 is not accepted: 1, 0, on, off, yes or no
SHEETRUN_IDLE_TITLE=true|1|sheetrun: SHEETRUN_IDLE_TITLE=true is not accepted: 1, 0, on, off, yes or no
SHEETRUN_DRIVES=D|1|sheetrun: SHEETRUN_DRIVES=D is not accepted: "D" is not LETTER=FOLDER (D=/tmp/x;E=/srv)
SHEETRUN_DRIVES=1=$work|1|sheetrun: SHEETRUN_DRIVES=1=$work is not accepted: "1=$work" is not LETTER=FOLDER (D=/tmp/x;E=/srv)
SHEETRUN_DRIVES=d=$work;E=$work/none;|1|sheetrun: SHEETRUN_DRIVES=d=$work;E=$work/none; is not accepted: drive E: needs a folder, and $work/none is none
SHEETRUN_DRIVES=d=$work;;e=$work/folder|0|
SHEETRUN_KEYS_FILE=$work/folder|1|sheetrun: SHEETRUN_KEYS_FILE=$work/folder is not accepted: cannot read the key script (a folder); it takes a readable file
SHEETRUN_KEYS_FILE=$work/missing.txt|1|sheetrun: SHEETRUN_KEYS_FILE=$work/missing.txt is not accepted: cannot read the key script (No such file or directory); it takes a readable file
SHEETRUN_KEYS_FILE=$work/good-keys.txt|0|
SHEETRUN_SCREEN=$work/folder|1|sheetrun: SHEETRUN_SCREEN=$work/folder is not accepted: a file to write, and this is a folder
SHEETRUN_SCREEN=$work/none/out.txt|1|sheetrun: SHEETRUN_SCREEN=$work/none/out.txt is not accepted: a file in an existing folder, and $work/none is none
SHEETRUN_SCREEN=$work/out.txt|0|
SHEETRUN_ROWS=30 SHEETRUN_MOUSE=2|1|sheetrun: SHEETRUN_ROWS=30 is not accepted: 25, 43 or 50\nsheetrun: SHEETRUN_MOUSE=2 is not accepted: 1, 0, on, off, yes or no
SHEETRUN_KEYS=ab{NOSUCH}|1|sheetrun: SHEETRUN_KEYS: line 1, column 3: no key {NOSUCH}
SHEETRUN_KEYS=é{DOWN|1|sheetrun: SHEETRUN_KEYS: line 1, column 2: "{" without "}"
SHEETRUN_KEYS_FILE=$work/keys.txt|1|sheetrun: SHEETRUN_KEYS_FILE=$work/keys.txt: line 3, column 3: no key {F13}
CASES

# A dump that cannot be written at the end is a failed run too.
rc=0
env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_KEYS=x SHEETRUN_SCREEN=/dev/full "$program" --keytest \
    >"$work/stdout" 2>"$work/stderr" || rc=$?
[ "$rc" = 1 ] || fail "a screen dump to /dev/full: exit status $rc"
grep -qF 'cannot write the screen to /dev/full' "$work/stderr" || fail "no reason for the lost dump: $(cat "$work/stderr")"

finish "environment variables"
