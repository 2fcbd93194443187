// SPDX-License-Identifier: MIT
// A second console, built from the same header, for the test suites only.
// It does what kernel/vgatext.cpp does but is written the plain way, on
// purpose: print_str and print_text go a character at a time through the
// same step as print_char, which calls the newline step, every step reads
// the globals again, and rows are simple loops of 2-byte cells. `make
// test` runs every suite that checks the console's contract against it
// too, so that no suite can come to depend
// on how our own console happens to be built.
//
// Included by vgatext.cpp, the text console, and by vgatext-fb.cpp,
// which gives the operations other names, private to it.
#pragma once

#include "vgatext.h"

#ifndef CONSOLE_OPERATION
#define CONSOLE_OPERATION extern "C"
#endif

Char *buffer = reinterpret_cast<Char *>(0xB8000); // NOLINT(performance-no-int-to-ptr)
size_t col = 0;
size_t row = 0;
uint8_t color = PRINT_COLOR_WHITE + PRINT_COLOR_BLACK * 16;
void (*print_mirror)(const char *, size_t, uint8_t) = nullptr;
void (*print_mirror_pen)(const char *, size_t, uint8_t, const PrintPen *) = nullptr;
const PrintScreenMirror *print_screen_mirror = nullptr;
PrintPen print_pen = {PRINT_COLOR_WHITE, PRINT_COLOR_BLACK, 0};
VGATEXT_GRID_SIZE size_t print_columns = 80;
VGATEXT_GRID_SIZE size_t print_rows = 25;

// The screen's size; on the framebuffer console that builds this file
// again, the grid's size in force, read at every step.
#ifdef SIZE_OF_THE_GRID
#define WIDTH print_columns
#define HEIGHT print_rows
#else
static const size_t WIDTH = 80;
static const size_t HEIGHT = 25;
#endif

static Char *cell_at(size_t x, size_t y)
{
    return &buffer[y * WIDTH + x];
}

// Where the framebuffer console that builds this file keeps more beside
// each cell: told of each cell stored (a glyph, or a blank of an erase
// or a scroll) and each cell copied.
#ifndef STORED
#define STORED(index, blank) ((void)(index), (void)(blank))
#define COPIED(to, from) ((void)(to), (void)(from))
#endif

static void put_cell(size_t x, size_t y, Char value, bool blank)
{
    *cell_at(x, y) = value;
    STORED(y * WIDTH + x, blank);
}

static void copy_cell(size_t x, size_t y, size_t from_x, size_t from_y)
{
    *cell_at(x, y) = *cell_at(from_x, from_y);
    COPIED(y * WIDTH + x, from_y * WIDTH + from_x);
}

static void blank_row(size_t which)
{
    for (size_t x = 0; x < WIDTH; x++)
        put_cell(x, which, Char{' ', color}, true);
}

// What an operation did, once, for a mirror of the screen.
static const PrintScreenMirror *screen()
{
    return print_screen_mirror;
}

CONSOLE_OPERATION void clear_row(size_t which)
{
    if (which >= HEIGHT)
        return;
    blank_row(which);
    if (const PrintScreenMirror *s = screen())
        s->erase(which, 0, WIDTH, color);
}

CONSOLE_OPERATION void print_clear(void)
{
    for (size_t y = 0; y < HEIGHT; y++)
        blank_row(y);
    if (const PrintScreenMirror *s = screen())
        s->erase(0, 0, WIDTH * HEIGHT, color);
}

static void echo_screen(size_t at_row, size_t at_col, const char *text, size_t length,
                        uint8_t in_color)
{
    if (const PrintScreenMirror *s = screen(); s != nullptr && length > 0)
        s->text(at_row, at_col, text, length, in_color);
}

// The pen the cells of an operation with these flags show, for the
// mirror: on the framebuffer console that builds this file, given there;
// here, none.
#ifndef MIRROR_PEN
#define MIRROR_PEN(flags, glyph) \
    ((void)(flags), (void)(glyph), static_cast<const PrintPen *>(nullptr))
#endif

// Each operation's bytes, once, after they are on the screen.
static void echo(const char *text, size_t length, uint8_t in_color, const PrintPen *pen = nullptr)
{
    if (length == 0)
        return;
    if (void (*to_pen)(const char *, size_t, uint8_t, const PrintPen *) = print_mirror_pen;
        to_pen != nullptr) {
        to_pen(text, length, in_color, pen);
        return;
    }
    void (*to)(const char *, size_t, uint8_t) = print_mirror;
    if (to != nullptr)
        to(text, length, in_color);
}

// The pen a cell shows, for the screen mode: on the framebuffer console
// that builds this file, given there; here, none.
#ifndef CELL_PEN
#define CELL_PEN(index, pen) ((void)(index), (void)(pen), false)
#endif

extern "C" int print_cell_pen(size_t at_row, size_t at_col, PrintPen *pen)
{
    if (at_row >= HEIGHT || at_col >= WIDTH)
        return 0;
    return CELL_PEN(at_row * WIDTH + at_col, pen) ? 1 : 0;
}

extern "C" void print_mirrored(const char *text, size_t length, unsigned flags)
{
    echo(text, length, color, MIRROR_PEN(flags, false));
}

// Out of line, as a plain build leaves it: the caller reads col and row
// again after it.
[[gnu::noinline]] static void newline_only()
{
    col = 0;
    if (row + 1 < HEIGHT) {
        row++;
        return;
    }
    for (size_t y = 1; y < HEIGHT; y++)
        for (size_t x = 0; x < WIDTH; x++)
            copy_cell(x, y - 1, x, y);
    blank_row(HEIGHT - 1);
}

