#!/bin/bash
# The nested-call test's own proof: a console that reads col again after
# its wrap check must fail it, at a guard page. The console is made here
# from the alternative one, with a compiler barrier after the wrap check so
# that col is loaded from memory again before the store.
#   tests/nested/check-fixture.sh CXX   (flags in KERNEL_CXXFLAGS, HOST_CXXFLAGS)
set -u
cxx=$1
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sed '/if (col >= WIDTH)/{n;s/$/\n    asm volatile("" ::: "memory");/}' \
    "$top/tests/alternative/vgatext.cpp" >"$work/planted.cpp"
if cmp -s "$top/tests/alternative/vgatext.cpp" "$work/planted.cpp"; then
    echo "FAIL the fault could not be planted: no wrap check found"
    exit 1
fi
# shellcheck disable=SC2086
$cxx $KERNEL_CXXFLAGS -I"$top/kernel" -c "$work/planted.cpp" -o "$work/planted.o" &&
    $cxx $HOST_CXXFLAGS -no-pie -I"$top/kernel" -I"$top/tests/console" \
        "$top/tests/nested/nested_test.cpp" "$work/planted.o" -o "$work/nested-test" || exit 1

"$work/nested-test" 2 'print_str wrapping and scrolling from the bottom row, interrupted by 81 characters, aligned' \
    >"$work/out"
status=$?
if [ "$status" = 1 ] && grep -q '^FAIL .*: fails at [1-9][0-9]* of .*guard page$' "$work/out"; then
    echo "ok a console that reads col again after the wrap check fails at a guard page"
else
    echo "FAIL the planted console should fail at a guard page; status $status, output:"
    sed 's/^/    /' "$work/out"
fi
