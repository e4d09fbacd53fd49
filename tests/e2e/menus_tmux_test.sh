#!/usr/bin/env bash
# The demo application's menu in a real terminal: the planner built with sheetbuild (with
# its initial data file) runs in an 80x25 tmux pane; "/" opens its menu bar, a hot key opens
# a box, arrows and Enter another, and Esc backs out level by level to READY.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/lib.sh"
skip_without_tmux

demo_in_tmux "$root" || finish menus_tmux
screen() { t capture-pane -p -N -t p; }
line() { screen | sed -n "$(($1 + 1))p"; }  # ROW (from 0)

wait_idle p 0
keys 1 x  # past the title screen
wait_text p "READY"
[ "$(line 0 | sed 's/ *$//')" = "Loan Savings File Quit" ] || fail "the menu bar on line 1: '$(line 0)'"

keys 2 /
wait_text p "MENU"
screen | grep -qF "Change the loan's figures" || fail "/ opens the menu with the first item's description"

keys 3 f  # a hot key chooses File: its box opens under it
screen | grep -qF "│ Get        │" || fail "f opens File's box: $(screen | sed -n 2,6p)"
screen | grep -qF "│ Directory  │" || fail "with all its items"

keys 4 Escape  # back to the bar
screen | grep -qF "│ Get        │" && fail "Esc closes the box"
screen | grep -qF "MENU" || fail "and stays in the menu"

keys 6 Left Enter  # arrows and Enter: Savings' box
screen | grep -qF "│ Monthly    │" || fail "Left and Enter open Savings' box: $(screen | sed -n 2,8p)"
keys 7 Down
screen | grep -qF "The yearly interest the savings earn" || fail "Down moves to Rate, its description shows"

keys 8 Escape
screen | grep -qF "│ Monthly    │" && fail "Esc closes Savings' box"
keys 9 Escape
wait_text p "READY"
[ "$(line 0 | sed 's/ *$//')" = "Loan Savings File Quit" ] || fail "the bar again after the menu: '$(line 0)'"
screen | grep -qF "Change the loan's figures" && fail "no description window is left"

tmux_end p
finish menus_tmux
