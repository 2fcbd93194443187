// SPDX-License-Identifier: MIT
// An independent model of the console, written from its described
// behaviour rather than from its code: a grid of separate glyph and
// attribute bytes and a cursor. The host tests, the fuzzer and the emulator
// test kernel all compare the console with it, so it uses nothing but
// <stddef.h> and <stdint.h> and runs freestanding too.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Model {
    static constexpr size_t COLS = 80;
    static constexpr size_t ROWS = 25;

    uint8_t glyph[ROWS][COLS];
    uint8_t attr[ROWS][COLS];
    size_t row;
    size_t col;
    uint8_t color;

    // Takes the screen as it stands in memory and the cursor and colour.
    void load(const uint8_t *cells, size_t at_row, size_t at_col, uint8_t at_color)
    {
        for (size_t r = 0; r < ROWS; ++r)
            for (size_t c = 0; c < COLS; ++c) {
                glyph[r][c] = cells[2 * (r * COLS + c)];
                attr[r][c] = cells[2 * (r * COLS + c) + 1];
            }
        row = at_row;
        col = at_col;
        color = at_color;
    }

    // The first cell that differs from the screen in memory, or -1.
    long mismatch(const uint8_t *cells) const
    {
        for (size_t r = 0; r < ROWS; ++r)
            for (size_t c = 0; c < COLS; ++c)
                if (cells[2 * (r * COLS + c)] != glyph[r][c] ||
                    cells[2 * (r * COLS + c) + 1] != attr[r][c])
                    return static_cast<long>(r * COLS + c);
        return -1;
    }

    void clear_row(size_t r)
    {
        if (r >= ROWS)
            return;
        for (size_t c = 0; c < COLS; ++c) {
            glyph[r][c] = ' ';
            attr[r][c] = color;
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
                glyph[r - 1][c] = glyph[r][c];
                attr[r - 1][c] = attr[r][c];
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
        glyph[row][col] = ch;
        attr[row][col] = color;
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
