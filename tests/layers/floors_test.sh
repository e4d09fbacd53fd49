#!/usr/bin/env bash
# The floors check (scripts/check_floors.sh): the real src/ passes, and on small trees of its
# own it refuses an include from a higher floor and a folder without a floor, while
# admitting includes of the same floor and of lower floors.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check_floors.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

out=$(bash "$check" "$here/../../src") || fail "src/ breaks the floors: $out"

# tree NAME: a small src/ with three floors (low; mid same; high) and one file per folder.
tree() {
    local root="$work/$1"
    mkdir -p "$root/low" "$root/mid" "$root/same" "$root/high"
    printf '# floors\nlow\nmid same\nhigh\n' >"$root/floors.txt"
    printf '#include "low/a.h"\n#include <vector>\n' >"$root/low/a.cpp"
    printf '#include "low/a.h"\n#include "same/c.h"\n' >"$root/mid/b.cpp"
    printf '#include "mid/b.h"\n' >"$root/same/c.h"
    printf '#include "mid/b.h"\n#include "low/a.h"\n' >"$root/high/d.cpp"
    echo "$root"
}

root=$(tree good)
out=$(bash "$check" "$root") || fail "a tree without upward includes is refused: $out"

root=$(tree upward)
printf '#include "low/a.h"\n  #  include "high/d.h"  // late\n' >"$root/mid/b.cpp"
if out=$(bash "$check" "$root"); then
    fail "an upward include passes"
elif ! grep -q 'src/mid/b.cpp:2: includes high/d.h' <<<"$out"; then
    fail "the upward include is not named: $out"
fi

root=$(tree header)
printf '#pragma once\n#include "same/c.h"\n#include "high/d.h"\n' >"$root/low/a.h"
if out=$(bash "$check" "$root"); then
    fail "an upward include in a header passes"
elif [ "$(grep -c 'includes' <<<"$out")" -ne 2 ]; then
    fail "expected both upward includes of low/a.h named: $out"
fi

root=$(tree unplaced)
mkdir -p "$root/extra"
if out=$(bash "$check" "$root"); then
    fail "a folder without a floor passes"
elif ! grep -q 'src/extra: no floor' <<<"$out"; then
    fail "the unplaced folder is not named: $out"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "floors: ok"
