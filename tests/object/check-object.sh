#!/bin/bash
# Checks the console object as a kernel links it: its ELF kind, its
# symbols and their sections and initial values, the sections and
# instructions it must not have, and the relocations it asks for. Given a
# console object as well, it checks the formatter object instead: the
# console's names are then the only outside symbols it may reference, and
# it must link with that console alone, and keep within 10 KiB of text;
# with --cursor, --serial or --term, the hardware-cursor, the serial or
# the terminal companion the same way, with no size bound (the terminal
# given the cursor companion too, which it calls). The framebuffer console exports the
# attach calls, print_framebuffer_result_name, print_grid_bytes and the font's
# calls as well.
#   tests/object/check-object.sh [--framebuffer | --cursor | --serial | --term] OBJECT [CONSOLE_OBJECT...]
set -u
attach= grid_bytes= companion=formatter
if [ "$1" = --framebuffer ]; then
    attach='
T print_attach_framebuffer
T print_attach_grid
T print_attach_multiboot2
T print_attach_multiboot2_grid
T print_attach_multiboot2_grid_mapped
T print_attach_multiboot2_mapped'
    grid_bytes='
T print_font_result_name
T print_framebuffer_result_name
T print_grid_bytes
T print_set_font'
    shift
elif [ "$1" = --cursor ] || [ "$1" = --serial ] || [ "$1" = --term ]; then
    companion=${1#--}
    shift
fi
obj=$1
shift
console=${*:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME COMMAND: one property; COMMAND prints why it fails.
check() {
    local why
    if why=$(eval "$2" 2>&1); then
        echo "ok $1"
    else
        echo "FAIL $1: ${why//$'\n'/ }"
    fi
}

# The value stored in the object for a data symbol, as a little-endian
# number of SIZE bytes read from the symbol's section.
initial_value() {
    local sym=$1 size=$2 ndx offset section
    read -r offset ndx < <(readelf -sW "$obj" | awk -v s="$sym" '$8 == s { print $2, $7 }')
    section=$(readelf -SW "$obj" | sed -n "s/^ *\[ *$ndx\] \([^ ]*\) .*/\1/p")
    objcopy -O binary --only-section="$section" "$obj" "$work/section"
    od -An -tx"$size" -j $((16#$offset)) -N "$size" "$work/section" | tr -d ' '
}

header=$(readelf -hW "$obj")
check 'is an ELF64 x86-64 relocatable object' '
    grep -q "Class:.*ELF64" <<<"$header" &&
    grep -q "Type:.*REL " <<<"$header" &&
    grep -q "Machine:.*X86-64" <<<"$header" || echo "$header"'

if [ -n "$console" ]; then
    check "references no outside symbol but the console's" '
        nm -g --defined-only $console | awk "{ print \$3 }" | sort >"$work/console-names"
        outside=$(nm -u "$obj" | awk "{ print \$2 }" | sort | comm -23 - "$work/console-names")
        [ -z "$outside" ] || { echo $outside; false; }'
    if [ "$companion" = cursor ]; then
        exports='the cursor names, in text'
        expected_symbols='T print_cursor_hide
T print_cursor_move
T print_cursor_shape
T print_cursor_show'
    elif [ "$companion" = term ]; then
        exports='the terminal names: calls in text, print_term_reply zeroed'
        expected_symbols='B print_term_reply
T print_term
T print_term_reset
T print_term_str'
    elif [ "$companion" = serial ]; then
        exports='the serial names, in text'
        expected_symbols='T print_serial_attach
T print_serial_attach_screen
T print_serial_detach
T print_serial_redraw
T print_serial_result_name'
    else
        exports='the formatter names, in text'
        expected_symbols='T print_format
T print_snformat
T print_vformat
T print_vformat_to
T print_vsnformat'
    fi
    links='links with the console alone'
else
    check 'references no outside symbol' '
        undefined=$(nm -u "$obj"); [ -z "$undefined" ] || { echo $undefined; false; }'
    exports='the console names: operations in text, buffer, color and the grid size in data, col, row and the mirrors zeroed'
    expected_symbols='B col
B print_mirror
B print_mirror_pen
B print_screen_mirror
B row
D buffer
D color
D print_pen
D print_columns
D print_rows
T clear_row'"$attach"'
T print_cell_pen
T print_char
T print_clear
T print_done
T print_drawn_cursor
T print_erase'"$grid_bytes"'
T print_glyph_code
T print_glyphs
T print_hold
T print_mirrored
T print_move
T print_newline
T print_scroll_down
T print_scroll_up
T print_set_color
T print_set_colors
T print_set_palette
T print_show
T print_str
T print_text'
    expected_symbols=$(grep . <<<"$expected_symbols" | LC_ALL=C sort)
    links='links alone'
fi
# The grid's size is data, writable or read-only (the text screen's
# never changes).
check "exports exactly $exports" '
    got=$(nm -g --defined-only "$obj" | awk "{ print \$2, \$3 }" |
        sed -E "s/^R (print_columns|print_rows)\$/D \1/" | LC_ALL=C sort)
    [ "$got" = "$expected_symbols" ] || { echo $got; false; }'

# The formatter is called from cold paths (boot, faults, panics), where
# each line of code costs a miss: its code and constant data, the text
# column of size, stay within 10 KiB.
if [ "$companion" = formatter ] && [ -n "$console" ]; then
    check 'has at most 10240 bytes of text' '
        text=$(size "$obj" | awk "NR == 2 { print \$1 }")
        [ -n "$text" ] && [ "$text" -le 10240 ] || { echo "${text:-no} bytes of text"; false; }'
fi

if [ -z "$console" ]; then
    check 'buffer starts at the text frame buffer, 0xB8000' '
        v=$(initial_value buffer 8); [ "$v" = 00000000000b8000 ] || { echo "buffer = 0x$v"; false; }'
    check 'color starts white on black, 0x0F' '
        v=$(initial_value color 1); [ "$v" = 0f ] || { echo "color = 0x$v"; false; }'
    check 'the grid starts 80x25' '
        c=$(initial_value print_columns 8) r=$(initial_value print_rows 8)
        [ "$c$r" = 00000000000000500000000000000019 ] || { echo "print_columns = 0x$c, print_rows = 0x$r"; false; }'
    check 'initial values need no relocation' '
        relocs=$(readelf -rW "$obj" | grep -E "^Relocation section .\.rela\.data"); [ -z "$relocs" ] || { echo "$relocs"; false; }'
fi

check 'has no constructor or start-up section' '
    found=$(readelf -SW "$obj" | grep -oE "\.(init_array|ctors|preinit_array|init)\b" | sort -u)
    [ -z "$found" ] || { echo $found; false; }'

# x87 mnemonics all start with f; AVX ones with v; the rest are SSE forms
# that take general registers, or the state instructions.
check 'has no x87, MMX, SSE or AVX instruction' '
    objdump -d --no-show-raw-insn "$obj" >"$work/dis"
    bad=$(awk -F"\t" "NF >= 2 { print \$2 }" "$work/dis" |
        grep -E "^(f[a-z0-9]*|v[a-z0-9]*|emms|movnti|crc32[a-z]*|ldmxcsr|stmxcsr|[lms]fence|xsave[a-z0-9]*|xrstor[a-z0-9]*)( |$)|%(x|y|z)mm|%mm[0-7]|%st|%k[0-7]" |
        grep -vE "^(verr|verw) ")
    [ -s "$work/dis" ] && [ -z "$bad" ] || { echo "$bad" | head -5; false; }'

# What a static kernel link at the top 2 GiB resolves by itself: PC-relative
# data and calls (PLT32 to a symbol of the same link is a plain call; no PLT
# is made), sign-extended 32-bit and full 64-bit addresses. Anything else
# needs a GOT, thread-local storage, or a zero-extended 32-bit address that
# cannot reach the top 2 GiB. Debug information is not loaded, so its
# relocations do not count.
check 'asks for no GOT, TLS or low 32-bit address' '
    kinds=$(readelf -rW "$obj" | awk "
        /^Relocation section/ { loaded = \$3 !~ /debug/ }
        loaded && /^[0-9a-f]+ / { print \$3 }" | sort -u)
    bad=$(grep -vxE "R_X86_64_(PC32|PLT32|32S|64|PC64)" <<<"$kinds")
    [ -z "$bad" ] || { echo $bad; false; }'

# The kernel code model's two ends of the address space: a kernel in the
# top 2 GiB, and one identity-mapped and linked at 1 MiB.
check "$links at the top 2 GiB with no undefined symbol" '
    ld -static -nostdlib --no-undefined -e 0 -Ttext=0xffffffff80100000 \
        -o "$work/linked" "$obj" $console'
check "$links at 1 MiB with no undefined symbol" '
    ld -static -nostdlib --no-undefined -e 0 -Ttext=0x100000 \
        -o "$work/linked" "$obj" $console'
