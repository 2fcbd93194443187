// SPDX-License-Identifier: MIT
// Runs one console operation N times on a screen in ordinary memory, for
// bench/run.sh to count under valgrind: the frame-buffer accesses (lackey,
// filtered to the screen's address range) and the instructions (callgrind,
// collecting inside the operation only).
//   bench vgatext|baseline OPERATION N
// prints "screen ADDRESS BYTES" on stderr first.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baseline.h"
#include "print_format.h"
#include "vgatext.h"

namespace {

// One byte more, so that the odd screen can start one byte in.
alignas(4096) uint8_t screen[80 * 25 * sizeof(Char) + 1];

const char TEXT80[] =
    "The quick brown fox jumps over the lazy dog while the console counts its writes.";
static_assert(sizeof TEXT80 - 1 == 80);
const char LINE30[] = "A line of thirty characters...\n";
static_assert(sizeof LINE30 - 1 == 31);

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
volatile unsigned sequence = 4711;
volatile int status = -22;
const char *volatile unit = "disk";

// The same formatter on the baseline, a character at a time.
void baseline_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_vformat_to([](char c, void *) { baseline::print_char(c); }, nullptr, format, args);
    va_end(args);
}

// A log line of about 40 characters.
#define LOG_LINE "[%5u] %s: %d, the kernel's log line\n", sequence, unit, status

struct Operation {
    const char *name;
    void (*console)();
    void (*base)();
    bool odd = false; // on a screen one byte off alignment
};

// One row an operation, as a table.
// clang-format off
const Operation operations[] = {
    {"print_char",
     [] { col = 0; print_char('x'); },
     [] { baseline::col = 0; baseline::print_char('x'); }},
    {"str_80",
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(TEXT80); }},
    {"str_30_nl",
     [] { row = 0; col = 0; print_str(LINE30); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(LINE30); }},
    {"format_line",
     [] { row = 0; col = 0; print_format(LOG_LINE); },
     [] { baseline::row = 0; baseline::col = 0; baseline_format(LOG_LINE); }},
    {"str_80_odd",
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(TEXT80); },
     true},
    {"clear_row", [] { clear_row(12); }, [] { baseline::clear_row(12); }},
    {"scroll",
     [] { row = 24; print_newline(); },
     [] { baseline::row = 24; baseline::print_newline(); }},
    {"print_clear", [] { print_clear(); }, [] { baseline::print_clear(); }},
    // The formatter's rows: print_format, and the hand loop (both on this
    // console).
    {"%d",
     [] { col = 0; print_format("%d", static_cast<int>(decimal)); },
     [] { col = 0; hand_decimal(decimal); }},
    {"%016lx",
     [] { col = 0; print_format("%016lx", static_cast<unsigned long>(address)); },
     [] { col = 0; hand_hex(address, 16); }},
    {"%s", [] { col = 0; print_format("%s", WORD); }, [] { col = 0; print_str(WORD); }},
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
    for (const Operation &op : operations)
        if (std::strcmp(op.name, argv[2]) == 0) {
            Char *cells = reinterpret_cast<Char *>(screen + (op.odd ? 1 : 0));
            buffer = cells;
            baseline::buffer = cells;
            std::fprintf(stderr, "screen %p %zu\n", static_cast<void *>(cells),
                         80 * 25 * sizeof(Char));
            for (long i = 0; i < n; ++i)
                (base ? op.base : op.console)();
            return 0;
        }
    std::fprintf(stderr, "%s: unknown operation %s\n", argv[0], argv[2]);
    return 2;
}
