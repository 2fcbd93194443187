#!/bin/bash
# Compares what the test kernel sent from an emulator (GUEST_LOG, its
# debug-port output) with the host run of the same scenarios (HOST_DUMP):
# the end line, the initial state and every screen, line by line.
#   tests/emulator/compare.sh GUEST_LOG HOST_DUMP
set -u
guest=$1 host=$2

if grep -qx 'end: pass' "$guest" 2>/dev/null; then
    echo "ok guest ran every scenario and passed its model checks"
elif grep -qx 'end: fail' "$guest"; then
    echo "FAIL guest found faults: $(grep '^FAIL' "$guest" | tr '\n' ' ')"
else
    echo "FAIL guest sent no end line; log: $guest"
fi

# The block of lines a dump has for one screen: its header and 25 rows.
block() { awk -v name="$2" '$1 == "screen" && $2 == name { n = 26 } n-- > 0' "$1"; }

initial=$(grep '^initial ' "$host")
if [ -n "$initial" ] && grep -qxF "$initial" "$guest" 2>/dev/null; then
    echo "ok static initial state: $initial"
else
    echo "FAIL static initial state: host has '$initial', guest '$(grep '^initial ' "$guest" 2>/dev/null)'"
fi

names=$(awk '$1 == "screen" { print $2 }' "$host")
[ -n "$names" ] || echo "FAIL the host dump has no screens: $host"
for name in $names; do
    want=$(block "$host" "$name")
    got=$(block "$guest" "$name" 2>/dev/null)
    if [ -n "$got" ] && [ "$got" = "$want" ]; then
        echo "ok screen $name matches the host"
    else
        echo "FAIL screen $name differs from the host:"
        diff <(echo "$want") <(echo "$got") | head -20
    fi
done
