// SPDX-License-Identifier: MIT
// The cursor companion on the VGA adapter: a CRT controller register
// written through the index and data ports, 0x3D4 and 0x3D5. The rest is
// cursor-companion.h's.

#include <stdint.h>

namespace {

constexpr uint16_t CRTC_INDEX = 0x3D4, CRTC_DATA = 0x3D5;

void crtc_write(uint8_t reg, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(reg), "Nd"(CRTC_INDEX));
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(CRTC_DATA));
}

} // namespace

#include "cursor-companion.h"
