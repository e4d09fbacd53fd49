# Shared by the sheetbuild scripts (source it after `cd` into the work folder): failure
# counting and the checks on a command's exit code and output.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect NAME CODE COMMAND...: runs the command, keeps stdout in $out and stderr in $err.
expect() {
    local name=$1 code=$2
    shift 2
    "$@" >out.txt 2>err.txt
    local rc=$?
    out=$(cat out.txt)
    err=$(cat err.txt)
    [ "$rc" -eq "$code" ] || fail "$name: exit code $rc, expected $code (stderr: $err)"
}

# contains NAME TEXT PATTERN: TEXT holds PATTERN (a fixed string).
contains() {
    case "$2" in
        *"$3"*) ;;
        *) fail "$1: no \"$3\" in
$2" ;;
    esac
}
