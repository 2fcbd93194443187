// SPDX-License-Identifier: MIT
// The console operations the benchmark times, each on this console and on
// the one-access-per-cell baseline: counted on the host under valgrind
// (bench.cpp) and timed in a QEMU guest on the VGA adapter (guest.cpp).
// Freestanding, so that the guest kernel builds it too.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "baseline.h"
#include "print_format.h"
#include "vgatext.h"

namespace bench {

inline const char TEXT80[] =
    "The quick brown fox jumps over the lazy dog while the console counts its writes.";
static_assert(sizeof TEXT80 - 1 == 80);
inline const char LINE30[] = "A line of thirty characters...\n";
static_assert(sizeof LINE30 - 1 == 31);

// Read at run time, so that no compiler works the text out beforehand.
inline volatile unsigned sequence = 4711;
inline volatile int status = -22;
inline const char *volatile unit = "disk";

// The same formatter on the baseline, a character at a time.
inline void baseline_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_vformat_to([](char c, void *) { baseline::print_char(c); }, nullptr, format, args);
    va_end(args);
}

// A log line of 40 characters and a newline.
#define LOG_LINE "[%5u] %s: %d, the kernel's log line\n", sequence, unit, status

struct Operation {
    const char *name;
    void (*console)();
    void (*base)();
    bool odd; // on a screen one byte off alignment
};

// One row an operation, as a table.
// clang-format off
inline const Operation CONSOLE_OPERATIONS[] = {
    {"print_char",
     [] { col = 0; print_char('x'); },
     [] { baseline::col = 0; baseline::print_char('x'); }, false},
    {"str_80",
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(TEXT80); }, false},
    {"str_30_nl",
     [] { row = 0; col = 0; print_str(LINE30); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(LINE30); }, false},
    {"format_line",
     [] { row = 0; col = 0; print_format(LOG_LINE); },
     [] { baseline::row = 0; baseline::col = 0; baseline_format(LOG_LINE); }, false},
    {"str_80_odd",
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { baseline::row = 0; baseline::col = 0; baseline::print_str(TEXT80); }, true},
    {"clear_row", [] { clear_row(12); }, [] { baseline::clear_row(12); }, false},
    {"scroll",
     [] { row = 24; print_newline(); },
     [] { baseline::row = 24; baseline::print_newline(); }, false},
    {"print_clear", [] { print_clear(); }, [] { baseline::print_clear(); }, false},
};
// clang-format on

#undef LOG_LINE

// Points both consoles at the screen whose first byte is at cells, or one
// byte after it for an odd operation.
inline void use_screen(const Operation &op, uint8_t *cells)
{
    buffer = reinterpret_cast<Char *>(cells + (op.odd ? 1 : 0));
    baseline::buffer = buffer;
}

} // namespace bench
