#!/bin/bash
# The object check's own proof: small objects, each built here from a line
# of C++ with the kernel's flags changed in one way, run through
# check-object.sh, as a console or, beside a stand-in console, as a
# formatter. Each row names the property the object is made to break (or
# to keep) and the verdict and reason the check must give for it.
#   tests/object/fixtures.sh GXX CLANGXX     (kernel flags in KERNEL_CXXFLAGS)
set -u
gxx=$1 clangxx=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A console that exports two of the console's names, for the formatter rows.
echo 'extern "C" { void print_char(char) {} void print_str(const char *) {} }' >"$work/console.cpp"
$gxx $KERNEL_CXXFLAGS -c "$work/console.cpp" -o "$work/console.o" || exit 1

# Rows: name | compiler | flags dropped | flags added | console or formatter |
# property | verdict | a word the check's reason must contain | source.
while IFS='|' read -r name cxx drop add kind property verdict reason source; do
    [ -n "$name" ] || continue
    case $cxx in gcc) cxx=$gxx ;; clang) cxx=$clangxx ;; esac
    flags=" $KERNEL_CXXFLAGS "
    for f in $drop; do flags=${flags// $f / }; done
    printf '%s\n' "$source" >"$work/$name.cpp"
    if ! $cxx $flags $add -c "$work/$name.cpp" -o "$work/$name.o" 2>"$work/$name.err"; then
        echo "FAIL $name: does not build: $(head -3 "$work/$name.err")"
        continue
    fi
    companion=
    [ "$kind" = formatter ] && companion=$work/console.o
    line=$("$here/check-object.sh" "$work/$name.o" $companion | grep -F " $property")
    case $verdict in
    ok) [[ $line == "ok $property" ]] ;;
    FAIL) [[ $line == "FAIL $property: "*"$reason"* ]] ;;
    esac && echo "ok $name: '$property' says $verdict" ||
        echo "FAIL $name: '$property' should say $verdict ($reason), says: ${line:-nothing}"
done <<'EOF'
calls_between_operations_clang|clang|-fno-tree-loop-distribute-patterns||console|asks for no GOT, TLS or low 32-bit address|ok||__attribute__((noinline)) void a(volatile char *p) { *p = 1; } void b(volatile char *p) { a(p); a(p + 1); }
calls_between_operations_link|clang|-fno-tree-loop-distribute-patterns||console|links alone at the top 2 GiB with no undefined symbol|ok||__attribute__((noinline)) void a(volatile char *p) { *p = 1; } void b(volatile char *p) { a(p); a(p + 1); }
global_through_the_got|gcc|-fno-pic -mcmodel=kernel|-fpic|console|asks for no GOT, TLS or low 32-bit address|FAIL|GOTPC|int x; int get() { return x; }
absolute_address_below_4_gib|gcc||-mcmodel=small|console|asks for no GOT, TLS or low 32-bit address|FAIL|R_X86_64_32|int x; int *where() { return &x; }
floating_point_sum|gcc|-mno-sse -mno-sse2||console|has no x87, MMX, SSE or AVX instruction|FAIL|add|float sum(float a, float b) { return a + b; }
constructor|gcc|||console|has no constructor or start-up section|FAIL|init_array|int f(); int x = f();
calls_between_operations_link_low|clang|-fno-tree-loop-distribute-patterns||console|links alone at 1 MiB with no undefined symbol|ok||__attribute__((noinline)) void a(volatile char *p) { *p = 1; } void b(volatile char *p) { a(p); a(p + 1); }
block_copy_made_into_memcpy|clang|-fno-tree-loop-distribute-patterns||console|references no outside symbol|FAIL|memcpy|struct Big { char b[4096]; }; void copy(Big *to, const Big *from) { *to = *from; }
block_copy_links_low|clang|-fno-tree-loop-distribute-patterns||console|links alone at 1 MiB with no undefined symbol|FAIL|memcpy|struct Big { char b[4096]; }; void copy(Big *to, const Big *from) { *to = *from; }
thread_local_variable|gcc|||console|asks for no GOT, TLS or low 32-bit address|FAIL|TPOFF|thread_local int t; int get() { return t; }
formatter_calls_the_console|gcc|||formatter|references no outside symbol but the console's|ok||extern "C" void print_char(char); extern "C" void print(const char *s) { while (*s) print_char(*s++); }
formatter_calls_the_library|gcc|||formatter|references no outside symbol but the console's|FAIL|strlen|extern "C" unsigned long strlen(const char *); extern "C" unsigned long length(const char *s) { return strlen(s); }
formatter_links_with_the_console|clang|-fno-tree-loop-distribute-patterns||formatter|links with the console alone at the top 2 GiB with no undefined symbol|ok||extern "C" void print_str(const char *); extern "C" void hello() { print_str("hello"); }
formatter_at_the_size_bound|gcc|||formatter|has at most 10240 bytes of text|ok||extern "C" void print_format() { asm volatile(".fill 10239, 1, 0x90"); }
formatter_a_byte_past_the_size_bound|gcc|||formatter|has at most 10240 bytes of text|FAIL|10241 bytes|extern "C" void print_format() { asm volatile(".fill 10240, 1, 0x90"); }
formatter_keeps_a_count|gcc|||formatter|exports exactly the formatter names, in text|FAIL|count|extern "C" { int count; void print_format(const char *) { ++count; } }
EOF
