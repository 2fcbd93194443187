#!/bin/bash
# The fuzz runner's own test: with a target that breaks on one input, it
# must report the finding and exit non-zero, in replay and in fuzzing mode;
# with the console's own target and nothing to find, it must pass.
#   tests/fuzz/check-runner.sh PLANTED_FUZZER CONSOLE_FUZZER
set -u
fuzzer=$1 console=$2
runner=$(dirname "$0")/run-fuzz.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/clean" "$work/breaking"
printf 'bud' >"$work/clean/near-miss"
printf 'bu' >"$work/breaking/seed"
printf 'bugs' >"$work/breaking/the-fault"

# expect NAME STATUS PATTERN... -- RUNNER_ARGS: the runner's status and
# lines of its output.
expect() {
    local name=$1 want=$2 patterns=() p
    shift 2
    while [ "$1" != -- ]; do patterns+=("$1"); shift; done
    shift
    "$runner" "$@" >"$work/out" 2>&1
    local status=$? missing=
    for p in "${patterns[@]}"; do
        grep -qE "$p" "$work/out" || missing="$missing '$p'"
    done
    if [ "$status" = "$want" ] && [ -z "$missing" ]; then
        echo "ok $name"
    else
        echo "FAIL $name: status $status (want $want), missing$missing; output:"
        sed 's/^/    /' "$work/out"
    fi
}

expect 'replay of a clean corpus passes' 0 '^ok replayed 1 corpus inputs' \
    -- "$fuzzer" "$work/clean" replay
expect 'replay of a breaking input fails and names it' 1 '^FAIL ' 'input: .*/the-fault$' \
    'failure: +operation 2: the planted fault' "replay: +$fuzzer .*/the-fault$" \
    -- "$fuzzer" "$work/breaking" replay
expect 'fuzzing finds the fault, saves it and fails' 1 '^FAIL ' 'input: .*crash-[0-9a-f]+$' \
    'failure: +operation 2: the planted fault' "replay: +$fuzzer .*crash-[0-9a-f]+$" \
    -- "$fuzzer" "$work/clean" 30 2
expect 'fuzzing that finds nothing passes and counts' 0 '^ok fuzzed for 2 s in 2 jobs: [1-9][0-9]* executions' \
    -- "$console" "$(dirname "$0")/corpus" 2 2
