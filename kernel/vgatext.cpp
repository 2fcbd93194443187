// SPDX-License-Identifier: MIT
// Text console for the 80x25 VGA colour text screen.
//
// The frame buffer is uncached device memory on real hardware: every access
// is a bus transaction and reads are slower still, so rows are cleared and
// scrolled eight bytes at a time, the widest access general registers allow.
// All accesses are volatile so the compiler neither splits nor merges them,
// and never turns a loop into a memset/memcpy call the kernel may not have.
//
// The display here is the text screen, 80x25 and fixed, which shows what
// is stored in it; the rules over it are console-rules.h's, which the
// framebuffer console (vgatext-fb.cpp) builds with a display that draws.

#include "console.h"

namespace {

// The text screen: the display shows the frame buffer's cells as they are
// stored, so a store is all there is.
struct TextScreen {
    static constexpr unsigned ROW_UNROLL = ROW_WORDS;
    static constexpr unsigned SCROLL_UNROLL = ROW_WORDS;
    static constexpr bool PAIRS = true;

    // The cells a call works on, those at buffer, read once; 80x25.
    struct Grid {
        Char *cells;
        static constexpr bool WHOLE_GROUPS = true; // rows of whole groups of four cells
        static constexpr size_t columns() { return NUM_COLS; }
        static constexpr size_t rows() { return NUM_ROWS; }
    };
    static Grid grid() { return Grid{buffer}; }
    // The cursor as the kernel keeps it: within the screen.
    static size_t within(size_t value, size_t) { return value; }
    static void set_cursor(const Grid &, size_t r, size_t c)
    {
        row = r;
        col = c;
    }
    static void set_col(const Grid &, size_t c) { col = c; }
    // Stores a cell or a group of cells at `to`, one of the grid's.
    template <class To, class Value> static void store(To *to, Value value, const Grid &)
    {
        *to = value;
    }
    // After the stores of count glyphs (those given, or blanks) from index
    // on in an attribute: the screen has the 16 colours of `color`, and no
    // pen.
    static void noted(const Grid &, size_t, size_t, const char *, uint8_t) {}
    static void noted_glyph(const Grid &, size_t, uint16_t) {}
    static void noted_code(const Grid &, size_t, uint16_t, uint32_t) {}
    static Grid with_pen(Grid g, unsigned) { return g; }
    // The text screen shows `color` alone: no pen for the mirror.
    static bool pen_of(const Grid &, PrintPen &) { return false; }
    static bool cell_pen(const Grid &, size_t, PrintPen &) { return false; }
    // The colour a cell operation stores in.
    static uint8_t attribute(const Grid &) { return color; }
    // The palette the hardware's DAC has is not ours to change.
    static int set_palette(unsigned index, uint32_t, unsigned) { return index < 258 ? 1 : 0; }
    static void set_colors(const uint32_t *, uint32_t, uint32_t) {}
    // After the stores of count cells of the grid from index on.
    static void stored(const Grid &, size_t, size_t) {}
    // Before the moves of count cells from index `from` to index `to`.
    static void moved(const Grid &, size_t, size_t, size_t) {}
    // Moves a group of cells within the grid.
    template <class To> static void move(To *to, const To *from, const Grid &) { *to = *from; }
    static bool plain_moves(const Grid &) { return true; }
    // After the moves of a scroll of the grid.
    static void scrolled(const Grid &) {}
    // At the end of each operation, once its cells are stored; and at
    // the end of print_char's, which stored one cell, that at index.
    static void show(const Grid &) {}
    static void show_cell(const Grid &, size_t) {}
    // Drawing held, or not: the screen shows each store all the same.
    static void hold(bool) {}
    // The hardware shows the cursor: vgacursor.o sets it.
    static int drawn_cursor(int, int) { return 0; }
};

} // namespace

using Display = TextScreen;
#include "console-rules.h"
