#!/bin/bash
# The public headers as C and C++ callers include them: every header, and a
# call of each function, %b and %B among the conversions, under each C
# standard a kernel may still be built with (C89 with -pedantic: no //
# comments, no trailing enum comma) and under C++, and with the plain
# warnings, warnings as errors; and, with GCC, a %d given a string still
# warns.
#   tests/object/check-headers.sh CC CXX INCLUDE_DIR
set -u
cc=$1 cxx=$2 include=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/caller.c" <<'CODE'
#include "print_format.h"
#include "vgacursor.h"
#include "vgaserial.h"
#include "vgatext-fb.h"
#include "vgatext.h"

static void sink(char c, void *context)
{
    (void)c;
    (void)context;
}

int call_everything(va_list args, const PrintFramebuffer *fb)
{
    char line[16];
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
    print_clear();
    clear_row(0);
    print_newline();
    print_char('a');
    print_str("b");
    print_text("c", 1);
    print_cursor_move();
    print_cursor_show();
    print_cursor_hide();
    print_mirror = 0;
    if (print_serial_attach(0x3F8) == PRINT_SERIAL_ATTACHED)
        print_serial_detach();
    row = 0;
    col = 0;
    buffer[0].character = 'x';
    return print_format("%d %b %#B\n", 1, 2u, 3u) + print_snformat(line, sizeof line, "%s %lb", "y", 4ul) +
           print_vformat_to(sink, 0, "%d", args) + print_attach_framebuffer(fb) +
           print_attach_multiboot2(0) + print_attach_grid(fb, 1, 0, PRINT_GRID_BYTES(1024, 768, 1)) +
           print_attach_multiboot2_grid(0, 2, 0, print_grid_bytes(fb, 2)) + (int)print_columns +
           (int)print_rows + color;
}
CODE

# build NAME COMPILER FLAGS...
build() {
    local name=$1 compiler=$2
    shift 2
    if "$compiler" "$@" -Wall -Wextra -Werror -I"$include" -c "$work/caller.c" -o "$work/caller.o" \
        >"$work/out" 2>&1; then
        echo "ok $name"
    else
        echo "FAIL $name: $(head -c 400 "$work/out" | tr '\n' ' ')"
    fi
}
build "the headers build with the plain warnings ($cc)" "$cc"
build "the headers build with the plain warnings ($cxx)" "$cxx" -x c++
for std in c89 gnu89 c99 c11 c17; do
    build "the headers build as $std -pedantic ($cc)" "$cc" -std=$std -pedantic
done
for std in c++98 c++11 c++17 c++20; do
    build "the headers build as $std -pedantic ($cxx)" "$cxx" -x c++ -std=$std -pedantic
done

# A %d given a string, which GCC must still catch.
cat >"$work/wrong.c" <<'CODE'
#include "print_format.h"

int wrong(void)
{
    return print_format("%d\n", "a string");
}
CODE
if "$cc" --version | grep -q clang; then
    echo "ok $cc does not check the formats: Clang 14 does not know %b"
else
    for lang in c c++; do
        compiler=$cc
        [ $lang = c ] || compiler=$cxx
        if "$compiler" -x $lang -Wall -Werror -I"$include" -c "$work/wrong.c" -o "$work/wrong.o" >"$work/out" 2>&1; then
            echo "FAIL a %d given a string compiles without a warning ($compiler -x $lang)"
        elif grep -q "expects argument of type" "$work/out"; then
            echo "ok a %d given a string warns ($compiler -x $lang)"
        else
            echo "FAIL a %d given a string fails for another reason ($compiler -x $lang): $(head -c 300 "$work/out" | tr '\n' ' ')"
        fi
    done
fi
