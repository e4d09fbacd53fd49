#!/usr/bin/env bash
# The terminal front end in a real terminal: the key test (`sheetrun --keytest`) in an 80x25 tmux pane,
# driven with send-keys and read back with capture-pane. Idle is the "idle:N" pane title the
# program sets before each blocking read (N = input events so far), polled in a bounded loop.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux is not installed"
    exit 0
fi
work=$(mktemp -d)
sock="$work/sock"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$work/conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -s escape-time 10
set -g default-terminal tmux-256color
CONF
# The pane runs this: it notes the program's pid, then becomes the program.
cat >"$work/run.sh" <<RUN
echo \$\$ >"$work/pid.\$1"
shift
exec env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 "\$@" "$program" --keytest
RUN

t() { tmux -S "$sock" "$@"; }

# start SESSION [VAR=value ...]: a new 80x25 session running the program.
start() {
    local s=$1
    shift
    rm -f "$work/rc.$s"
    t -f "$work/conf" new-session -d -s "$s" -x 80 -y 25 \
        "sh '$work/run.sh' $s $*; echo \$? >'$work/rc.$s'"
    [ -n "$server_pid" ] || server_pid=$(t display -p '#{pid}')
}

# Bounded poll loops (at most about 10 s each).
wait_idle() {  # SESSION N
    local title=""
    for _ in $(seq 400); do
        title=$(t display -p -t "$1" '#{pane_title}')
        [ "$title" = "idle:$2" ] && return 0
        sleep 0.025
    done
    fail "$1 never became idle:$2 (title $title)"
    return 1
}
wait_text() {  # SESSION TEXT
    for _ in $(seq 400); do
        t capture-pane -p -t "$1" | grep -qF -- "$2" && return 0
        sleep 0.025
    done
    fail "$1 never showed: $2"
    return 1
}
wait_rc() {  # SESSION
    for _ in $(seq 400); do
        [ -s "$work/rc.$1" ] && return 0
        sleep 0.025
    done
    fail "$1 did not end"
    return 1
}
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
wait_text a "too small: need 80x25"
t resize-window -t a -x 80 -y 25
wait_text a "KeyCode 534"
[ "$(screen a | sed -n 1p)" = "╔$(printf '═%.0s' $(seq 78))╗" ] || fail "full repaint after the resize"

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

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "terminal in tmux: ok"
