#!/usr/bin/env bash
# The demo application end to end, headless: built with sheetbuild as an application file
# and as a standalone program (each with its initial data file), each run shows the title
# screen with its colours and the "Press any key" line, then the worksheet with the data
# file's values, the start-up macro's pointer on the first figure and the menu bar; the
# screens are compared with the expected dumps beside this script (UPDATE=1 writes them
# anew).
# Argument: the build directory.
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$root/tests/e2e/lib.sh"

"$build/sheetbuild" build "$root/apps/planner/planner.toml" -o "$work/PLANNER.OVR" >/dev/null ||
    fail "the demo does not build"
"$build/sheetbuild" build "$root/apps/planner/planner.toml" --program "$work/planner" >/dev/null ||
    fail "the standalone demo does not build"

# run NAME KEYS PROGRAM [ARGUMENT]: headless in the work folder; the screen with its
# attributes in $work/NAME.txt, compared with $here/planner_NAME.txt.
run() {
    local name=$1 keys=$2
    shift 2
    local rc=0
    (cd "$work" && env -i PATH="$PATH" SHEETRUN_DISPLAY=headless SHEETRUN_SCREEN="$work/$name.txt" \
        SHEETRUN_SCREEN_ATTRS=1 SHEETRUN_KEYS="$keys" "$@" >"$work/stdout" 2>"$work/stderr") || rc=$?
    [ "$rc" = 0 ] || fail "$name: exit status $rc"
    same_as_expected "$name" "$work/$name.txt" "$here/planner_$name.txt"
}

# No key yet: the title screen stands, waiting for one.
run title '' "$build/sheetrun" PLANNER.OVR
# The standalone program finds the application in itself and shows the same.
run title '' "$work/planner"
# A key goes on past the title: the data file loads and the worksheet shows.
run after_title 'x' "$build/sheetrun" PLANNER.OVR
run after_title 'x' "$work/planner"

finish "the demo application"
