#!/bin/bash
# Boots the test kernel in Bochs, a second and independent model of the
# PC and its VGA adapter, and compares its screens with the host run as
# run-qemu.sh does. Bochs has no exit device: the run ends on the kernel's
# end line or at the deadline, and Bochs is stopped by its process id. The
# debug-port log, the serial output and Bochs' own log stay in LOG_DIR.
#   tests/emulator/run-bochs.sh ISO HOST_EXPECT LOG_DIR
set -u
iso=$1 expect=$2 logs=$3
deadline=300
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$logs"
guest=$logs/bochs-guest.txt host=$logs/bochs-host.txt
serial=$logs/bochs-serial.txt want_serial=$logs/bochs-serial-host.txt
rm -f "$guest" "$serial"

# The built-in debugger stops before the first instruction: continue.
echo c >"$logs/bochs-debugger.rc"
# Its VNC port stays private to the run in a network namespace of its own.
netns=()
unshare -rn true 2>/dev/null && netns=(unshare -rn)
BOCHS_ISO=$(realpath "$iso") BOCHS_LOG=$logs/bochs-log.txt BOCHS_SERIAL=$serial \
    "${netns[@]}" bochs -q -f "$here/bochsrc" -rc "$logs/bochs-debugger.rc" \
    </dev/null >"$guest" 2>"$logs/bochs-stderr.txt" &
bochs=$!

for ((tenths = 0; tenths < deadline * 10; ++tenths)); do
    grep -qsE '^end: (pass|fail)$' "$guest" && break
    kill -0 "$bochs" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$bochs" 2>/dev/null; then
    kill "$bochs"
    wait "$bochs" 2>/dev/null
    grep -qE '^end: ' "$guest" || echo "FAIL guest did not finish within $deadline s; log: $guest"
else
    wait "$bochs"
    echo "FAIL bochs exited with status $? before the end line; see $logs/bochs-stderr.txt"
fi

SERIAL_EXPECT=$want_serial "$expect" >"$host"
"$here/compare.sh" "$guest" "$host"
"$here/compare-serial.sh" "$guest" "$serial" "$want_serial"
