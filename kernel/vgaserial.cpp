// SPDX-License-Identifier: MIT
// The console's mirror on a 16550 UART: its registers at the port and the
// seven after it, the transmitter polled, never waited on without bound.
// The port's instructions here; the mirror is serial-mirror.h's.

#include <stdint.h>

namespace {

void write_at(uint16_t port, uint16_t reg, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(static_cast<uint16_t>(port + reg)));
}

uint8_t read_at(uint16_t port, uint16_t reg)
{
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(static_cast<uint16_t>(port + reg)));
    return value;
}

// Holds interrupts off on this CPU; returns the flags to restore.
uint64_t interrupts_off()
{
    uint64_t flags;
    asm volatile("pushfq; popq %0; cli" : "=r"(flags) : : "memory");
    return flags;
}

void interrupts_restore(uint64_t flags)
{
    asm volatile("pushq %0; popfq" : : "r"(flags) : "memory", "cc");
}
} // namespace

#include "serial-mirror.h"
