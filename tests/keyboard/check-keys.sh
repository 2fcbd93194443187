#!/bin/bash
# Boots the demo headless and types on it through QEMU's monitor
# (sendkey), then reads the screen and the console's cursor back from the
# guest's memory. Each row of the table starts from a clear white-on-black
# screen (F4, F3) with the cursor at the top left. Under UEFI the demo
# draws on a framebuffer, and its cells are where `buffer` points.
#   tests/keyboard/check-keys.sh ISO KERNEL_ELF LOG_DIR [bios|uefi]
set -u
iso=$1 elf=$2 logs=$3 firmware=${4:-bios}
mkdir -p "$logs"
work=$(mktemp -d)
name=keys
[ "$firmware" = uefi ] && name=keys-uefi
guest=$logs/$name-guest.txt
rm -f "$guest"
mkfifo "$work/monitor"
machine=(qemu-system-x86_64 -machine pc -m 128 -cdrom "$iso" -boot d -no-reboot)
if [ "$firmware" = uefi ]; then
    cp /usr/share/OVMF/OVMF_VARS_4M.fd "$work/vars.fd"
    machine+=(-drive if=pflash,format=raw,unit=0,readonly=on,file=/usr/share/OVMF/OVMF_CODE_4M.fd
        -drive if=pflash,format=raw,unit=1,file="$work/vars.fd")
fi

"${machine[@]}" -display none -serial none -monitor stdio -debugcon file:"$guest" \
    <"$work/monitor" >"$logs/$name-monitor.txt" 2>&1 &
qemu=$!
exec 3>"$work/monitor"
trap 'kill $qemu 2>/dev/null; rm -rf "$work"' EXIT

# wait_for COUNT PATTERN FILE: until FILE has COUNT lines like PATTERN,
# for 30 s at the most.
wait_for() {
    for _ in $(seq 1500); do
        found=$(grep -csE "$2" "$3")
        [ "${found:-0}" -ge "$1" ] && return 0
        sleep 0.02
    done
    return 1
}
if ! wait_for 1 '^vostel-demo: ready$' "$guest"; then
    echo "FAIL the demo did not come up; log: $guest"
    exit 1
fi

