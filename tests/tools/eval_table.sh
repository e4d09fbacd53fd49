# Tables of sheetbuild eval cases, sourced by the eval_*_test.sh scripts:
#
#   source "$(dirname "$0")/eval_table.sh" "$1"
#   eval_table [EVAL OPTIONS ...] <<'TABLE'
#   # a comment
#   EXPRESSION<TAB>the line sheetbuild eval prints ("int16 3", "double 0.5", "ERR", ...)
#   TABLE
#   eval_done
#
# The options (cells, formulas, settings) build the sheet every expression of the table is
# evaluated on. Doubles are printed in their shortest exact form, so a table line pins the
# result's bits: an optimised build and a sanitizer build must print the same lines.
build=${1:?usage: $0 BUILD_DIR}
tool="$build/sheetbuild"
eval_failures=0
eval_cases=0

eval_table() {
    local expression expected out
    while IFS=$'\t' read -r expression expected; do
        case "$expression" in '' | '#'*) continue ;; esac
        eval_cases=$((eval_cases + 1))
        out=$("$tool" eval "$@" -- "$expression" 2>&1)
        if [ "$out" != "$expected" ]; then
            echo "FAIL: $expression: got '$out', expected '$expected'" >&2
            eval_failures=$((eval_failures + 1))
        fi
    done
}

eval_done() {
    if [ "$eval_failures" -ne 0 ]; then
        echo "$eval_failures of $eval_cases cases failed" >&2
        exit 1
    fi
    echo "$(basename "$0"): $eval_cases cases passed"
}
