#!/bin/bash
# Prints, per console operation, the frame-buffer reads and writes (with
# their widths) and the instructions per call, for the console object and
# for the one-access-per-cell baseline, beside the targets; then, per
# conversion, the instructions print_format takes on the console beside
# the hand-written loop it replaced, print_snformat into a string beside
# the C library's snprintf, and the formatter's size beside a small printf
# library's; the serial companion's instructions a byte; then, given the
# framebuffer bench, the framebuffer console's accesses and bytes beside
# its baseline's. Each figure is counted with only what it needs: a
# memory trace (lackey) where a row has access widths, valgrind's count of
# instructions where it has nothing else, and DHAT's bytes and
# instructions on the framebuffer's block.
#   bench/run.sh BENCH_BINARY LABEL [FB_BENCH_BINARY]
set -u
bench=$1 label=$2 fb_bench=${3:-}
n=10
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# count IMPL OP N: "reads writes instructions widths read-bytes
# written-bytes" for N calls; reads and writes are those within the
# screen's address range.
count() {
    if ! valgrind --tool=lackey --trace-mem=yes --log-file="$work/lackey" \
        "$bench" "$1" "$2" "$3" 2>"$work/stderr"; then
        tail -5 "$work/lackey" >&2
        return 1
    fi
    read -r _ start bytes <"$work/stderr"
    # Addresses compared as 16-digit hex strings: awk numbers would round.
    awk -v lo="$(printf %016x $((start)))" -v hi="$(printf %016x $((start + bytes)))" '
        $1 == "I" { instructions++; next }
        $1 ~ /^[LSM]$/ {
            split($2, f, ",")
            a = sprintf("%16s", f[1]); gsub(/ /, "0", a)
            if (a < lo || a >= hi) next
            if ($1 != "S") { reads++; read_bytes += f[2] }
            if ($1 != "L") { writes++; written_bytes += f[2] }
            w[f[2] "B"] = 1
        }
        END {
            widths = ""
            for (k in w) widths = widths (widths ? "," : "") k
            printf "%d %d %d %s %d %d\n", reads, writes, instructions, widths ? widths : "-",
                read_bytes, written_bytes
        }' "$work/lackey"
}

# instructions BINARY ARG...: the instructions the program runs, from
# valgrind's count, with no trace: for the rows that need nothing else.
instructions() {
    valgrind --tool=lackey --log-file="$work/basic" "$@" 2>/dev/null ||
        { tail -5 "$work/basic" >&2; return 1; }
    awk '$2 == "guest" && $3 == "instrs:" { gsub(",", "", $4); print $4 }' "$work/basic"
}
# instructions_per_call IMPL OP: as per_call does, instructions alone.
instructions_per_call() {
    local i1 i2
    i1=$(instructions "$bench" "$1" "$2" $n) && i2=$(instructions "$bench" "$1" "$2" $((2 * n))) &&
        [ -n "$i1" ] && [ -n "$i2" ] || { echo "valgrind failed on $bench $1 $2" >&2; exit 1; }
    echo $(((i2 - i1) / n))
}

# per_call IMPL OP: the same per call, as the difference between 2N and N
# calls, so that start-up and the first call's page faults drop out. The
# instructions include the benchmark loop's few.
per_call() {
    local r1 w1 i1 r2 w2 i2 widths
    read -r r1 w1 i1 _ < <(count "$1" "$2" $n)
    read -r r2 w2 i2 widths _ < <(count "$1" "$2" $((2 * n)))
    [ -n "$i1" ] && [ -n "$i2" ] || { echo "valgrind failed on $bench $1 $2" >&2; exit 1; }
    echo $(((r2 - r1) / n)) $(((w2 - w1) / n)) $(((i2 - i1) / n)) "$widths"
}

printf '\n%s object: frame-buffer accesses and instructions per call (buffer 8-byte aligned but in str_80_odd)\n' "$label"
printf '%-12s | %6s %6s %-6s %6s | %6s %6s %-6s %6s | %-42s\n' \
    operation reads writes width instr reads writes width instr "target (this console)"
