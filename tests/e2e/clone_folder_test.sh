#!/usr/bin/env bash
# The tests hold wherever the tree is cloned. The test binaries are linked (or copied) into
# clone folders from 10 to 120 characters long and run there as ctest runs them: from the
# build folder inside the clone (named as this build folder is, so that "build-asan"
# shifts the lengths the same way), with the temporary folder inside the clone too. The
# tests that look for the program file, which name their own binary in messages, run at
# every length; all the tests at lengths on both sides of the limits (a start folder that
# leaves no room for a file name gets a drive of its own, a DOS name has 66 characters).
# Four clone folders are in use at a time. Then the other scripts run once with a temporary
# folder of 120 characters.
# Argument: the build directory.
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "$0")/lib.sh"

some_lengths=(10 34 45 46 53 64 66 120)

# The base folders just below /tmp go at exit too, whatever happens.
short_base() {
    local base
    base=$(mktemp -d /tmp/XXX)
    echo "$base" >>"$work/bases"
    echo "$base"
}
trap 'if [ -f "$work/bases" ]; then xargs rm -rf <"$work/bases"; fi; cleanup' EXIT

# folder_of BASE LENGTH: a path below BASE with LENGTH characters in all.
folder_of() {
    local folder=$1
    while [ ${#folder} -lt "$2" ]; do
        local left=$(($2 - ${#folder} - 1)) part
        part=$((left < 20 ? left : 20))
        [ $((left - part)) -eq 1 ] && part=$((part - 1))
        folder="$folder/$(printf 'c%.0s' $(seq "$part"))"
    done
    echo "$folder"
}

# run_at LENGTH FILTER BINARY...: each binary from LENGTH/BUILD-NAME with its own temporary
# folder, the tests that match the filter; what failed goes to $work/failed.LENGTH.
run_at() {
    local length=$1 filter=$2
    shift 2
    # The shortest clone folder, 10 characters, needs a base folder just below /tmp.
    local base clone
    base=$(short_base)
    clone=$(folder_of "$base" "$length")
    local here="$clone/$(basename "$build")" log="$work/log.$length"
    mkdir -p "$here" "$clone/tmp"
    [ ${#clone} -eq "$length" ] || echo "a clone folder of ${#clone} characters, not $length" >>"$work/failed.$length"
    for binary in "$@"; do
        ln "$build/$binary" "$here/$binary" 2>/dev/null || cp "$build/$binary" "$here/$binary"
        # SHEETRUN_BUILD as ctest gives it: where the tests find sheetbuild.
        if ! (cd "$here" && TMPDIR="$clone/tmp" SHEETRUN_BUILD="$build" "./$binary" --gtest_brief=1 \
            --gtest_filter="$filter" >"$log" 2>&1); then
            echo "$binary: $(grep -E '^\[  FAILED  \]' "$log" | sort -u | tr '\n' ' ')" >>"$work/failed.$length"
        fi
    done
    rm -rf "$base"
}

[ -x "$build/test_startup" ] || fail "no test_startup in $build"
all=()
for path in "$build"/test_*; do
    [[ -f "$path" && -x "$path" ]] && all+=("$(basename "$path")")
done
for length in $(seq 10 120); do
    run_at "$length" 'StartupTest.Standalone*' test_startup &
    [ $((length % 4)) -eq 1 ] && wait
done
wait
for length in "${some_lengths[@]}"; do
    run_at "$length" '*' "${all[@]}" &
done
wait
# The scripts with a temporary folder of 120 characters.
deep_base=$(short_base)
deep=$(folder_of "$deep_base" 120)
mkdir -p "$deep"
here=$(cd "$(dirname "$0")" && pwd)
for script in "$here"/*_test.sh "$here"/../tools/*_test.sh; do
    [ "$(basename "$script")" = "$(basename "$0")" ] && continue
    TMPDIR="$deep" bash "$script" "$build" >"$work/script.log" 2>&1 ||
        fail "$(basename "$script") with a temporary folder of 120 characters: $(grep FAIL "$work/script.log" | head -3)"
done
rm -rf "$deep_base"

for report in "$work"/failed.*; do
    [ -e "$report" ] || continue
    while read -r line; do fail "clone folder of ${report##*.} characters: $line"; done <"$report"
done

finish "tests in clone folders of 10 to 120 characters"
