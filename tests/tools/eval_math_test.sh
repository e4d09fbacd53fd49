#!/usr/bin/env bash
# The mathematical @functions through sheetbuild eval: values, result types, strings as 0,
# ERR and NA, the 16-bit arguments, and floating-point errors (which abandon the whole
# expression, so that even @ISERR around them is ERR). Usage: eval_math_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

eval_table <<'TABLE'
# @ABS: integers stay integers
@ABS(-3)	int16 3
@ABS(3)	int16 3
@ABS(-32767-1)	int32 32768
@ABS(-40000)	int32 40000
@ABS(-2147483647-1)	double 2147483648
@ABS(-1.5)	double 1.5
@ABS("abc")	int16 0
@ABS(@NA)	NA
@ABS(@ERR)	ERR
# @INT: toward zero, after one unit in the last place away from zero
@INT(2.9999999999999996)	int16 3
@INT(-2.9999999999999996)	int16 -3
@INT(2.9999999999999991)	int16 2
@INT(2.5)	int16 2
@INT(-2.5)	int16 -2
@INT(40000.7)	int32 40000
@INT(1E10+0.5)	double 1e+10
@INT(40000)	int32 40000
@INT("x")	int16 0
@INT(@NA)	NA
# square root, logarithms, exponential
@SQRT(16)	double 4
@SQRT(2)	double 1.4142135623730951
@SQRT("x")	double 0
@SQRT(-1)	ERR
@ISERR(@SQRT(-1))	ERR
@SQRT(@NA)	NA
@LOG(1000)	double 3
@LOG(2)	double 0.3010299956639812
@LN(1)	double 0
@LN(10)	double 2.302585092994046
@LOG(0)	ERR
@LN(-1)	ERR
@LOG("abc")	ERR
@ISERR(@LN(0))	int16 1
@LN(@NA)	NA
@EXP(1)	double 2.718281828459045
@EXP(-1000)	double 0
@EXP(1000)	ERR
# trigonometry, radians
@SIN(0)	double 0
@SIN(@PI/2)	double 1
@SIN(1)	double 0.8414709848078965
@COS(0)	double 1
@COS("x")	double 1
@TAN(@PI/4)	double 0.9999999999999999
@ATAN(1)	double 0.7853981633974483
@ASIN(1)	double 1.5707963267948966
@ACOS(-1)	double 3.141592653589793
@ASIN(2)	ERR
@ACOS(@ERR)	ERR
# @ATAN2(x, y): the angle of the point (x, y)
@ATAN2(1,1)	double 0.7853981633974483
@ATAN2(-1,0)	double 3.141592653589793
@ATAN2(0,-1)	double -1.5707963267948966
@ATAN2(0,0)	double 0
@ATAN2(@NA,1)	NA
@ATAN2(@NA,@ERR)	ERR
# @MOD: the sign of x; integers stay integers
@MOD(7,3)	int16 1
@MOD(-7,3)	int16 -1
@MOD(7,-3)	int16 1
@MOD(70000,3)	int32 1
@MOD(7.5,2)	double 1.5
@MOD(-7.5,2)	double -1.5
@MOD(7,0)	ERR
@MOD(7,0.0)	ERR
@MOD(3,"x")	ERR
@MOD("x",3)	int16 0
@MOD(@NA,0)	NA
@MOD(@ERR,@NA)	ERR
# @ROUND: halves away from zero; -15 to 15 decimals
@ROUND(2.5,0)	double 3
@ROUND(-2.5,0)	double -3
@ROUND(1234,-2)	int16 1200
@ROUND(1250,-2)	int16 1300
@ROUND(-1250,-2)	int16 -1300
@ROUND(40000,-1)	int32 40000
@ROUND(1234.5678,2)	double 1234.57
@ROUND(0.25,1)	double 0.3
@ROUND(123.456,-1)	double 120
@ROUND(2.5,0.9)	double 3
@ROUND(1,15)	int16 1
@ROUND(1E300,2)	double 1e+300
@ROUND(1,16)	ERR
@ROUND(1,-16)	ERR
@ROUND(1.5,40000)	ERR
@ROUND("x",2)	int16 0
@ROUND(1.5,@NA)	NA
@PI	double 3.141592653589793
TABLE
eval_done
