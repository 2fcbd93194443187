// SPDX-License-Identifier: MIT
// The alternative text console, for the test suites only: the plain
// console of text-console.h, its operations exported.

#include "text-console.h"

// The text screen shows `color` alone, in the hardware's colours.
extern "C" int print_set_palette(unsigned index, uint32_t, unsigned)
{
    return index < 258 ? 1 : 0;
}
extern "C" void print_set_colors(const uint32_t *, uint32_t, uint32_t) {}

// The text screen's cursor is the hardware's.
extern "C" int print_drawn_cursor(int, int)
{
    return 0;
}

// The text screen has code page 437 alone: the byte.
extern "C" size_t print_glyph_code(size_t row, size_t col, char glyph, uint32_t, unsigned flags)
{
    return print_glyphs(row, col, &glyph, 1, flags);
}
