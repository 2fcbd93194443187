// SPDX-License-Identifier: MIT
// Runs one console operation N times on a screen in ordinary memory, for
// bench/run.sh to count under valgrind: the frame-buffer accesses (lackey,
// filtered to the screen's address range) and the instructions.
//   bench vgatext|baseline OPERATION N
// prints "screen ADDRESS BYTES" on stderr first.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "operations.h"
#include "terminal.h"

namespace {

// One byte more, so that the odd screen can start one byte in.
alignas(4096) uint8_t screen[80 * 25 * sizeof(Char) + 1];

// The demo kernel's own digit loops, from before it had print_format: the
// hand-written code the formatter replaces, on the same console.
void hand_decimal(size_t n)
{
    char digits[24];
    size_t i = sizeof digits;
    digits[--i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    print_str(digits + i);
}

void hand_hex(uint64_t n, int count)
{
    while (count-- > 0)
        print_char("0123456789abcdef"[(n >> (4 * count)) & 0xF]);
}

const char WORD[] = "kernel";
// Read at run time, so that no compiler works the digits out beforehand.
volatile size_t decimal = 1234567890;
volatile uint64_t address = 0xFFFFFFFF80100000u;

// The formatter's rows: print_format, and the hand loop it replaced (both
// on this console).
// clang-format off
const bench::Operation FORMAT_OPERATIONS[] = {
    {"%d",
     [] { col = 0; print_format("%d", static_cast<int>(decimal)); },
     [] { col = 0; hand_decimal(decimal); }, false},
    {"%016lx",
     [] { col = 0; print_format("%016lx", static_cast<unsigned long>(address)); },
     [] { col = 0; hand_hex(address, 16); }, false},
    {"%s", [] { col = 0; print_format("%s", WORD); }, [] { col = 0; print_str(WORD); }, false},
};
// clang-format on

// The same calls into a string, print_snformat beside the C library's
// snprintf. Printing into a string does not touch the screen.
char line[128];
volatile int negative = -123456;
volatile unsigned small = 42, sequence = 17;
volatile unsigned long word = 0xdeadbeef;
const char *volatile forty = "forty characters of a string argument...";
const char *volatile cpu = "cpu0";
const void *volatile pointer = line;
// clang-format off
const bench::Operation STRING_OPERATIONS[] = {
    {"sn:%d",
     [] { print_snformat(line, sizeof line, "%d", negative); },
     [] { std::snprintf(line, sizeof line, "%d", negative); }, false},
    {"sn:%5u",
     [] { print_snformat(line, sizeof line, "%5u", small); },
     [] { std::snprintf(line, sizeof line, "%5u", small); }, false},
    {"sn:line",
     [] { print_snformat(line, sizeof line, "[%5u] %s: %d\n", sequence, cpu, negative); },
     [] { std::snprintf(line, sizeof line, "[%5u] %s: %d\n", sequence, cpu, negative); }, false},
    {"sn:%08lx",
     [] { print_snformat(line, sizeof line, "%08lx", word); },
     [] { std::snprintf(line, sizeof line, "%08lx", word); }, false},
    {"sn:%s",
     [] { print_snformat(line, sizeof line, "%s", forty); },
     [] { std::snprintf(line, sizeof line, "%s", forty); }, false},
    {"sn:%p",
     [] { print_snformat(line, sizeof line, "%p", pointer); },
     [] { std::snprintf(line, sizeof line, "%p", pointer); }, false},
    {"sn:log",
     [] { print_snformat(line, sizeof line, "kernel: forty literal characters, then: %d", negative); },
     [] { std::snprintf(line, sizeof line, "kernel: forty literal characters, then: %d", negative); }, false},
};
// clang-format on

// The terminal's rows: print_term (as "vgatext") beside the same screen
// made with the console's own calls (as "baseline"), from row 0, column 0.
// clang-format off
const bench::Operation TERMINAL_OPERATIONS[] = {
    {"term:text",
     [] { row = 0; col = 0; print_term(bench_term::TEXT80, 80); },
     [] { row = 0; col = 0; print_text(bench_term::TEXT80, 80); }, false},
    {"term:log_line",
     [] { row = 0; col = 0; bench_term::log_line_term(); },
     [] { row = 0; col = 0; bench_term::log_line_calls(); }, false},
};
// clang-format on

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s vgatext|baseline OPERATION N\n", argv[0]);
        return 2;
    }
    const bool base = std::strcmp(argv[1], "baseline") == 0;
    const long n = std::atol(argv[3]);
    using Table = std::span<const bench::Operation>;
    for (const Table table : {Table(bench::CONSOLE_OPERATIONS), Table(FORMAT_OPERATIONS),
                              Table(STRING_OPERATIONS), Table(TERMINAL_OPERATIONS)})
        for (const bench::Operation &op : table)
            if (std::strcmp(op.name, argv[2]) == 0) {
                bench::use_screen(op, screen);
                std::fprintf(stderr, "screen %p %zu\n", static_cast<void *>(buffer),
                             80 * 25 * sizeof(Char));
                for (long i = 0; i < n; ++i)
                    (base ? op.base : op.console)();
                return 0;
            }
    std::fprintf(stderr, "%s: unknown operation %s\n", argv[0], argv[2]);
    return 2;
}
