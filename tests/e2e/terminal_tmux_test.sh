#!/usr/bin/env bash
# The terminal front end in a real terminal: the key test (`sheetrun --keytest`) in an 80x25 tmux pane,
# driven with send-keys and read back with capture-pane. Idle is the "idle:N" pane title the
# program sets before each blocking read (N = input events so far), polled in a bounded loop.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"
skip_without_tmux

# The pane runs this: it notes the program's pid, then becomes the program.
cat >"$work/run.sh" <<RUN
echo \$\$ >"$work/pid.\$1"
shift
exec env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 "\$@" "$program" --keytest
RUN

start() { local s=$1; shift; tmux_start "$s" "sh '$work/run.sh' $s $*"; }  # SESSION [VAR=value ...]
screen() { t capture-pane -p -N -t "$1"; }
colours() { t capture-pane -p -e -N -t "$1"; }
codes() { screen "$1" | grep -o 'KeyCode [0-9]*' | awk '{print $2}' | tr '\n' ' '; }

# --- keys, colours, mouse, bell, resizing, Ctrl+C -----------------------------------------
start a
wait_idle a 0
[ "$(t display -p -t a '#{alternate_on}')" = 1 ] || fail "the program runs on the alternate screen"
[ "$(screen a | sed -n 1p)" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "top frame line"
[ "$(screen a | sed -n 25p)" = "╚$(printf '═%.0s' $(seq 78))╝" ] || fail "bottom frame line"

t send-keys -t a F1 M-a C-Right BTab
wait_idle a 4
[ "$(codes a)" = "459 430 9 415 " ] || fail "F1 M-a C-Right BTab gave: $(codes a)"

# Colours survive: the frame is bright white on blue, the key counter on a bright red.
colours a | sed -n 1p | grep -qF $'\e[97m\e[44m' || fail "frame colours: $(colours a | sed -n 1p | cat -v | cut -c1-40)"
colours a | grep -qF $'\e[97m\e[101m keys: 4 ' || fail "bright background of the key counter"

t send-keys -t a Escape
wait_idle a 5
[ "$(t display -p -t a '#{window_bell_flag}')" = 1 ] || fail "Esc rings the bell"

t send-keys -t a -l 'é'
t send-keys -t a C-Left Home PPage DC F12 S-F3
wait_idle a 12
[ "$(codes a)" = "459 430 9 415 27 130 415 471 473 483 534 486 " ] || fail "more keys gave: $(codes a)"

t send-keys -t a -l $'\e[<0;11;5M'
t send-keys -t a -l $'\e[<0;11;5m'
wait_idle a 14
screen a | grep -qF 'Mouse events 0x02  buttons 1  column 10  row 4' || fail "mouse press"
screen a | grep -qF 'Mouse events 0x04  buttons 0  column 10  row 4' || fail "mouse release"

t resize-window -t a -x 60 -y 20
wait_text a "too small: need 80x25, have 60x20"
screen a | grep -qF "wide and 25 rows high" || fail "the too-small screen says how to resize"
# A key typed while the screen cannot be seen waits until it can.
t send-keys -t a F5
t resize-window -t a -x 70 -y 22
wait_text a "too small: need 80x25, have 70x22"
[ "$(t display -p -t a '#{pane_title}')" = idle:14 ] || fail "a key was taken while the screen was hidden"
t resize-window -t a -x 80 -y 25
wait_idle a 15
wait_text a "KeyCode 534"
[ "$(screen a | sed -n 1p)" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "full repaint after the resize"
[ "$(codes a)" = "459 430 9 415 27 130 415 471 473 483 534 486 463 " ] || fail "F5 after the resize: $(codes a)"
screen a | grep -qF 'KeyCode 459  {F1}' || fail "a key's line names it"

# The keys that stand for Scroll Lock and Ctrl+Break show lines of their own.
t send-keys -t a 'C-]' 'C-\'
wait_idle a 17
screen a | grep -qF 'Scroll Lock, now on  {SCROLLLOCK}' || fail "Ctrl+] is Scroll Lock"
screen a | grep -qF 'Ctrl+Break (the BIOS break, no key)  {CTRL-BREAK}' || fail "Ctrl+\\ is Ctrl+Break"

t send-keys -t a C-c
if wait_rc a; then
    [ "$(cat "$work/rc.a")" = 0 ] || fail "exit status after Ctrl+C: $(cat "$work/rc.a")"
    [ "$(t display -p -t a '#{alternate_on}')" = 0 ] || fail "the alternate screen is left at exit"
fi

# --- bell off; SIGTERM restores the terminal ------------------------------------------------
start b SHEETRUN_BELL=0
wait_idle b 0
t send-keys -t b Escape
wait_idle b 1
[ "$(t display -p -t b '#{window_bell_flag}')" = 0 ] || fail "SHEETRUN_BELL=0 silences the bell"
kill -TERM "$(cat "$work/pid.b")"
if wait_rc b; then
    [ "$(cat "$work/rc.b")" = 143 ] || fail "SIGTERM ends the program by the signal: $(cat "$work/rc.b")"
    [ "$(t display -p -t b '#{alternate_on}')" = 0 ] || fail "SIGTERM restores the terminal"
fi

finish "terminal in tmux"
