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

# -- tests/format/check-stack.sh ---------------------------------------------------
# Small objects with the kernel's flags: a chain through a pointer to a
# static sink with a large frame, a recursion, and a chain that fits.
stack=$top/tests/format/check-stack.sh
cat >"$work/sink.cpp" <<'CODE'
#define STEP __attribute__((noipa))
STEP static void big(char c, void *out) { volatile char pad[300]; pad[c & 7] = c; *(char *)out = pad[1]; }
extern "C" STEP void each(void (*f)(char, void *), void *out) { volatile char pad[64]; pad[0] = 1; f(pad[0], out); }
extern "C" STEP void start(void *out) { each(big, out); *(volatile char *)out = 0; }
CODE
cat >"$work/recursion.cpp" <<'CODE'
#define STEP __attribute__((noipa))
extern "C" STEP int pong(int n);
extern "C" STEP int ping(int n) { volatile char pad[16]; pad[0] = 0; return n > 0 ? pong(n - 1) + pad[0] : 0; }
extern "C" STEP int pong(int n) { volatile char pad[16]; pad[0] = 0; return ping(n) + pad[0]; }
CODE
cat >"$work/fits.cpp" <<'CODE'
#define STEP __attribute__((noipa))
extern "C" STEP void leaf(volatile char *p) { volatile char pad[32]; pad[0] = *p; *p = pad[0]; }
extern "C" STEP void root(volatile char *p) { volatile char pad[32]; pad[0] = *p; leaf(p); *p = pad[0]; }
CODE
cat >"$work/template.cpp" <<'CODE'
#define STEP __attribute__((noipa))
namespace { template <int N> STEP void fill(volatile char *p) { volatile char pad[N * 100]; pad[0] = *p; *p = pad[N]; } }
extern "C" STEP void root(volatile char *p) { fill<1>(p); fill<2>(p); }
CODE
cat >"$work/clone.cpp" <<'CODE'
namespace { __attribute__((noinline)) void big(volatile char *p, int n) { volatile char pad[400]; pad[n & 7] = *p; *p = pad[1]; } }
extern "C" void root(volatile char *p) { big(p, 3); big(p + 1, 3); }
CODE
for f in sink recursion fits template clone; do
    # shellcheck disable=SC2086
    g++ ${KERNEL_CXXFLAGS:--O2 -g} -fstack-usage -c "$work/$f.cpp" -o "$work/$f.o"
done
expect 'a frame called through a pointer counts in the chain' 0 \
    '^FAIL [0-9]+ bytes of stack in a call chain \(limit 100\): start [0-9]+ -> each [0-9]+ -> big' \
    "$stack" "$work/sink.su" "$work/sink.o" 100
expect 'a pointer that leads outside the object adds no frame of its own' 0 \
    '^ok at most [0-9]+ bytes of stack in a call chain \(limit 400\): big[^>]*$' \
    "$stack" "$work/sink.su" "$work/sink.o" 400 outside
expect 'a recursion has no bound' 0 '^FAIL p[io]ng is part of a recursion' \
    "$stack" "$work/recursion.su" "$work/recursion.o" 256
expect "a template's instances, which share a line, have a frame each" 0 \
    '^FAIL [0-9]+ bytes of stack in a call chain \(limit 150\): root [0-9]+ -> void \(anonymous namespace\)::fill<[12]>' \
    "$stack" "$work/template.su" "$work/template.o" 150
expect 'a chain within the limit passes' 0 '^ok at most [0-9]+ bytes .*: root [0-9]+ -> leaf [0-9]+$' \
    "$stack" "$work/fits.su" "$work/fits.o" 256
# A clone that stands at another line than its frame (GCC may give it the
# line of a helper inlined into it) is found by its name.
sed -E 's/^([^:]*):1:([0-9]+):(void \{anonymous\}::big)/\1:9:\2:\3/' "$work/clone.su" >"$work/moved.su"
expect "a clone whose frame is at another line has its frame, found by name" 0 \
    '^FAIL [0-9]+ bytes of stack in a call chain \(limit 300\): root [0-9]+ -> .*big.*clone.* 40[0-9]$' \
    "$stack" "$work/moved.su" "$work/clone.o" 300