printf '%-12s | %-28s | %-28s |\n' '' '  this console' '  baseline, a cell an access'
missed=0
# operation, most reads, fewest and most writes, the width every write must
# have (- for any), most instructions per call (GCC/Clang where the two
# differ; - for no limit)
for spec in \
    "print_char 0 1 1 2B -" \
    "str_80 0 1 20 - 1297/1224" \
    "str_30_nl 0 1 9 - -" \
    "format_line 0 1 14 - -" \
    "str_80_odd - - - - -" \
    "clear_row 0 1 20 - 60" \
    "scroll 480 1 500 - 1300" \
    "print_clear 0 1 500 - 650"; do
    read -r op max_reads min_writes max_writes width max_instr <<<"$spec"
    case $max_instr in
    */*) [ "$label" = gcc ] && max_instr=${max_instr%/*} || max_instr=${max_instr#*/} ;;
    esac
    read -r cr cw ci cwidth < <(per_call vgatext "$op")
    read -r br bw bi bwidth < <(per_call baseline "$op")
    [ -n "$ci" ] && [ -n "$bi" ] || exit 1
    target="<= $max_reads reads, <= $max_writes writes"
    [ "$min_writes" = "$max_writes" ] && target="$max_writes writes"
    [ "$width" = - ] || target="$target of $width"
    [ "$max_instr" = - ] || target="$target, <= $max_instr instr"
    if [ "$max_reads" = - ]; then
        target='reported' verdict=
    elif [ "$cr" -le "$max_reads" ] && [ "$cw" -ge "$min_writes" ] && [ "$cw" -le "$max_writes" ] &&
        { [ "$width" = - ] || [ "$cwidth" = "$width" ]; } &&
        { [ "$max_instr" = - ] || [ "$ci" -le "$max_instr" ]; }; then
        verdict=met
    else
        verdict=MISSED missed=1
    fi
    printf '%-12s | %6d %6d %-6s %6d | %6d %6d %-6s %6d | %-42s %s\n' \
        "$op" "$cr" "$cw" "$cwidth" "$ci" "$br" "$bw" "$bwidth" "$bi" "$target" "$verdict"
done
echo 'str_80: print_str of 80 characters from column 0; str_30_nl: of 30 and a newline;'
echo 'format_line: print_format("[%5u] %s: %d, ...\n"), 40 characters, the baseline formatting'
echo 'with the same formatter a character at a time; str_80_odd: str_80 one byte off alignment'
# compare OP MAX_RATIO: the instructions of a call of ours (ci) and of the
# other (bi), their ratio, and whether it is at most MAX_RATIO (verdict,
# and missed on a miss; no verdict for a MAX_RATIO of -).
compare() {
    ci=$(instructions_per_call vgatext "$1")
    bi=$(instructions_per_call baseline "$1")
    [ -n "$ci" ] && [ -n "$bi" ] || exit 1
    ratio=$(awk -v c="$ci" -v b="$bi" 'BEGIN { printf "%.2f", c / b }')
    verdict=
    [ "$2" = - ] && return
    verdict=met
    awk -v c="$ci" -v b="$bi" -v m="$2" 'BEGIN { exit !(c <= m * b) }' || verdict=MISSED missed=1
}

printf '\n%s formatter: instructions per call, print_format beside a hand-written loop, on this console\n' "$label"
printf '%-8s | %-28s | %6s | %-40s | %6s | %-22s\n' call print_format instr 'hand loop' instr target
# call, the hand loop, most print_format instructions per hand-loop
# instruction (- for no limit)
for spec in \
    "%d|decimal digits into a buffer, print_str|1.5" \
    "%016lx|16 print_char of hex digits|-" \
    "%s|print_str|1.5"; do
    IFS='|' read -r op hand max_ratio <<<"$spec"
    compare "$op" "$max_ratio"
    target=-
    [ "$max_ratio" = - ] || target="<= ${max_ratio}x the hand loop"
    printf '%-8s | %-28s | %6d | %-40s | %6d | %-22s %s (%sx)\n' \
        "$op" "print_format(\"$op\", ...)" "$ci" "$hand" "$bi" "$target" "$verdict" "$ratio"
done

