#!/bin/bash
# How often the several-CPU storm catches a console: boots IMAGE RUNS
# times under each accelerator (as tests/smp/run-smp.sh does) and counts
# the runs with a failed check, and how often each check failed. Races are
# not deterministic: a figure, not a gate.
#   tests/smp/rate.sh IMAGE RUNS TCG_STORM KVM_STORM [QEMU_OPTION...]
set -u
image=$1 runs=$2 tcg_storm=$3 kvm_storm=$4
shift 4
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for i in $(seq "$runs"); do
    "$here/run-smp.sh" "$image" "$work/logs" "$tcg_storm" "$kvm_storm" "$@" >"$work/run-$i.txt"
done
for accel in tcg kvm; do
    grep -l "^[a-zA-Z]* $accel: " "$work"/run-*.txt >/dev/null 2>&1 || continue
    caught=$(grep -l "^FAIL $accel: " "$work"/run-*.txt | wc -l)
    echo "$accel: caught in $caught of $runs runs"
    # Each failed check once a run, its numbers taken out.
    for f in "$work"/run-*.txt; do
        grep "^FAIL $accel: " "$f" | sed -E "s/^FAIL $accel: //; s/[0-9]+/N/g" | sort -u
    done | sort | uniq -c | sort -rn | sed 's/^/    /'
done
