#!/bin/bash
# `make install` as a kernel's build would use it: into a DESTDIR, the
# console's headers and objects where a -dev package puts them, found
# through pkg-config alone, as in a sysroot; then the emulator test
# kernel, built with no path into the source tree's kernel/ and no flags
# but pkg-config's, runs in QEMU and matches the host; then `make
# uninstall` leaves nothing behind.
#   tests/install/check-install.sh BUILD CXX LOG_DIR
#       (KERNEL_CXXFLAGS and KERNEL_LDFLAGS in the environment)
set -u
build=$1 cxx=$2 logs=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=/usr/local root=$work/root
mkdir -p "$logs"

# ok_if NAME COMMAND...: ok when the command succeeds; else its output.
ok_if() {
    local name=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        echo "ok $name"
    else
        echo "FAIL $name: $(head -c 600 "$work/out" | tr '\n' ' ')"
    fi
}

ok_if 'make install into a DESTDIR' \
    make -C "$top" --no-print-directory install DESTDIR="$root" PREFIX="$prefix" BUILD="$build" CXX="$cxx"
(cd "$root$prefix" 2>/dev/null && find . -type f | sort) >"$work/files"
cat >"$work/want" <<'LIST'
./bin/vostel-version
./include/vgatext/print_format.h
./include/vgatext/vgacursor.h
./include/vgatext/vgaserial.h
./include/vgatext/vgatext-fb.h
./include/vgatext/vgatext.h
./lib/libvgatext-fb.a
./lib/libvgatext.a
./lib/pkgconfig/vgatext-fb.pc
./lib/pkgconfig/vgatext.pc
./lib/vgatext/print_format.o
./lib/vgatext/vgacursor.o
./lib/vgatext/vgaserial.o
./lib/vgatext/vgatext-fb.o
./lib/vgatext/vgatext.o
./share/man/man1/vostel-version.1
LIST
ok_if 'installs the tool, the headers, the objects, the archives and their .pc files' \
    diff "$work/want" "$work/files"
ok_if 'installs the objects that were built' sh -c "
    for o in vgatext.o vgatext-fb.o print_format.o vgacursor.o vgaserial.o; do
        cmp '$build/'\$o '$root$prefix/lib/vgatext/'\$o || exit 1
    done"
ok_if 'each archive holds its console, the formatter, the cursor and the serial port' sh -c "
    test \"\$(ar t '$root$prefix/lib/libvgatext.a' | sort | tr '\n' ' ')\" = 'print_format.o vgacursor.o vgaserial.o vgatext.o ' &&
    test \"\$(ar t '$root$prefix/lib/libvgatext-fb.a' | sort | tr '\n' ' ')\" = 'print_format.o vgacursor.o vgaserial.o vgatext-fb.o '"

# Only the DESTDIR's copy is found, as a sysroot's would be: pkg-config
# puts the sysroot before every path it gives.
pc() {
    PKG_CONFIG_LIBDIR=$root$prefix/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root pkg-config "$@"
}
flags='-ffreestanding -mno-red-zone -mgeneral-regs-only -fno-stack-protector'
# Word lists, with pkg-config's trailing blank dropped.
# shellcheck disable=SC2046,SC2116
cflags=$(echo $(pc --cflags vgatext)) libs=$(echo $(pc --libs vgatext)) version=$(pc --modversion vgatext)
# shellcheck disable=SC2046,SC2116
fb_libs=$(echo $(pc --libs vgatext-fb))
ok_if 'pkg-config --cflags gives the include folder and the caller flags' \
    test "$cflags" = "-I$root$prefix/include/vgatext $flags"
ok_if 'pkg-config --variable=kernel_cflags gives the caller flags' \
    test "$(pc --variable=kernel_cflags vgatext)" = "$flags"
ok_if 'pkg-config --libs gives the archive, through -L and -l' test "$libs" = "-L$root$prefix/lib -lvgatext"
ok_if 'pkg-config --libs vgatext-fb gives its archive' test "$fb_libs" = "-L$root$prefix/lib -lvgatext-fb"
ok_if 'the version is the release identifier' test "$version" = "$("$build/vostel-version")"
ok_if 'each .pc file describes its own back end' sh -c "
    grep -qx 'Description: .*on the 80x25 VGA text screen,.*' '$root$prefix/lib/pkgconfig/vgatext.pc' &&
    grep -qx 'Description: .*on a pixel framebuffer.*' '$root$prefix/lib/pkgconfig/vgatext-fb.pc'"
echo "pkg-config --cflags --libs vgatext: $cflags $libs" >"$logs/install-pkg-config.txt"

# The test kernel against the installed copy, compiled with pkg-config's
# flags alone (and its own C++ dialect) and linked through -L and -l, at
# 1 MiB with the low boot code: its own sources, the console from the
# sysroot.
# shellcheck disable=SC2086
ok_if 'the test kernel builds with the flags and the archive pkg-config gives' sh -c "
    $cxx -std=c++20 -O2 $cflags -I'$top/tests/console' -c '$top/tests/emulator/test_kernel.cpp' \
        -o '$work/test-kernel.o' &&
    ld $KERNEL_LDFLAGS --defsym KERNEL_VMA=0 -T '$top/demo/kernel.ld' -o '$work/test-kernel.elf' \
        '$build/kernel/boot-low.o' '$work/test-kernel.o' $libs &&
    objcopy -O binary '$work/test-kernel.elf' '$work/test-kernel.bin'"
if [ -s "$work/test-kernel.bin" ]; then
    "$top/tests/emulator/run-qemu.sh" "$work/test-kernel.bin" "$build/qemu-expect" "$logs/installed"
fi
# A C kernel on the framebuffer back end, linked from its archive alone.
cat >"$work/fb-kernel.c" <<'CODE'
#include "print_format.h"
#include "vgacursor.h"
#include "vgatext-fb.h"
void kernel_main(const void *boot_information, const PrintFramebuffer *fb)
{
    if (print_attach_multiboot2(boot_information) != PRINT_FRAMEBUFFER_ATTACHED &&
        print_attach_framebuffer(fb) != PRINT_FRAMEBUFFER_ATTACHED)
        print_cursor_move();
    print_format("%d\n", 42);
}
CODE
cc=$("$cxx" --version | grep -q clang && echo clang || echo gcc)
# shellcheck disable=SC2046
ok_if 'a C kernel on the framebuffer links through vgatext-fb.pc' sh -c "
    $cc -std=c99 -O2 $(echo $(pc --cflags vgatext-fb)) -c '$work/fb-kernel.c' -o '$work/fb-kernel.o' &&
    ld -static -nostdlib --no-undefined -e kernel_main -Ttext=0x100000 -o '$work/fb-kernel.elf' \
        '$work/fb-kernel.o' $fb_libs"

ok_if 'make uninstall' \
    make -C "$top" --no-print-directory uninstall DESTDIR="$root" PREFIX="$prefix" BUILD="$build" CXX="$cxx"
ok_if 'make uninstall leaves no file behind' test -z "$(find "$root" -type f)"
