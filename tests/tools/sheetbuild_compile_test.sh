#!/usr/bin/env bash
# sheetbuild compile: prints the code of an expression; a malformed one shows how far the
# parser got and exits non-zero. Usage: sheetbuild_compile_test.sh BUILD_DIR
set -u
build=${1:?usage: $0 BUILD_DIR}
tool="$build/sheetbuild"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_output NAME EXPECTED ARGS...: stdout and exit code 0.
expect_output() {
    local name=$1 expected=$2
    shift 2
    local out rc
    out=$("$tool" "$@" 2>&1)
    rc=$?
    [ "$rc" -eq 0 ] || fail "$name: exit code $rc"
    [ "$out" = "$expected" ] || fail "$name: got
$out
expected
$expected"
}

expect_output "sum plus one" "0000 454 SUMSTART
0002 2 RANGE A1..B3
000A 462 SUMRANGE
000C 80 @SUM
000E 5 INT 1
0012 9 +
0014 508 END" compile '@SUM(A1..B3)+1'

expect_output "hex bytes" "0000 5 INT 1  | 05 00 01 00
0004 508 END  | FC 01" compile --hex 1

expect_output "a name on the command line" "0000 454 SUMSTART
0002 2 RANGE B2..C4
000A 462 SUMRANGE
000C 80 @SUM
000E 508 END" compile --name TOTAL=B2..C4 '@SUM(TOTAL)'

# A malformed expression: how far it got on stderr, nothing on stdout, exit code 1.
out=$("$tool" compile '@SUM(A1..B3' 2>/dev/null)
rc=$?
[ "$rc" -eq 1 ] || fail "malformed: exit code $rc, expected 1"
[ -z "$out" ] || fail "malformed: printed code: $out"
err=$("$tool" compile '@SUM(A1..B3' 2>&1 >/dev/null)
case "$err" in
    *"11 of 11 characters accepted"*) ;;
    *) fail "malformed: no report of the characters accepted: $err" ;;
esac
err=$("$tool" compile '1+ 2' 2>&1 >/dev/null)
case "$err" in
    *"2 of 4 characters accepted"*) ;;
    *) fail "blank in a token: $err" ;;
esac

# Usage errors exit with 2.
"$tool" compile >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "no expression: exit code $rc, expected 2"
"$tool" nosuchcommand >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "unknown command: exit code $rc, expected 2"

[ "$failures" -eq 0 ] || exit 1
echo "sheetbuild compile: all checks passed"
