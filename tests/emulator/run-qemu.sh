#!/bin/bash
# Boots the test kernel in QEMU headless, under a deadline, and compares
# every screen it read back from the emulated VGA memory with the host run
# of the same scenarios, and the bytes it mirrored to COM1 with the host's
# expectation of them. COM2, the serial screen mode's, is left in LOG_DIR
# for terminal-check. The kernel is a GRUB image, or a flat one (.bin)
# that QEMU loads itself. The debug-port log, the serial output and QEMU's
# own output stay in LOG_DIR. With no-serial, the machine has no serial
# port, and the kernel must say so and pass all the same.
#   tests/emulator/run-qemu.sh ISO|BIN HOST_EXPECT LOG_DIR [no-serial]
set -u
image=$1 expect=$2 logs=$3 ports=${4:-}
mkdir -p "$logs"
guest=$logs/qemu-guest.txt host=$logs/qemu-host.txt
serial=$logs/qemu-serial.txt want_serial=$logs/qemu-serial-host.txt
rm -f "$guest" "$serial"
serial_option=(-serial file:"$serial" -serial file:"$logs/qemu-serial2.txt") # COM1, COM2
[ "$ports" = no-serial ] && serial_option=(-serial none)
case $image in
*.bin) boot=(-kernel "$image") ;;
*) boot=(-cdrom "$image" -boot d) ;;
esac

timeout 300 qemu-system-x86_64 \
    -machine pc -m 256 "${boot[@]}" \
    -display none "${serial_option[@]}" -monitor none -no-reboot \
    -debugcon file:"$guest" \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
    >"$logs/qemu-stderr.txt" 2>&1
status=$?

# isa-debug-exit: 33 is the guest's pass, 35 its fail; 124 the deadline.
case $status in
33 | 35) ;;
124) echo "FAIL guest did not finish within 300 s; log: $guest" ;;
*) echo "FAIL qemu exited with status $status; see $logs/qemu-stderr.txt" ;;
esac

SERIAL_EXPECT=$want_serial "$expect" >"$host"
"$(dirname "$0")/compare.sh" "$guest" "$host"
"$(dirname "$0")/compare-serial.sh" "$guest" "$serial" "$want_serial" "$ports"
