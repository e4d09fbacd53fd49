#!/usr/bin/env bash
# sheetbuild's command line: help on standard output with status 0, every mistake named on
# standard error with status 2. Usage: sheetbuild_options_test.sh BUILD_DIR
set -u
build=${1:?usage: $0 BUILD_DIR}
tool="$build/sheetbuild"
failures=0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Each case: the arguments (space-separated), the status, the stream that must start with
# the text (out or err; the other one stays empty), the text of its first line.
while IFS='|' read -r arguments status stream first; do
    read -r -a args <<<"$arguments"
    "$tool" ${args[@]+"${args[@]}"} >"$out/out" 2>"$out/err"
    rc=$?
    [ "$rc" -eq "$status" ] || fail "'$arguments': exit status $rc, expected $status"
    other=err
    [ "$stream" = out ] || other=out
    got=$(head -n 1 "$out/$stream")
    [ "$got" = "$first" ] || fail "'$arguments': first line of std$stream is '$got', expected '$first'"
    [ ! -s "$out/$other" ] || fail "'$arguments': std$other is not empty: $(cat "$out/$other")"
done <<'TABLE'
--help|0|out|usage: sheetbuild COMMAND ARGUMENTS...
-h|0|out|usage: sheetbuild COMMAND ARGUMENTS...
help|0|out|usage: sheetbuild COMMAND ARGUMENTS...
help help|0|out|sheetbuild help [COMMAND]  (also -h, --help) prints this, or one command's usage.
help eval|0|out|sheetbuild eval [--cell ADDRESS=TEXT ...] [--formula ADDRESS=EXPR ...] [--dump] [--seed N] [--setting NAME=VALUE ...] EXPRESSION
compile --help|0|out|sheetbuild compile [--hex] [--name NAME=RANGE ...] EXPRESSION
eval -h|0|out|sheetbuild eval [--cell ADDRESS=TEXT ...] [--formula ADDRESS=EXPR ...] [--dump] [--seed N] [--setting NAME=VALUE ...] EXPRESSION
compile 1 --hex|0|out|0000 5 INT 1  | 05 00 01 00
compile -- --1|0|out|0000 5 INT 1
eval -1|0|out|int16 -1
|2|err|sheetbuild: no COMMAND
nosuch|2|err|sheetbuild: unknown command "nosuch"
help nosuch|2|err|sheetbuild help: no command "nosuch"
compile --bogus 1|2|err|sheetbuild compile: unknown option "--bogus"
eval 1 --dmup|2|err|sheetbuild eval: unknown option "--dmup"
compile|2|err|sheetbuild compile: no EXPRESSION
compile --name|2|err|sheetbuild compile: --name needs NAME=RANGE
compile --hex --hex 1|2|err|sheetbuild compile: --hex may be given once only
compile --name X 1|2|err|sheetbuild compile: bad name definition "X"
compile 1 2|2|err|sheetbuild compile: one EXPRESSION only, and "2" is a second one
compile --|2|err|sheetbuild compile: "--" must be followed by the EXPRESSION
eval --seed x 1|2|err|sheetbuild eval: --seed needs a whole number from 0 to 4294967295, not "x"
eval --seed 1 --seed 2 1|2|err|sheetbuild eval: --seed may be given once only
eval --cell nowhere=1 1|2|err|sheetbuild eval: bad cell definition "nowhere=1"
eval --setting date=5 1|2|err|sheetbuild eval: bad setting "date=5"
TABLE

# The full help names every command and every option.
help=$("$tool" --help)
for word in compile eval --hex --name --cell --formula --dump --seed --setting; do
    grep -qe " $word " <<<"$help" || fail "the help does not name $word"
done

[ "$failures" -eq 0 ] || exit 1
echo "sheetbuild options: all checks passed"
