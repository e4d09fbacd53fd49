#!/usr/bin/env bash
# The key test (`sheetrun --keytest`) run headless: keys from a script, the screen dumped at
# the end.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"

# Runs the program headless; the rest of the arguments are extra environment settings.
run() {
    env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out.txt" "$@" "$program" --keytest \
        >"$work/stdout" 2>"$work/stderr"
}
codes() { grep -o 'KeyCode [0-9]*' "$work/out.txt" | awk '{print $2}' | tr '\n' ' '; }

# The keys of the issue: Down, three letters, Enter and F1.
rm -f "$work/out.txt"
if ! run SHEETRUN_KEYS='{DOWN}abc~{F1}'; then fail "exit status $? for a finished script"; fi
[ -f "$work/out.txt" ] || fail "no screen dump"
[ "$(codes)" = "480 97 98 99 13 459 " ] || fail "key codes: $(codes)"
[ "$(sed -n 1p "$work/out.txt")" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "top frame line"
[ "$(sed -n 25p "$work/out.txt")" = "╚$(printf '═%.0s' $(seq 78))╝" ] || fail "bottom frame line"
[ "$(wc -l <"$work/out.txt")" -eq 25 ] || fail "the dump should have 25 rows"
grep -q '^║ ASCII 0x00  scan 0x50  KeyCode 480' "$work/out.txt" || fail "Down as the BIOS gives it"

# Ctrl+Break and the lock keys have lines of their own; every line names the key as a key
# script would type it.
run SHEETRUN_KEYS='{CTRL-BREAK}{CAPSLOCK}{CAPSLOCK}{DOWN}é{ALT-F1}' || fail "exit status with break and locks"
for line in 'Ctrl+Break (the BIOS break, no key)  {CTRL-BREAK}' 'Caps Lock, now on  {CAPSLOCK}' \
    'Caps Lock, now off  {CAPSLOCK}' 'ASCII 0x00  scan 0x50  KeyCode 480  {DOWN}' \
    'ASCII 0x82  scan 0x00  KeyCode 130  é' 'ASCII 0x00  scan 0x68  KeyCode 504  {ALT-F1}'; do
    grep -qF "║ $line " "$work/out.txt" || fail "no line '$line'"
done

# Ctrl+Left and Ctrl+Right become Shift+Tab and Tab; Ctrl+C ends the program at once.
if ! run SHEETRUN_KEYS='{CTRL-LEFT}{CTRL-RIGHT}{ALT-A}{CTRL-C}xyz'; then fail "exit status after Ctrl+C"; fi
[ "$(codes)" = "415 9 430 3 " ] || fail "codes up to Ctrl+C: $(codes)"

# Mouse clicks reach the mouse driver at the cell's pixel position (the key test shows cells).
run SHEETRUN_KEYS='{CLICK 10 4}{RCLICK 0 0}' || fail "exit status with clicks"
grep -q 'Mouse events 0x02  buttons 1  column 10  row 4' "$work/out.txt" || fail "left press"
grep -q 'Mouse events 0x04  buttons 0  column 10  row 4' "$work/out.txt" || fail "left release"
grep -q 'Mouse events 0x08  buttons 2  column 0  row 0' "$work/out.txt" || fail "right press"
run SHEETRUN_KEYS='{CLICK 10 4}' SHEETRUN_MOUSE=0 || fail "exit status without a mouse"
! grep -q 'Mouse' "$work/out.txt" || fail "no mouse events without a mouse driver"

# The script from a file (line breaks do not count), followed by SHEETRUN_KEYS.
printf 'ab\ncd\n' >"$work/keys.txt"
run SHEETRUN_KEYS_FILE="$work/keys.txt" SHEETRUN_KEYS='{ESC}' || fail "exit status with a key file"
[ "$(codes)" = "97 98 99 100 27 " ] || fail "codes from the key file: $(codes)"

# Attribute rows after the text rows.
run SHEETRUN_KEYS='a' SHEETRUN_SCREEN_ATTRS=1 || fail "exit status with attributes"
[ "$(sed -n 26p "$work/out.txt")" = "-- attributes --" ] || fail "attribute separator"
row=$(sed -n 27p "$work/out.txt")
[ ${#row} -eq 160 ] || fail "an attribute row has 160 digits, not ${#row}"
[ "${row:0:2}" = "1F" ] || fail "the frame is bright white on blue, got ${row:0:2}"
[ "$(wc -l <"$work/out.txt")" -eq 51 ] || fail "25 text rows, the separator and 25 attribute rows"

# A bad script is refused before the program starts, with a reason.
rm -f "$work/out.txt"
if run SHEETRUN_KEYS='ab{NOSUCH}'; then fail "a bad key script must not start the program"; fi
grep -q 'no key {NOSUCH}' "$work/stderr" || fail "message for a bad key script: $(cat "$work/stderr")"
[ ! -f "$work/out.txt" ] || fail "no dump when the program did not run"
if run SHEETRUN_KEYS_FILE="$work/missing.txt"; then fail "a missing key file must not start the program"; fi
grep -q 'cannot read the key script' "$work/stderr" || fail "message for a missing key file"

finish "key test headless"
