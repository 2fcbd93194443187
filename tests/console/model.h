// SPDX-License-Identifier: MIT
// An independent model of the console, written from its described
// behaviour rather than from its code: a grid of cells and a cursor. The
// host tests, the fuzzer and the emulator test kernel all compare the
// console with it, so it uses nothing but <stddef.h> and <stdint.h> and
// runs freestanding too.
#pragma once

#include <stddef.h>
#include <stdint.h>

// A grid of up to MAX_CELLS cells, 80x25 unless resized, as the console's
// grid may be on a framebuffer.
template <size_t MAX_CELLS> struct GridModel {
    size_t cols = 80;
    size_t rows = 25;
    // Laid out as the frame buffer is, row-major, glyph then attribute,
    // so that the comparison after every step of a long stream is one
    // memcmp.
    uint8_t cell[MAX_CELLS][2];
    size_t row;
    size_t col;
    uint8_t color;

    size_t cells() const { return cols * rows; }
    const uint8_t *bytes() const { return &cell[0][0]; }
    uint8_t *at(size_t r, size_t c) { return cell[r * cols + c]; }
    const uint8_t *at(size_t r, size_t c) const { return cell[r * cols + c]; }

    // Takes the screen as it stands in memory and the cursor and colour.
    void load(const uint8_t *cells_in_memory, size_t at_row, size_t at_col, uint8_t at_color)
    {
        for (size_t i = 0; i < 2 * cells(); ++i)
            (&cell[0][0])[i] = cells_in_memory[i];
        row = at_row;
        col = at_col;
        color = at_color;
    }

    // The first cell that differs from the screen in memory, or -1.
    long mismatch(const uint8_t *cells_in_memory) const
    {
#if __STDC_HOSTED__
        // The fast path for the host's long streams; a kernel has no memcmp.
        if (__builtin_memcmp(cells_in_memory, cell, 2 * cells()) == 0)
            return -1;
#endif
        for (size_t i = 0; i < 2 * cells(); ++i)
            if (cells_in_memory[i] != (&cell[0][0])[i])
                return static_cast<long>(i / 2);
        return -1;
    }

    void clear_row(size_t r)
    {
        if (r >= rows)
            return;
        for (size_t c = 0; c < cols; ++c) {
            at(r, c)[0] = ' ';
            at(r, c)[1] = color;
        }
    }

    void clear()
    {
        for (size_t r = 0; r < rows; ++r)
            clear_row(r);
    }

    void newline()
    {
        col = 0;
        if (row + 1 < rows) {
            row += 1;
            return;
        }
        for (size_t r = 1; r < rows; ++r)
            for (size_t c = 0; c < cols; ++c) {
                at(r - 1, c)[0] = at(r, c)[0];
                at(r - 1, c)[1] = at(r, c)[1];
            }
        clear_row(rows - 1);
    }

    void put(uint8_t ch)
    {
        if (ch == '\n') {
            newline();
            return;
        }
        if (col == cols)
            newline();
        at(row, col)[0] = ch;
        at(row, col)[1] = color;
        col += 1;
    }

    void put_str(const char *s)
    {
        while (*s)
            put(static_cast<uint8_t>(*s++));
    }

    // The cell operations, at the place given; the cursor stays.
    // With printable_only, up to the first byte outside 0x20-0x7E.
    size_t glyphs(size_t r, size_t c, const char *text, size_t length, bool printable_only = false)
    {
        size_t n = 0;
        for (; r < rows && c + n < cols && n < length; ++n) {
            const auto b = static_cast<uint8_t>(text[n]);
            if (printable_only && (b < 0x20 || b > 0x7E))
                break;
            at(r, c + n)[0] = static_cast<uint8_t>(text[n]);
            at(r, c + n)[1] = color;
        }
        return n;
    }

    void erase(size_t r, size_t c, size_t count)
    {
        if (r >= rows || c >= cols)
            return;
        for (size_t i = r * cols + c; count > 0 && i < cells(); ++i, --count) {
            cell[i][0] = ' ';
            cell[i][1] = color;
        }
    }

    void move(size_t r, size_t to, size_t from, size_t count)
    {
        if (r >= rows || to >= cols || from >= cols)
            return;
        size_t n = 0;
        while (n < count && to + n < cols && from + n < cols)
            ++n;
        // As through a buffer: the side that is read first goes first.
        for (size_t k = 0; k < n; ++k) {
            const size_t i = to < from ? k : n - 1 - k;
            at(r, to + i)[0] = at(r, from + i)[0];
            at(r, to + i)[1] = at(r, from + i)[1];
        }
    }

    // Rows top..end-1 by lines, up or down, the rows left behind blank.
    void scroll(size_t top, size_t end, size_t lines, bool up)
    {
        if (end > rows)
            end = rows;
        if (top >= end || lines == 0)
            return;
        if (lines > end - top)
            lines = end - top;
        const size_t kept = end - top - lines;
        for (size_t k = 0; k < kept; ++k) {
            const size_t to = up ? top + k : end - 1 - k;
            const size_t from = up ? to + lines : to - lines;
            for (size_t c = 0; c < cols; ++c) {
                at(to, c)[0] = at(from, c)[0];
                at(to, c)[1] = at(from, c)[1];
            }
        }
        for (size_t k = 0; k < lines; ++k)
            clear_row(up ? end - 1 - k : top + k);
    }

    void set_color(unsigned foreground, unsigned background)
    {
        color = static_cast<uint8_t>((foreground + 16 * background) % 256);
    }
};

using Model = GridModel<80 * 25>;

// What attaching a grid of cols x rows makes of the cells of `from`, in
// `to`, another model: the rows up to the cursor's that fit, at the top
// left, each cut or padded with cells never printed (zero), and the rows
// below so too; the cursor on the same cell of the same line.
template <class To, class From> void lay_out(const From &from, To &to, size_t cols, size_t rows)
{
    const size_t dropped = from.row >= rows ? from.row + 1 - rows : 0;
    to.cols = cols;
    to.rows = rows;
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < cols; ++c) {
            const bool kept = r + dropped < from.rows && c < from.cols;
            to.at(r, c)[0] = kept ? from.at(r + dropped, c)[0] : 0;
            to.at(r, c)[1] = kept ? from.at(r + dropped, c)[1] : 0;
        }
    to.row = from.row - dropped;
    to.col = from.col < cols ? from.col : cols;
    to.color = from.color;
}
