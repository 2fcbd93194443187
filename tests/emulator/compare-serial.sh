#!/bin/bash
# Compares the bytes the test kernel mirrored to its serial port
# (GUEST_SERIAL) with the host's expectation (HOST_SERIAL), SGR sequences
# and CR LF included; with no-serial, checks instead that the kernel found
# no UART and said so (GUEST_LOG, its debug-port output).
#   tests/emulator/compare-serial.sh GUEST_LOG GUEST_SERIAL HOST_SERIAL [no-serial]
set -u
log=$1 got=$2 want=$3 ports=${4:-}

if [ "$ports" = no-serial ]; then
    if grep -qx 'serial: no UART' "$log" 2>/dev/null; then
        echo "ok with no serial port the kernel says there is no UART, and goes on"
    else
        echo "FAIL with no serial port the kernel did not say 'serial: no UART'; log: $log"
    fi
    exit 0
fi
if ! grep -qx 'serial: attached' "$log" 2>/dev/null; then
    echo "FAIL the kernel found no UART at COM1; log: $log"
elif [ ! -s "$want" ]; then
    echo "FAIL the host expected no serial bytes: $want"
elif cmp -s "$got" "$want"; then
    echo "ok the $(stat -c %s "$want") bytes on COM1 match the host's, SGR and CR LF included"
else
    at=$(cmp "$got" "$want" 2>&1 | head -1)
    echo "FAIL the serial bytes differ from the host's ($at); guest $got, host $want"
fi
