// SPDX-License-Identifier: MIT
// QEMU's standard VGA adapter as a linear framebuffer, through its Bochs
// VBE registers, for the bench and test kernels that draw on one without a
// boot loader's help.
#pragma once

#include "io.h"

namespace vbe {

// An index port and a data port, a register each for the mode.
constexpr uint16_t INDEX = 0x01CE, DATA = 0x01CF;
constexpr uint16_t XRES = 1, YRES = 2, BPP = 3, ENABLE = 4;
constexpr uint16_t ENABLED = 0x01, LINEAR = 0x40;

inline void set(uint16_t reg, uint16_t value)
{
    outw(INDEX, reg);
    outw(DATA, value);
}

// The adapter's framebuffer: BAR 0 of the VGA device, slot 2 of QEMU's pc
// machine, read from PCI configuration space. A firmware that assigned it
// no address (qboot) gets one given here, below the local APIC.
inline uint8_t *framebuffer()
{
    constexpr uint16_t CONFIG_ADDRESS = 0xCF8, CONFIG_DATA = 0xCFC;
    constexpr uint32_t DEVICE = 0x80000000u | 2u << 11, COMMAND = 0x04, BAR0 = 0x10;
    constexpr uint32_t MEMORY_SPACE = 0x2, UNASSIGNED_ADDRESS = 0xFD000000u;
    outl(CONFIG_ADDRESS, DEVICE | BAR0);
    uintptr_t bar = inl(CONFIG_DATA) & ~0xFu;
    if (bar == 0) {
        outl(CONFIG_DATA, UNASSIGNED_ADDRESS);
        outl(CONFIG_ADDRESS, DEVICE | COMMAND);
        outl(CONFIG_DATA, inl(CONFIG_DATA) | MEMORY_SPACE);
        bar = UNASSIGNED_ADDRESS;
    }
    return reinterpret_cast<uint8_t *>(bar); // NOLINT(performance-no-int-to-ptr)
}

// Width x height at 32 bits a pixel, 0x00RRGGBB.
inline void set_mode(uint16_t width, uint16_t height)
{
    set(ENABLE, 0);
    set(XRES, width);
    set(YRES, height);
    set(BPP, 32);
    set(ENABLE, ENABLED | LINEAR);
}

} // namespace vbe
