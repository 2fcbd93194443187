// SPDX-License-Identifier: MIT
// What the bench kernels share: the time-stamp counter, the median of a
// few calls' times, and their report over the debug port.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "../demo/io.h"
#include "../kernel/print_format.h"

namespace bench {

constexpr uint32_t EXIT_DONE = 0x10; // QEMU exits with 33
constexpr size_t REPEATS = 15;       // calls timed, for their median

inline uint64_t cycles()
{
    uint32_t low, high;
    // lfence: the counter is read once the call's instructions are done.
    asm volatile("lfence; rdtsc; lfence" : "=a"(low), "=d"(high)::"memory");
    return static_cast<uint64_t>(high) << 32 | low;
}

inline uint64_t median(uint64_t *values, size_t n)
{
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && values[j - 1] > values[j]; --j) {
            const uint64_t v = values[j];
            values[j] = values[j - 1];
            values[j - 1] = v;
        }
    return values[n / 2];
}

inline void to_debug_port(char c, void *)
{
    outb(DEBUGCON_PORT, static_cast<uint8_t>(c));
}

inline void report(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_vformat_to(to_debug_port, nullptr, format, args);
    va_end(args);
}

} // namespace bench
