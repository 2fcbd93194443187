#!/bin/bash
# Attaches gdb to the demo kernel as `make debug` does, from another
# folder, stops at kernel_main (its own line, not one inlined into it), then at the console's print_clear function the second time
# the demo calls it, and reads the console's own variables and the screen
# through `buffer`; then runs to the return address the call was made with
# (read from the stack at the function's first instruction, so that how
# the console's code is inlined does not matter) and reads them again.
#
# What it expects follows from the demo's calls alone: before its second
# print_clear the demo has printed 40 lines "scrolling: line N" and a
# newline each, in light green on black (0x0A), from row 0, so that row 0
# now holds line 17 and the cursor rests at row 24, column 0; then it has
# set light grey on black (0x07). The clear blanks the screen in 0x07 and
# leaves the cursor where it was. No console calls print_clear itself.
# Runs headless, and gdb reaches QEMU through a socket file of the run's
# own, not a port.
# Then `make run` with no terminal on its output, piped, as from a script:
# it says so in one line, and fails.
#   tests/debug/check-gdb.sh ISO KERNEL_ELF LOG_DIR
set -u
iso=$1 elf=$(realpath "$2") logs=$(realpath -m "$3")
top=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$logs"
work=$(mktemp -d)
sock=$work/gdb.sock
log=$logs/gdb.txt

qemu-system-x86_64 -machine pc -m 128 -cdrom "$iso" -boot d \
    -display none -serial none -monitor none -no-reboot -S \
    -chardev socket,id=gdb,path="$sock",server=on,wait=off -gdb chardev:gdb \
    >"$logs/gdb-qemu.txt" 2>&1 &
qemu=$!
trap 'kill $qemu 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -S "$sock" ] && break; sleep 0.1; done

# From another folder, as the command `make debug` prints works.
cd "$work" || exit 1
timeout 120 gdb -batch -nx -ex "target remote $sock" -ex "directory $top" -x "$top/demo/debug.gdb" \
    -ex 'break *print_clear' -ex continue -ex continue \
    -ex 'info symbol $pc' \
    -ex 'print row' -ex 'print col' -ex 'print/x color' -ex 'x/8hx buffer' \
    -ex 'set $returns_to = *(void **)$sp' -ex 'delete 2' -ex 'tbreak *$returns_to' -ex continue \
    -ex 'print (int)($pc == $returns_to)' -ex 'print row' -ex 'print col' -ex 'x/8hx buffer' \
    "$elf" >"$log" 2>&1
status=$?

# expect NAME PATTERN: a line of gdb's output that matches.
expect() {
    if grep -qE "$2" "$log"; then
        echo "ok $1"
    else
        echo "FAIL $1: no line like '$2' in $log (gdb status $status)"
    fi
}
expect "stops at kernel_main's own line" '^Breakpoint 1, kernel_main \(.*\) at (\./)?demo/demo\.cpp:[0-9]+$'
expect 'shows the source line from another folder' '^[0-9]+[[:space:]]'
if grep -q 'No such file or directory' "$log"; then
    echo "FAIL gdb finds every source file from another folder: $(grep -m1 'No such file' "$log")"
else
    echo "ok gdb finds every source file from another folder"
fi
expect 'stops at print_clear' '^print_clear in section \.text'
expect 'row is 24' '^\$1 = 24$'
expect 'col is 0' '^\$2 = 0$'
expect 'color is light grey on black' '^\$3 = 0x7$'
expect 'buffer shows "scrollin" in 0x0A' \
    '^0xb8000:[[:space:]]+0x0a73[[:space:]]+0x0a63[[:space:]]+0x0a72[[:space:]]+0x0a6f[[:space:]]+0x0a6c[[:space:]]+0x0a6c[[:space:]]+0x0a69[[:space:]]+0x0a6e$'
expect 'stops where print_clear returns to' '^\$4 = 1$'
expect 'after the clear row is 24' '^\$5 = 24$'
expect 'after the clear col is 0' '^\$6 = 0$'
expect 'after the clear buffer shows blanks in 0x07' \
    '^0xb8000:([[:space:]]+0x0720){8}$'

env -u DISPLAY -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$top" --no-print-directory run </dev/null 2>&1 | cat >"$work/run.txt"
run_status=${PIPESTATUS[0]}
if [ "$run_status" -ne 0 ] && [ "$(wc -l <"$work/run.txt")" = 1 ] && grep -q 'no terminal' "$work/run.txt"; then
    echo "ok make run with no terminal on its output says so in one line, and fails ($run_status)"
else
    echo "FAIL make run with no terminal: status $run_status, output: $(head -c 400 "$work/run.txt")"
fi
