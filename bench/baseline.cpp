// SPDX-License-Identifier: MIT
#include "baseline.h"

namespace baseline {

namespace {
constexpr size_t NUM_COLS = 80;
constexpr size_t NUM_ROWS = 25;
// The high byte of each cell written: 'A' (0x41) in 0x0F is stored as 0x0F41.
uint8_t color = 0x0F;
} // namespace

volatile Char *buffer;
size_t row;
size_t col;

// Cells are copied as whole 2-byte values, as a struct copy compiles to.
static volatile uint16_t *cell(size_t c, size_t r)
{
    // Row by row: column 5 of row 2 is cell 165. Nothing is bounds-checked here.
    return reinterpret_cast<volatile uint16_t *>(buffer + c + NUM_COLS * r);
}

void clear_row(size_t r)
{
    for (size_t c = 0; c < NUM_COLS; ++c)
        *cell(c, r) = static_cast<uint16_t>(' ' | color << 8);
}

void print_clear()
{
    for (size_t r = 0; r < NUM_ROWS; ++r)
        clear_row(r);
}

void print_newline()
{
    col = 0;
    if (row < NUM_ROWS - 1) {
        ++row;
        return;
    }
    // Top row first, so that each row is read before the next pass overwrites it.
    for (size_t r = 1; r < NUM_ROWS; ++r)
        for (size_t c = 0; c < NUM_COLS; ++c)
            *cell(c, r - 1) = *cell(c, r);
    clear_row(NUM_ROWS - 1);
}

void print_char(char ch)
{
    if (ch == '\n') {
        print_newline();
        return;
    }
    // The wrap waits for the next character: the 80th leaves col at 80, and a '\n' after it moves
    // down one row, not two.
    if (col >= NUM_COLS)
        print_newline();
    *cell(col, row) = static_cast<uint16_t>(static_cast<uint8_t>(ch) | color << 8);
    ++col;
}

void print_str(const char *s)
{
    for (size_t i = 0; s[i] != '\0'; ++i)
        print_char(s[i]);
}

} // namespace baseline
