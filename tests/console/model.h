// SPDX-License-Identifier: MIT
// An independent model of the console, written from its described
// behaviour rather than from its code: a grid of cells and a cursor. The
// host tests, the fuzzer and the emulator test kernel all compare the
// console with it, so it uses nothing but <stddef.h> and <stdint.h> and
// runs freestanding too.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Model {
    static constexpr size_t COLS = 80;
    static constexpr size_t ROWS = 25;

    // Laid out as the frame buffer is, glyph then attribute, so that the
    // comparison after every step of a long stream is one memcmp.
    uint8_t cell[ROWS][COLS][2];
    size_t row;
    size_t col;
    uint8_t color;

    // Takes the screen as it stands in memory and the cursor and colour.
    void load(const uint8_t *cells, size_t at_row, size_t at_col, uint8_t at_color)
    {
        for (size_t i = 0; i < sizeof cell; ++i)
            (&cell[0][0][0])[i] = cells[i];
        row = at_row;
        col = at_col;
        color = at_color;
    }

    // The first cell that differs from the screen in memory, or -1.
    long mismatch(const uint8_t *cells) const
    {
#if __STDC_HOSTED__
        // The fast path for the host's long streams; a kernel has no memcmp.
        if (__builtin_memcmp(cells, cell, sizeof cell) == 0)
            return -1;
#endif
        for (size_t i = 0; i < sizeof cell; ++i)
            if (cells[i] != (&cell[0][0][0])[i])
                return static_cast<long>(i / 2);
        return -1;
    }

    void clear_row(size_t r)
    {
        if (r >= ROWS)
            return;
        for (size_t c = 0; c < COLS; ++c) {
            cell[r][c][0] = ' ';
            cell[r][c][1] = color;
        }
    }

    void clear()
    {
        for (size_t r = 0; r < ROWS; ++r)
            clear_row(r);
    }

    void newline()
    {
        col = 0;
        if (row + 1 < ROWS) {
            row += 1;
            return;
        }
        for (size_t r = 1; r < ROWS; ++r)
            for (size_t c = 0; c < COLS; ++c) {
                cell[r - 1][c][0] = cell[r][c][0];
                cell[r - 1][c][1] = cell[r][c][1];
            }
        clear_row(ROWS - 1);
    }

    void put(uint8_t ch)
    {
        if (ch == '\n') {
            newline();
            return;
        }
        if (col == COLS)
            newline();
        cell[row][col][0] = ch;
        cell[row][col][1] = color;
        col += 1;
    }

    void put_str(const char *s)
    {
        while (*s)
            put(static_cast<uint8_t>(*s++));
    }

    void set_color(unsigned foreground, unsigned background)
    {
        color = static_cast<uint8_t>((foreground + 16 * background) % 256);
    }
};
