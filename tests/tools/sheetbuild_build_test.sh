#!/usr/bin/env bash
# sheetbuild build and dump from the outside: each form of application file, a source with
# errors that writes nothing, and build -> dump --source -> build giving the same bytes for
# the demo and a source per feature.
# Usage: sheetbuild_build_test.sh BUILD_DIR
set -u
build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
tool="$build/sheetbuild"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
source "$root/tests/tools/check_lib.sh"

# The last bytes of a file, as hex.
tail_hex() { tail -c "$2" "$1" | od -An -tx1 | tr -d ' \n'; }
head_hex() { head -c "$2" "$1" | od -An -tx1 | tr -d ' \n'; }

demo="$root/apps/planner/planner.toml"

# The application file: the block and its trailer; beside it the initial data file, named
# after the file with the data-file extension, starting with the beginning record (type 0,
# length 2, version 0x0404) and the range record.
expect "build -o" 0 "$tool" build "$demo" -o PLANNER.OVR
contains "build -o" "$out" "PLANNER.OVR: application PLANNER"
contains "build -o" "$out" "its data in PLANNER.PLN"
[ "$(tail_hex PLANNER.OVR 4)" = "67edeb1d" ] || fail "build -o: no trailer signature"
[ "$(head_hex PLANNER.PLN 10)" = "00000200040406000800" ] || fail "build -o: PLANNER.PLN starts $(head_hex PLANNER.PLN 10)"
[ "$(tail_hex PLANNER.PLN 4)" = "01000000" ] || fail "build -o: PLANNER.PLN does not end with the end record"
mkdir other
expect "build -o, another name" 0 "$tool" build "$demo" -o other/mine.ovr
[ -f other/mine.PLN ] || fail "build -o other/mine.ovr: the data file is not other/mine.PLN: $(ls other)"
printf '[application]\nname = "SAME"\ndata_extension = "OVR"\n' >same.toml
expect "data file over the application" 1 "$tool" build same.toml -o same.ovr
contains "data file over the application" "$err" "would replace same.ovr"
[ ! -e same.ovr ] || fail "data file over the application: same.ovr written"
mkdir nodata
expect "build --no-data" 0 "$tool" build "$demo" -o nodata/PLANNER.OVR --no-data
[ "$(ls nodata)" = "PLANNER.OVR" ] || fail "build --no-data: $(ls nodata)"

# The standalone program: the runtime with its record patched and the block appended.
mkdir standalone
expect "build --program" 0 "$tool" build "$demo" --program standalone/planner
[ "$(ls standalone | tr '\n' ' ')" = "PLANNER.PLN planner " ] ||
    fail "build --program: the data file is named after the application: $(ls standalone)"
mv standalone/planner planner
[ -x planner ] || fail "build --program: not executable"
perl -0777 -ne 'exit(/RAZUZA\x00\x67\xED\xEB\x1DPLANNER\+0/ ? 0 : 1)' planner || fail "build --program: record not patched"
[ "$(tail_hex planner 4)" = "67edeb1d" ] || fail "build --program: no trailer"
size_runtime=$(stat -c %s "$build/sheetrun")
size_program=$(stat -c %s planner)
[ "$size_program" -gt "$size_runtime" ] || fail "build --program: no block after the runtime"

# The separate form: the block's settings offset is 0 and the settings live in PLANNER.CFG.
mkdir sep
expect "build --separate" 0 "$tool" build "$demo" -o sep/PLANNER.OVR --separate
[ "$(head_hex sep/PLANNER.OVR 4)" = "00000000" ] || fail "separate: settings offset not 0"
[ "$(tail_hex sep/PLANNER.CFG 4)" = "22222222" ] || fail "separate: PLANNER.CFG does not end in 22 22 22 22"
cmp -s sep/PLANNER.PLN PLANNER.PLN || fail "separate: the data file differs from the combined form's"

# A source with errors writes nothing, and leaves no temporary file.
printf '[application]\nname = "BAD"\n[cells]\nc = """\nA1 +A1\n"""\n' >bad.toml
expect "errors" 1 "$tool" build bad.toml -o BAD.OVR
contains "errors" "$err" "bad.toml:5:4: error: circular reference: A1 -> A1"
contains "errors" "$err" "nothing written"
[ ! -e BAD.OVR ] || fail "errors: BAD.OVR written"
[ ! -e BAD.WK1 ] || fail "errors: BAD.WK1 written"
[ -z "$(ls | grep part)" ] || fail "errors: a temporary file is left: $(ls)"
cp PLANNER.OVR before.ovr
cp PLANNER.PLN before.pln
expect "errors keep an old file" 1 "$tool" build bad.toml -o PLANNER.OVR
cmp -s PLANNER.OVR before.ovr || fail "errors: the old PLANNER.OVR changed"
cmp -s PLANNER.PLN before.pln || fail "errors: the old PLANNER.PLN changed"

# An application file without an extension is one the runtime does not find by its name.
mkdir noext
expect "-o without extension" 0 "$tool" build "$demo" -o noext/PLANNER
contains "-o without extension" "$err" "warning: noext/PLANNER has no extension: sheetrun PLANNER opens PLANNER.OVR"

