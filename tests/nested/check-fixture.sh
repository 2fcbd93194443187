#!/bin/bash
# The nested-call test's own proof, on the alternative console as it
# stands: written the plain way, it reads col and row again after its wrap
# check, so a nested call that leaves a full row behind makes it store past
# the row, or past the screen. Rows of the outer print_char on a full row,
# interrupted by a full row 12, on the aligned screen, must fail, for each
# compiler's build. It reads print_mirror once a call, so a row whose
# handler leaves the mirror null must pass: the test accepts a console
# written another way.
#   tests/nested/check-fixture.sh LABEL NESTED_TEST [LABEL NESTED_TEST...]
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

while [ $# -ge 2 ]; do
    label=$1 test=$2
    shift 2
    "$test" "$(nproc)" 'print_char on a full' 'a full row 12' 'aligned screen' >"$work/out"
    status=$?
    if [ "$status" = 1 ] && grep -q '^FAIL .*: fails at [1-9][0-9]* of ' "$work/out"; then
        echo "ok the alternative console built by $label fails the nested-call test"
        grep '^FAIL ' "$work/out" | sed 's/^FAIL /    fails: /'
    else
        echo "FAIL the alternative console built by $label should fail rows; status $status, output:"
        sed 's/^/    /' "$work/out"
    fi
    "$test" "$(nproc)" 'print_str filling row 12' 'the mirror detached' 'aligned screen' >"$work/out"
    status=$?
    if [ "$status" = 0 ] && grep -q '^ok ' "$work/out" && ! grep -q '^FAIL ' "$work/out"; then
        echo "ok the alternative console built by $label passes a row that detaches the mirror"
    else
        echo "FAIL the alternative console built by $label should pass a row that detaches the mirror; status $status:"
        grep '^FAIL ' "$work/out" | head -5 | sed 's/^/    /'
    fi
done
