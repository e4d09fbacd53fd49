#!/usr/bin/env bash
# Formula errors as sheetbuild compile and eval report them: what is wrong, how many
# characters were accepted (characters, not bytes), and a caret under the character at
# fault. Usage: sheetbuild_formula_errors_test.sh BUILD_DIR
set -u
build=${1:?usage: $0 BUILD_DIR}
tool="$build/sheetbuild"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check_report NAME TEXT STDERR EXPECTED_FIRST_LINE: the reason line as expected, then the
# text, then the caret under character N (N of the "N of M characters accepted").
check_report() {
    local name=$1 text=$2 err=$3 expected=$4
    local first second third n
    first=$(sed -n 1p <<< "$err")
    second=$(sed -n 2p <<< "$err")
    third=$(sed -n 3p <<< "$err")
    [ "$first" = "$expected" ] || fail "$name: got '$first', expected '$expected'"
    [ "$second" = "  $text" ] || fail "$name: the text line is '$second'"
    n=$(sed -n 's/.*; \([0-9]*\) of [0-9]* characters accepted$/\1/p' <<< "$first")
    [ "$third" = "  $(printf '%*s' "${n:-0}" '')^" ] || fail "$name: the caret line is '$third'"
}

# One case a line: EXPRESSION<TAB>REASON<TAB>N<TAB>M.
cases=$(cat <<'TABLE'
1 2	unexpected "2"	2	3
1+2x	unexpected "x"	3	4
1,2	unexpected ","	1	3
1#XOR#2	unexpected "#XOR#"	1	7
@PI()	unexpected "("	3	5
@FOO(1)	unknown @function "@FOO"	0	7
2*@nosuch	unknown @function "@nosuch"	2	9
TOTALS*2	undefined range name "TOTALS"	0	8
$TOTALS	undefined range name "$TOTALS"	0	7
IW1	not a valid cell address or range: "IW1"	0	3
1e400	number out of range: "1e400"	0	5
1.2.3	not a valid number: "1.2.3"	0	5
"abc	unclosed string: no closing double quote	0	4
1&"ab	unclosed string: no closing double quote	2	5
A1 +B1	a blank outside a string: "A1 "	0	6
1+	the formula ends where an operand must follow	2	2
@SUM(A1..B3	")" missing: the formula ends inside parentheses	11	11
@ROUND(1)	@ROUND takes 2 arguments	8	9
@ROUND(1,2,3)	@ROUND takes 2 arguments	10	13
@CHOOSE(1)	@CHOOSE takes at least 2 arguments	9	10
@COLS(5)	argument 1 of @COLS must be a cell or range reference	7	8
"€"	the character "€" (U+20AC) is not in the PC character set	1	3
"é"+€	the character "€" (U+20AC) is not in the PC character set	4	5
"é" 2	unexpected "2"	4	5
TABLE
)

while IFS=$'\t' read -r expression reason n m; do
    out=$("$tool" compile -- "$expression" 2>/dev/null)
    rc=$?
    [ "$rc" -eq 1 ] || fail "$expression: exit code $rc, expected 1"
    [ -z "$out" ] || fail "$expression: printed code: $out"
    err=$("$tool" compile -- "$expression" 2>&1 >/dev/null)
    check_report "compile $expression" "$expression" "$err" \
        "sheetbuild compile: $reason; $n of $m characters accepted"
done <<< "$cases"

# A name given on the command line is found with or without a leading "$".
out=$("$tool" compile --name TOTAL=B2..C4 '$TOTAL*2' 2>&1)
[ "$out" = "0000 1 CELL B2
0005 5 INT 2
0009 11 *
000B 508 END" ] || fail "\$TOTAL: got
$out"

# eval reports the same, for its expression and for a formula of the sheet.
err=$("$tool" eval -- '1+2x' 2>&1 >/dev/null)
check_report "eval expression" '1+2x' "$err" 'sheetbuild eval: unexpected "x"; 3 of 4 characters accepted'
err=$("$tool" eval --formula 'B1=@FOO(1)' 1 2>&1 >/dev/null)
check_report "eval formula" '@FOO(1)' "$err" \
    'sheetbuild eval: unknown @function "@FOO"; 0 of 7 characters accepted'
err=$("$tool" eval --cell 'A1=5€' 1 2>&1 >/dev/null)
check_report "eval cell" '5€' "$err" \
    'sheetbuild eval: the character "€" (U+20AC) is not in the PC character set; 1 of 2 characters accepted'

# String literals reach the sheet in the code page and come back as they were typed.
out=$("$tool" eval -- '"café"&"½"' 2>&1)
[ "$out" = 'string "café½"' ] || fail "code page strings: got '$out'"

[ "$failures" -eq 0 ] || exit 1
echo "sheetbuild formula errors: all checks passed"