# glibc's snprintf as programs call it, from the shared C library: these
# rows run in the program linked so (the others' is static, which valgrind
# starts three times faster).
console_bench=$bench
bench=$(dirname "$console_bench")/bench-libc
printf '\n%s formatter into a 128-byte string: instructions per call, print_snformat beside glibc snprintf\n' "$label"
printf '%-10s | %-30s | %6s | %6s | %-22s\n' call 'format and arguments' ours glibc target
# the operation, what it formats, most of our instructions per glibc's
for spec in \
    'sn:%d|"%d" of -123456|0.5' \
    'sn:%5u|"%5u" of 42|0.5' \
    'sn:line|"[%5u] %s: %d\n"|0.5' \
    'sn:%08lx|"%08lx" of 0xdeadbeef|0.5' \
    'sn:%s|"%s" of 40 characters|0.5' \
    'sn:%p|"%p" of a pointer|0.5' \
    'sn:log|40 literal characters and a %d|0.5'; do
    IFS='|' read -r op what max_ratio <<<"$spec"
    compare "$op" "$max_ratio"
    printf '%-10s | %-30s | %6d | %6d | %-22s %s (%sx)\n' "$op" "$what" "$ci" "$bi" "<= ${max_ratio}x glibc" \
        "$verdict" "$ratio"
done
bench=$console_bench

# The formatter's code and constant data, the text column of size, beside
# a maintained freestanding printf library without floating point, built
# with the same kernel flags at -O2.
object=$(dirname "$bench")/print_format.o
text=$(size "$object" | awk 'NR == 2 { print $1 }')
[ -n "$text" ] || { echo "no size for $object" >&2; exit 1; }
verdict=met
[ "$text" -le 10240 ] || verdict=MISSED missed=1
printf '\n%s formatter object: its code and constant data, the text column of size\n' "$label"
printf '%-16s | %-18s | %-52s | %-8s | %-16s\n' object ours 'a freestanding printf library, no floating point, -O2' size target
printf '%-16s | %-18s | %-52s | %-8s | %-16s %s\n' print_format.o \
    "$text B, $(awk -v t="$text" 'BEGIN { printf "%.1f", t / 1024 }') KB" 'the same kernel flags' '7.0 KB' \
    '<= 10240 B' "$verdict"

# The serial companion's encoding, its port a stand-in: instructions a
# byte of printable ASCII, which go out as they are, and of 0x80-0xFF,
# which go out as UTF-8, beside the mirror that sent every byte as it was.
serial_bench=$(dirname "$bench")/bench-serial
per_byte() { # IMPL KIND: instructions a byte, over 10 calls of 1000 bytes
    local a b
    a=$(instructions "$serial_bench" "$1" "$2" 10) && b=$(instructions "$serial_bench" "$1" "$2" 20) || exit 1
    awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b - a) / 10000 }'
}
printf '\n%s serial companion: instructions a byte sent, the port a stand-in\n' "$label"
printf '%-16s | %6s | %-34s | %s\n' bytes ours 'baseline, each byte sent as it is' target
for kind in ascii high; do
    ours=$(per_byte vgaserial $kind) base=$(per_byte baseline $kind)
    if [ $kind = ascii ]; then
        what='printable ASCII' target='<= baseline + 2 (one comparison)' verdict=met
        awk -v o="$ours" -v b="$base" 'BEGIN { exit !(o <= b + 2) }' || verdict=MISSED missed=1
    else
        what='0x80-0xFF, UTF-8' target=reported verdict=
    fi
    printf '%-16s | %6s | %34s | %s %s\n' "$what" "$ours" "$base" "$target" "$verdict"
done

# The terminal layer on the text object: print_term beside the same screen
# made with the console's own calls; instructions and the frame buffer's
# accesses per call.
printf '\n%s terminal on the text object: print_term beside the console'"'"'s own calls\n' "$label"
printf '%-14s | %6s %6s %-6s %6s | %6s %6s %-6s %6s | %-38s\n' workload reads writes width instr \
    reads writes width instr target
printf '%-14s | %-28s | %-28s |\n' '' '  print_term' '  print_set_color, print_text'
for spec in "term:text 1.15 same" "term:log_line 1.3 -"; do
    read -r op max_ratio accesses <<<"$spec"
    read -r cr cw ci cwidth < <(per_call vgatext "$op")
    read -r br bw bi bwidth < <(per_call baseline "$op")
    [ -n "$ci" ] && [ -n "$bi" ] || exit 1
    ratio=$(awk -v c="$ci" -v b="$bi" 'BEGIN { printf "%.2f", c / b }')
    target="<= ${max_ratio}x the instr"
    verdict=met
    awk -v c="$ci" -v b="$bi" -v m="$max_ratio" 'BEGIN { exit !(c <= m * b) }' || verdict=MISSED missed=1
    if [ "$accesses" = same ]; then
        target="$target, the same accesses"
        [ "$cr $cw $cwidth" = "$br $bw $bwidth" ] || verdict=MISSED missed=1
    fi
    printf '%-14s | %6d %6d %-6s %6d | %6d %6d %-6s %6d | %-38s %s (%sx)\n' "${op#term:}" "$cr" "$cw" "$cwidth" "$ci" \
        "$br" "$bw" "$bwidth" "$bi" "$target" "$verdict" "$ratio"
