#!/bin/bash
# Runs vostel-version the way shells and scripts run it and checks the bytes
# on standard output, standard error and the exit status of each case.
#   tests/tool/check-tool.sh BUILD_DIR
set -u
build=$1
bin=$(cd "$build" && pwd)/vostel-version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$'4.20231024.eol\n'
many=$(seq 1 5000 | tr '\n' ' ')

# run NAME STATUS STDOUT STDERR SHELL_COMMAND
# The command runs under sh with $bin set; its standard output goes to a
# file unless the command redirects it itself.
run() {
    local name=$1 want_status=$2 want_out=$3 want_err=$4 cmd=$5
    bin=$bin many=$many sh -c "$cmd" >"$work/out" 2>"$work/err"
    local status=$?
    local out err
    out=$(cat "$work/out"; echo x) out=${out%x}
    err=$(cat "$work/err"; echo x) err=${err%x}
    if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ] && [ "$err" = "$want_err" ]; then
        echo "ok $name"
    else
        echo "FAIL $name: status $status (want $want_status)," \
             "stdout $(printf %q "$out") (want $(printf %q "$want_out"))," \
             "stderr $(printf %q "$err") (want $(printf %q "$want_err"))"
    fi
}

full_err=$'vostel-version: write error: No space left on device\n'
closed_err=$'vostel-version: write error: Bad file descriptor\n'

run 'no arguments'                0 "$line" '' '"$bin"'
run 'an empty argument'           0 "$line" '' '"$bin" ""'
run 'arguments with spaces'       0 "$line" '' '"$bin" "a b" "  " "
"'
run 'options'                     0 "$line" '' '"$bin" --help -v --version -- -'
run 'bytes that are not UTF-8'    0 "$line" '' '"$bin" "$(printf "\377\376\200")"'
run 'five thousand arguments'     0 "$line" '' '"$bin" $many'
run 'an empty environment'        0 "$line" '' 'env -i "$bin"'
run 'standard output to a pipe'   0 "$line" '' '"$bin" | cat'
run 'standard input closed'       0 "$line" '' '"$bin" <&-'
run 'standard output closed'      1 ''      "$closed_err" '"$bin" >&-'
run 'standard output on /dev/full' 1 ''     "$full_err"   '"$bin" >/dev/full'

# The bytes written to a file, exactly: 15 of them.
"$bin" >"$work/file"
if [ "$(wc -c <"$work/file")" -eq 15 ] && cmp -s "$work/file" <(printf '%s' "$line"); then
    echo "ok writes exactly 15 bytes to a file"
else
    echo "FAIL writes exactly 15 bytes to a file: $(od -c "$work/file" | head -3)"
fi

# check NAME COMMAND: one property of the executable.
check() {
    if eval "$2"; then echo "ok $1"; else echo "FAIL $1"; fi
}
check 'is an x86-64 ELF executable' \
    'readelf -h "$bin" | grep -q "Machine:.*X86-64"'
check 'is position independent' \
    'readelf -d "$bin" | grep -q "FLAGS_1.*PIE"'
check 'needs libc.so.6 and nothing else' \
    '[ "$(readelf -d "$bin" | sed -n "s/.*(NEEDED).*\[\(.*\)\]/\1/p")" = libc.so.6 ]'

# make install into a staging directory puts the program and its man page
# under PREFIX, and the installed program runs.
make -s -C "$(dirname "$0")/../.." install BUILD="$build" DESTDIR="$work/stage" PREFIX=/opt/v >/dev/null
check 'make install puts the program in PREFIX/bin' \
    '[ -x "$work/stage/opt/v/bin/vostel-version" ] && [ "$("$work/stage/opt/v/bin/vostel-version")" = 4.20231024.eol ]'
check 'make install puts the man page in PREFIX/share/man/man1' \
    'grep -q "^\.TH VOSTEL-VERSION 1" "$work/stage/opt/v/share/man/man1/vostel-version.1"'
