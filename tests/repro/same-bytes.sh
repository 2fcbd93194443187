#!/bin/bash
# Says whether two builds of one file are the same byte for byte; for ELF
# files that differ, names the sections whose bytes differ.
#   tests/repro/same-bytes.sh NAME FIRST SECOND
set -u
name=$1 first=$2 second=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# sections FILE: each section's name and the digest of its bytes.
sections() {
    readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p' | while read -r s; do
        [ -n "$s" ] || continue
        # A section without contents (.bss) dumps nothing.
        rm -f "$work/s"
        objcopy --dump-section "$s=$work/s" "$1" "$work/copy" 2>/dev/null
        [ -e "$work/s" ] || : >"$work/s"
        echo "$s $(sha256sum <"$work/s" | cut -c1-16)"
    done
}

if cmp -s "$first" "$second"; then
    echo "ok $name is the same, byte for byte, built in another folder"
elif readelf -h "$first" >/dev/null 2>&1 && readelf -h "$second" >/dev/null 2>&1; then
    sections "$first" >"$work/first"
    sections "$second" >"$work/second"
    differ=$(diff "$work/first" "$work/second" | sed -n 's/^< \([^ ]*\) .*/\1/p' | tr '\n' ' ')
    echo "FAIL $name differs when built in another folder; sections: ${differ:-(headers only)}"
else
    echo "FAIL $name differs when built in another folder: $(cmp "$first" "$second" 2>&1)"
fi
