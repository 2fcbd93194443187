// SPDX-License-Identifier: MIT
// Private to the console's objects: the text screen's geometry, the cell
// as the hardware stores it, and the display the rules store through.
#pragma once

#include "vgatext.h"

// In an unnamed namespace, as every object that includes it keeps its
// own copy: nothing here is exported.
// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

constexpr size_t NUM_COLS = 80;
constexpr size_t NUM_ROWS = 25;
constexpr size_t TEXT_CELLS = NUM_COLS * NUM_ROWS;
constexpr uintptr_t TEXT_BUFFER_ADDRESS = 0xB8000; // colour text mode
constexpr uint8_t DEFAULT_COLOR = PRINT_COLOR_WHITE + PRINT_COLOR_BLACK * 16;
constexpr uint8_t BLANK = ' ';

// x86 tolerates misaligned accesses in ring 0, so one path serves the
// 8-byte aligned frame buffer and any other address a kernel assigns;
// aligned(1) makes that legal C++ as well.
using Word = volatile uint64_t __attribute__((aligned(1)));
using Cell = volatile uint16_t __attribute__((aligned(1)));

// Four cells to an 8-byte access.
constexpr size_t GROUP = sizeof(uint64_t) / sizeof(Char);
constexpr size_t ROW_WORDS = NUM_COLS / GROUP;
static_assert(sizeof(Char) == 2, "a cell is a glyph byte and an attribute byte");
static_assert(NUM_COLS % GROUP == 0, "a text row must be a whole number of words");

// Four bytes spread to the low byte of each 16-bit cell.
inline uint64_t spread(uint32_t four)
{
    uint64_t glyphs = four;
    glyphs = (glyphs | glyphs << 16) & 0x0000FFFF0000FFFFu;
    return (glyphs | glyphs << 8) & 0x00FF00FF00FF00FFu;
}

// A colour of a pen as print_pen names it: an index, a default, or
// PRINT_RGB; any other is `fallback`, the default it stands for.
constexpr uint32_t pen_color(uint32_t c, uint32_t fallback)
{
    return c <= PRINT_DEFAULT_BACKGROUND || (c & 0xFF000000u) == 0x1000000u ? c : fallback;
}

// Little-endian: the glyph is the low byte, the attribute the high one.
constexpr uint16_t cell(uint8_t character, uint8_t attribute)
{
    return static_cast<uint16_t>(character | attribute << 8);
}

// The standard text-mode palette, as 8-bit red, green and blue, in the
// order of the PRINT_COLOR_* values: blue first, as the attribute's bits.
constexpr size_t PALETTE_SIZE = 16;
constexpr uint8_t PALETTE[PALETTE_SIZE][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI's colour order (SGR 30-37: red first) and the palette's (blue
// first) differ by red and blue swapping places: the one table takes
// either order to the other.
constexpr uint8_t ANSI_ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Printable ASCII, 0x20-0x7E: the bytes every layer shows as themselves.
template <class Code> constexpr bool printable(Code code)
{
    return static_cast<Code>(code - 0x20) < 0x5F;
}

// The same for every byte of a word (four bytes, or eight): a high bit
// where a byte is under 0x20, or 0x7F and up, none where all are
// printable. A borrow or a carry between bytes only comes from such a
// byte, so a word flagged wrongly holds one anyway.
constexpr uint32_t unprintable(uint32_t four)
{
    return ((four - 0x20202020u) | (four + 0x01010101u) | four) & 0x80808080u;
}
constexpr uint64_t unprintable(uint64_t eight)
{
    return ((eight - 0x2020202020202020u) | (eight + 0x0101010101010101u) | eight) &
           0x8080808080808080u;
}

// Writes value in decimal at out, most significant digit first, in place;
// returns the digits' count, at most 10.
inline size_t decimal(uint32_t value, char *out)
{
    size_t n = 1;
    for (uint32_t rest = value; rest >= 10; rest /= 10)
        ++n;
    for (size_t i = n; i-- > 0; value /= 10)
        out[i] = static_cast<char>('0' + value % 10);
    return n;
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)

// The display: how the rules' stores reach the screen. Each object
// defines one, as a struct of static members, and names it Display
// before it includes the rules (console-rules.h):
//   ROW_UNROLL, SCROLL_UNROLL   how far a row's and a scroll's loops unroll
//   PAIRS                       printable text tested eight bytes at once,
//                               where a store is no more than a store
//   Grid                        the cells a call works on: cells, columns(),
//                               rows(), and WHOLE_GROUPS when every row is
//                               whole groups of four cells
//   grid()                      the grid in force, read once a call
//   within(value, most)         the cursor found, kept within the grid
//   set_cursor(g, r, c), set_col(g, c)   the cursor a call leaves
//   store(to, value, g), move(to, from, g)   a cell or a group of four
//   stored(g, index, count)     after the stores of count cells from index
//   scrolled(g)                 after a scroll's moves
//   show(g), show_cell(g, index)   at the end of an operation: what it
//                               stored is shown
//   hold(on)                    print_hold's, and print_show's end of it