address() { nm "$elf" | awk -v s="$1" '$3 == s { print "0x" $1 }'; }
row_at=$(address row) col_at=$(address col)
# number FILE OFFSET SIZE: a little-endian number from a memory dump.
number() { echo $((16#$(od -An -tx"$3" -j "$2" -N "$3" "$1" | tr -d ' '))); }
screen_at=0xb8000
if [ "$firmware" = uefi ]; then
    echo "memsave $(address buffer) 8 \"$work/buffer\"" >&3
    for _ in $(seq 500); do [ "$(stat -c %s "$work/buffer" 2>/dev/null)" = 8 ] && break; sleep 0.02; done
    screen_at=$(printf '0x%x' "$(number "$work/buffer" 0 8)")
    [ "$screen_at" != 0xb8000 ] || { echo "FAIL the demo did not attach the framebuffer under UEFI"; exit 1; }
fi
# The grid's size, W x H: 80x25 on the text screen, the framebuffer's
# full grid under UEFI. The table below is written in them.
echo "memsave $(address print_columns) 8 \"$work/columns\"" >&3
echo "memsave $(address print_rows) 8 \"$work/rows\"" >&3
for _ in $(seq 500); do [ "$(stat -c %s "$work/rows" 2>/dev/null)" = 8 ] && break; sleep 0.02; done
W=$(number "$work/columns" 0 8) H=$(number "$work/rows" 0 8)
echo "ok the grid is ${W}x$H"

# press KEY: types one key or chord. QEMU drops input events beyond a
# short queue, so after every few keys it waits until the demo has handled
# them: the demo logs each key press, and each name in a chord is one.
pressed=0 queued=0
press() {
    echo "sendkey $1 10" >&3
    pressed=$((pressed + $(tr -cd - <<<"$1" | wc -c) + 1))
    queued=$((queued + 1))
    if [ "$queued" -ge 8 ]; then
        queued=0
        wait_for "$pressed" '^vostel-demo: key$' "$guest"
    fi
}

n=0
# Rows: name | keys (NAME*N repeats a key) | what must hold afterwards:
# R,C=GG/AA (cell glyph and attribute in hex), blank=AA (every cell a
# space in AA), cursor=R,C.
while IFS='|' read -r name keys want; do
    [ -n "$name" ] || continue
    n=$((n + 1))
    for k in f4 f3 $keys; do
        count=1
        [[ $k == *'*'* ]] && count=${k#*\*} k=${k%%\**}
        for ((i = 0; i < count; ++i)); do press "$k"; done
    done
    if ! wait_for "$pressed" '^vostel-demo: key$' "$guest"; then
        echo "FAIL $name: the demo handled $(grep -c '^vostel-demo: key$' "$guest") of $pressed key presses"
        pressed=$(grep -c '^vostel-demo: key$' "$guest")
        continue
    fi
    # The monitor runs commands in order: once the last file is whole,
    # every one before it is.
    echo "memsave $screen_at $((2 * W * H)) \"$work/screen-$n\"" >&3
    echo "memsave $row_at 8 \"$work/row-$n\"" >&3
    echo "memsave $col_at 8 \"$work/col-$n\"" >&3
    for _ in $(seq 500); do [ "$(stat -c %s "$work/col-$n" 2>/dev/null)" = 8 ] && break; sleep 0.02; done
    screen=$work/screen-$n
    wrong=
    for w in $want; do
        case $w in
        cursor=*)
            r=${w#cursor=} r=${r%,*} c=${w#*,}
            got="$(number "$work/row-$n" 0 8),$(number "$work/col-$n" 0 8)"
            [ "$got" = "$r,$c" ] || wrong="$wrong cursor is $got (want $r,$c);"
            ;;
        blank=*)
            other=$(od -An -v -tx2 -w2 "$screen" | tr -d ' ' | grep -cvx "${w#blank=}20")
            [ "$other" = 0 ] || wrong="$wrong $other cells are not blank in ${w#blank=};"
            ;;
        *)
            r=${w%%,*} c=${w#*,} c=${c%%=*} cell=${w#*=}
            got=$(od -An -tx1 -j $((2 * (W * r + c))) -N 2 "$screen" | awk '{ print $1 "/" $2 }')
            [ "$got" = "$cell" ] || wrong="$wrong cell $r,$c is $got (want $cell);"
            ;;
        esac
    done
    if [ -z "$wrong" ]; then echo "ok $name"; else echo "FAIL $name:$wrong"; fi
done <<EOF_TABLE
typed_word_at_the_cursor|shift-h e l l o|0,0=48/0f 0,1=65/0f 0,4=6f/0f 0,5=20/0f cursor=0,5
shift_and_caps_lock|caps_lock a shift-b caps_lock c shift-1 minus shift-equal|0,0=41/0f 0,1=62/0f 0,2=63/0f 0,3=21/0f 0,4=2d/0f 0,5=2b/0f cursor=0,6
tab_and_escape_are_glyphs|tab esc|0,0=09/0f 0,1=1b/0f cursor=0,2
keypad_enter_is_a_newline|a kp_enter b|0,0=61/0f 1,0=62/0f cursor=1,1
letter_past_the_row_wraps|a*$((W + 1))|0,$((W - 1))=61/0f 1,0=61/0f 1,1=20/0f cursor=1,1
enter_after_a_full_row_breaks_once|a*$W ret b|0,$((W - 1))=61/0f 1,0=62/0f 2,0=20/0f cursor=1,1
enter_on_the_bottom_row_scrolls|ret*$((H - 1)) x ret|$((H - 2)),0=78/0f $((H - 1)),0=20/0f cursor=$((H - 1)),0
backspace_blanks_the_cell_before|a b backspace|0,0=61/0f 0,1=20/0f cursor=0,1
backspace_at_column_0_does_nothing|a ret backspace|0,0=61/0f cursor=1,0
backspace_after_a_wrap_stays_on_the_row|a*$((W + 1)) backspace backspace|0,$((W - 1))=61/0f 1,0=20/0f cursor=1,0
backspace_on_a_full_row|a*$W backspace|0,$((W - 2))=61/0f 0,$((W - 1))=20/0f cursor=0,$((W - 1))
f1_and_f2_step_past_the_other_colour|f1 a f2 b f1 c|0,0=61/01 0,1=62/21 0,2=63/23 cursor=0,3
f3_clears_in_the_current_colour|f2 a f3|blank=1f cursor=0,0
EOF_TABLE