CONSOLE_OPERATION void print_newline(void)
{
    const uint8_t was = color;
    const size_t at_row = row, at_col = col;
    newline_only();
    echo("\n", 1, was);
    echo_screen(at_row, at_col, "\n", 1, was);
}

static void put_char(char c)
{
    if (c == '\n') {
        newline_only();
        return;
    }
    if (col >= WIDTH)
        newline_only();
    *cell_at(col, row) = Char{static_cast<uint8_t>(c), color};
    STORED(row * WIDTH + col, false);
    col++;
}

CONSOLE_OPERATION void print_char(char c)
{
    const uint8_t was = color;
    const size_t at_row = row, at_col = col;
    put_char(c);
    echo(&c, 1, was);
    echo_screen(at_row, at_col, &c, 1, was);
}

CONSOLE_OPERATION void print_str(const char *text)
{
    const uint8_t was = color;
    const size_t at_row = row, at_col = col;
    size_t n = 0;
    for (const char *p = text; *p != '\0'; p++, n++)
        put_char(*p);
    echo(text, n, was);
    echo_screen(at_row, at_col, text, n, was);
}

CONSOLE_OPERATION void print_text(const char *text, size_t length)
{
    const uint8_t was = color;
    const size_t at_row = row, at_col = col;
    for (size_t i = 0; i < length; i++)
        put_char(text[i]);
    echo(text, length, was);
    echo_screen(at_row, at_col, text, length, was);
}

CONSOLE_OPERATION void print_set_color(uint8_t fg, uint8_t bg)
{
    color = static_cast<uint8_t>(fg + (bg << 4));
    print_pen.foreground = color % 16;
    print_pen.background = color / 16;
    print_pen.attributes = 0;
}

// The cell operations, a cell at a time, with no drawing of their own to
// hold.
CONSOLE_OPERATION size_t print_glyphs(size_t at_row, size_t at_col, const char *glyphs,
                                      size_t length, unsigned flags)
{
    if (at_row >= HEIGHT || at_col >= WIDTH)
        return 0;
    const uint8_t was = color;
    size_t n = 0;
    while (n < length && at_col + n < WIDTH) {
        const bool printable = glyphs[n] >= 0x20 && glyphs[n] < 0x7F;
        if ((flags & PRINT_PRINTABLE) != 0 && !printable)
            break;
        put_cell(at_col + n, at_row, Char{static_cast<uint8_t>(glyphs[n]), was}, false);
        n++;
    }
    echo(glyphs, n, was, MIRROR_PEN(flags, true));
    if (const PrintScreenMirror *s = screen(); s != nullptr && n > 0)
        s->glyphs(at_row, at_col, glyphs, n, was);
    return n;
}

CONSOLE_OPERATION void print_erase(size_t at_row, size_t at_col, size_t count, unsigned)
{
    if (at_row >= HEIGHT || at_col >= WIDTH)
        return;
    const size_t first = at_row * WIDTH + at_col;
    size_t i = first;
    for (; count > 0 && i < WIDTH * HEIGHT; i++, count--)
        put_cell(i % WIDTH, i / WIDTH, Char{' ', color}, true);
    if (const PrintScreenMirror *s = screen(); s != nullptr && i > first)
        s->erase(at_row, at_col, i - first, color);
}

CONSOLE_OPERATION void print_move(size_t at_row, size_t to, size_t from, size_t count, unsigned)
{
    if (at_row >= HEIGHT || to >= WIDTH || from >= WIDTH)
        return;
    size_t n = 0;
    while (n < count && to + n < WIDTH && from + n < WIDTH)
        n++;
    if (to < from)
        for (size_t i = 0; i < n; i++)
            copy_cell(to + i, at_row, from + i, at_row);
    else
        for (size_t i = n; i > 0; i--)
            copy_cell(to + i - 1, at_row, from + i - 1, at_row);
    if (const PrintScreenMirror *s = screen(); s != nullptr && n > 0 && to != from)
        s->move(at_row, to, from, n);
}

// Rows one at a time, each a line further, as many times as lines, or as
// rows there are: after that every row is blank.
CONSOLE_OPERATION void print_scroll_up(size_t top, size_t end, size_t lines, unsigned)
{
    if (end > HEIGHT)
        end = HEIGHT;
    size_t k = 0;
    for (; k < lines && top + k < end; k++) {
        for (size_t y = top; y + 1 < end; y++)
            for (size_t x = 0; x < WIDTH; x++)
                copy_cell(x, y, x, y + 1);
        blank_row(end - 1);
    }
    if (const PrintScreenMirror *s = screen(); s != nullptr && k > 0)
        s->scroll(top, end, k, 0, color);
}

CONSOLE_OPERATION void print_scroll_down(size_t top, size_t end, size_t lines, unsigned)
{
    if (end > HEIGHT)
        end = HEIGHT;
    size_t k = 0;
    for (; k < lines && top + k < end; k++) {
        for (size_t y = end - 1; y > top; y--)
            for (size_t x = 0; x < WIDTH; x++)
                copy_cell(x, y, x, y - 1);
        blank_row(top);
    }
    if (const PrintScreenMirror *s = screen(); s != nullptr && k > 0)
        s->scroll(top, end, k, 1, color);
}

CONSOLE_OPERATION void print_show(void) {}
CONSOLE_OPERATION void print_hold(void) {}
CONSOLE_OPERATION void print_done(void) {}
