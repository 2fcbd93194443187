#!/bin/bash
# The habits that keep the tree as it is: every C, C++ and header file as
# clang-format writes it, and clang-tidy and cppcheck clean over the code
# that ships (kernel/, vostel/, demo/) and over the alternative console
# the suites also run on (tests/alternative/); and the framebuffer font
# as scripts/make-font writes it from the font package. Flags as the
# build uses them come in KERNEL_CXXFLAGS and HOST_CXXFLAGS (Clang's
# forms).
#   tests/lint/check-lint.sh
set -u
cd "$(dirname "$0")/../.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for f in $(find kernel vostel demo tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort); do
    if clang-format --dry-run --Werror "$f" >"$work/format" 2>&1; then
        echo "ok format: $f"
    else
        echo "FAIL format: $f is not as clang-format writes it (make format):"
        head -12 "$work/format"
    fi
done

if scripts/make-font "$work/cp437-font.h" >"$work/font" 2>&1 && cmp -s kernel/cp437-font.h "$work/cp437-font.h"; then
    echo "ok font: kernel/cp437-font.h is what scripts/make-font writes"
else
    echo "FAIL font: kernel/cp437-font.h differs from what scripts/make-font writes:"
    head -5 "$work/font"
    diff kernel/cp437-font.h "$work/cp437-font.h" | head -6
fi

# tidy FILE FLAGS...: clang-tidy with the project's .clang-tidy.
tidy() {
    local file=$1 out
    shift
    out=$work/tidy-${file//\//_}
    if clang-tidy --quiet "$file" -- "$@" >"$out" 2>&1; then
        echo "ok clang-tidy: $file"
    else
        echo "FAIL clang-tidy: $file:"
        grep -E 'error:|warning:' "$out" | head -12
    fi
}
cppcheck_all() {
    if cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
        --std=c++20 -q -Ikernel kernel vostel demo tests/alternative >"$work/cppcheck" 2>&1; then
        echo "ok cppcheck: kernel vostel demo tests/alternative"
    else
        echo "FAIL cppcheck: kernel vostel demo tests/alternative:"
        head -12 "$work/cppcheck"
    fi
}

# The checks two at a time, each into a file of its own, printed in order.
n=0
run() { # RESULT_NUMBER COMMAND...
    local number=$1
    shift
    while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
    "$@" >"$work/result-$number" 2>&1 &
}
for f in kernel/*.cpp demo/*.cpp tests/alternative/*.cpp; do
    # shellcheck disable=SC2086
    run $((n += 1)) tidy "$f" $KERNEL_CXXFLAGS -Ikernel
done
for f in vostel/*.cpp; do
    # shellcheck disable=SC2086
    run $((n += 1)) tidy "$f" $HOST_CXXFLAGS
done
run $((n += 1)) cppcheck_all
wait
for i in $(seq "$n"); do
    cat "$work/result-$i"
done