# An output that is the source itself, or the runtime it copies, is refused before anything
# is written; so is a data file that would replace the source.
cp "$demo" self.toml
cp self.toml self.before
expect "output over the source" 1 "$tool" build self.toml -o ./self.toml
contains "output over the source" "$err" "self.toml is the source"
cmp -s self.toml self.before || fail "output over the source: self.toml changed"
expect "program over the source" 1 "$tool" build self.toml --program self.toml
cmp -s self.toml self.before || fail "program over the source: self.toml changed"
sed 's/^data_extension = "PLN"/data_extension = "TOM"/' "$demo" >SELF.TOM
cp SELF.TOM self.before
expect "data file over the source" 1 "$tool" build SELF.TOM -o SELF.OVR
contains "data file over the source" "$err" "SELF.TOM is the source"
cmp -s SELF.TOM self.before || fail "data file over the source: SELF.TOM changed"
[ ! -e SELF.OVR ] || fail "data file over the source: SELF.OVR written"
cp "$build/sheetrun" runtime
cp runtime runtime.before
expect "program over its runtime" 1 "$tool" build "$demo" --program runtime --runtime ./runtime
contains "program over its runtime" "$err" "is the runtime it copies"
cmp -s runtime runtime.before || fail "program over its runtime: runtime changed"

# Command-line mistakes.
expect "no output" 2 "$tool" build "$demo"
expect "two outputs" 2 "$tool" build "$demo" -o A.OVR --program A
expect "runtime without program" 2 "$tool" build "$demo" -o A.OVR --runtime "$build/sheetrun"
expect "not the runtime" 1 "$tool" build "$demo" --program X --runtime "$demo"
contains "not the runtime" "$err" "carries no application record"

# dump lists what the file holds.
expect "dump" 0 "$tool" dump PLANNER.OVR
contains "dump" "$out" "PLANNER.OVR: an application file"
contains "dump" "$out" "application PLANNER (standalone)"
contains "dump" "$out" "formulas, in calculation order"
contains "dump" "$out" "B9   @PMT(AMOUNT,RATE/12,YEARS*12)"
contains "dump" "$out" "124   \"Name of the plan file to open\""
expect "dump a program" 0 "$tool" dump planner
contains "dump a program" "$out" "a standalone program"
expect "dump not an application" 1 "$tool" dump bad.toml
contains "dump not an application" "$err" "Found Improper Version of"

# build -> dump --source -> build: the same bytes, in each form. dump reads the values back
# from the data file beside the application; the data files themselves are not compared.
roundtrip() {  # NAME SOURCE BUILD-OPTIONS...
    local name=$1 src=$2
    shift 2
    rm -rf rt && mkdir rt
    expect "$name: build" 0 "$tool" build "$src" "$@"
    expect "$name: dump --source" 0 "$tool" dump --source "rt/$(ls rt | grep -v 'CFG\|PLN' | head -1)"
    [ -z "$err" ] || fail "$name: dump --source warned: $err"
    printf '%s\n' "$out" >rt.toml
    mkdir -p again
    rm -rf again/*
    local args=() a
    for a in "$@"; do args+=("${a/rt\//again/}"); done
    expect "$name: rebuild" 0 "$tool" build rt.toml "${args[@]}"
    for f in rt/*; do
        [ "${f%.PLN}" = "$f" ] || continue
        cmp -s "$f" "again/$(basename "$f")" || fail "$name: $(basename "$f") differs after the round trip"
    done
}
roundtrip "demo" "$demo" -o rt/PLANNER.OVR
roundtrip "demo standalone" "$demo" --program rt/PLANNER
roundtrip "demo separate" "$demo" -o rt/PLANNER.OVR --separate
# The separate form names its file after the application, whatever the main file is called.
roundtrip "demo separate, another name" "$demo" -o rt/mine.ovr --separate
# A cycle of whole numbers that iterates: the values read back from the data file are not
# where the build started counting.
printf '[application]\nname = "COUNT"\n[sheet]\niterations = 5\n[cells]\nc = """\nB1 +B2+1\nB2 +B1+1\n"""\n' >count.toml
roundtrip "counting cycle" count.toml -o rt/COUNT.OVR

# Two windows with titles: dump --source gives them back by name, and the runtime starts
# with both windows, the first with its title rows, the second at its origin.
cat >two.toml <<'TOML'
[application]
name = "TWO"
[sheet]
last_column = "H"
last_row = 60
hidden = ["D"]
pointer = "B3"
titles = { rows = "1..2", columns = "A" }
second_window = { split = "stacked", size = 10, origin = "A20" }
[cells]
c = '''
A1   'Month
B1   'Sales
D1   'Hidden
A2   \-
A3   'Jan
B3   100        | input
A20  'Total
B20  @SUM(B3..B4)
'''
TOML
roundtrip "two windows" two.toml -o rt/TWO.OVR
contains "two windows: by name" "$(cat rt.toml)" 'titles = { rows = "1..2", columns = "A" }'
contains "two windows: by name" "$(cat rt.toml)" 'second_window = { split = "stacked", size = 10, origin = "A20" }'
case "$(cat rt.toml)" in *"raw = "*) fail "two windows: dump --source wrote raw bytes" ;; esac
expect "two windows: dump" 0 "$tool" dump rt/TWO.OVR
contains "two windows: dump" "$out" "  windows     2, stacked, first 10"
contains "two windows: dump" "$out" "  window 1    origin B3, title rows 1..2, title columns A"
contains "two windows: dump" "$out" "  window 2    origin A20"
(cd rt && SHEETRUN_DISPLAY=headless SHEETRUN_KEYS='{PGDN}' SHEETRUN_SCREEN=screen.txt "$build/sheetrun" TWO.OVR 2>/dev/null)
screen=$(cat rt/screen.txt)
[ "$(grep -c '^ *A  *B  *C  *E ' rt/screen.txt)" = 2 ] || fail "two windows: not two border rows without D:
$screen"
contains "two windows: titles stay" "$(sed -n 5p rt/screen.txt)" "1   Month"
contains "two windows: the second at A20" "$screen" "20  Total"
[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "sheetbuild build and dump: ok"
