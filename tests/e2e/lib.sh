# Shared by the end-to-end scripts (source it after setting `program`): a work folder in the
# temporary folder, removed at exit, failure counting, and a private tmux server with bounded
# waits (about 10 s each; idle is the "idle:N" pane title the program sets before each
# blocking read).
work=$(mktemp -d)
# A socket's path has room for about 100 characters: the socket lives just below /tmp, so
# that a deep temporary folder does not matter.
sock_folder=$(mktemp -d /tmp/sheetrun-tmux.XXXXXX)
sock="$sock_folder/sock"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
    rm -rf "$work" "$sock_folder"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# finish NAME: the script's verdict.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        exit 1
    fi
    echo "$1: ok"
}

have_tmux() { command -v tmux >/dev/null 2>&1; }
# For the scripts that are all terminal: without tmux there is nothing to run.
skip_without_tmux() {
    if ! have_tmux; then
        echo "SKIP: tmux is not installed"
        exit 0
    fi
}

t() { tmux -S "$sock" "$@"; }

# tmux_start SESSION COMMAND: a new 80x25 session running COMMAND under the private config;
# the command's exit status lands in $work/rc.SESSION.
tmux_start() {
    local s=$1
    [ -f "$work/tmux.conf" ] || cat >"$work/tmux.conf" <<'CONF'
set -g status off
set -g remain-on-exit on
set -s escape-time 10
set -g default-terminal tmux-256color
CONF
    rm -f "$work/rc.$s"
    t -f "$work/tmux.conf" new-session -d -s "$s" -x 80 -y 25 "$2; echo \$? >'$work/rc.$s'"
    [ -n "$server_pid" ] || server_pid=$(t display -p '#{pid}')
}

# tmux_end SESSION: ends the session and waits until its programs have gone, so that what
# they held (a data file's reservation) is free for the next run.
tmux_end() {
    local pane pids=() stat line rest
    pane=$(t display -p -t "$1" '#{pane_pid}' 2>/dev/null) || pane=""
    if [ -n "$pane" ]; then
        pids=("$pane")
        for stat in /proc/[0-9]*/stat; do
            # After the command name (which may hold spaces): state, parent, ...
            read -r line 2>/dev/null <"$stat" || continue
            read -r _ rest _ <<<"${line##*) }"
            [ "$rest" = "$pane" ] && pids+=("${stat//[^0-9]/}")
        done
    fi
    t kill-session -t "$1" 2>/dev/null || true
    local pid
    for pid in "${pids[@]}"; do
        for _ in $(seq 400); do
            running "$pid" || break
            sleep 0.025
        done
        ! running "$pid" || fail "$1: process $pid did not end"
    done
    return 0
}
# running PID: the process exists and has not ended (a zombie has closed its files).
running() {
    local line
    read -r line 2>/dev/null <"/proc/$1/stat" || return 1
    line=${line##*) }
    [[ $line != Z* ]]
}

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

# build_app NAME BUILD-OPTION...: `sheetbuild build` of the source read from standard input
# (kept as $work/NAME.toml), with the options given (-o, --program, --separate, --no-data).
# Needs $build, the build folder.
build_app() {
    local name=$1
    shift
    cat >"$work/$name.toml"
    "$build/sheetbuild" build "$work/$name.toml" "$@" >"$work/build.$name.log" 2>&1 ||
        { fail "sheetbuild build $name: $(cat "$work/build.$name.log")"; return 1; }
}

# same_as_expected NAME ACTUAL EXPECTED: the dump ACTUAL is the same as the file EXPECTED
# (UPDATE=1 copies it there instead; read the diff before committing it).
same_as_expected() {
    if [ "${UPDATE:-}" = 1 ]; then
        cp "$2" "$3"
    elif ! cmp -s "$2" "$3"; then
        fail "$1: the screen differs from $(basename "$3"):"
        diff "$3" "$2" | head -20
    fi
}

# demo_in_tmux ROOT: builds the planner demo (apps/planner under ROOT) with its data file
# and starts it in the tmux session "p" (80x25); `keys N KEY...` then sends keys and waits
# until the program has taken N events in all. Needs $build and $program.
demo_in_tmux() {
    "$build/sheetbuild" build "$1/apps/planner/planner.toml" -o "$work/PLANNER.OVR" >"$work/build.log" 2>&1 ||
        { fail "the demo does not build: $(cat "$work/build.log")"; return 1; }
    cat >"$work/run.sh" <<RUN
cd "$work"
exec env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 SHEETRUN_DRIVES="D=$work" "$program" 'D:\\PLANNER'
RUN
    tmux_start p "sh '$work/run.sh'"
}
keys() {
    local n=$1
    shift
    t send-keys -t p "$@"
    wait_idle p "$n"
}
