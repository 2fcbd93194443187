#!/bin/bash
# Builds the console and formatter objects, the tool and the demo image
# again from a copy of the source in another folder, later, and compares
# them with the main build byte for byte (same-bytes.sh).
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

files="vgatext.o print_format.o vostel-version vostel-demo.iso"
targets=$(for f in $files; do printf 'build/%s ' "$f"; done)
if ! make -s -C "$copy" CXX="$cxx" BUILD=build $targets >"$work/make.log" 2>&1; then
    echo "FAIL the second build stopped:"
    tail -20 "$work/make.log"
    exit 1
fi

for f in $files; do
    "$(dirname "$0")/same-bytes.sh" "$f" "$build/$f" "$copy/build/$f"
done
