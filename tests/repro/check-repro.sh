#!/bin/bash
# Builds the console object, the tool and the demo image again from a copy
# of the source in another folder, later, and compares them with the main
# build byte for byte. A mismatch in an ELF file names the sections that
# differ.
#   tests/repro/check-repro.sh BUILD_DIR CXX     (from make, which sets
#                                                SOURCE_DATE_EPOCH)
set -u
: "${SOURCE_DATE_EPOCH:?the image dates come from it}"
build=$1 cxx=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/another/source/folder
mkdir -p "$copy"
cp -r "$top/Makefile" "$top/kernel" "$top/vostel" "$top/demo" "$top/scripts" "$copy/"

files="vgatext.o vostel-version vostel-demo.iso"
targets=$(for f in $files; do printf 'build/%s ' "$f"; done)
if ! make -s -C "$copy" CXX="$cxx" BUILD=build $targets >"$work/make.log" 2>&1; then
    echo "FAIL the second build stopped:"
    tail -20 "$work/make.log"
    exit 1
fi

# sections FILE: each section's name and the digest of its bytes.
sections() {
    readelf -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p' | while read -r s; do
        [ -n "$s" ] || continue
        objcopy -O binary --only-section="$s" "$1" "$work/s" 2>/dev/null ||
            objcopy --dump-section "$s=$work/s" "$1" /dev/null 2>/dev/null || : >"$work/s"
        echo "$s $(sha256sum <"$work/s" | cut -c1-16)"
    done
}

for f in $files; do
    if cmp -s "$build/$f" "$copy/build/$f"; then
        echo "ok $f is the same, byte for byte, built in another folder"
    elif readelf -h "$build/$f" >/dev/null 2>&1; then
        differ=$(diff <(sections "$build/$f") <(sections "$copy/build/$f") |
            sed -n 's/^< \([^ ]*\) .*/\1/p' | tr '\n' ' ')
        echo "FAIL $f differs when built in another folder; sections: ${differ:-(headers only)}"
    else
        echo "FAIL $f differs when built in another folder: $(cmp "$build/$f" "$copy/build/$f")"
    fi
done
