// SPDX-License-Identifier: MIT
// Port I/O for the demo and test kernels (the console itself does none).
#pragma once

#include <stdint.h>

inline void outb(uint16_t port, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

inline uint8_t inb(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void outw(uint16_t port, uint16_t value)
{
    asm volatile("outw %0, %1" : : "a"(value), "Nd"(port));
}

inline void outl(uint16_t port, uint32_t value)
{
    asm volatile("outl %0, %1" : : "a"(value), "Nd"(port));
}

inline uint32_t inl(uint16_t port)
{
    uint32_t value;
    asm volatile("inl %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

// QEMU's debug console: bytes written here land in the file given to
// -debugcon.
constexpr uint16_t DEBUGCON_PORT = 0xE9;

inline void debug_write(const char *s)
{
    while (*s)
        outb(DEBUGCON_PORT, static_cast<uint8_t>(*s++));
}

// QEMU's isa-debug-exit device: the emulator exits with status 2 * code + 1.
constexpr uint16_t DEBUG_EXIT_PORT = 0xF4;

[[noreturn]] inline void qemu_exit(uint32_t code)
{
    outl(DEBUG_EXIT_PORT, code);
    for (;;)
        asm volatile("cli; hlt");
}
