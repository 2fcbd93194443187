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
./include/vgatext/vgaterm.h
./include/vgatext/vgatext-fb.h
./include/vgatext/vgatext.h
./lib/libvgatext-fb-prefixed.a
./lib/libvgatext-fb.a
./lib/libvgatext-prefixed.a
./lib/libvgatext.a
./lib/pkgconfig/vgatext-fb-prefixed.pc
./lib/pkgconfig/vgatext-fb.pc
./lib/pkgconfig/vgatext-prefixed.pc
./lib/pkgconfig/vgatext.pc
./lib/vgatext/print_format.o
./lib/vgatext/vgacursor.o
./lib/vgatext/vgafont-16x32.o
./lib/vgatext/vgaserial.o
./lib/vgatext/vgaterm.o
./lib/vgatext/vgatext-fb.o
./lib/vgatext/vgatext.o
./share/man/man1/vostel-version.1
LIST
ok_if 'installs the tool, the headers, the objects, the archives and their .pc files' \
    diff "$work/want" "$work/files"
ok_if 'installs the objects that were built' sh -c "
    for o in vgatext.o vgatext-fb.o print_format.o vgacursor.o vgaserial.o vgaterm.o vgafont-16x32.o; do
        cmp '$build/'\$o '$root$prefix/lib/vgatext/'\$o || exit 1
    done"
ok_if 'each archive holds its console, the formatter, the cursor, the serial port and the terminal; the framebuffer one its 16x32 font too' sh -c "
    test \"\$(ar t '$root$prefix/lib/libvgatext.a' | sort | tr '\n' ' ')\" = 'print_format.o vgacursor.o vgaserial.o vgaterm.o vgatext.o ' &&
    test \"\$(ar t '$root$prefix/lib/libvgatext-fb.a' | sort | tr '\n' ' ')\" = 'print_format.o vgacursor.o vgafont-16x32.o vgaserial.o vgaterm.o vgatext-fb.o '"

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
#include "vgaterm.h"
#include "vgatext-fb.h"
void kernel_main(const void *boot_information, const PrintFramebuffer *fb)
{
    if (print_attach_multiboot2(boot_information) != PRINT_FRAMEBUFFER_ATTACHED &&
        print_attach_framebuffer(fb) != PRINT_FRAMEBUFFER_ATTACHED)
        print_cursor_move();
    print_format("%d\n", 42);
    print_term_str("\x1b[32mok\x1b[m\n");
}
CODE
cc=$("$cxx" --version | grep -q clang && echo clang || echo gcc)
# shellcheck disable=SC2046
ok_if 'a C kernel on the framebuffer links through vgatext-fb.pc' sh -c "
    $cc -std=c99 -O2 $(echo $(pc --cflags vgatext-fb)) -c '$work/fb-kernel.c' -o '$work/fb-kernel.o' &&
    ld -static -nostdlib --no-undefined -e kernel_main -Ttext=0x100000 -o '$work/fb-kernel.elf' \
        '$work/fb-kernel.o' $fb_libs"

# The prefixed archives: every name the objects define or use carries
# vgatext_, and a C kernel with its own buffer, row, col, color, Char and
# clear_row links against them through pkg-config, and prints.
ok_if 'the prefixed archives define and use no name without vgatext_' sh -c "
    for a in libvgatext-prefixed.a libvgatext-fb-prefixed.a; do
        nm -g '$root$prefix/lib/'\$a >'$work/nm' || exit 1
        grep -q ' T vgatext_print_char\$' '$work/nm' || exit 1
        ! grep -E ' [A-Za-z] ' '$work/nm' | grep -vE ' [A-Za-z] vgatext_' || exit 1
    done"
ok_if 'pkg-config --cflags vgatext-prefixed defines VGATEXT_PREFIXED' \
    test "$(echo $(pc --cflags vgatext-prefixed))" = "-I$root$prefix/include/vgatext -DVGATEXT_PREFIXED $flags"
cat >"$work/own-names.c" <<'CODE'
#include "print_format.h"
#include "vgaserial.h"
#include "vgatext.h"
/* The kernel's own names, which the console's plain ones would clash with. */
unsigned char buffer[512];
int row, col;
static int color = 3;
typedef int Char;
static Char clear_row(Char x) { return x + color; }
static void out(const char *s)
{
    while (*s)
        __asm__ volatile("outb %0, %1" : : "a"(*s++), "Nd"((unsigned short)0xE9));
}
void kernel_main(unsigned magic, unsigned info)
{
    (void)magic;
    (void)info;
    row = 7;
    col = clear_row(1);
    print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
    print_str("own ");
    print_format("%s %d", "names", 42);
    if (vgatext_buffer[0].character == 'o' && vgatext_buffer[10].character == '4' &&
        vgatext_buffer[0].color == 0x1E && vgatext_col == 12 && vgatext_row == 0 && row == 7 &&
        col == 4 && buffer[0] == 0)
        out("prefixed: printed\n");
    else
        out("prefixed: wrong cells\n");
    __asm__ volatile("outl %0, %1" : : "a"(0x10), "Nd"((unsigned short)0xF4));
    for (;;)
        __asm__ volatile("cli; hlt");
}
CODE
# shellcheck disable=SC2046
ok_if 'a C kernel with its own buffer, row, col and color links against the prefixed archive' sh -c "
    $cc -std=c11 -O2 -Wall -Wextra -Werror $(echo $(pc --cflags vgatext-prefixed)) -c '$work/own-names.c' \
        -o '$work/own-names.o' &&
    ld $KERNEL_LDFLAGS --defsym KERNEL_VMA=0 -T '$top/demo/kernel.ld' -o '$work/own-names.elf' \
        '$build/kernel/boot-low.o' '$work/own-names.o' $(echo $(pc --libs vgatext-prefixed)) &&
    objcopy -O binary '$work/own-names.elf' '$work/own-names.bin'"
if [ -s "$work/own-names.bin" ]; then
    timeout 60 qemu-system-x86_64 -machine pc -m 64 -kernel "$work/own-names.bin" -display none -serial none \
        -monitor none -no-reboot -debugcon file:"$logs/own-names.txt" \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 >/dev/null 2>&1
    ok_if 'the kernel with its own names prints through the prefixed console' \
        grep -qx 'prefixed: printed' "$logs/own-names.txt"
fi

ok_if 'make uninstall' \
    make -C "$top" --no-print-directory uninstall DESTDIR="$root" PREFIX="$prefix" BUILD="$build" CXX="$cxx"
ok_if 'make uninstall leaves no file behind' test -z "$(find "$root" -type f)"
