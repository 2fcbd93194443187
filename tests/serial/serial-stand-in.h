// SPDX-License-Identifier: MIT
// The serial companion's port and interrupt flag on the host, built into
// its source in place of the instructions: the test's functions behind
// them.
#pragma once

#include <stdint.h>

void stand_in_write(uint16_t port, uint8_t value);
uint8_t stand_in_read(uint16_t port);
uint64_t stand_in_interrupts_off();
void stand_in_interrupts_restore(uint64_t flags);

namespace {

void write_at(uint16_t port, uint16_t reg, uint8_t value)
{
    stand_in_write(static_cast<uint16_t>(port + reg), value);
}

uint8_t read_at(uint16_t port, uint16_t reg)
{
    return stand_in_read(static_cast<uint16_t>(port + reg));
}

uint64_t interrupts_off()
{
    return stand_in_interrupts_off();
}

void interrupts_restore(uint64_t flags)
{
    stand_in_interrupts_restore(flags);
}

} // namespace
