#!/usr/bin/env bash
# The list functions through sheetbuild eval: @SUM @AVG @COUNT @MIN @MAX @VAR @STD over
# values and ranges. Integers are summed exactly apart from doubles; labels in a range
# count as 0 and are counted; ERR before NA; @VAR is the population variance.
# Usage: eval_statistics_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

# A1 1, A2 2, A3 2.5, A4 a label, A5..A9 absent; B1 ERR, B2 NA; C1..C3 2, 4, 6;
# D1 the largest int32, D2 1.
cells=(--cell A1=1 --cell A2=2 --cell A3=2.5 --cell A4=x --formula B1=@ERR --formula B2=@NA
    --cell C1=2 --cell C2=4 --cell C3=6 --cell D1=2147483647 --cell D2=1)
eval_table "${cells[@]}" <<'TABLE'
@SUM(A1..A9)	double 5.5
@SUM(A1..A2)	int32 3
@SUM(1,2)	int32 3
@SUM(1,2.5)	double 3.5
@SUM(A5..A9)	int32 0
@SUM(D1..D2)	double 2147483648
@SUM(2147483647,1,-1)	double 2147483647
@COUNT(A1..A9)	int32 4
@COUNT(1,"x",3)	int32 3
@COUNT(A5..A9)	int32 0
@AVG(A1..A9)	double 1.375
@AVG(1,2)	double 1.5
@AVG(A5..A9)	ERR
@MIN(A1..A9)	int16 0
@MIN(A1..A3)	int32 1
@MIN(3,-7.5,2)	double -7.5
@MAX(A1..A3)	double 2.5
@MAX(3,7,2)	int16 7
@MIN(A5..A9)	ERR
@MAX(A5..A9)	ERR
# @VAR: (n * sum of squares - sum^2) / n^2; what rounding makes negative is 0
@VAR(2,4)	double 1
@STD(2,4)	double 1
@VAR(C1..C3)	double 2.6666666666666665
@STD(C1..C3)	double 1.632993161855452
@VAR(A1..A9)	double 0.921875
@VAR(5)	double 0
@VAR(0.7,0.7,0.7)	double 9.868649107779169e-17
@VAR(1.3,1.3,1.3)	double 0
@STD(1.3,1.3,1.3)	double 0
@VAR(C1..C3,1E300)	ERR
@VAR(A5..A9)	ERR
@STD(A5..A9)	ERR
# ERR and NA cells and values: ERR before NA whatever the order
@SUM(A1..B1)	ERR
@SUM(B2..B2)	NA
@SUM(B2,B1)	ERR
@COUNT(B2..B2)	NA
@VAR(1,@NA)	NA
@STD(B1..B2)	ERR
@MAX(1,@NA)	NA
TABLE
eval_done