done
echo 'text: 80 characters from column 0, beside print_text; log_line: ESC[32m, 8 characters,'
echo 'ESC[0m, 52 characters, beside print_set_color, print_text, print_set_color, print_text'

[ -n "$fb_bench" ] || exit $missed

# once IMPL OP [no-accesses]: "reads writes instructions read-bytes
# written-bytes" of one call, from one DHAT run each for N 0 and 1: the
# framebuffer's bytes, and the instructions it counts as its time, each
# less the set-up's; the accesses as bench-fb counts them, a fault each,
# for this console, and for the baseline, whose every access is one 4-byte
# pixel, its bytes over 4 (counting its millions of accesses a fault each
# would take minutes).
# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
measure() { # IMPL OP N: "instructions read-bytes written-bytes"
    valgrind --tool=dhat --dhat-out-file="$work/dhat" --log-file=/dev/null "$fb_bench" "$1" "$2" "$3" ||
        { echo "valgrind failed on $fb_bench $*" >&2; return 1; }
    # The framebuffer is the one block of 1920 * 1080 * 4 bytes, or of
    # 3840 * 2160 * 4.
    awk '/^,"te":/ { split($0, t, /[^0-9]+/); printf "%s ", t[2] }
        /"tb":(8294400|33177600),/ { fb = 1 }
        fb && /"rb":/ { split($0, v, /[^0-9]+/); print v[2], v[3]; exit }' "$work/dhat"
}
once() {
    local i0 rb0 wb0 i1 rb1 wb1 accesses
    read -r i0 rb0 wb0 < <(measure "$1" "$2" 0)
    read -r i1 rb1 wb1 < <(measure "$1" "$2" 1)
    if [ "$1" = baseline ]; then
        accesses="$(((rb1 - rb0) / 4)) $(((wb1 - wb0) / 4))"
    elif [ "${2%@*}" = log_chars ] || [ "${3:-}" = no-accesses ]; then
        accesses="- -" # millions of accesses, a fault each: minutes
    else
        accesses=$("$fb_bench" "$1" "$2" 1 accesses)
    fi
    [ -n "$i0" ] && [ -n "$wb1" ] && [ -n "$accesses" ] || exit 1
    echo "$accesses" $((i1 - i0)) $((rb1 - rb0)) $((wb1 - wb0))
}

printf '\n%s framebuffer object at 32 bits a pixel: framebuffer accesses, bytes and instructions per call\n' "$label"
printf '%-16s | %6s %8s %6s %9s %8s | %6s %8s %6s %9s %8s | %s\n' operation reads 'bytes' writes bytes \
    instr reads bytes writes bytes instr 'target (this console)'
