#!/usr/bin/env bash
# The financial @functions through sheetbuild eval, in this system's argument order:
# @PMT(principal, rate, periods), @PV(payment, rate, periods), @FV(payment, rate, periods),
# @RATE(future, present, periods), @TERM(payment, rate, future), @CTERM(rate, future,
# present), the depreciations, and @NPV and @IRR over the cells of a range.
# Usage: eval_financial_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

eval_table <<'TABLE'
@PMT(1000,0.1,10)	double 162.74539488251162
@PMT(1000,0.01,360)	double 10.286125969255044
@PMT(1000,0,10)	double 100
@PMT(1000,1,800)	double 1000
@PMT(1000,-0.5,2)	double 166.66666666666666
@PMT(1000,0,0)	ERR
@PMT(1000,-2,2)	ERR
# a rate of -1 takes the logarithm of 0, a floating-point error
@PMT(1000,-1,10)	ERR
@ISERR(@PMT(1000,-1,10))	ERR
@PMT(@NA,0.1,10)	NA
@PMT("x",0.1,10)	double 0
@PV(100,0.1,10)	double 614.4567105704685
@PV(100,0,10)	ERR
@ISERR(@PV(100,0,10))	int16 1
@FV(100,0.1,10)	double 1593.7424601000023
@FV(100,0,10)	ERR
@RATE(200,100,7)	double 0.10408951367381225
@RATE(200,0,7)	ERR
@RATE(1,2,0)	ERR
@TERM(100,0.1,1000)	double 7.2725408973417185
@TERM(100,-1,50)	ERR
@CTERM(0.1,200,100)	double 7.2725408973417185
@CTERM(0,200,100)	ERR
@CTERM(-1,200,100)	ERR
@SLN(1000,100,5)	double 180
@SLN(1000,100,0)	ERR
# @SYD and @DDB refuse a life below 1 and a period outside 1 .. life
@SYD(1000,100,5,1)	double 300
@SYD(1000,100,5,5)	double 60
@SYD(1000,100,0.5,1)	ERR
@SYD(1000,100,5,0)	ERR
@SYD(1000,100,5,6)	ERR
@DDB(1000,100,5,1)	double 400
@DDB(1000,100,5,2)	double 240
@DDB(1000,100,5,4)	double 86.39999999999999
@DDB(1000,100,5,5)	double 29.599999999999994
@DDB(1000,900,5,2)	double 0
@DDB(1000,100,5,6)	ERR
@DDB(-1,100,5,1)	ERR
@DDB(1000,100,0.5,0.5)	ERR
@DDB(1000,100,5,@ERR)	ERR
TABLE

# Cash flows: A1..A4 an investment and its returns, B1..B3 three payments, C1..C3 with a
# label between, D2 NA, D3 ERR, E1..E2 a first flow of 0.
cells=(--cell A1=-1000 --cell A2=300 --cell A3=400 --cell A4=500 --cell B1=100 --cell B2=200
    --cell B3=300 --cell C1=100 --cell C2=label --cell C3=300 --formula D2=@NA --formula D3=@ERR
    --cell E1=0 --cell E2=5)
eval_table "${cells[@]}" <<'TABLE'
# @NPV: the k-th cell, row by row, is period k whatever it holds
@NPV(0.1,B1..B3)	double 481.59278737791124
@NPV(0.1,B1..B4)	double 481.59278737791124
@NPV(0.1,C1..C3)	double 316.3035311795642
@NPV(0.1,B1..C3)	double 679.4352551224596
@NPV(-0.5,B1..B2000)	double 3400
@NPV("x",B1..B3)	double 600
@NPV(0.1,D1..D2)	NA
@NPV(0.1,D1..D3)	ERR
@NPV(-1,B1..B3)	ERR
@NPV(-0.5,B1..B3000)	ERR
@NPV(0.1,@@("xyz"))	ERR
@NPV(@NA,B1..B3)	NA
# @IRR: Newton's method from the guess (below -1: from 0)
@IRR(0.1,A1..A4)	double 0.08896339469334476
@IRR(-5,A1..A4)	double 0.08896339469333968
@IRR(0.1,A1..A2)	double -0.7000000000219747
@IRR(0.1,A1..A1)	int16 -1
@IRR(0.1,B1..B3)	ERR
@IRR(0.1,E1..E2)	ERR
@IRR(0.1,C2..C3)	ERR
@IRR(0.1,D2..D2)	NA
@IRR(0.1,A1..D4)	ERR
@IRR(@ERR,A1..A4)	ERR
TABLE
eval_done
