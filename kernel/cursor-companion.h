// SPDX-License-Identifier: MIT
// The cursor companion over crtc_write, a write of a CRT controller
// register, which its includer defines first: vgacursor.cpp as the port
// instructions, the host tests as a stand-in. The console's own cursor
// where it draws one (a framebuffer's), the hardware's otherwise: the
// cursor location (registers 0x0E and 0x0F, a cell index) and the cursor
// start and end scan lines (0x0A, whose bit 5 hides it, and 0x0B).
#pragma once

#include "console.h"
#include "vgacursor.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

constexpr uint8_t CURSOR_START = 0x0A, CURSOR_END = 0x0B, LOCATION_HIGH = 0x0E, LOCATION_LOW = 0x0F;
constexpr uint8_t CURSOR_HIDDEN = 0x20;
constexpr uint8_t UNDERLINE_START = 14, BLOCK_START = 0, LAST_LINE = 15;
constexpr int KEEP = -1;

// The shape in force, and whether print_cursor_hide hid it.
int shape = PRINT_CURSOR_UNDERLINE;
bool hidden = false;

// The hardware's scan lines for the shape: a bar it cannot show is an
// underline.
void crtc_shape(int s)
{
    crtc_write(CURSOR_START, s == PRINT_CURSOR_BLOCK ? BLOCK_START : UNDERLINE_START);
    crtc_write(CURSOR_END, LAST_LINE);
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)

// Defined here, in the one object that includes the companion.
// NOLINTBEGIN(misc-definitions-in-headers)
extern "C" {

void print_cursor_move(void)
{
    if (print_drawn_cursor(KEEP, KEEP) != 0)
        return;
    // Each read once: an interrupt handler may print in between.
    const size_t r = row, c = col;
    const size_t at =
        (r < NUM_ROWS ? r : NUM_ROWS - 1) * NUM_COLS + (c < NUM_COLS ? c : NUM_COLS - 1);
    crtc_write(LOCATION_HIGH, static_cast<uint8_t>(at >> 8));
    crtc_write(LOCATION_LOW, static_cast<uint8_t>(at));
}

void print_cursor_show(void)
{
    hidden = false;
    if (print_drawn_cursor(1, shape) == 0)
        crtc_shape(shape);
}

void print_cursor_hide(void)
{
    hidden = true;
    if (print_drawn_cursor(0, shape) == 0)
        crtc_write(CURSOR_START, CURSOR_HIDDEN);
}

void print_cursor_shape(int to)
{
    shape = to == PRINT_CURSOR_BLOCK || to == PRINT_CURSOR_BAR ? to : PRINT_CURSOR_UNDERLINE;
    if (print_drawn_cursor(KEEP, shape) == 0 && !hidden)
        crtc_shape(shape);
}

} // extern "C"
// NOLINTEND(misc-definitions-in-headers)