printf '%-16s | %-42s | %-42s |\n' '' '  this console' '  baseline, a pixel an access (bytes / 4)'
# operation@scale, most bytes read, most writes, most bytes written, most
# instructions (- for no limit; GCC/Clang where the two differ). 40960
# bytes are one row of cells' pixels at scale 1, 1024000 the grid's. The
# scroll's and print_clear's limits are the instructions of the object
# that drew every cell as it was stored, the one before drawing at the
# end of each call.
for spec in \
    "print_char@1 0 64 512 500" "print_char@2 0 - - -" \
    "str_80@1 0 - 40960 -" "str_80@2 0 - - -" \
    "log_text@1 0 - 1024000 1500000" "log_text@2 0 - 4096000 -" \
    "log_chars@1 0 - - -" "log_chars@2 0 - - -" \
    "scroll@1 0 - 1024000 1656972/831125" "scroll@2 0 - - -" \
    "scroll_same@1 0 - 40960 20000" "scroll_same@2 0 - 163840 -" \
    "print_clear@1 0 - 1024000 1642704/821215" "print_clear@2 0 - - -" \
    "clear_blank@1 0 - 0 -" "clear_blank@2 0 - 0 -"; do
    read -r op max_read max_writes max_written max_instr <<<"$spec"
    case $max_instr in
    */*) [ "$label" = gcc ] && max_instr=${max_instr%/*} || max_instr=${max_instr#*/} ;;
    esac
    read -r cr cw ci crb cwb < <(once vgatext "$op")
    read -r br bw bi brb bwb < <(once baseline "$op")
    [ -n "$cwb" ] && [ -n "$bwb" ] || exit 1
    target="<= $max_read bytes read"
    [ "$max_writes" = - ] || target="$target, <= $max_writes writes"
    [ "$max_written" = - ] || target="$target, <= $max_written bytes written"
    [ "$max_instr" = - ] || target="$target, <= $max_instr instr"
    verdict=met
    if [ "$crb" -gt "$max_read" ] || { [ "$max_writes" != - ] && [ "$cw" -gt "$max_writes" ]; } ||
        { [ "$max_written" != - ] && [ "$cwb" -gt "$max_written" ]; } ||
        { [ "$max_instr" != - ] && [ "$ci" -gt "$max_instr" ]; }; then
        verdict=MISSED missed=1
    fi
    printf '%-16s | %6s %8d %6s %9d %8d | %6d %8d %6d %9d %8d | %s %s\n' "$op" "$cr" "$crb" "$cw" "$cwb" "$ci" \
        "$br" "$brb" "$bw" "$bwb" "$bi" "$target" "$verdict"
    # Instructions a glyph: the scroll of rows that differ draws 2000.
    [ "$op" = scroll@1 ] && echo $((ci / 2000)) >"$fb_bench.glyph"
done
echo 'OP@1: on 800x600 at scale 1; OP@2: on 1280x800 at scale 2; scroll: of 25 rows that differ;'
echo 'scroll_same: of 25 rows that hold the same line; str_80: print_str of 80 characters;'
echo 'log_text: print_text of 2000 characters of log lines from the bottom row of a full screen;'
echo 'log_chars: the same a print_char each; clear_blank: print_clear of a screen of blanks'
glyph=$(cat "$fb_bench.glyph")
printf 'instructions a glyph (the scroll over 2000): %d\n' "$glyph"

# The full grid, 240x67 cells on 1920x1080 at scale 1: what a call writes
# beside its bound, and a glyph's instructions beside the 80x25 grid's.
# 8232960 bytes are the grid's pixels, 122880 a row of its cells'.
printf '\n%s framebuffer object on a full grid, 240x67 at 1920x1080x32, scale 1\n' "$label"
printf '%-16s | %9s %8s | %-52s\n' operation 'written' instr target
for spec in \
    "log_text@grid 8232960" \
    "scroll_same@grid 122880" \
    "scroll@grid -"; do
    read -r op max_written <<<"$spec"
    read -r _ _ ci _ cwb < <(once vgatext "$op" no-accesses)
    [ -n "$cwb" ] || exit 1
    if [ "$op" = scroll@grid ]; then
        per=$((ci / (240 * 67)))
        target="a glyph (the scroll over 16080): $per instr, <= 1.1x the 80x25 grid's $glyph"
        verdict=met
        awk -v p="$per" -v g="$glyph" 'BEGIN { exit !(p <= 1.1 * g) }' || verdict=MISSED missed=1
    else
        target="<= $max_written bytes written" verdict=met
        [ "$cwb" -le "$max_written" ] || verdict=MISSED missed=1
    fi
    printf '%-16s | %9d %8d | %s %s\n' "$op" "$cwb" "$ci" "$target" "$verdict"
done
echo 'log_text@grid: 2000 characters of log lines from the bottom row of a full grid;'
echo 'scroll_same@grid: a newline on the bottom row of rows that hold the same line'

