#!/usr/bin/env bash
# sheetbuild new and check: a new source reads without errors; a source with errors is
# refused with file:line:column for each and nothing on standard output.
# Usage: sheetbuild_source_test.sh BUILD_DIR
set -u
build=${1:?usage: $0 BUILD_DIR}
tool="$(cd "$build" && pwd)/sheetbuild"
root="$(cd "$(dirname "$0")/../.." && pwd)"
doc="$root/docs/sheetbuild.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$root/tests/tools/check_lib.sh"

# A new source reads as it stands.
expect "new" 0 "$tool" new Loan
[ "$out" = "loan.toml" ] || fail "new: printed '$out'"
[ -f loan.toml ] || fail "new: no loan.toml"
expect "check the new source" 0 "$tool" check loan.toml
[ -z "$err" ] || fail "check the new source: stderr $err"
contains "summary" "$out" "loan.toml: application LOAN (standalone), data files .WK1"
contains "summary" "$out" "cells      8 (1 formulas, 5 labels)"
contains "summary" "$out" "names      2"
contains "summary" "$out" "menus      6, 69 menu items; from the default set: / RSL FER VQ RO BB"
contains "summary" "$out" "messages   320, 0 overridden"
expect "new refuses to overwrite" 1 "$tool" new loan
contains "new refuses to overwrite" "$err" "loan.toml exists already"
expect "new with -o" 0 "$tool" new other -o sub.toml
[ -f sub.toml ] || fail "new -o: no sub.toml"

# A source with mistakes: every one reported, nothing on stdout.
cat > bad.toml <<'TOML'
[application]
name = "BAD"

[settings]
bel_off = true

[cells]
listing = '''
A1   'Hello
A1   'Again
B2   @SUM(A1..A3
B3   +B4
B4   +B3*2
'''

[menus]
"/" = [ { text = "&Quit", command = 1999 } ]
TOML
expect "errors" 1 "$tool" check bad.toml
[ -z "$out" ] || fail "errors: printed a summary: $out"
contains "errors" "$err" "bad.toml:5:1: error: unknown setting \"bel_off\" (did you mean \"bell_off\"?)"
contains "errors" "$err" "bad.toml:10:1: error: A1 is given twice (first at line 9)"
contains "errors" "$err" "bad.toml:11:17: error: the formula does not compile"
contains "errors" "$err" "bad.toml:12:6: error: circular reference: B3 -> B4 -> B3"
contains "errors" "$err" "bad.toml:17:37: error: unknown command code 1999"
contains "errors" "$err" "bad.toml: 5 errors"

expect "a file that cannot be read" 1 "$tool" check missing.toml
contains "a file that cannot be read" "$err" "missing.toml:1:1: error: cannot read the file"

# The worked example of docs/sheetbuild.md reads as the document says, and so do its two
# mistakes.
sed -n '/^## A worked example/,$p' "$doc" | sed -n '/^```toml$/,/^```$/p' | sed '1d;$d' > loanplan.toml
expect "worked example" 0 "$tool" check loanplan.toml
expected=$(sed -n '/`sheetbuild check loanplan.toml` reports:/,/title      2 lines/p' "$doc" | tail -n +3 | sed 's/^    //')
[ "$out" = "$expected" ] || fail "worked example: got
$out
expected
$expected"
sed -i -e 's/@PMT(AMOUNT,RATE\/12,YEARS\*12)/@PMT(AMOUNT,RATE\/12,YEARS*12/' -e 's/+B8-AMOUNT/+B9-AMOUNT/' loanplan.toml
expect "worked example's mistakes" 1 "$tool" check loanplan.toml
while IFS= read -r line; do
    contains "worked example's mistakes" "$err" "$line"
done < <(sed -n '/^Had the designer written/,$p' "$doc" | grep '^    loanplan.toml:' | sed 's/^    //')

# Usage errors exit with 2.
expect "check without a source" 2 "$tool" check
expect "new with a bad name" 2 "$tool" new "much-too-long"
expect "new without a name" 2 "$tool" new

[ "$failures" -eq 0 ] || exit 1
echo "sheetbuild new and check: all checks passed"