# -- tests/smp/run-smp.sh ------------------------------------------------------------
# A stand-in for QEMU that writes the serial log FAKE_LOG names and exits
# with FAKE_STATUS, so that each way a kernel can end is tried; no KVM.
mkdir "$work/qemu"
cat >"$work/qemu/qemu-system-x86_64" <<'FAKE'
#!/bin/sh
serial=
for arg; do case $arg in file:*) [ -n "$serial" ] || serial=${arg#file:} ;; esac; done
cp "$FAKE_LOG" "$serial"
exit "$FAKE_STATUS"
FAKE
chmod +x "$work/qemu/qemu-system-x86_64"
printf 'ok the storm\nfigure cpu 0: 1 calls\nend: pass\n' >"$work/pass.txt"
printf 'ok the storm\n' >"$work/no-end.txt"
printf 'ok the storm\nFAIL 3 cells hold what was never printed\nend: fail\n' >"$work/named.txt"
smp() { PATH="$work/qemu:$PATH" FAKE_LOG=$work/$1 FAKE_STATUS=$2 "$top/tests/smp/run-smp.sh" \
    "$work/kernel.bin" "$work/smp-logs" storm storm; }
smp_fails() { smp "$@" | grep '^FAIL'; }
if smp pass.txt 33 | grep -q '^FAIL'; then
    echo "FAIL a passing kernel gives no FAIL line"
else
    echo "ok a passing kernel gives no FAIL line"
fi
expect "a passing kernel's checks are passed on, named with the accelerator" 0 '^ok tcg: the storm$' \
    smp pass.txt 33
expect 'a pass without the end line fails' 0 '^FAIL tcg: .*no end line' smp_fails no-end.txt 33
expect "the kernel's failed check is passed on" 0 '^FAIL tcg: 3 cells hold' smp_fails named.txt 35
expect 'a failure the kernel did not name fails' 0 '^FAIL tcg: the kernel failed without naming' \
    smp_fails no-end.txt 35
expect 'a kernel past the deadline fails' 0 '^FAIL tcg: the kernel did not finish' smp_fails no-end.txt 124

# -- tests/object/check-headers.sh ---------------------------------------------------
# The headers again, one with a C++ comment, which C89 has not.
mkdir "$work/headers"
cp "$top"/kernel/*.h "$work/headers/"
sed -i '1i // a comment C89 cannot read' "$work/headers/vgacursor.h"
expect 'a // comment in a header fails the C89 build' 0 '^FAIL the headers build as c89 -pedantic' \
    "$top/tests/object/check-headers.sh" gcc g++ "$work/headers"

# -- scripts/run-shards ----------------------------------------------------------------
# A stand-in test program whose second shard fails.
cat >"$work/sharded" <<'FAKE'
#!/bin/sh
echo "[       OK ] Shard.$GTEST_SHARD_INDEX (0 ms)"
[ "$GTEST_SHARD_INDEX" != 1 ] || { echo "[  FAILED  ] Shard.one (0 ms)"; exit 1; }
FAKE
chmod +x "$work/sharded"
expect "a failed shard fails the run and shows its failure" 1 '^\[  FAILED  \] Shard\.one' \
    "$top/scripts/run-shards" 3 "$work/sharded"
expect "every shard's output is shown" 1 '^\[       OK \] Shard\.2 ' "$top/scripts/run-shards" 3 "$work/sharded"

# -- tests/emulator/terminal-check.cpp -------------------------------------------------
# A screen of 'A' in light grey on black, and the serial bytes that show it,
# or one cell other. TERMINAL_CHECK is the built program.
{
    echo 'screen all_a row 18 col 50 color 07'
    for _ in $(seq 25); do printf '4107%.0s' $(seq 80); echo; done
} >"$work/all-a.txt"
{ printf '\033[37;40m'; printf 'A%.0s' $(seq 2000); } >"$work/all-a.serial"
{ printf '\033[37;40m'; printf 'A%.0s' $(seq 1000); printf B; printf 'A%.0s' $(seq 999); } >"$work/one-b.serial"
expect 'a terminal that shows the screen passes' 0 '^ok the terminal reading .* shows screen all_a' \
    "$TERMINAL_CHECK" "$work/all-a.serial" "$work/all-a.txt" all_a
expect 'one cell other fails, and is named' 0 '^FAIL .* differs from screen all_a, first at \(row 12, col 40\)' \
    "$TERMINAL_CHECK" "$work/one-b.serial" "$work/all-a.txt" all_a
# The screen mode's bytes: its own sequences pass, any other control fails.
{ printf '\033[2J\033[1;1H\033[37;40m'; printf 'A%.0s' $(seq 2000); } >"$work/ours.serial"
{ printf '\033]0;title\a\033[37;40m'; printf 'A%.0s' $(seq 2000); } >"$work/foreign.serial"
expect 'the screen mode with its own sequences passes' 0 '^ok the .* bytes of the screen mode hold no control but' \
    "$TERMINAL_CHECK" "$work/ours.serial" "$work/all-a.txt" all_a screen
expect 'a control of another kind fails, and is named' 0 '^FAIL the screen mode sent a control .* at 0: ESC not followed by \[' \
    "$TERMINAL_CHECK" "$work/foreign.serial" "$work/all-a.txt" all_a screen
expect 'a screen missing from the log fails' 0 '^FAIL no serial bytes .*, or no screen other' \
    "$TERMINAL_CHECK" "$work/all-a.serial" "$work/all-a.txt" other

# -- scripts/need ---------------------------------------------------------------
# Two jobs find the same tool missing at once; the install takes a while.
# One install runs, the other job waits for it and finds the tool there.
need=$top/scripts/need n=$work/need
mkdir "$n"
cat >"$n/install" <<INSTALL
#!/bin/sh
echo started >>"$n/installs"
sleep 1
touch "$n/tool"
INSTALL
chmod +x "$n/install"
NEED_INSTALL=$n/install NEED_LOCK=$n/lock "$need" "$n/tool" 2>/dev/null &
first=$!
NEED_INSTALL=$n/install NEED_LOCK=$n/lock "$need" "$n/tool" 2>/dev/null
second=$?
wait "$first"
first=$?
installs=$(wc -l <"$n/installs")
if [ "$first" = 0 ] && [ "$second" = 0 ] && [ "$installs" = 1 ] && [ -e "$n/tool" ]; then
    echo "ok need installs once for two jobs that miss the same tool"
else
    echo "FAIL need: statuses $first and $second, $installs installs (want 0, 0 and 1)"
fi
expect 'need fails when the install fails' 1 '^missing: .*/absent; running' \
    env NEED_INSTALL=false NEED_LOCK="$n/lock" "$need" "$n/absent"