# The built-in 16x32 font on full grids at scale 1, 120x33 cells on
# 1920x1080 and 240x67 on 3840x2160, beside the 8x16 glyphs' full grid
# (240x67 on 1920x1080) and character (80x25 on 800x600): a screen is
# 8110080 bytes at 1920x1080 (1920x1056 pixels), 32931840 at 3840x2160
# (3840x2144), a cell 2048.
printf '\n%s framebuffer object in the built-in 16x32 font, beside the 8x16 glyphs\n' "$label"
printf '%-16s | %9s %9s %8s | %s\n' operation written instr 'instr/px' target
per_pixel() { awk -v i="$1" -v b="$2" 'BEGIN { printf "%.3f", i / (b / 4) }'; }
read -r _ _ gi _ gwb < <(once vgatext log_text@grid no-accesses)
read -r _ _ ci1 _ _ < <(once vgatext print_char@1 no-accesses)
[ -n "$gwb" ] && [ -n "$ci1" ] || exit 1
base_pixel=$(per_pixel "$gi" "$gwb")
printf '%-16s | %9d %9d %8s | %s\n' log_text@grid "$gwb" "$gi" "$base_pixel" "the 8x16 glyphs' burst"
for spec in "log_text@font 8110080" "log_text@font4k 32931840"; do
    read -r op screen <<<"$spec"
    read -r _ _ ci _ cwb < <(once vgatext "$op" no-accesses)
    [ -n "$cwb" ] || exit 1
    pixel=$(per_pixel "$ci" "$cwb") verdict=met
    { [ "$cwb" -le "$screen" ] &&
        awk -v p="$pixel" -v b="$base_pixel" 'BEGIN { exit !(p <= 1.2 * b) }'; } || verdict=MISSED missed=1
    printf '%-16s | %9d %9d %8s | <= %d bytes (a screen), <= 1.2x the 8x16 instr a pixel %s (%sx)\n' \
        "$op" "$cwb" "$ci" "$pixel" "$screen" "$verdict" "$(ratio "$pixel" "$base_pixel")"
done
read -r _ _ ci _ cwb < <(once vgatext print_char@font no-accesses)
[ -n "$cwb" ] || exit 1
verdict=met
{ [ "$cwb" -le 2048 ] && awk -v c="$ci" -v b="$ci1" 'BEGIN { exit !(c <= 2.5 * b) }'; } ||
    verdict=MISSED missed=1
printf '%-16s | %9d %9d %8s | <= 2048 bytes, <= 2.5x print_char@1'"'"'s %d instr %s (%sx)\n' \
    print_char@font "$cwb" "$ci" - "$ci1" "$verdict" "$(ratio "$ci" "$ci1")"
echo 'log_text: 2000 characters of log lines from the bottom row of a full grid; OP@font: 120x33'
echo 'cells on 1920x1080; OP@font4k: 240x67 on 3840x2160; print_char: one character of 16x32'

