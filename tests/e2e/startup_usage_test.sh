#!/usr/bin/env bash
# Start-up from the outside: the usage text, a missing application file, a small
# application file that loads without its data file (the data file's message and prompt),
# and one with its data file that reaches the command loop, where F10 (the graph key, absent)
# rings the bell; headless, and in tmux when it is there.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"

usage='Correct Syntax is: SHEETRUN ProgramName [DataFileName]'

# A small application file of its own, without a data file; and one with its data file,
# which reaches the command loop.
build_app APP -o "$work/APP.OVR" --no-data <<<$'[application]\nname = "APP"'
build_app LOOP -o "$work/LOOP.OVR" <<<$'[application]\nname = "LOOP"\n[cells]\nc = "A1 Budget"'

# run KEYS [ARGUMENT ...]: headless, D: is the work folder; the status is in $rc.
run() {
    local keys=$1
    shift
    rm -f "$work/out.txt"
    rc=0
    env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out.txt" SHEETRUN_DRIVES="D=$work" \
        SHEETRUN_KEYS="$keys" "$program" "$@" >"$work/stdout" 2>"$work/stderr" || rc=$?
}
row() { sed -n "${1}p" "$work/out.txt"; }

run '~'
[ "$rc" = 0 ] || fail "no argument: exit status $rc"
[ "$(row 1)" = "$usage" ] || fail "no argument: line 1 is '$(row 1)'"

run ''
[ "$rc" = 0 ] || fail "no argument, no keys: exit status $rc"
[ "$(row 1)" = "$usage" ] || fail "no argument, no keys: line 1 is '$(row 1)'"

run '~~' NOFILE
[ "$rc" = 0 ] || fail "NOFILE: exit status $rc"
[ "$(row 1)" = "$usage" ] || fail "NOFILE: the usage text follows, line 1 is '$(row 1)'"

missing='File does not exist'
run '~' 'D:\APP'
[ "$rc" = 0 ] || fail "a valid application: exit status $rc"
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "a valid application: line 2 is '$(row 2)'"

run '{F10}' 'D:\LOOP'
[ "$rc" = 0 ] || fail "the command loop: exit status $rc"
[ "$(row 1)" = "A1: PR (F) 'Budget" ] || fail "the command loop: line 1 is '$(row 1)'"
[ ! -s "$work/stderr" ] || fail "the command loop: messages '$(cat "$work/stderr")'"

printf 'not an application' >"$work/BAD.OVR"
run '~' 'D:\BAD'
[ "$rc" = 0 ] || fail "a file without a trailer: exit status $rc"
[ "$(row 1)" = 'Found Improper Version of D:\BAD.OVR' ] || fail "no trailer: line 1 is '$(row 1)'"

# Headless, every message shown is also a line on standard error: the log says why a run
# ended. Each case: keys, the argument (or none), the lines expected.
while IFS='|' read -r keys argument expected; do
    if [ -n "$argument" ]; then run "$keys" "$argument"; else run "$keys"; fi
    [ "$rc" = 0 ] || fail "stderr case '$argument': exit status $rc"
    [ "$(cat "$work/stderr")" = "$(printf '%b' "$expected")" ] ||
        fail "stderr for '$argument': '$(cat "$work/stderr")'"
done <<'CASES'
~||sheetrun: Correct Syntax is: SHEETRUN ProgramName [DataFileName]
||sheetrun: Correct Syntax is: SHEETRUN ProgramName [DataFileName]
~~|NOFILE|sheetrun: File not found: NOFILE.OVR\nsheetrun: Correct Syntax is: SHEETRUN ProgramName [DataFileName]
~|D:\BAD|sheetrun: Found Improper Version of D:\\BAD.OVR
~|D:\APP|sheetrun: File does not exist
CASES

# --- in a terminal: each message while it waits, and the bell ------------------------------
if have_tmux; then
    start() {  # SESSION ARGUMENT...
        local s=$1
        shift
        tmux_start "$s" "env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 SHEETRUN_DRIVES='D=$work' '$program' $*"
    }
    line1() { t capture-pane -p -t "$1" | sed -n 1p; }

    start a NOFILE
    wait_idle a 0
    [ "$(line1 a)" = 'File not found: NOFILE.OVR' ] || fail "tmux: first message '$(line1 a)'"
    t send-keys -t a Enter
    wait_idle a 1
    [ "$(line1 a)" = "$usage" ] || fail "tmux: then the usage, '$(line1 a)'"
    t send-keys -t a Enter
    if wait_rc a; then
        [ "$(cat "$work/rc.a")" = 0 ] || fail "tmux: exit status $(cat "$work/rc.a")"
    fi

    start b "'D:\\APP'"
    wait_idle b 0
    [ "$(line1 b)" = "$missing" ] || fail "tmux: a valid application, '$(line1 b)'"
    [ "$(t display -p -t b '#{window_bell_flag}')" = 1 ] || fail "tmux: the message rings the bell"
    t send-keys -t b Enter
    wait_text b 'Enter Data File Name:'
    t send-keys -t b Enter
    if wait_rc b; then
        [ "$(cat "$work/rc.b")" = 0 ] || fail "tmux: no data file name, exit status $(cat "$work/rc.b")"
    fi

    start c "'D:\\LOOP'"
    wait_idle c 0
    [ "$(t display -p -t c '#{window_bell_flag}')" = 0 ] || fail "tmux: no bell before a key"
    t send-keys -t c F10
    wait_idle c 1
    [ "$(t display -p -t c '#{window_bell_flag}')" = 1 ] || fail "tmux: F10 rings the bell in the command loop"
else
    echo "SKIP: tmux is not installed (terminal part)"
fi

finish "start-up usage"
