#!/bin/bash
# The object check's own proof: small objects, each built here from a line
# of C++ with the kernel's flags changed in one way, run through
# check-object.sh. Each row names the property the object is made to break
# (or to keep) and the verdict and reason the check must give for it.
#   tests/object/fixtures.sh GXX CLANGXX     (kernel flags in KERNEL_CXXFLAGS)
set -u
gxx=$1 clangxx=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Rows: name | compiler | flags dropped | flags added | property | verdict |
# a word the check's reason must contain | source.
while IFS='|' read -r name cxx drop add property verdict reason source; do
    [ -n "$name" ] || continue
    case $cxx in gcc) cxx=$gxx ;; clang) cxx=$clangxx ;; esac
    flags=" $KERNEL_CXXFLAGS "
    for f in $drop; do flags=${flags// $f / }; done
    printf '%s\n' "$source" >"$work/$name.cpp"
    if ! $cxx $flags $add -c "$work/$name.cpp" -o "$work/$name.o" 2>"$work/$name.err"; then
        echo "FAIL $name: does not build: $(head -3 "$work/$name.err")"
        continue
    fi
    line=$("$here/check-object.sh" "$work/$name.o" | grep -F " $property")
    case $verdict in
    ok) [[ $line == "ok $property" ]] ;;
    FAIL) [[ $line == "FAIL $property: "*"$reason"* ]] ;;
    esac && echo "ok $name: '$property' says $verdict" ||
        echo "FAIL $name: '$property' should say $verdict ($reason), says: ${line:-nothing}"
done <<'EOF'
calls_between_operations_clang|clang|-fno-tree-loop-distribute-patterns||asks for no GOT, TLS or low 32-bit address|ok||__attribute__((noinline)) void a(volatile char *p) { *p = 1; } void b(volatile char *p) { a(p); a(p + 1); }
calls_between_operations_link|clang|-fno-tree-loop-distribute-patterns||links alone at the top 2 GiB with no undefined symbol|ok||__attribute__((noinline)) void a(volatile char *p) { *p = 1; } void b(volatile char *p) { a(p); a(p + 1); }
global_through_the_got|gcc|-fno-pic -mcmodel=kernel|-fpic|asks for no GOT, TLS or low 32-bit address|FAIL|GOTPC|int x; int get() { return x; }
absolute_address_below_4_gib|gcc||-mcmodel=small|asks for no GOT, TLS or low 32-bit address|FAIL|R_X86_64_32|int x; int *where() { return &x; }
floating_point_sum|gcc|-mno-sse -mno-sse2||has no x87, MMX, SSE or AVX instruction|FAIL|add|float sum(float a, float b) { return a + b; }
constructor|gcc|||has no constructor or start-up section|FAIL|init_array|int f(); int x = f();
block_copy_made_into_memcpy|clang|-fno-tree-loop-distribute-patterns||references no outside symbol|FAIL|memcpy|struct Big { char b[4096]; }; void copy(Big *to, const Big *from) { *to = *from; }
thread_local_variable|gcc|||asks for no GOT, TLS or low 32-bit address|FAIL|TPOFF|thread_local int t; int get() { return t; }
EOF