# beside WIDTH OTHER NAME OP MOST_BYTES MOST_INSTR: a row of OP on this
# console beside the baseline's run of it, OTHER's in the target: bytes
# written at most MOST_BYTES (- for no more than OTHER's, +N for at most N
# more), instructions at most MOST_INSTR (a number, a ratio Nx to OTHER's,
# or - for no bound).
beside() {
    local width=$1 other=$2 name=$3 op=$4 max_written=$5 max_instr=$6 ci cwb bi bwb target verdict=met
    read -r _ _ ci _ cwb < <(once vgatext "$op" no-accesses)
    read -r _ _ bi _ bwb < <(once baseline "$op")
    [ -n "$cwb" ] && [ -n "$bwb" ] || exit 1
    if [ "$max_written" = - ]; then
        target="<= $other bytes"
        [ "$cwb" -le "$bwb" ] || verdict=MISSED
    elif [ "${max_written#+}" != "$max_written" ]; then
        target="<= $other bytes + ${max_written#+}"
        [ "$cwb" -le $((bwb + ${max_written#+})) ] || verdict=MISSED
    else
        target="<= $max_written bytes"
        [ "$cwb" -le "$max_written" ] || verdict=MISSED
    fi
    case $max_instr in
    -) ;;
    *x)
        target="$target, <= $max_instr $other instr"
        awk -v c="$ci" -v b="$bi" -v m="${max_instr%x}" 'BEGIN { exit !(c <= m * b) }' || verdict=MISSED
        ;;
    *)
        target="$target, <= $max_instr instr"
        [ "$ci" -le "$max_instr" ] || verdict=MISSED
        ;;
    esac
    [ "$verdict" = met ] || missed=1
    printf "%-${width}s | %9d %9d | %9d %9d | %s %s (%sx)\n" "$name" "$cwb" "$ci" "$bwb" "$bi" "$target" \
        "$verdict" "$(ratio "$ci" "$bi")"
}

# Held drawing: a log of a call a line, 1000 lines of 60 characters, one
# print_format each, from the bottom row of a full screen, held and
# shown once at the end, or every 25 lines; beside the same bytes in one
# print_term call. One screen is the grid's pixels: 1024000 bytes at
# 800x600, 8232960 on the full grid at 1920x1080.
printf '\n%s held drawing on the framebuffer object: 1000 lines of 60 characters, one print_format each\n' \
    "$label"
printf '%-16s | %9s %9s | %9s %9s | %s\n' workload written instr written instr target
printf '%-16s | %-19s | %-19s |\n' '' '  held, shown' '  one print_term'
for spec in "held:log@1 1024000 1.2x" "held:log25@1 40960000 -" "held:log@grid 8232960 1.2x" \
    "held:log25@grid 329318400 -"; do
    read -r op max_written max_instr <<<"$spec"
    beside 16 "print_term's" "$op" "$op" "$max_written" "$max_instr"
done
echo 'held:log: print_hold, the 1000 print_format calls, print_show; held:log25: print_show and'
echo 'print_hold every 25 lines; OP@1: 80x25 on 800x600; OP@grid: 240x67 on 1920x1080'

# The cursor the framebuffer draws: a call with it shown beside the same
# call with it hidden. A cell is 512 bytes at 800x600x32, scale 1.
printf '\n%s cursor on the framebuffer object, 80x25 on 800x600x32: a call with the cursor shown beside it hidden\n' \
    "$label"
printf '%-14s | %9s %9s | %9s %9s | %s\n' call written instr written instr target
printf '%-14s | %-19s | %-19s |\n' '' '  shown' '  hidden'
for spec in "cursor:char@1 +1024" "cursor:line@1 +1024" "cursor:still@1 +512"; do
    read -r op max_written <<<"$spec"
    beside 14 "hidden's" "$op" "$op" "$max_written" -
done
echo 'cursor:char: print_char, which moves it; cursor:line: print_str of a line of 43 characters'
echo 'and a newline; cursor:still: print_glyphs elsewhere, which does not move it'

# The terminal layer on the framebuffer object, 80x25 on 800x600: each
# workload in one print_term call beside the same screen made with the
# console's own calls, from a full screen of rows that differ.
printf '\n%s terminal on the framebuffer object, 80x25 on 800x600x32: one print_term call beside the console'"'"'s calls\n' \
    "$label"
printf '%-10s | %9s %9s | %9s %9s | %s\n' workload written instr written instr target
printf '%-10s | %-19s | %-19s |\n' '' '  print_term' '  the console calls'
# workload, most bytes written (- for: no more than the console calls),
# most instructions (a number, or a ratio to the console calls')
for spec in "boot_log 1024000 1500000" "clear 1024000 -" "redraw - 1.3x" "update - 1.3x" "box - 1.3x"; do
    read -r op max_written max_instr <<<"$spec"
    beside 10 "the calls'" "$op" "term:$op@1" "$max_written" "$max_instr"
done
echo 'boot_log: 2000 characters of log lines, each with a status in green, from the bottom row;'
echo 'clear: ESC[2J ESC[H and 5 short lines; redraw: 25 rows of CUP, SGR and 80 characters;'
echo 'update: 3 fields of CUP, SGR and 10 characters; box: a 40x10 box in UTF-8, CUP a row'

# The same calls in 24-bit colour (SGR 38;2 and 48;2) beside the same in
# the 16 colours; and a boot log of 1000 lines, a call, from row 0.
printf '\n%s terminal on the framebuffer object, 80x25 on 800x600x32: a call in 24-bit colour beside the same in the 16\n' \
    "$label"
printf '%-10s | %9s %9s | %9s %9s | %s\n' workload written instr written instr target
printf '%-10s | %-19s | %-19s |\n' '' '  24-bit' '  the 16'
for spec in "boot_log - 1.2x" "redraw - 1.2x" "box - 1.2x" "log1000 - -"; do
    read -r op max_written max_instr <<<"$spec"
    beside 10 "the 16's" "$op" "colour:$op@1" "$max_written" "$max_instr"
done
echo 'boot_log, redraw: as above, their SGR in 24 bits; box: as above, each row yellow on blue;'
echo 'log1000: 1000 lines of 38 to 72 characters, each with a status in green, one print_term call'
echo 'from row 0: 976 scrolls'
exit $missed
