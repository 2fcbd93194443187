// SPDX-License-Identifier: MIT
// The serial companion's port and interrupt flag for the benchmark on the
// host: a UART whose transmitter always has room, its data register a
// store, and the flag saved and restored as the kernel does it, less the
// cli that user space may not run. Built into the companion's source and
// into the baseline alike.
#pragma once

#include <stdint.h>

namespace {

inline volatile uint8_t port_sink;

void write_at(uint16_t, uint16_t, uint8_t value)
{
    port_sink = value;
}

uint8_t read_at(uint16_t, uint16_t reg)
{
    return reg == 5 ? 0x20 : reg == 7 ? port_sink : 0; // room; the scratch register's byte
}

uint64_t interrupts_off()
{
    uint64_t flags;
    asm volatile("pushfq; popq %0" : "=r"(flags) : : "memory");
    return flags;
}

void interrupts_restore(uint64_t flags)
{
    asm volatile("pushq %0; popfq" : : "r"(flags) : "memory", "cc");
}

} // namespace
