#!/bin/bash
# make bench: the GCC and the Clang object's host rows (bench/run.sh) side
# by side, then their QEMU guests (bench/guest.sh) side by side, each
# printed whole, in that order; then the two objects' instructions a
# glyph beside each other. Fails when a target is missed.
#   bench/all.sh GCC_BUILD CLANG_BUILD
set -u
gcc=$1 clang=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -f "$gcc/bench-fb.glyph" "$clang/bench-fb.glyph"
"$here/run.sh" "$gcc/bench" gcc "$gcc/bench-fb" >"$work/gcc" 2>&1 &
first=$!
"$here/run.sh" "$clang/bench" clang "$clang/bench-fb" >"$work/clang" 2>&1 &
second=$!
wait $first
gcc_status=$?
wait $second
clang_status=$?
cat "$work/gcc" "$work/clang"

# The GCC object's instructions a glyph within 1.2 times Clang's.
compared=0
if [ -s "$gcc/bench-fb.glyph" ] && [ -s "$clang/bench-fb.glyph" ]; then
    g=$(cat "$gcc/bench-fb.glyph") c=$(cat "$clang/bench-fb.glyph")
    verdict=met
    awk -v g="$g" -v c="$c" 'BEGIN { exit !(g <= 1.2 * c) }' || verdict=MISSED compared=1
    printf 'GCC %d beside Clang %d a glyph: %s; target <= 1.2x %s\n' "$g" "$c" \
        "$(awk -v g="$g" -v c="$c" 'BEGIN { printf "%.2fx", g / c }')" "$verdict"
else
    echo "no instructions a glyph to compare" >&2
    compared=1
fi

# The text guest and then the framebuffer guest of each object, the two
# objects side by side; printed as the text guests, then the framebuffer
# guests.
guests() { # BUILD LABEL
    "$here/guest.sh" "$1/bench-kernel.bin" "$2" >"$work/$2-text" 2>&1 &&
        "$here/guest.sh" "$1/bench-fb-kernel.bin" "$2" framebuffer >"$work/$2-fb" 2>&1
}
guests "$gcc" gcc &
first=$!
guests "$clang" clang &
second=$!
wait $first
gcc_guest=$?
wait $second
clang_guest=$?
cat "$work/gcc-text" "$work/clang-text" "$work/gcc-fb" "$work/clang-fb" 2>/dev/null
[ $gcc_status = 0 ] && [ $clang_status = 0 ] && [ $compared = 0 ] && [ $gcc_guest = 0 ] && [ $clang_guest = 0 ]
