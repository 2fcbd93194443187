// SPDX-License-Identifier: MIT
// The VGA hardware cursor, through the CRT controller's index and data
// ports: the cursor location (registers 0x0E and 0x0F, a cell index) and
// the cursor start and end scan lines (0x0A, whose bit 5 hides it, and
// 0x0B).

#include "vgacursor.h"

#include "console.h"

namespace {

constexpr uint16_t CRTC_INDEX = 0x3D4, CRTC_DATA = 0x3D5;
constexpr uint8_t CURSOR_START = 0x0A, CURSOR_END = 0x0B, LOCATION_HIGH = 0x0E, LOCATION_LOW = 0x0F;
constexpr uint8_t CURSOR_HIDDEN = 0x20;
constexpr uint8_t UNDERLINE_START = 14, UNDERLINE_END = 15;

void crtc_write(uint8_t reg, uint8_t value)
{
    asm volatile("outb %0, %1" : : "a"(reg), "Nd"(CRTC_INDEX));
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(CRTC_DATA));
}

} // namespace

extern "C" {

void print_cursor_move(void)
{
    // Each read once: an interrupt handler may print in between.
    const size_t r = row, c = col;
    const size_t at =
        (r < NUM_ROWS ? r : NUM_ROWS - 1) * NUM_COLS + (c < NUM_COLS ? c : NUM_COLS - 1);
    crtc_write(LOCATION_HIGH, static_cast<uint8_t>(at >> 8));
    crtc_write(LOCATION_LOW, static_cast<uint8_t>(at));
}

void print_cursor_show(void)
{
    crtc_write(CURSOR_START, UNDERLINE_START);
    crtc_write(CURSOR_END, UNDERLINE_END);
}

void print_cursor_hide(void)
{
    crtc_write(CURSOR_START, CURSOR_HIDDEN);
}

} // extern "C"
