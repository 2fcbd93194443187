#!/bin/bash
# Attaches gdb to the demo kernel as `make debug` does, stops at
# kernel_main, then at the console's out-of-line print_char function the
# first time it is entered with '\n' (the first argument, in %dil), and
# reads the console's own variables and the screen through `buffer`; then
# returns from that call and reads the cursor again.
#
# What it expects follows from the demo's calls alone: before its first
# '\n' the demo has cleared the screen in light green on black (0x0A) and
# printed "scrolling: line 1", 17 characters, with no newline; the newline
# then moves the cursor to row 1, column 0. Whatever the console calls
# inside itself, or inlines, no '\n' reaches print_char before that one.
# Runs headless, and gdb reaches QEMU through a socket file of the run's
# own, not a port.
#   tests/debug/check-gdb.sh ISO KERNEL_ELF LOG_DIR
set -u
iso=$1 elf=$2 logs=$3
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

timeout 120 gdb -batch -nx -ex "target remote $sock" -x "$top/demo/debug.gdb" \
    -ex 'break *print_char if ($rdi & 0xff) == 10' -ex continue \
    -ex 'info symbol $pc' \
    -ex 'print row' -ex 'print col' -ex 'print/x color' -ex 'x/8hx buffer' \
    -ex finish -ex 'print row' -ex 'print col' \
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
expect 'stops at kernel_main' '^Breakpoint 1, kernel_main '
expect 'stops at print_char' '^print_char in section \.text'
expect 'row is 0' '^\$1 = 0$'
expect 'col is 17' '^\$2 = 17$'
expect 'color is light green on black' '^\$3 = 0xa$'
expect 'buffer shows "scrollin" in 0x0A' \
    '^0xb8000:[[:space:]]+0x0a73[[:space:]]+0x0a63[[:space:]]+0x0a72[[:space:]]+0x0a6f[[:space:]]+0x0a6c[[:space:]]+0x0a6c[[:space:]]+0x0a69[[:space:]]+0x0a6e$'
expect 'after the newline row is 1' '^\$4 = 1$'
expect 'after the newline col is 0' '^\$5 = 0$'
