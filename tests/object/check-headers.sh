#!/bin/bash
# The public headers as C and C++ callers include them: every header, and a
# call of each function, under each C standard a kernel may still be built
# with (C89 with -pedantic: no // comments, no trailing enum comma) and
# under C++, warnings as errors.
#   tests/object/check-headers.sh CC CXX INCLUDE_DIR
set -u
cc=$1 cxx=$2 include=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/caller.c" <<'CODE'
#include "print_format.h"
#include "vgacursor.h"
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
    row = 0;
    col = 0;
    buffer[0].character = 'x';
    return print_format("%d", 1) + print_snformat(line, sizeof line, "%s", "y") +
           print_vformat_to(sink, 0, "%d", args) + print_attach_framebuffer(fb) + color;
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
for std in c89 gnu89 c99 c11 c17; do
    build "the headers build as $std -pedantic ($cc)" "$cc" -std=$std -pedantic
done
for std in c++98 c++11 c++17 c++20; do
    build "the headers build as $std -pedantic ($cxx)" "$cxx" -x c++ -std=$std -pedantic
done
