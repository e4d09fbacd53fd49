#!/usr/bin/env bash
# The date and time @functions through sheetbuild eval: serial numbers with the 1900 leap
# day, years written as year - 1900 (0 to 199), the parts of a serial and of a time, and
# @DATEVALUE and @TIMEVALUE under every date and time setting.
# Usage: eval_dates_test.sh BUILD_DIR
set -u
source "$(dirname "$0")/eval_table.sh" "$1"

eval_table <<'TABLE'
# @DATE(year - 1900, month, day): an int32 serial
@DATE(0,1,1)	int32 1
@DATE(0,2,28)	int32 59
@DATE(0,2,29)	int32 60
@DATE(0,3,1)	int32 61
@DATE(1,1,1)	int32 367
@DATE(91,3,15)	int32 33312
@DATE(100,2,29)	int32 36585
@DATE(101,3,15)	int32 36965
@DATE(199,12,31)	int32 73050
@DATE(91.9,3.2,15.7)	int32 33312
@DATE("x",1,1)	int32 1
@DATE(1,2,29)	ERR
@DATE(0,4,31)	ERR
@DATE(0,13,1)	ERR
@DATE(0,1,0)	ERR
@DATE(200,1,1)	ERR
@DATE(-1,12,31)	ERR
@DATE(40000,1,1)	ERR
@DATE(@NA,1,1)	NA
@DATE(@NA,@ERR,1)	ERR
# @DAY, @MONTH, @YEAR: int16 parts of 0 to 73050
@DAY(33312)	int16 15
@MONTH(33312)	int16 3
@YEAR(33312)	int16 91
@DAY(60)	int16 29
@MONTH(60)	int16 2
@MONTH(61)	int16 3
@YEAR(73050)	int16 199
@DAY(33312.99)	int16 15
@DAY(0)	int16 0
@MONTH(0)	int16 1
@DAY("x")	int16 0
@YEAR(73051)	ERR
@DAY(-1)	ERR
@DAY(@NA)	NA
# @TIME(h, m, s): a fraction of a day
@TIME(12,0,0)	double 0.5
@TIME(0,0,1)	double 1.1574074074074073e-05
@TIME(23,59,59)	double 0.999988425925926
@TIME(24,0,0)	ERR
@TIME(0,60,0)	ERR
@TIME(0,0,-1)	ERR
@TIME(@NA,0,0)	NA
# @HOUR, @MINUTE, @SECOND: from the fraction, to the nearest second
@HOUR(0.5)	int16 12
@HOUR(0.75)	int16 18
@HOUR(@TIME(13,5,9))	int16 13
@MINUTE(@TIME(13,5,9))	int16 5
@SECOND(@TIME(13,5,9))	int16 9
@SECOND(@TIME(0,0,59))	int16 59
@HOUR(33312.5)	int16 12
@HOUR(0.99999999)	int16 0
@MINUTE(0.99999999)	int16 0
@HOUR(12)	int16 0
@HOUR("x")	int16 0
@HOUR(@NA)	ERR
@MINUTE(@ERR)	ERR
# @DATEVALUE, date setting 0: day first with "/"
@DATEVALUE("15-MAR-91")	int32 33312
@DATEVALUE("15-Mar-2001")	int32 36965
@DATEVALUE("Mar-91")	int32 33298
@DATEVALUE("mar - 91")	int32 33298
@DATEVALUE("15/3/91")	int32 33312
@DATEVALUE("15/3/2091")	int32 69837
@DATEVALUE("15-MAR-")	int32 75
@DATEVALUE("15-MAR")=@DATE(@YEAR(@NOW),3,15)	int16 1
@DATEVALUE("15/3")=@DATE(@YEAR(@NOW),3,15)	int16 1
@DATEVALUE("29/2/91")	ERR
@DATEVALUE("0-MAR-91")	ERR
@DATEVALUE("32-MAR-91")	ERR
@DATEVALUE("15-XYZ-91")	ERR
@DATEVALUE("15 MAR 91")	ERR
@DATEVALUE("15-MAR-2100")	ERR
@DATEVALUE("15-MAR-91 x")	ERR
@DATEVALUE("15.3.91")	ERR
@DATEVALUE("")	int16 0
@DATEVALUE(33312)	int32 33312
@DATEVALUE(@NA)	NA
# @TIMEVALUE, time setting 0: ":", or AM and PM
@TIMEVALUE("12:30")	double 0.5208333333333334
@TIMEVALUE("12:30")=@TIME(12,30,0)	int16 1
@TIMEVALUE("12:30 AM")=@TIME(0,30,0)	int16 1
@TIMEVALUE("12:00 PM")=@TIME(12,0,0)	int16 1
@TIMEVALUE("1:05:09 pm")	double 0.5452430555555555
@TIMEVALUE("  7 : 05  ")=@TIME(7,5,0)	int16 1
@TIMEVALUE("12")	ERR
@TIMEVALUE("24:00")	ERR
@TIMEVALUE("12:60")	ERR
@TIMEVALUE("12:30:")	ERR
@TIMEVALUE("12.30")	ERR
@TIMEVALUE("")	int16 0
@TIMEVALUE(0.25)	double 0.25
@TIMEVALUE(@ERR)	ERR
TABLE

# Date setting 1: month first with "/".
eval_table --setting date=1 <<'TABLE'
@DATEVALUE("3/15/91")	int32 33312
@DATEVALUE("3/15/2091")	int32 69837
@DATEVALUE("15/3/91")	ERR
@DATEVALUE("15-MAR-91")	int32 33312
TABLE

# Setting 3: day first with "."; setting 4: year first with "-", or month and day.
eval_table --setting date=3 <<'TABLE'
@DATEVALUE("15.3.91")	int32 33312
@DATEVALUE("15/3/91")	ERR
TABLE
eval_table --setting date=4 <<'TABLE'
@DATEVALUE("91-3-15")	int32 33312
@DATEVALUE("2091-3-15")	int32 69837
@DATEVALUE("3-15")=@DATE(@YEAR(@NOW),3,15)	int16 1
@DATEVALUE("15-MAR-91")	int32 33312
@DATEVALUE("3/15/91")	ERR
TABLE

# Time settings 2 and 3: "." and ","; 4: the letters H, M and S; AM and PM always use ":".
eval_table --setting time=2 <<'TABLE'
@TIMEVALUE("12.30")=@TIME(12,30,0)	int16 1
@TIMEVALUE("12:30")	ERR
@TIMEVALUE("1:05 pm")=@TIME(13,5,0)	int16 1
TABLE
eval_table --setting time=3 <<'TABLE'
@TIMEVALUE("12,30,15")=@TIME(12,30,15)	int16 1
TABLE
eval_table --setting time=4 <<'TABLE'
@TIMEVALUE("12h30m")=@TIME(12,30,0)	int16 1
@TIMEVALUE("12H30M15S")=@TIME(12,30,15)	int16 1
@TIMEVALUE("12H30")	ERR
@TIMEVALUE("12:30")	ERR
TABLE
eval_done
