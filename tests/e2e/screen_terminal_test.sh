#!/usr/bin/env bash
# The terminal shows what the headless dump shows: the same keys given to the program
# headless and in an 80x25 tmux pane, then the pane's text and colours compared with the
# dump's, cell by cell (the worksheet window, the control panel, the status line).
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"
skip_without_tmux

# An empty application with its data file, every cell open to entries.
build_app APP -o "$work/APP.OVR" <<<$'[application]\nname = "APP"\n[sheet]\nprotection = false'

# The pane's colours as the dump writes them: per row 80 cells, two hex digits each. SGR
# state carries over from line to line; a cell is one UTF-8 character.
attributes() {
    perl -e '
        my @pc = (0, 4, 2, 6, 1, 5, 3, 7);  # ANSI colour number to PC colour number
        my ($fg, $bg) = (7, 0);
        while (my $line = <STDIN>) {
            chomp $line;
            my $out = "";
            my $cells = 0;
            while (length $line && $cells < 80) {
                if ($line =~ s/^\e\[([0-9;]*)m//) {
                    for my $p (split /;/, ($1 eq "" ? "0" : $1)) {
                        if ($p == 0) { ($fg, $bg) = (7, 0) }
                        elsif ($p >= 30 && $p <= 37) { $fg = $pc[$p - 30] }
                        elsif ($p >= 90 && $p <= 97) { $fg = $pc[$p - 90] + 8 }
                        elsif ($p == 39) { $fg = 7 }
                        elsif ($p >= 40 && $p <= 47) { $bg = $pc[$p - 40] }
                        elsif ($p >= 100 && $p <= 107) { $bg = $pc[$p - 100] + 8 }
                        elsif ($p == 49) { $bg = 0 }
                    }
                } elsif ($line =~ s/^\e\[[0-9;?]*[A-Za-z]//) {
                } else {
                    $line =~ s/^([\x00-\x7F]|[\xC0-\xFF][\x80-\xBF]*)//;
                    $out .= sprintf("%02X", $bg << 4 | $fg);
                    ++$cells;
                }
            }
            print "$out\n";
        }'
}

compare() {  # NAME KEYS TMUX-KEYS... : the same keys both ways
    local name=$1 keys=$2
    shift 2
    env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/dump.txt" SHEETRUN_SCREEN_ATTRS=1 \
        SHEETRUN_DRIVES="D=$work" SHEETRUN_MOUSE=0 SHEETRUN_KEYS="$keys" "$program" 'D:\APP' >/dev/null 2>&1 ||
        fail "$name: headless exit status $?"
    tmux_start "$name" "env TERM=tmux-256color SHEETRUN_IDLE_TITLE=1 SHEETRUN_MOUSE=0 SHEETRUN_DRIVES='D=$work' '$program' 'D:\\APP'"
    wait_idle "$name" 0 || return
    [ $# -eq 0 ] || t send-keys -t "$name" "$@"
    wait_idle "$name" $# || return
    t capture-pane -p -N -t "$name" | sed 's/ *$//' >"$work/pane.txt"
    t capture-pane -p -e -N -t "$name" | attributes >"$work/pane-colours.txt"
    sed -n 1,25p "$work/dump.txt" >"$work/dump-text.txt"
    sed -n 27,51p "$work/dump.txt" >"$work/dump-colours.txt"
    [ "$(sed -n 26p "$work/dump.txt")" = "-- attributes --" ] || fail "$name: the dump has no attributes"
    grep -q READY "$work/dump-text.txt" || fail "$name: the dump shows no status line"
    diff "$work/dump-text.txt" "$work/pane.txt" >"$work/diff" || fail "$name: text differs: $(cat "$work/diff")"
    diff "$work/dump-colours.txt" "$work/pane-colours.txt" >"$work/diff" ||
        fail "$name: colours differ: $(head -4 "$work/diff")"
    tmux_end "$name"
}

# The screen as start-up leaves it; then Ins, Caps Lock (Ctrl+_), Num Lock (Ctrl+^) and End.
compare start ''
compare indicators '{INS}{CAPSLOCK}{NUMLOCK}{END}' IC C-_ C-^ End
# Entries and pointer moves: small frames of changed cells, colours and cursor moves.
compare moves '{RIGHT}12.5~{DOWN}{RIGHT}abc~{DOWN}{LEFT}{PGDN}{PGUP}{UP}' \
    Right 1 2 . 5 Enter Down Right a b c Enter Down Left NPage PPage Up

finish "terminal shows the headless screen"
