#!/usr/bin/env bash
# Loading application files with the program itself: both forms of the file and refusals
# that end with their message and exit status 0, headless; the title screen in a terminal
# while the title pause waits (tmux, when it is there). A file that loads goes on to the data
# file, which does not exist here: "File does not exist", then the data-file prompt, which
# the end of input answers empty.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"

# run KEYS ARGUMENT: headless in the work folder (drive D:); the exit status in $rc.
run() {
    rm -f "$work/out.txt"
    rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out.txt" \
        SHEETRUN_DRIVES="D=$work" SHEETRUN_KEYS="$1" "$program" "$2" \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
}
row() { sed -n "${1}p" "$work/out.txt"; }

# patch FILE OFFSET HEXBYTES: overwrite bytes in place.
patch() { perl -e 'open(my $f, "+<", $ARGV[0]) or die; binmode $f; seek($f, $ARGV[1], 0); print $f pack("H*", $ARGV[2]);' "$@"; }
# word FILE OFFSET: a 32-bit little-endian word of the file.
word() { perl -e 'open(my $f, "<", $ARGV[0]) or die; binmode $f; seek($f, $ARGV[1], 0); read($f, my $b, 4); print unpack("V", $b);' "$@"; }

# The title and its message position, shared by the sources below.
title='[settings]
title_message_column = 20
title_message_row = 10
[title]
lines = ["{5}THE QUARTERLY BUDGET", "", "{14}prepared for the tests"]'

# A file that loads: start-up goes on to the data-file reader.
build_app APP -o "$work/APP.OVR" --no-data <<TOML
[application]
name = "APP"
$title
[cells]
c = "A1 Budget"
TOML
run '~' 'D:\APP'
[ "$rc" = 0 ] || fail "a valid application: exit status $rc"
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "a valid application: line 2 is '$(row 2)'"
grep -q 'File does not exist' "$work/stderr" || fail "a valid application: the missing data file in the log"

# An accented file name, given as the host spells it (UTF-8), from the current folder: the
# argument becomes code-page text and finds the file "été.ovr".
build_app ETE -o "$work/été.ovr" --no-data <<TOML
[application]
name = "ETE"
$title
TOML
run '~' 'été'
[ "$rc" = 0 ] || fail "an accented name: exit status $rc"
! grep -q 'File not found' "$work/stderr" || fail "an accented name: $(cat "$work/stderr")"
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "an accented name: line 2 is '$(row 2)'"
grep -q 'File does not exist' "$work/stderr" || fail "an accented name: the missing data file in the log"

# A worksheet state that does not decode.
cp "$work/APP.OVR" "$work/BAD.OVR"
state=$(word "$work/BAD.OVR" 20)
patch "$work/BAD.OVR" $((state + 8)) ffffffffffffffffffffffff
run '~' 'D:\BAD'
[ "$rc" = 0 ] || fail "bad state: exit status $rc"
[ "$(row 1)" = 'Not a valid input file' ] || fail "bad state: line 1 is '$(row 1)'"
grep -q 'Not a valid input file' "$work/stderr" || fail "bad state: the log on standard error"

# The separate form: the block names the separate file, which loads from the same folder.
build_app MAIN -o "$work/MAIN.OVR" --separate --no-data <<TOML
[application]
name = "MAIN"
$title
TOML
run '~' 'D:\MAIN'
[ "$rc" = 0 ] || fail "separate form: exit status $rc"
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "separate form: line 2 is '$(row 2)'"

# Refusals, each acknowledged, each with exit status 0.
size=$(stat -c %s "$work/MAIN.CFG")
patch "$work/MAIN.CFG" $((size - 1)) 21
run '~' 'D:\MAIN'
[ "$rc" = 0 ] || fail "separate file without its end: exit status $rc"
[ "$(row 1)" = 'Found Improper Version of MAIN.CFG' ] || fail "separate file without its end: '$(row 1)'"

cp "$work/APP.OVR" "$work/FAR.OVR"
patch "$work/FAR.OVR" 0 01ca9a3b  # settings offset 1,000,000,001
run '~' 'D:\FAR'
[ "$rc" = 0 ] || fail "settings offset past 1,000,000,000: exit status $rc"
[ "$(row 1)" = 'Not a valid input file' ] || fail "settings offset past 1,000,000,000: '$(row 1)'"

# --- in a terminal: the title screen while the title pause waits --------------------------
if have_tmux; then
    build_app PAUSE -o "$work/PAUSE.OVR" --no-data <<TOML
[application]
name = "PAUSE"
[settings]
title_pause = 2
[title]
lines = ["{5}THE QUARTERLY BUDGET", "", "{14}prepared for the tests"]
TOML
    tmux_start p "env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 SHEETRUN_DRIVES='D=$work' '$program' 'D:\\PAUSE'"
    wait_idle p 0
    screen=$(t capture-pane -p -t p)
    [ "$(sed -n 1p <<<"$screen")" = 'THE QUARTERLY BUDGET' ] || fail "tmux: title line 1 '$(sed -n 1p <<<"$screen")'"
    [ "$(sed -n 3p <<<"$screen")" = 'prepared for the tests' ] || fail "tmux: title line 3 '$(sed -n 3p <<<"$screen")'"
    t send-keys -t p x
    wait_text p 'File does not exist'
    t send-keys -t p Enter
    wait_text p 'Enter Data File Name:'
    t send-keys -t p Enter
    if wait_rc p; then
        [ "$(cat "$work/rc.p")" = 0 ] || fail "tmux: exit status $(cat "$work/rc.p")"
    fi
else
    echo "SKIP: tmux is not installed (terminal part)"
fi

finish "application loading"
