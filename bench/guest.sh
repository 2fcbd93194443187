#!/bin/bash
# Boots the bench kernel in QEMU, under KVM when /dev/kvm can be opened and
# under TCG otherwise, and prints the time-stamp-counter cycles of each
# console operation on the emulated VGA adapter, for this console and the
# baseline, and their ratio. One run: the machine is shared and the
# figures move from run to run, so there is no target. A KVM that has not
# finished within 15 s, which hardware KVM takes well under (a paravirtual
# KVM can trap every store to a framebuffer page), is said so, and the run
# is made under TCG instead; with `framebuffer`, for a kernel that draws on
# one, a paravirtual KVM (kvm_pvm) is not tried at all.
#   bench/guest.sh BENCH_KERNEL_IMAGE LABEL [framebuffer]
set -u
image=$1 label=$2 draws=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if (exec 3<>/dev/kvm) 2>/dev/null; then
    accel=(-accel kvm -cpu host)
    # Which KVM: a paravirtual one (kvm_pvm) emulates much that hardware
    # runs, and its figures follow the instructions more than the stores.
    name="KVM, $(cd /sys/module 2>/dev/null && ls -d kvm_* 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"
else
    accel=(-accel tcg) name=TCG
fi
if [ "$draws" = framebuffer ] && [ -d /sys/module/kvm_pvm ] && [ "$name" != TCG ]; then
    echo "$label guest: $name traps every store to a framebuffer page; under TCG instead" >&2
    accel=(-accel tcg) name=TCG
fi
boot() { # DEADLINE
    rm -f "$work/out"
    timeout "$1" qemu-system-x86_64 "${accel[@]}" -machine pc -m 64 -kernel "$image" \
        -display none -serial none -monitor none -no-reboot \
        -debugcon file:"$work/out" -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
        >"$work/stderr" 2>&1
}
boot "$([ "$name" = TCG ] && echo 300 || echo 15)"
status=$?
if [ "$status" = 124 ] && [ "$name" != TCG ]; then
    echo "$label guest: $name did not finish within 15 s; under TCG instead" >&2
    accel=(-accel tcg) name=TCG
    boot 300
    status=$?
fi
if [ "$status" != 33 ] || ! grep -qx end "$work/out"; then
    echo "$label guest: QEMU ($name) exited with status $status before the end" >&2
    cat "$work/stderr" "$work/out" >&2
    exit 1
fi
printf '\n%s object in a QEMU guest (%s): time-stamp-counter cycles per call, median of 15\n' \
    "$label" "$name"
printf '%-14s | %-40s | %-27s\n' '' '  on the VGA adapter' '  on a screen in memory'
printf '%-14s | %12s %12s %14s | %12s %12s\n' operation 'this console' baseline 'this/baseline' \
    'this console' baseline
# A baseline of 0 cycles is one that has no such row (the full grid).
awk '$1 != "end" && $3 == 0 { printf "%-14s | %12d %12s %14s | %12d %12s\n", $1, $2, "-", "-", $4, "-" }
    $1 != "end" && $3 != 0 { printf "%-14s | %12d %12d %14.2f | %12d %12d\n", $1, $2, $3, $2 / $3, $4, $5 }' "$work/out"
