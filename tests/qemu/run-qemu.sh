#!/bin/bash
# Boots the test kernel headless, under a deadline, and compares every
# screen it read back from the emulated VGA memory with the host run of the
# same scenarios. The debug-port log and QEMU's own output stay in LOG_DIR.
#   tests/qemu/run-qemu.sh ISO HOST_EXPECT LOG_DIR
set -u
iso=$1 expect=$2 logs=$3
mkdir -p "$logs"
guest=$logs/qemu-guest.txt host=$logs/qemu-host.txt
rm -f "$guest"

timeout 300 qemu-system-x86_64 \
    -machine pc -m 256 -cdrom "$iso" -boot d \
    -display none -serial none -monitor none -no-reboot \
    -debugcon file:"$guest" \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    >"$logs/qemu-stderr.txt" 2>&1
status=$?

# isa-debug-exit: 33 is the guest's pass, 35 its fail; 124 the deadline.
case $status in
33) echo "ok guest ran every scenario and passed its model checks" ;;
35) echo "FAIL guest found faults: $(grep '^FAIL' "$guest" | tr '\n' ' ')" ;;
124) echo "FAIL guest did not finish within 300 s; log: $guest" ;;
*) echo "FAIL qemu exited with status $status; see $logs/qemu-stderr.txt" ;;
esac

"$expect" >"$host"

# The block of lines a dump has for one screen: its header and 25 rows.
block() { awk -v name="$2" '$1 == "screen" && $2 == name { n = 26 } n-- > 0' "$1"; }

initial=$(grep '^initial ' "$host")
if grep -qxF "$initial" "$guest" 2>/dev/null; then
    echo "ok static initial state: $initial"
else
    echo "FAIL static initial state: host has '$initial', guest '$(grep '^initial ' "$guest")'"
fi

for name in $(awk '$1 == "screen" { print $2 }' "$host"); do
    want=$(block "$host" "$name")
    got=$(block "$guest" "$name" 2>/dev/null)
    if [ -n "$got" ] && [ "$got" = "$want" ]; then
        echo "ok screen $name matches the host"
    else
        echo "FAIL screen $name differs from the host:"
        diff <(echo "$want") <(echo "$got") | head -20
    fi
done
