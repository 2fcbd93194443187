// SPDX-License-Identifier: MIT
// The baseline the framebuffer console is compared with: the usual
// framebuffer console, at 32 bits a pixel, that stores one pixel per
// 4-byte access and scrolls by copying the framebuffer up a row of glyphs.
// Freestanding, for the bench kernel too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "../kernel/cp437-font.h"

namespace fb_baseline {

constexpr size_t COLS = 80, ROWS = 25;
constexpr uint32_t PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The framebuffer, as xRGB pixels, and the console's state.
inline volatile uint32_t *grid; // the grid's top left pixel
inline size_t pitch, scale;     // in pixels
inline size_t row, col;
inline uint8_t color = 0x0F;

inline void attach(void *pixels, size_t width, size_t height, size_t pitch_bytes)
{
    pitch = pitch_bytes / 4;
    scale = width / (COLS * 8) < height / (ROWS * 16) ? width / (COLS * 8) : height / (ROWS * 16);
    grid = static_cast<volatile uint32_t *>(pixels) + (height - ROWS * 16 * scale) / 2 * pitch +
           (width - COLS * 8 * scale) / 2;
}

inline void draw(size_t r, size_t c, uint8_t ch, uint8_t attribute)
{
    volatile uint32_t *at = grid + r * 16 * scale * pitch + c * 8 * scale;
    for (size_t y = 0; y < 16 * scale; ++y)
        for (size_t x = 0; x < 8 * scale; ++x)
            at[y * pitch + x] =
                PALETTE[(FONT[ch][y / scale] >> (7 - x / scale) & 1) != 0 ? attribute & 0xF
                                                                          : attribute >> 4];
}

inline void clear_row(size_t r)
{
    for (size_t c = 0; c < COLS; ++c)
        draw(r, c, ' ', color);
}

inline void print_clear()
{
    for (size_t r = 0; r < ROWS; ++r)
        clear_row(r);
}

inline void print_newline()
{
    col = 0;
    if (row < ROWS - 1) {
        ++row;
        return;
    }
    const size_t line = 16 * scale;
    for (size_t y = line; y < ROWS * line; ++y)
        for (size_t x = 0; x < COLS * 8 * scale; ++x)
            grid[(y - line) * pitch + x] = grid[y * pitch + x];
    clear_row(ROWS - 1);
}

inline void print_char(char ch)
{
    if (ch == '\n') {
        print_newline();
        return;
    }
    if (col >= COLS)
        print_newline();
    draw(row, col, static_cast<uint8_t>(ch), color);
    ++col;
}

inline void print_str(const char *s)
{
    for (size_t i = 0; s[i] != '\0'; ++i)
        print_char(s[i]);
}

} // namespace fb_baseline
