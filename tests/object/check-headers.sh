#!/bin/bash
# The public headers as C and C++ callers include them: every header, and a
# call of each function, %b and %B among the conversions, under each C
# standard a kernel may still be built with (C89 with -pedantic: no //
# comments, no trailing enum comma) and under C++, and with the plain
# warnings, warnings as errors; the prefixed names; and, with GCC and each
# Clang from 19, a %d given a string still warns.
#   tests/object/check-headers.sh CC CXX INCLUDE_DIR
set -u
cc=$1 cxx=$2 include=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/caller.c" <<'CODE'
#include "print_format.h"
#include "vgacursor.h"
#include "vgaserial.h"
#include "vgaterm.h"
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
    print_erase(0, 0, 1, PRINT_HELD);
    print_move(0, 1, 0, 1, 0);
    print_scroll_up(0, 25, 1, PRINT_HELD);
    print_scroll_down(0, 25, 1, 0);
    print_hold();
    print_show();
    print_done();
    print_term("\x1b[m", 3);
    print_term_str("\xE2\x94\x80");
    print_term_reset();
    print_term_reply = 0;
    return (int)print_glyphs(0, 0, "d", 1, PRINT_HELD | PRINT_PRINTABLE) + PRINT_TERM_REPLACEMENT +
           print_format("%d %b %#B\n", 1, 2u, 3u) + print_snformat(line, sizeof line, "%s %lb", "y", 4ul) +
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

# The same calls with the prefixed names, beside a kernel's own buffer,
# row, col, color, Char and clear_row: every name the object is asked for
# carries vgatext_.
cat >"$work/prefixed.c" <<'CODE'
#include "print_format.h"
#include "vgacursor.h"
#include "vgaserial.h"
#include "vgaterm.h"
#include "vgatext-fb.h"
#include "vgatext.h"

int buffer[4], row, col, color;
typedef long Char;
static Char clear_row(Char x) { return x; }

int call_everything(const PrintFramebuffer *fb, char *line)
{
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
    print_clear();
    vgatext_clear_row(0);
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
    vgatext_row = (size_t)row;
    vgatext_col = (size_t)col;
    vgatext_buffer[0].character = (uint8_t)buffer[0];
    print_erase(0, 0, 1, 0);
    print_move(0, 1, 0, 1, 0);
    print_scroll_up(0, 25, 1, 0);
    print_scroll_down(0, 25, 1, 0);
    print_hold();
    print_show();
    print_done();
    print_term("a", 1);
    print_term_str("b");
    print_term_reset();
    print_term_reply = 0;
    return (int)print_glyphs(0, 0, "d", 1, 0) + print_format("%d %b\n", 1, 2u) + print_snformat(line, 8, "%s", "y") +
           print_attach_framebuffer(fb) + print_attach_multiboot2(0) +
           print_attach_grid(fb, 1, 0, print_grid_bytes(fb, 1)) + print_attach_multiboot2_grid(0, 2, 0, 0) +
           print_attach_multiboot2_mapped(0, 0) + print_attach_multiboot2_grid_mapped(0, 0, 1, 0, 0) +
           (int)print_columns + (int)print_rows + vgatext_color + color + (int)clear_row(1) +
           (int)*print_framebuffer_result_name(0) + (int)*print_serial_result_name(0);
}
CODE
for lang in c c++; do
    compiler=$cc
    [ $lang = c ] || compiler=$cxx
    if "$compiler" -x $lang -DVGATEXT_PREFIXED -Wall -Wextra -Werror -I"$include" -c "$work/prefixed.c" \
        -o "$work/prefixed.o" >"$work/out" 2>&1 &&
        nm -u "$work/prefixed.o" | awk '{ print $2 }' >"$work/asked" &&
        [ "$(grep -c . "$work/asked")" -ge 30 ] && ! grep -v '^vgatext_' "$work/asked"; then
        echo "ok the prefixed names, beside a kernel's own buffer, row and col ($compiler -x $lang)"
    else
        echo "FAIL the prefixed names ($compiler -x $lang): $(head -c 400 "$work/out" | tr '\n' ' ')$(tr '\n' ' ' <"$work/asked" 2>/dev/null)"
    fi
done

# A %d given a string warns under GCC, and under each Clang that knows %b
# with its length modifiers (19 and later; 16 warns of %lb): each Clang
# here, its version read from its macros. Under an older Clang nothing is
# checked, and %b compiles clean.
cat >"$work/wrong.c" <<'CODE'
#include "print_format.h"

int wrong(void)
{
    return print_format("%d\n", "a string");
}
CODE
# formats NAME C_COMPILER C++_COMPILER CHECKS: for C and C++, that %b
# builds clean (the caller above), and that a %d given a string warns
# (CHECKS yes) or builds clean (no).
formats() {
    local name=$1 checks=$4 lang compiler
    for lang in c c++; do
        compiler=$2
        [ $lang = c ] || compiler=$3
        if ! "$compiler" -x $lang -std=$([ $lang = c ] && echo c11 || echo c++17) -pedantic -Wall -Wextra \
            -Werror -I"$include" -c "$work/caller.c" -o "$work/caller.o" >"$work/out" 2>&1; then
            echo "FAIL %b and %B do not build clean under $name -x $lang: $(head -c 300 "$work/out" | tr '\n' ' ')"
        elif "$compiler" -x $lang -Wall -Werror -I"$include" -c "$work/wrong.c" -o "$work/wrong.o" >"$work/out" 2>&1; then
            if [ "$checks" = yes ]; then
                echo "FAIL a %d given a string compiles without a warning under $name -x $lang"
            else
                echo "ok $name -x $lang builds %b clean and checks no format (Clang before 19)"
            fi
        elif [ "$checks" = no ]; then
            echo "FAIL $name -x $lang, which does not know %b, was asked to check a format: $(head -c 300 "$work/out" | tr '\n' ' ')"
        elif grep -qE "expects argument of type|format specifies type" "$work/out"; then
            echo "ok $name -x $lang builds %b clean and warns of a %d given a string"
        else
            echo "FAIL a %d given a string fails for another reason under $name -x $lang: $(head -c 300 "$work/out" | tr '\n' ' ')"
        fi
    done
}
if ! "$cc" --version | grep -q clang; then
    formats "$cc" "$cc" "$cxx" yes
fi
found=0
for clang in clang $(compgen -c clang- | grep -xE 'clang-[0-9]+' | sort -u); do
    command -v "$clang" >/dev/null 2>&1 || continue
    clangxx=${clang/clang/clang++}
    command -v "$clangxx" >/dev/null 2>&1 || continue
    major=$(echo __clang_major__ | "$clang" -E -P - 2>/dev/null | tr -d '[:space:]')
    [ -n "$major" ] || continue
    found=$((found + 1))
    formats "$clang (Clang $major)" "$clang" "$clangxx" "$([ "$major" -ge 19 ] && echo yes || echo no)"
done
[ $found -gt 0 ] || echo "ok no Clang here to check the formats under"
