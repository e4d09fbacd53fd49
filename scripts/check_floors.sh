#!/usr/bin/env bash
# Checks that no file under src/ includes a header of a higher floor (src/floors.txt), and
# that every folder under src/ has a floor. Prints each offending line; fails when any.
#   scripts/check_floors.sh [SRC]      (SRC defaults to the src/ beside this script)
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
table="$src/floors.txt"
[ -f "$table" ] || { echo "check_floors: no $table" >&2; exit 2; }

folders=$(find "$src" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
includes=$(grep -rHnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$src" \
               --include='*.h' --include='*.cpp' --include='*.inc' || true)

# awk reads the table, then the folder names, then the include lines (path:line:text).
awk -v src="$src" '
    FNR == 1 { part++ }
    part == 1 {
        sub(/#.*/, "")
        if (NF == 0) next
        for (i = 1; i <= NF; i++) floor[$i] = floors
        floors++
        next
    }
    part == 2 {
        if ($0 != "" && !($0 in floor)) { print "src/" $0 ": no floor in floors.txt"; bad++ }
        next
    }
    {
        path = $0; sub(/:.*/, "", path)
        rest = substr($0, length(path) + 2)
        number = rest; sub(/:.*/, "", number)
        target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        if (index(target, "/") == 0) next
        to = target; sub(/\/.*/, "", to)
        n = split(path, parts, "/"); from = parts[n - 1]
        if (!(from in floor) || !(to in floor)) next
        if (floor[to] > floor[from]) {
            print "src/" from "/" parts[n] ":" number ": includes " target " from a higher floor"
            bad++
        }
    }
    END {
        if (bad) { print "check_floors: " bad " upward include(s) or unplaced folder(s)"; exit 1 }
        print "check_floors: ok"
    }
' "$table" <(printf '%s\n' "$folders") <(printf '%s\n' "$includes")
