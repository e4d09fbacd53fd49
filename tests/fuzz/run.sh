#!/usr/bin/env bash
# Builds the fuzz targets with clang-16 into BUILD (default build-fuzz) and runs each for
# FUZZ_SECONDS (default 20) on its corpus: the seeds fuzz_seeds writes, the committed
# regression inputs, and whatever earlier runs found. A crash, a sanitizer report or a
# 10-second hang fails the run; the input lands in BUILD/crashes.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
jobs=${JOBS:-$(nproc)}

cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build "$build" -j "$jobs"
"$build/fuzz_seeds" "$build/seeds"
mkdir -p "$build/crashes"

failed=0
for binary in "$build"/fuzz_*; do
    target=${binary##*/fuzz_}
    [ "$target" = seeds ] && continue
    corpus=("$build/corpus/$target" "$build/seeds/$target")
    [ -d "tests/fuzz/regressions/$target" ] && corpus+=("tests/fuzz/regressions/$target")
    mkdir -p "$build/corpus/$target"
    log="$build/$target.log"
    echo "fuzz: $target, $seconds s"
    if ! "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/crashes/$target-" "${corpus[@]}" >"$log" 2>&1; then
        echo "fuzz: $target FAILED (input in $build/crashes, log in $log):"
        grep -E -m 20 'ERROR|runtime error|SUMMARY|Test unit written' "$log" || tail -n 20 "$log"
        failed=1
    else
        grep -E -m 1 '^Done' "$log" || true
    fi
done
exit $failed
