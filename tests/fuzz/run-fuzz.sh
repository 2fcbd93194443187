#!/bin/bash
# Replays a corpus through a libFuzzer target, or fuzzes from it for a
# number of seconds in JOBS processes at once (default: one per core).
# New inputs go to a scratch corpus beside the binary. On any finding it
# names the input, the first failing operation and the command that
# replays it, and exits 1.
#   tests/fuzz/run-fuzz.sh FUZZER CORPUS replay|SECONDS [JOBS]
set -u
fuzzer=$1 corpus=$2 mode=$3 jobs=${4:-$(nproc)}
dir=$(dirname "$fuzzer")
scratch=$fuzzer.corpus logs=$fuzzer.logs
rm -rf "$logs"
mkdir -p "$scratch" "$logs"

# report LOG INPUT: what a failed run left, and how to see it again.
report() {
    local first
    first=$(grep -m1 -E '^operation [0-9]+:' "$1")
    echo "FAIL $(basename "$fuzzer") found an input that fails its checks"
    echo "  input:     $2"
    echo "  failure:   ${first:-$(grep -m1 -E '^==[0-9]+==|deadly signal|ERROR:' "$1")}"
    echo "  replay:    $fuzzer $2"
    echo "  full log:  $1"
}

if [ "$mode" = replay ]; then
    files=("$corpus"/*)
    "$fuzzer" -runs=1 "${files[@]}" >"$logs/replay.log" 2>&1
    status=$?
    if [ "$status" -eq 0 ]; then
        echo "ok replayed ${#files[@]} corpus inputs"
        exit 0
    fi
    # libFuzzer names each input as it starts it: the last one broke.
    input=$(sed -n 's/^Running: //p' "$logs/replay.log" | tail -1)
    report "$logs/replay.log" "${input:-(none named; status $status)}"
    exit 1
fi

echo "fuzzing for $mode s in $jobs jobs; logs in $logs"
pids=()
for ((j = 0; j < jobs; ++j)); do
    "$fuzzer" -max_total_time="$mode" -print_final_stats=1 -max_len=4096 \
        -artifact_prefix="$dir/" "$scratch" "$corpus" >"$logs/job-$j.log" 2>&1 &
    pids+=($!)
done

failed=
for ((j = 0; j < jobs; ++j)); do
    wait -n -p pid
    status=$?
    if [ "$status" -ne 0 ]; then
        failed=$pid
        break
    fi
done
if [ -n "$failed" ]; then
    kill "${pids[@]}" 2>/dev/null
    wait
    for ((j = 0; j < jobs; ++j)); do
        [ "${pids[j]}" = "$failed" ] && log=$logs/job-$j.log
    done
    input=$(sed -n 's/.*Test unit written to //p' "$log" | head -1)
    report "$log" "${input:-(not saved; status $status)}"
    exit 1
fi

runs=$(cat "$logs"/job-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
    awk '{ n += $1; k++ } END { if (k) print n }')
if [ -z "$runs" ]; then
    echo "FAIL no fuzzer job reported its executions; logs: $logs"
    exit 1
fi
echo "ok fuzzed for $mode s in $jobs jobs: $runs executions, $((runs / mode)) per second, nothing found"
