#!/bin/bash
# Replays the checked-in corpus through the fuzz target, or fuzzes for a
# number of seconds starting from it. New inputs go to a scratch corpus
# beside the binary; an input that breaks the console is saved there as
# crash-* and the run fails.
#   tests/fuzz/run-fuzz.sh FUZZER replay|SECONDS
set -u
fuzzer=$1 mode=$2
corpus=$(dirname "$0")/corpus
scratch=$(dirname "$fuzzer")/fuzz-corpus
mkdir -p "$scratch"

if [ "$mode" = replay ]; then
    files=("$corpus"/*)
    if "$fuzzer" -runs=1 "${files[@]}"; then
        echo "ok replayed ${#files[@]} corpus inputs"
    else
        echo "FAIL a corpus input breaks the console"
    fi
    exit 0
fi

"$fuzzer" -max_total_time="$mode" -print_final_stats=1 -max_len=4096 \
    -artifact_prefix="$(dirname "$fuzzer")/" "$scratch" "$corpus" 2>&1 | tee "$scratch.log" |
    grep -E '^(==|stat::|INFO: Done|operation|SUMMARY)'
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch.log")
if [ "${PIPESTATUS[0]}" -eq 0 ] && [ -n "$runs" ]; then
    echo "ok fuzzed for $mode s: $runs executions, nothing found"
else
    echo "FAIL the fuzzer found an input that breaks the console; see $scratch.log"
fi
