#!/bin/bash
# The habits that keep the tree as it is: every C, C++ and header file as
# clang-format writes it, and clang-tidy and cppcheck clean over the code
# that ships (kernel/, vostel/, demo/). Flags as the build uses them come
# in KERNEL_CXXFLAGS and HOST_CXXFLAGS (Clang's forms).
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

# tidy NAME FILE FLAGS...: clang-tidy with the project's .clang-tidy.
tidy() {
    local name=$1 file=$2
    shift 2
    if clang-tidy --quiet "$file" -- "$@" >"$work/tidy" 2>&1; then
        echo "ok clang-tidy: $name"
    else
        echo "FAIL clang-tidy: $name:"
        grep -E 'error:|warning:' "$work/tidy" | head -12
    fi
}
# shellcheck disable=SC2086
tidy kernel/vgatext.cpp kernel/vgatext.cpp $KERNEL_CXXFLAGS -Ikernel
# shellcheck disable=SC2086
tidy demo/demo.cpp demo/demo.cpp $KERNEL_CXXFLAGS -Ikernel
# shellcheck disable=SC2086
tidy vostel/vostel-version.cpp vostel/vostel-version.cpp $HOST_CXXFLAGS

if cppcheck --enable=warning,style,performance,portability --error-exitcode=1 --inline-suppr \
    --std=c++20 -q -Ikernel kernel vostel demo >"$work/cppcheck" 2>&1; then
    echo "ok cppcheck: kernel vostel demo"
else
    echo "FAIL cppcheck: kernel vostel demo:"
    head -12 "$work/cppcheck"
fi
