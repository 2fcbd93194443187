#!/bin/bash
# `make install` as a kernel's build would use it: into a DESTDIR, the
# console's headers and objects where a -dev package puts them, found
# through pkg-config alone; then the emulator test kernel, built with no
# path into the source tree's kernel/, runs in QEMU and matches the host;
# then `make uninstall` leaves nothing behind.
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
./include/vgatext/vgatext-fb.h
./include/vgatext/vgatext.h
./lib/pkgconfig/vgatext.pc
./lib/vgatext/print_format.o
./lib/vgatext/vgatext-fb.o
./lib/vgatext/vgatext.o
./share/man/man1/vostel-version.1
LIST
ok_if 'installs the tool, the headers, the objects and vgatext.pc' diff "$work/want" "$work/files"
ok_if 'installs the objects that were built' \
    cmp "$build/vgatext.o" "$root$prefix/lib/vgatext/vgatext.o" &&
    cmp "$build/vgatext-fb.o" "$root$prefix/lib/vgatext/vgatext-fb.o"

# Only the DESTDIR's copy is found; its prefix is moved there, as a
# package's would be by a sysroot.
pc() {
    PKG_CONFIG_LIBDIR=$root$prefix/lib/pkgconfig \
        pkg-config --define-variable=prefix="$root$prefix" "$@" vgatext
}
# Word lists, with pkg-config's trailing blank dropped.
# shellcheck disable=SC2046,SC2116
cflags=$(echo $(pc --cflags)) libs=$(echo $(pc --libs)) version=$(pc --modversion)
ok_if 'pkg-config --cflags gives the include folder' \
    test "$cflags" = "-I$root$prefix/include/vgatext"
ok_if 'pkg-config --libs gives the objects' \
    test "$libs" = "$root$prefix/lib/vgatext/vgatext.o $root$prefix/lib/vgatext/print_format.o"
ok_if 'the version is the release identifier' test "$version" = "$("$build/vostel-version")"
echo "pkg-config --cflags --libs vgatext: $cflags $libs" >"$logs/install-pkg-config.txt"

# The test kernel against the installed copy: its own sources and the
# boot code, the console from pkg-config.
# shellcheck disable=SC2086
ok_if 'the test kernel builds against the installed copy' sh -c "
    $cxx $KERNEL_CXXFLAGS $cflags -I'$top/tests/console' -c '$top/tests/emulator/test_kernel.cpp' \
        -o '$work/test-kernel.o' &&
    ld $KERNEL_LDFLAGS -T '$top/demo/kernel.ld' -o '$work/test-kernel.elf' '$build/kernel/boot.o' \
        '$work/test-kernel.o' $libs &&
    objcopy -O binary '$work/test-kernel.elf' '$work/test-kernel.bin'"
if [ -s "$work/test-kernel.bin" ]; then
    "$top/tests/emulator/run-qemu.sh" "$work/test-kernel.bin" "$build/qemu-expect" "$logs/installed"
fi

ok_if 'make uninstall' \
    make -C "$top" --no-print-directory uninstall DESTDIR="$root" PREFIX="$prefix" BUILD="$build" CXX="$cxx"
ok_if 'make uninstall leaves no file behind' test -z "$(find "$root" -type f)"
