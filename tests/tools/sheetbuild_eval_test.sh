#!/usr/bin/env bash
# sheetbuild eval: builds a small sheet, recalculates it and prints the value of an
# expression as one line. Usage: sheetbuild_eval_test.sh BUILD_DIR
set -u
build=${1:?usage: $0 BUILD_DIR}
tool="$build/sheetbuild"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Expressions and the lines they print, one case a line: EXPRESSION<TAB>LINE.
cases=$(cat <<'TABLE'
32767+1	int32 32768
32759+9	int32 32768
2147483647+1	double 2147483648
1/2	double 0.5
40000^2	double 1.6e+09
1/0	ERR
@ISERR(1/0)	int16 1
@ISERR(1E200*1E200)	ERR
@NA+@ERR	ERR
@NA+1	NA
"abc"+1	int16 1
"ab"&"cde"	string "abcde"
"a"&@NA	NA
@NA&1	ERR
-2^2	double 4
2^0	int16 1
"abc"<"ABD"	int16 1
0.1+0.2=0.3	int16 0
@IF(0,1E200*1E200,3)	int16 3
@CHOOSE(1,"a","b")	string "b"
@CHOOSE(2,"a","b")	ERR
@SUM(1,2,3)	int32 6
@AVG(1,2)	double 1.5
@PI	double 3.141592653589793
@ABS(-3)	int16 3
"say ""hi"""	string "say ""hi"""
TABLE
)

while IFS=$'\t' read -r expression expected; do
    out=$("$tool" eval -- "$expression" 2>&1)
    rc=$?
    [ "$rc" -eq 0 ] || fail "$expression: exit code $rc ($out)"
    [ "$out" = "$expected" ] || fail "$expression: got '$out', expected '$expected'"
done <<< "$cases"

# Cells typed as cell entry reads them, formulas recalculated in the order given, --dump.
out=$("$tool" eval --cell A1=5 --cell "A2='7" --cell 'A3=hello' --cell A4=1.5 \
    --formula 'B1=A1*2' --formula 'B2=B1+A4' --formula 'B3=1/0' --formula 'B4=B3+1' \
    --formula 'B5=A2&"!"' --dump 'B2*2' 2>&1)
expected="A1 int32 5
A2 string \"7\"
A3 string \"hello\"
A4 double 1.5
B1 int32 10
B2 double 11.5
B3 ERR
B4 ERR
B5 string \"7!\"
double 23"
[ "$out" = "$expected" ] || fail "dump: got
$out
expected
$expected"

# @RAND with a seed: the generator's first number, 41, over 32767.
out=$("$tool" eval --seed 1 '@RAND*32767' 2>&1)
[ "$out" = "double 41" ] || fail "seeded @RAND: got '$out'"

# A text that does not compile: how far it got on stderr, nothing on stdout, exit code 1.
out=$("$tool" eval '1+ 2' 2>/dev/null)
rc=$?
[ "$rc" -eq 1 ] || fail "malformed: exit code $rc, expected 1"
[ -z "$out" ] || fail "malformed: printed '$out'"
err=$("$tool" eval '1+ 2' 2>&1 >/dev/null)
case "$err" in
    *"2 of 4 characters accepted"*) ;;
    *) fail "malformed: no report of the characters accepted: $err" ;;
esac
err=$("$tool" eval --formula 'B1=@SUM(' 1 2>&1 >/dev/null)
rc=$?
[ "$rc" -eq 1 ] || fail "malformed formula: exit code $rc, expected 1"
case "$err" in
    *"characters accepted"*) ;;
    *) fail "malformed formula: $err" ;;
esac

# Usage errors exit with 2.
"$tool" eval >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "no expression: exit code $rc, expected 2"
"$tool" eval --cell nowhere=1 1 >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "bad cell: exit code $rc, expected 2"

[ "$failures" -eq 0 ] || exit 1
echo "sheetbuild eval: all checks passed"
