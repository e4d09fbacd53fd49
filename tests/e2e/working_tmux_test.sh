#!/usr/bin/env bash
# Typing into the demo application in a real terminal: the planner built with sheetbuild
# (with its initial data file) runs in an 80x25 tmux pane; past the title the pointer
# moves down the savings, a value is typed into an input cell, and the result that depends
# on it changes on the screen.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/lib.sh"
skip_without_tmux

demo_in_tmux "$root" || finish working_tmux
screen() { t capture-pane -p -N -t p; }
# the row of the screen that starts with TEXT, trailing blanks removed
line_of() { screen | grep -F -- "$1" | sed 's/ *$//' | head -1; }
# pointer_on ROW-TEXT VALUE BACKGROUND: the VALUE on the row holding ROW-TEXT stands on the
# pointer's background: the planner's pointer is black on green (SGR 42) on an input cell,
# black on cyan (46) on the others.
pointer_on() {
    local l
    l=$(t capture-pane -p -e -N -t p | grep -F -- "$1" | head -1)
    [[ "$l" =~ $3m\ *"$2" ]] || fail "the pointer is not on $2: $(printf '%q' "$l")"
}

wait_idle p 0
keys 1 x  # past the title screen
wait_text p "READY"
pointer_on "Amount borrowed" '$100,000' 42

# Down to B22, "Of which put aside" (the window scrolls to show it): 250 a month for 10 years.
n=1
for _ in $(seq 18); do n=$((n + 1)); keys $n Down; done
[ "$(line_of 'Of which put aside')" = 'Of which put aside           $30,000.00' ] ||
    fail "B22 before the entry: '$(line_of 'Of which put aside')'"
pointer_on "Of which put aside" '$30,000.00' 46
# Up to B16, "Put aside each month", and type 300.
for _ in $(seq 6); do n=$((n + 1)); keys $n Up; done
pointer_on "Put aside each month" '$250' 42
n=$((n + 4))
keys $n 3 0 0 Enter
[ "$(line_of 'Put aside each month')" = 'Put aside each month               $300   a whole number of dollars' ] ||
    fail "the typed value: '$(line_of 'Put aside each month')'"
[ "$(line_of 'Of which put aside')" = 'Of which put aside           $36,000.00' ] ||
    fail "the dependent result after the entry: '$(line_of 'Of which put aside')'"
pointer_on "Put aside each month" '$300' 42
screen | grep -q READY || fail "back in READY: $(screen | tail -3)"

tmux_end p
finish working_tmux
