#!/bin/bash
# The formatter's stack, as the compiler reports it (-fstack-usage): every
# function's frame must be of a fixed size, and their sum, a bound on the
# deepest call chain since none of them recurses, at most LIMIT bytes.
#   tests/format/check-stack.sh STACK_USAGE_FILE LIMIT
set -u
su=$1 limit=$2
if [ ! -s "$su" ]; then
    echo "FAIL no stack figures in $su"
    exit 1
fi
# Lines: file:line:column:function <TAB> bytes <TAB> static|dynamic[,bounded]
unbounded=$(awk -F'\t' '$3 != "static" && $3 != "dynamic,bounded" { print $1 }' "$su")
if [ -z "$unbounded" ]; then
    echo "ok every frame has a bounded size"
else
    echo "FAIL frames of unbounded size: $unbounded"
fi
total=$(awk -F'\t' '{ n += $2 } END { print n + 0 }' "$su")
# Each frame by its function's name (GCC 12 names a variadic one ")": by
# its line, then).
frames=$(c++filt <"$su" | awk -F'\t' '{
    split($1, f, ":"); name = "line " f[2]
    if (match($1, /[A-Za-z_][A-Za-z_0-9]*\(/)) name = substr($1, RSTART, RLENGTH - 1)
    else if ($1 ~ /:[A-Za-z_][A-Za-z_0-9]*$/) { sub(/.*:/, "", $1); name = $1 }
    printf "%s%s %d", sep, name, $2; sep = ", " }')
if [ "$total" -le "$limit" ]; then
    echo "ok at most $total bytes of stack in any call chain (limit $limit); frames: $frames"
else
    echo "FAIL up to $total bytes of stack in a call chain, over the limit of $limit; frames: $frames"
fi
