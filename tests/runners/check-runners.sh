#!/bin/bash
# The failure paths of the scripts that judge other suites, each tried on a
# small fixture: the suite runner and the closing summary, the comparison
# of an emulator's screens with the host's, the byte comparison of two
# builds, and the tool table.
#   tests/runners/check-runners.sh
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect NAME STATUS PATTERN COMMAND...: COMMAND's status, and a line of its
# output that matches PATTERN.
expect() {
    local name=$1 want=$2 pattern=$3
    shift 3
    "$@" >"$work/out" 2>&1
    local status=$?
    if [ "$status" = "$want" ] && grep -qE -- "$pattern" "$work/out"; then
        echo "ok $name"
    else
        echo "FAIL $name: status $status (want $want), no line like '$pattern' in:"
        sed 's/^/    /' "$work/out" | head -20
    fi
}

# -- scripts/run-suite and scripts/summary -----------------------------------
suite=$top/scripts/run-suite summary=$top/scripts/summary
r=$work/results
"$suite" "$r/a" passing sh -c 'echo "ok one"; echo "ok two"' >/dev/null
expect 'summary adds up a passing suite' 0 '^2 passed, 0 failed$' "$summary" "$r/a"
"$suite" "$r/b" named-failure sh -c 'echo "ok one"; echo "FAIL two: wrong"' >/dev/null
expect 'a FAIL line counts as a failure' 1 '^1 passed, 1 failed$' "$summary" "$r/b"
"$suite" "$r/c" gtest-failure sh -c 'echo "[       OK ] A.b (0 ms)"; echo "[  FAILED  ] A.c (1 ms)"; exit 1' >/dev/null
expect 'a failed GoogleTest case counts once' 1 '^1 passed, 1 failed$' "$summary" "$r/c"
"$suite" "$r/d" crash sh -c 'echo "ok one"; kill -SEGV $$' >/dev/null
expect 'a suite that dies unnamed counts as a failure' 1 '^1 passed, 1 failed$' "$summary" "$r/d"
mkdir -p "$r/e"
expect 'a run with no suites fails' 1 '^0 passed, 0 failed$' "$summary" "$r/e"
expect 'the runner names the failed case' 0 'FAIL two: wrong' \
    "$suite" "$r/f" named-failure sh -c 'echo "FAIL two: wrong"'

# -- tests/emulator/compare.sh -------------------------------------------------
compare=$top/tests/emulator/compare.sh
row=$(printf '%0160d' 0)
{
    echo 'initial buffer 00000000000b8000 row 00 col 00 color 0f'
    for name in one two; do
        echo "screen $name row 00 col 02 color 0f"
        for _ in $(seq 25); do echo "$row"; done
    done
} >"$work/host"
{ cat "$work/host"; echo 'end: pass'; } >"$work/good"
sed '30s/^0/1/' "$work/good" >"$work/cell"
sed '/^initial/s/0f$/07/' "$work/good" >"$work/initial"
head -n 20 "$work/good" >"$work/cut"
{ echo 'FAIL model two'; cat "$work/host"; echo 'end: fail'; } >"$work/guest-fail"
expect 'matching screens pass' 0 '^ok screen two matches' "$compare" "$work/good" "$work/host"
if "$compare" "$work/good" "$work/host" | grep -q '^FAIL'; then
    echo "FAIL matching screens give no FAIL line"
else
    echo "ok matching screens give no FAIL line"
fi
expect 'one wrong cell fails its screen' 0 '^FAIL screen two differs' "$compare" "$work/cell" "$work/host"
expect 'a wrong initial state fails' 0 '^FAIL static initial state' "$compare" "$work/initial" "$work/host"
expect 'a guest cut short fails: no end line' 0 '^FAIL guest sent no end line' "$compare" "$work/cut" "$work/host"
expect 'a guest cut short fails: missing screens' 0 '^FAIL screen one differs' "$compare" "$work/cut" "$work/host"
expect 'the guest'"'"'s own failure is passed on' 0 '^FAIL guest found faults: FAIL model two' \
    "$compare" "$work/guest-fail" "$work/host"

# -- tests/repro/same-bytes.sh --------------------------------------------------
same=$top/tests/repro/same-bytes.sh
# Built from two folders, an object differs only in the folder its debug
# information names.
mkdir -p "$work/one" "$work/another-folder"
echo 'int answer = 42;' >"$work/a.c"
for d in one another-folder; do (cd "$work/$d" && cc -g -c ../a.c -o a.o); done
expect 'the same object passes' 0 '^ok a.o is the same' "$same" a.o "$work/one/a.o" "$work/one/a.o"
expect 'a different object fails and names its sections' 0 \
    '^FAIL a.o differs .*; sections: (\.debug_[a-z_]+ )+$' \
    "$same" a.o "$work/one/a.o" "$work/another-folder/a.o"
echo 'int answer = 43;' >"$work/b.c"
expect 'a different file that is not ELF fails' 0 '^FAIL c differs .*differ' \
    "$same" c "$work/a.c" "$work/b.c"

# -- tests/tool/check-tool.sh ----------------------------------------------------
# A stand-in that prints the identifier without its last letter.
mkdir "$work/tool"
printf '#!/bin/sh\necho 4.20231024.eo\n' >"$work/tool/vostel-version"
chmod +x "$work/tool/vostel-version"
expect 'the tool table fails a wrong identifier' 0 '^FAIL no arguments: .*4\.20231024\.eo' \
    "$top/tests/tool/check-tool.sh" "$work/tool"
