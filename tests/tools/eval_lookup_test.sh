#!/usr/bin/env bash
# The lookup and information @functions through sheetbuild eval: @VLOOKUP, @HLOOKUP,
# @INDEX, @COLS, @ROWS, @@, @S, @N, @CELL and @CELLPOINTER, and @APP.
# Usage: eval_lookup_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

# A1..C5: numeric keys 1, 3, a label, 5, 7 with a name and a number beside each.
# E1..F4: label keys apple, Pear, pear and an NA key. G1..H2: an absent key, then 5.
# I1..J2: an ERR key. A10..C11 and A13..B14: keys across a row. K1: a centred label.
cells=(--cell A1=1 --cell A2=3 --cell A3=x --cell A4=5 --cell A5=7
    --cell B1=one --cell B2=three --cell B3=lab --cell B4=five --cell B5=seven
    --cell C1=10 --cell C2=20 --cell C3=30 --cell C4=40 --cell C5=50
    --cell E1=apple --cell E2=Pear --cell E3=pear --formula E4=@NA
    --cell F1=1 --cell F2=2 --cell F3=3 --cell F4=4
    --cell G2=5 --cell H1=11 --cell H2=22 --formula I1=@ERR --cell I2=3 --cell J2=9
    --cell A10=1 --cell B10=3 --cell C10=5 --cell A11=a --cell B11=b --cell C11=c
    --cell A13=red --cell B13=green --cell A14=1 --cell B14=2 --cell 'K1=^mid')
eval_table "${cells[@]}" <<'TABLE'
# a number finds the last key at or below it; labels are stepped over
@VLOOKUP(3,A1..C5,1)	string "three"
@VLOOKUP(4,A1..C5,1)	string "three"
@VLOOKUP(4.9999,A1..C5,2)	int32 20
@VLOOKUP(7,A1..C5,2)	int32 50
@VLOOKUP(100,A1..C5,1)	string "seven"
@VLOOKUP(5,A1..C5,0)	int32 5
@VLOOKUP(5,A1..C5,1.7)	string "five"
@VLOOKUP(0.5,A1..C5,1)	ERR
@VLOOKUP(5,A1..C5,3)	ERR
@VLOOKUP(5,A1..C5,-1)	ERR
@VLOOKUP(@NA,A1..C5,1)	NA
@VLOOKUP(5,A1..C5,@ERR)	ERR
# an absent key counts as 0; NA and ERR keys are the result
@VLOOKUP(0,G1..H2,1)	int32 11
@VLOOKUP(6,G1..H2,1)	int32 22
@VLOOKUP(-1,G1..H2,1)	ERR
@VLOOKUP(5,I1..J2,1)	ERR
# a string finds the first label equal byte for byte; offset 0 gives its position
@VLOOKUP("apple",E1..F4,1)	int32 1
@VLOOKUP("Pear",E1..F4,1)	int32 2
@VLOOKUP("pear",E1..F4,1)	int32 3
@VLOOKUP("pear",E1..F4,0)	int16 2
@VLOOKUP("plum",E1..F3,1)	ERR
@VLOOKUP("plum",E1..F4,1)	NA
@VLOOKUP("one",A1..C5,1)	ERR
# @HLOOKUP: the keys along the first row
@HLOOKUP(4,A10..C11,1)	string "b"
@HLOOKUP(5,A10..C11,0)	int32 5
@HLOOKUP(0,A10..C11,1)	ERR
@HLOOKUP(5,A10..C11,2)	ERR
@HLOOKUP("green",A13..B14,1)	int32 2
@HLOOKUP("green",A13..B14,0)	int16 1
# @INDEX(range, column, row), both from 0
@INDEX(A1..C5,2,1)	int32 20
@INDEX(A1..C5,0,0)	int32 1
@INDEX(A1..C5,1,2)	string "lab"
@INDEX(A1..C5,1.9,2.9)	string "lab"
@INDEX(A1..C5,3,0)	ERR
@INDEX(A1..C5,0,5)	ERR
@INDEX(A1..C5,-1,0)	ERR
@INDEX(A1..C5,1,40000)	ERR
@INDEX(A1..C5,@NA,0)	NA
@COLS(A1..C5)	int16 3
@ROWS(A1..C5)	int16 5
@ROWS(@@("B2..D9"))	int16 8
@COLS(@@("xyz"))	ERR
# @@(text): the value of the address the text names (a range: its first cell)
@@("A1")	int32 1
@@("b2")	string "three"
@@("B1..C3")	string "one"
@@("nowhere")	ERR
@@("A32001")	ERR
@@(5)	ERR
@@(@NA)	ERR
# @S and @N: the top-left cell's text or number
@S(B1..C3)	string "one"
@S(A1)	string ""
@S(Z99)	string ""
@S(E4)	NA
@S(@@("xyz"))	ERR
@N(A1..C5)	int32 1
@N(B1)	int16 0
@N(Z99)	int16 0
@N(I1)	ERR
# @CELL(attribute, range) of the top-left cell; the attribute in any case
@CELL("type",A1)	string "v"
@CELL("TYPE",B1)	string "l"
@CELL("Type",Z99)	string "b"
@CELL("type",E4)	string "v"
@CELL("contents",B1..C5)	string "one"
@CELL("contents",C2)	int32 20
@CELL("address",B3)	string "$B$3"
@CELL("row",B3)	int16 3
@CELL("col",B3)	int16 2
@CELL("prefix",B1)	string "'"
@CELL("prefix",K1)	string "^"
@CELL("prefix",A1)	string ""
@CELL("protect",Z99)	int16 1
@CELL("protect",A1)	int16 0
@CELL("bogus",A1)	ERR
@CELL(5,A1)	ERR
@CELL(@NA,A1)	ERR
@CELL("type",@@("xyz"))	ERR
@CELLPOINTER("address")	string "$A$1"
@CELLPOINTER("contents")	int32 1
# @APP: a number has no effect; an unknown add-in is ERR; a call that leaves more than
# one value is ERR. The empty placeholder slots leave their name where it was.
@APP(5)	int16 5
@APP(5,6)	ERR
@APP("nothing")	ERR
@APP("aaadummy")	string "aaadummy"
TABLE
eval_done
