#!/bin/bash
# Boots the framebuffer test kernel in QEMU headless, under BIOS (GRUB sets
# a VBE mode) or UEFI (OVMF; GRUB keeps the firmware's GOP mode), compares
# its screens with the host run of the same scenarios, and compares a
# screendump of what the framebuffer shows, pixel for pixel, with the
# host's drawing of the model's screen on a framebuffer of the same shape.
# The logs, and both images when they differ, stay in LOG_DIR. With
# "grid", the image's kernel ends on a full grid (its command line says
# so), and the host runs that scene too; with "font", on one in the 16x32
# font its GRUB loads as a module. COM2, the serial screen mode's, is
# left in LOG_DIR for terminal-check.
#   tests/emulator/run-qemu-fb.sh ISO HOST_EXPECT LOG_DIR bios|uefi [grid|font]
set -u
image=$1 expect=$2 logs=$3 firmware=$4 scene=${5:-}
mkdir -p "$logs"
work=$(mktemp -d)
name=qemu-fb-$firmware${scene:+-$scene}
guest=$logs/$name-guest.txt host=$logs/$name-host.txt
rm -f "$guest" "$logs/$name-"*.ppm
machine=(qemu-system-x86_64 -machine pc -m 256 -cdrom "$image" -boot d -no-reboot
    -display none -serial none -serial file:"$logs/$name-serial2.txt" -monitor stdio -debugcon file:"$guest"
    -device isa-debug-exit,iobase=0xf4,iosize=0x04)
if [ "$firmware" = uefi ]; then
    ovmf=/usr/share/OVMF
    cp "$ovmf/OVMF_VARS_4M.fd" "$work/vars.fd"
    machine+=(-drive if=pflash,format=raw,unit=0,readonly=on,file="$ovmf/OVMF_CODE_4M.fd"
        -drive if=pflash,format=raw,unit=1,file="$work/vars.fd")
fi

mkfifo "$work/monitor"
timeout 300 "${machine[@]}" <"$work/monitor" >"$logs/$name-monitor.txt" 2>&1 &
qemu=$!
exec 3>"$work/monitor"
trap 'kill $qemu 2>/dev/null; rm -rf "$work"' EXIT

ended=
for _ in $(seq 1200); do
    grep -qE '^end: (pass|fail)$' "$guest" 2>/dev/null && { ended=1; break; }
    kill -0 $qemu 2>/dev/null || break
    sleep 0.1
done
shot=$work/shot.ppm
if [ -n "$ended" ]; then
    echo "screendump $shot" >&3
    for _ in $(seq 100); do
        [ -s "$shot" ] && [ "$(stat -c %s "$shot")" = "$(sleep 0.1; stat -c %s "$shot")" ] && break
        sleep 0.1
    done
    echo quit >&3
else
    echo "FAIL the guest sent no end line within 120 s under $firmware; log: $guest"
fi
exec 3>&-
wait $qemu 2>/dev/null

layout=$(sed -n 's/^framebuffer //p' "$guest" 2>/dev/null | head -1)
# shellcheck disable=SC2086
FULL_GRID=$([ "$scene" = grid ] && echo 1) FONT=$([ "$scene" = font ] && echo 1) \
    "$expect" $layout "$work/want.ppm" >"$host"
"$(dirname "$0")/compare.sh" "$guest" "$host"

read -r width height _ bits _ <<<"$layout"
if [ -z "$layout" ]; then
    echo "FAIL the guest described no framebuffer; log: $guest"
elif [ ! -s "$shot" ]; then
    echo "FAIL no screendump was taken; see $logs/$name-monitor.txt"
elif cmp -s "$shot" "$work/want.ppm"; then
    echo "ok the screendump of the ${width}x${height} framebuffer at $bits bits a pixel matches the host's drawing"
else
    cp "$shot" "$logs/$name-guest.ppm"
    cp "$work/want.ppm" "$logs/$name-host.ppm"
    # Both images have a header of the same length when their sizes agree.
    first=$(cmp "$shot" "$work/want.ppm" | awk '{ sub(",", "", $5); print $5 }')
    header=$(head -c 20 "$work/want.ppm" | head -3 | wc -c)
    if [ -n "$first" ] && [ "$first" -gt "$header" ]; then
        pixel=$(((first - 1 - header) / 3))
        where="first at pixel ($((pixel % width)), $((pixel / width)))"
    else
        where="in the header: $(head -2 "$shot" | tr '\n' ' ')"
    fi
    echo "FAIL the screendump differs from the host's drawing, $where; images in $logs"
fi
