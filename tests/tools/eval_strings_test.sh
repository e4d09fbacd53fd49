#!/usr/bin/env bash
# The string @functions through sheetbuild eval: positions from 0, 16-bit counts, numbers
# where a text is wanted give ERR, results of at most 240 characters, and @VALUE and
# @STRING by the international settings. Usage: eval_strings_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

eval_table --cell A1=Smith --cell A2=5 <<'TABLE'
@LENGTH("abc")	int16 3
@LENGTH("")	int16 0
@LENGTH(A1)	int16 5
@LENGTH(5)	ERR
@LENGTH(A2)	ERR
@LENGTH(@NA)	NA
# @MID(s, start, count)
@MID("abcdef",2,3)	string "cde"
@MID("abcdef",4,10)	string "ef"
@MID("abcdef",6,1)	string ""
@MID("abcdef",2,0)	string ""
@MID("abcdef",1.9,2.9)	string "bc"
@MID("abcdef",-1,2)	ERR
@MID("abcdef",1,-2)	ERR
@MID("abcdef",40000,1)	ERR
@MID(123,0,1)	ERR
# @LEFT, @RIGHT: a count past the text, even past 16 bits, is the whole text
@LEFT("abc",2)	string "ab"
@LEFT("abc",5)	string "abc"
@LEFT("abc",1E10)	string "abc"
@RIGHT("abc",2)	string "bc"
@RIGHT("abc",0)	string ""
@RIGHT("abc",2.7)	string "bc"
@LEFT("abc",-1)	ERR
@RIGHT("abc",-1E10)	ERR
@LEFT(12,1)	ERR
# @FIND(search, s, start): case counts
@FIND("c","abcabc",3)	int16 5
@FIND("c","abcabc",0)	int16 2
@FIND("bc","abcabc",1)	int16 1
@FIND("","abc",2)	int16 2
@FIND("C","abcabc",0)	ERR
@FIND("x","abc",0)	ERR
@FIND("c","abc",3)	ERR
@FIND("abcd","abc",0)	ERR
@FIND("","",0)	ERR
@FIND("a","abc",-1)	ERR
@FIND(1,"abc",0)	ERR
# @REPLACE(s, start, count, new)
@REPLACE("abcdef",2,2,"XYZ")	string "abXYZef"
@REPLACE("abc",10,0,"d")	string "abcd"
@REPLACE("abcdef",0,10,"")	string ""
@REPLACE("abcdef",3,0,"-")	string "abc-def"
@REPLACE("abc",-1,0,"d")	ERR
@REPLACE("abc",0,0,5)	ERR
@LENGTH(@REPLACE(@REPEAT("x",200),0,0,@REPEAT("y",40)))	int16 240
@REPLACE(@REPEAT("x",200),0,0,@REPEAT("y",41))	ERR
# @REPEAT(s, n): cut at 240 characters
@REPEAT("ab",3)	string "ababab"
@REPEAT("ab",0)	string ""
@REPEAT("",5)	string ""
@LENGTH(@REPEAT("abcdefghij",100))	int16 240
@REPEAT("ab",-1)	ERR
@REPEAT(5,2)	ERR
# case, blanks and control characters
@UPPER("abc Def 1")	string "ABC DEF 1"
@LOWER("ABC Def 1")	string "abc def 1"
@PROPER("hELLO wORLD 2day")	string "Hello World 2Day"
@PROPER("o'neil")	string "O'Neil"
@TRIM("  a   b  ")	string "a b"
@TRIM("   ")	string ""
@CLEAN("a"&@CHAR(9)&"b"&@CHAR(31))	string "ab"
@UPPER(1)	ERR
@TRIM(@ERR)	ERR
# @EXACT: strings only, case counts
@EXACT("a","a")	int16 1
@EXACT("a","A")	int16 0
@EXACT("a","ab")	int16 0
@EXACT(A1,"Smith")	int16 1
@EXACT("1",1)	ERR
@EXACT("a",@NA)	ERR
# @CHAR and @CODE
@CHAR(65)	string "A"
@CHAR(65.9)	string "A"
@CHAR(0)	ERR
@CHAR(256)	ERR
@CHAR(@NA)	ERR
@CODE("A")	int16 65
@CODE("abc")	int16 97
@CODE(@CHAR(255))	int16 255
@CODE("")	ERR
@CODE(65)	ERR
# @VALUE: text to number
@VALUE("12")	int16 12
@VALUE("40000")	int32 40000
@VALUE("1,234.5")	double 1234.5
@VALUE("12%")	double 0.12
@VALUE("(5)")	int16 -5
@VALUE("$7")	int16 7
@VALUE("1 1/2")	double 1.5
@VALUE("")	int16 0
@VALUE("1,23")	ERR
@VALUE("abc")	ERR
@VALUE(2.5)	double 2.5
@VALUE(@NA)	NA
# @STRING(x, n): fixed with n decimals, rounded; 0 decimals a whole number
@STRING(1234.5678,2)	string "1234.57"
@STRING(2.5,0)	string "3"
@STRING(-2.5,0)	string "-3"
@STRING(-0.5,3)	string "-0.500"
@STRING(7,1)	string "7.0"
@STRING(0,2)	string "0.00"
@STRING("x",1)	string "0.0"
@STRING(1E10,0)	string "10000000000"
@STRING(1,16)	ERR
@STRING(1,-1)	ERR
@STRING(@NA,2)	NA
TABLE

# A decimal comma (arguments then go with ";"), a point for thousands.
eval_table --setting decimal=, --setting thousands=. <<'TABLE'
@STRING(@VALUE("1234,5");2)	string "1234,50"
@VALUE("1.234,5")	double 1234.5
@VALUE("1,234.5")	ERR
TABLE
eval_done
