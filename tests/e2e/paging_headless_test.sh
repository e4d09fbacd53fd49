#!/usr/bin/env bash
# A sheet larger than conventional memory, headless: the same entries (long and short
# labels, numbers that a chain of formulas adds up) give the same screens whether every
# page stays resident, pages go to a swap file, or to expanded memory and then the swap
# file. The swap file is gone after each run, and a swap file that cannot grow ends the
# program with "Out of memory. Press [Enter] and save your data".
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
program="$build/sheetrun"
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

# About 30 pages: 12 of cell records, the labels' text slots, the formulas' code.
rows=3000
{
    printf '[application]\nname = "PAGED"\n[settings]\nask_before_quit = false\n'
    printf '[sheet]\nlast_row = %d\nprotection = false\nwidths = { A = 30 }\n' "$rows"
    printf "[cells]\nall = '''\n"
    for ((r = 1; r <= rows; r++)); do
        printf "A%d 'Row %05d has a label long enough to chain\nB%d %d | input\nC%d +B%d*2\n" \
            "$r" "$r" "$r" "$r" "$r" "$r"
        if ((r == 1)); then printf 'D1 +C1\n'; else printf 'D%d +D%d+C%d\n' "$r" $((r - 1)) "$r"; fi
    done
    printf "'''\n"
} | build_app PAGED -o "$work/PAGED.OVR"

# Entries all over the sheet: labels of 3 to 200 characters, some in new cells, some over
# the fixed labels, and numbers the formulas of column D add up.
long=$(printf 'abcdefghij%.0s' {1..20})
entries=""
for spec in 7:F40:3 1301:G1:6 2999:A1500:7 29:E2400:14 2:B700:x 1777:F2000:15 \
    400:A2999:24 2500:G100:25 13:B2998:x 999:E1:60 3000:F3000:200 5:B1:x; do
    IFS=: read -r seed cell len <<<"$spec"
    if [ "$len" = x ]; then
        entries+="{GOTO}$cell~$seed~"
    else
        entries+="{GOTO}$cell~'${seed}-${long:0:$len}~"
    fi
done

# run NAME CONV_KB EMS_PAGES KEYS: headless in the work folder; the screen in $work/NAME.
run() {
    local rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/$1" \
        SHEETRUN_CONV_KB="$2" SHEETRUN_EMS_PAGES="$3" SHEETRUN_KEYS="$4" "$program" PAGED.OVR \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" = 0 ] || fail "$1: exit status $rc"
    [ ! -s "$work/stderr" ] || fail "$1: $(cat "$work/stderr")"
    if compgen -G "$work/BSC*" >/dev/null; then fail "$1: the swap file was left behind"; fi
}

for view in A1 A1500 B700 E2400 F2000 A2999 D3000; do
    run "all.$view" 0 0 "$entries{GOTO}$view~"
    grep -q "^$view:" "$work/all.$view" || fail "$view: the pointer is not there: $(head -1 "$work/all.$view")"
    for memory in "96 0" "100 6" "0 6"; do
        read -r kb ems <<<"$memory"
        run "paged.$view" "$kb" "$ems" "$entries{GOTO}$view~"
        cmp -s "$work/all.$view" "$work/paged.$view" ||
            { fail "$view with ${kb} KB and $ems EMS pages differs:"; diff "$work/all.$view" "$work/paged.$view" | head -8; }
    done
done
# The chain of formulas saw every entry: twice 1 + ... + 3000, with B1, B700 and B2998
# typed over by 5, 2 and 13.
grep -q "^D3000: .*(V) $((2 * (3000 * 3001 / 2 - 1 - 700 - 2998 + 5 + 2 + 13)))$" "$work/all.D3000" ||
    fail "D3000 is not the sum: $(head -1 "$work/all.D3000")"

# A swap file that cannot grow past 64 KB (the file-size limit, its signal ignored).
rc=0
(cd "$work" && trap '' XFSZ && ulimit -f 64 &&
    env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/full" SHEETRUN_CONV_KB=96 \
        SHEETRUN_KEYS="$entries" "$program" PAGED.OVR >"$work/stdout" 2>"$work/stderr") || rc=$?
[ "$rc" = 0 ] || fail "full disk: exit status $rc"
[ "$(cat "$work/stderr")" = "sheetrun: Out of memory. Press [Enter] and save your data" ] ||
    fail "full disk: '$(cat "$work/stderr")'"
if compgen -G "$work/BSC*" >/dev/null; then fail "full disk: the swap file was left behind"; fi

finish paging_headless
