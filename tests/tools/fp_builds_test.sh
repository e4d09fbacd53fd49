#!/usr/bin/env bash
# Floating-point results agree bit for bit between this build and every other build folder
# beside it (the optimised build and the sanitizer build): the same sheet and expressions
# through each one's sheetbuild eval, whose doubles are printed in their shortest exact
# form. With no other build folder there is nothing to compare (the eval tables pin the
# same bits in each build on their own). Usage: fp_builds_test.sh BUILD_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
others=()
for dir in "$build"/../*/; do
    dir=$(cd "$dir" && pwd)
    [ "$dir" != "$build" ] && [ -f "$dir/CMakeCache.txt" ] && [ -f "$dir/sheetbuild" ] &&
        [ -x "$dir/sheetbuild" ] && others+=("$dir")
done
if [ "${#others[@]}" -eq 0 ]; then
    echo "no other build folder beside $build: nothing to compare"
    exit 0
fi

# Cells whose sums, variances and cash flows the expressions compute.
cells=(--cell A1=-1000 --cell A2=312.5 --cell A3=0.1 --cell A4=427.25 --cell A5=1E-7
    --cell A6=533.125 --formula 'B1=A2*1.0001+A3/3' --formula 'B2=B1^1.5-@SQRT(A4)')
expressions=(
    '@SUM(A1..A6)' '@AVG(A1..A6)' '@VAR(A1..A6)' '@STD(A1..A6)' '@NPV(0.0725,A2..A6)'
    '@IRR(0.1,A1..A6)' 'B1*B2/7' '@EXP(1.1)*@LN(3.3)' '@SIN(0.3)+@COS(0.3)*@TAN(0.3)'
    '@ATAN2(0.3,1.7)+@ASIN(0.2)-@ACOS(0.4)' '@LOG(7)^0.3' '@PMT(12345.67,0.0041,360)'
    '@PV(250,0.0033,120)' '@FV(250,0.0033,120)' '@RATE(3,2,11)' '@TERM(100,0.07,5000)'
    '@CTERM(0.07,3,2)' '@DDB(12000,900,7,3)' '@SYD(12000,900,7,3)' '@ROUND(1.23456789,5)'
    '@TIME(13,17,29)*86400' '@MOD(1E10/3,7.7)' '0.1+0.2*0.3-0.4/0.7'
)

first=""
for dir in "$build" "${others[@]}"; do
    out=""
    for e in "${expressions[@]}"; do
        out+="$e $("$dir/sheetbuild" eval "${cells[@]}" -- "$e" 2>&1)"$'\n'
    done
    if [ -z "$first" ]; then
        first=$out
    elif [ "$out" != "$first" ]; then
        echo "FAIL: $dir computes other bits than $build:" >&2
        diff <(printf '%s' "$first") <(printf '%s' "$out") >&2
        exit 1
    fi
done
echo "fp builds: ${#expressions[@]} results agree across ${#others[@]} other build(s)"
