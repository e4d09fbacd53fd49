#!/usr/bin/env bash
# The constants and the tests through sheetbuild eval: @NA @ERR @PI @TRUE @FALSE @RAND @NOW
# @ISNA @ISERR @ISNUMBER @ISSTRING, and @IF and @CHOOSE, which compute only the branch they
# choose. Usage: eval_tests_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

eval_table --seed 1 --cell A1=text --cell A2=4 --formula A3=@NA <<'TABLE'
@NA	NA
@ERR	ERR
@PI	double 3.141592653589793
@TRUE	int16 1
@FALSE	int16 0
@RAND	double 0.0012512588885158849
@NOW>36526	int16 1
# the tests: NA and ERR count as numbers, a string is not one
@ISNA(@NA)	int16 1
@ISNA(@ERR)	int16 0
@ISNA(A3)	int16 1
@ISERR(@ERR)	int16 1
@ISERR(@NA)	int16 0
@ISERR(1/0)	int16 1
@ISNUMBER(A2)	int16 1
@ISNUMBER(@NA)	int16 1
@ISNUMBER(A1)	int16 0
@ISNUMBER(Z9)	int16 1
@ISSTRING(A1)	int16 1
@ISSTRING("")	int16 1
@ISSTRING(@NA)	int16 0
# @IF: a non-zero number is true, a string false; an NA or ERR condition is the result
@IF(1,"a","b")	string "a"
@IF(0.5,1,2)	int16 1
@IF("x",1,2)	int16 2
@IF(A2>3,A1,0)	string "text"
@IF(@NA,1,2)	NA
@IF(@ERR,1,2)	ERR
@IF(0,1E200*1E200,3)	int16 3
# @CHOOSE from 0
@CHOOSE(0,"a","b")	string "a"
@CHOOSE(1.9,"a","b")	string "b"
@CHOOSE(2,"a","b")	ERR
@CHOOSE(-1,"a","b")	ERR
@CHOOSE(40000,"a","b")	ERR
@CHOOSE(@NA,"a","b")	NA
@CHOOSE(1,1E200*1E200,"b")	string "b"
TABLE
eval_done
