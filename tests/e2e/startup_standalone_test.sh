#!/usr/bin/env bash
# The standalone form: a copy of the program whose application record is patched to the
# name BUDGET and mode digit 0, as the application builder does, run headless.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"

# The record: "RAZUZA", NUL, the signature, the name field and the mode digit.
cp "$build/sheetrun" "$work/budget"
perl -0777 -i -pe '
    my $n = () = /RAZUZA\x00\x67\xED\xEB\x1DSHEETRUN1/g;
    die "the application record was found $n times\n" unless $n == 1;
    s/(RAZUZA\x00\x67\xED\xEB\x1D)SHEETRUN1/${1}BUDGET++0/;
' "$work/budget"
chmod +x "$work/budget"
# The standalone program of the application BUDGET: make_app OUT, a copy of sheetrun patched
# by sheetbuild, with the block appended.
make_app() {
    build_app BUDGET --program "$1" --runtime "$build/sheetrun" --no-data <<'TOML'
[application]
name = "BUDGET"
TOML
}

# run PROGRAM KEYS [VAR=value ...] [-- ARGUMENT ...]: headless in the work folder (drive D:);
# the exit status in $rc.
run() {
    local program=$1 keys=$2
    shift 2
    local vars=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do vars+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    rm -f "$work/out.txt"
    rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/out.txt" \
        SHEETRUN_DRIVES="D=$work" SHEETRUN_KEYS="$keys" ${vars[@]+"${vars[@]}"} "$program" "$@" \
        >"$work/stdout" 2>"$work/stderr") || rc=$?
}
row() { sed -n "${1}p" "$work/out.txt"; }

# No BUDGET.EXE anywhere: the running program file itself, which carries no block yet.
run "$work/budget" '~'
[ "$rc" = 0 ] || fail "no block: exit status $rc"
[ "$(row 1)" = 'Found Improper Version of D:\BUDGET' ] || fail "no block: line 1 is '$(row 1)'"

# A bad argument shows the standalone usage.
run "$work/budget" '~' -- 'D:\NODIR\DATA'
[ "$rc" = 0 ] || fail "bad argument: exit status $rc"
[ "$(row 1)" = 'Correct Syntax is: BUDGET [DataFileName]' ] || fail "standalone usage: '$(row 1)'"

# BUDGET.EXE along PATH is preferred to the running file.
mkdir "$work/bin"
make_app "$work/bin/BUDGET.EXE"
run "$work/budget" 'x' SHEETRUN_PATH='D:\BIN'
[ "$rc" = 0 ] || fail "BUDGET.EXE on PATH: exit status $rc"
# Accepted: the application loads and start-up goes on to the data file, which is missing:
# the data-file prompt.
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "BUDGET.EXE on PATH: line 2 is '$(row 2)'"

# The running file with the block appended.
make_app "$work/budget"
run "$work/budget" 'x'
[ "$rc" = 0 ] || fail "appended block: exit status $rc"
[ "$(row 2)" = 'Enter Data File Name:' ] || fail "appended block: line 2 is '$(row 2)'"

# The unpatched program keeps the generic form.
run "$build/sheetrun" '~'
[ "$(row 1)" = 'Correct Syntax is: SHEETRUN ProgramName [DataFileName]' ] || fail "generic usage: '$(row 1)'"

finish "standalone start-up"
