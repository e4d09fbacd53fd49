#!/usr/bin/env bash
# The database functions and their criteria through sheetbuild eval: text criteria with
# "*", "?" and "~" and letters in any case, numeric and formula criteria moved to each
# record, AND within a criteria row, OR across rows, a row without criteria selecting
# every record, blank fields left out, and every @D function over a match and over none.
# Usage: eval_database_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

# The input range A1..C8: NAME, AMOUNT, CITY. B6 is a label, B7 is absent, A8 is an empty
# label (a blank cell).
records=(--cell A1=NAME --cell B1=AMOUNT --cell C1=CITY
    --cell A2=Smith --cell B2=5 --cell C2=Boston
    --cell A3=Smithers --cell B3=10 --cell C3=Denver
    --cell A4=Smiths --cell B4=5 --cell C4=Boston
    --cell A5=Jones --cell B5=7 --cell C5=Denver
    --cell A6=Brown --cell B6=n/a --cell C6=Boston
    --cell A7=Smith --cell C7=Austin
    --cell "A8='" --cell B8=3 --cell C8=Denver)
# One criteria range a column (or two), each with its field names in row 1.
criteria=(--cell E1=NAME --cell E2=SMITH --cell F1=NAME --cell F2=smith
    --cell G1=NAME --cell G2=SM* --cell H1=NAME --cell H2=?MITH --cell I1=NAME --cell I2=~SMITH
    --cell J1=AMOUNT --cell J2=5 --cell K1=NAME
    --cell L1=NAME --cell M1=CITY --cell L2=SM* --cell M2=BOSTON
    --cell N1=CITY --cell N2=DENVER --cell N3=AUSTIN
    --cell O1=AMOUNT --formula 'O2=+B2>6' --cell P1=NAME --formula 'P2=+B2>=7'
    --cell Q1=AMOUNT --cell "Q2='+B2>6" --cell R1=AMOUNT --cell R2=0
    --cell S1=NAME --cell S2=ZZZ --cell T1=PRICE --cell T2=5 --cell U2=5
    --cell V1=name --cell V2=Jones --cell W1=NAME --cell W2=Jones --cell X1=NAME --cell "X2='"
    --cell Y1=NAME --cell Z1=CITY --cell Y2=Jones --cell Z3=AUSTIN)
eval_table "${records[@]}" "${criteria[@]}" <<'TABLE'
# text: letters in any case; "*" the rest, "?" one character, "~" anything else
@DCOUNT(A1..C8,0,E1..E2)	int32 2
@DCOUNT(A1..C8,0,F1..F2)	int32 2
@DCOUNT(A1..C8,0,G1..G2)	int32 4
@DCOUNT(A1..C8,0,H1..H2)	int32 2
@DCOUNT(A1..C8,0,I1..I2)	int32 4
@DCOUNT(A1..C8,0,V1..V2)	int32 1
# @DCOUNT leaves blank and absent field cells out (the second Smith has no amount)
@DCOUNT(A1..C8,1,E1..E2)	int32 1
@DSUM(A1..C8,1,E1..E2)	int32 5
# a number: the field must equal it; a label in the field counts as 0, and so does an
# absent cell
@DSUM(A1..C8,1,J1..J2)	int32 10
@DCOUNT(A1..C8,0,R1..R2)	int32 2
# AND within a row, OR across rows
@DCOUNT(A1..C8,0,L1..M2)	int32 2
@DSUM(A1..C8,1,L1..M2)	int32 10
@DCOUNT(A1..C8,0,N1..N3)	int32 4
@DCOUNT(A1..C8,0,Y1..Z3)	int32 2
# formulas, and texts that are formulas, read each record's row
@DSUM(A1..C8,1,O1..O2)	int32 17
@DSUM(A1..C8,1,P1..P2)	int32 17
@DSUM(A1..C8,1,Q1..Q2)	int32 17
# a criteria row without any criterion selects every record, wherever it stands
@DCOUNT(A1..C8,1,W1..W3)	int32 6
@DCOUNT(A1..C8,0,X1..X2)	int32 7
@DCOUNT(A1..C8,2,K1..K2)	int32 7
# every function over the records ~SMITH selects: amounts 10, 5, 7 and a label
@DSUM(A1..C8,1,I1..I2)	int32 22
@DCOUNT(A1..C8,1,I1..I2)	int32 4
@DAVG(A1..C8,1,I1..I2)	double 5.5
@DMIN(A1..C8,1,I1..I2)	int16 0
@DMAX(A1..C8,1,I1..I2)	int32 10
@DVAR(A1..C8,1,I1..I2)	double 13.25
@DSTD(A1..C8,1,I1..I2)	double 3.640054944640259
# and over no record
@DSUM(A1..C8,1,S1..S2)	int32 0
@DCOUNT(A1..C8,1,S1..S2)	int32 0
@DAVG(A1..C8,1,S1..S2)	ERR
@DMIN(A1..C8,1,S1..S2)	ERR
@DMAX(A1..C8,1,S1..S2)	ERR
@DVAR(A1..C8,1,S1..S2)	ERR
@DSTD(A1..C8,1,S1..S2)	ERR
# refusals: field names only, a name the input lacks, a criterion without a name, a
# field offset outside the input
@DSUM(A1..C8,1,K1..K1)	ERR
@DSUM(A1..C8,1,T1..T2)	ERR
@DSUM(A1..C8,1,U1..U2)	ERR
@DSUM(A1..C8,3,E1..E2)	ERR
@DSUM(A1..C8,-1,E1..E2)	ERR
@DSUM(A1..C8,@NA,E1..E2)	NA
@DSUM(@@("xyz"),1,E1..E2)	ERR
@DSUM(@@("A1..C8"),1,@@("E1..E2"))	int32 5
# a database function inside a formula leaves nothing behind for what follows
@DSUM(A1..C8,1,E1..E2)+@DCOUNT(A1..C8,0,I1..I2)*100+B2	int32 410
TABLE
eval_done
