#!/bin/bash
# Boots the several-CPU kernel, a flat image, with -smp 4 under
# multi-threaded TCG, and under KVM as well where /dev/kvm opens, and
# passes on its checks and figures, each line named with the accelerator.
# Each accelerator's storm is the kernel's command line: "rounds=R
# interrupts=I period=P". QEMU_OPTIONs follow the machine's, such as a
# firmware. A KVM_STORM of - runs TCG alone. The serial output of each
# boot stays in LOG_DIR, and so does what the console mirrored to the
# second serial port.
#   tests/smp/run-smp.sh IMAGE LOG_DIR TCG_STORM KVM_STORM [QEMU_OPTION...]
set -u
image=$1 logs=$2 tcg_storm=$3 kvm_storm=$4
shift 4
machine=(-smp 4 -machine pc -m 64 "$@")
mkdir -p "$logs"
name=$(basename "$image" .bin)

# boot ACCELERATOR STORM QEMU_OPTION...
boot() {
    local accel=$1 storm=$2
    shift 2
    local out=$logs/$name-$accel.txt err=$logs/$name-$accel-stderr.txt
    rm -f "$out"
    local start=$(date +%s%N)
    timeout 120 qemu-system-x86_64 "$@" "${machine[@]}" -kernel "$image" -append "$storm" \
        -display none -serial file:"$out" -serial file:"$out.mirror" -monitor none -no-reboot \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 >"$err" 2>&1
    local status=$? took=$((($(date +%s%N) - start) / 100000000))
    echo "figure $accel: the boot took $((took / 10)).$((took % 10)) s"
    # A kernel cut short may leave its last line without a newline.
    { cat "$out" 2>/dev/null; echo; } | sed -n -e "s/^\(ok\|FAIL\|figure\) /\1 $accel: /p"
    # isa-debug-exit: 33 is the kernel's pass, 35 its fail; 124 the deadline.
    case $status in
    33) grep -qx 'end: pass' "$out" || echo "FAIL $accel: QEMU exited with a pass but the kernel sent no end line" ;;
    35) grep -q '^FAIL' "$out" || echo "FAIL $accel: the kernel failed without naming a check" ;;
    124) echo "FAIL $accel: the kernel did not finish within 120 s; log: $out" ;;
    *) echo "FAIL $accel: QEMU exited with status $status; see $err" ;;
    esac
}

boot tcg "$tcg_storm" -accel tcg,thread=multi
if [ "$kvm_storm" = - ]; then
    echo "figure kvm: not asked for"
elif (exec 3<>/dev/kvm) 2>/dev/null; then
    boot kvm "$kvm_storm" -accel kvm -cpu host
else
    echo "figure kvm: not run, /dev/kvm does not open"
fi
