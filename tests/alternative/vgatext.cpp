// SPDX-License-Identifier: MIT
// A second console, built from the same header, for the test suites only.
// It does what kernel/vgatext.cpp does but is written the plain way, on
// purpose: print_str and print_text go a character at a time through the
// same step as print_char, which calls the newline step, every step reads
// the globals again, and rows are simple loops of 2-byte cells. `make
// test` runs every suite that checks the console's contract against it
// too, so that no suite can come to depend
// on how our own console happens to be built.

#include "vgatext.h"

// tests/alternative/vgatext-fb.cpp builds this file again with the
// operations under other names, private to it.
#ifndef CONSOLE_OPERATION
#define CONSOLE_OPERATION extern "C"
#endif

Char *buffer = reinterpret_cast<Char *>(0xB8000); // NOLINT(performance-no-int-to-ptr)
size_t col = 0;
size_t row = 0;
uint8_t color = PRINT_COLOR_WHITE + PRINT_COLOR_BLACK * 16;
void (*print_mirror)(const char *, size_t, uint8_t) = nullptr;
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

CONSOLE_OPERATION void clear_row(size_t which)
{
    if (which >= HEIGHT)
        return;
    for (size_t x = 0; x < WIDTH; x++)
        *cell_at(x, which) = Char{' ', color};
}

CONSOLE_OPERATION void print_clear(void)
{
    for (size_t y = 0; y < HEIGHT; y++)
        clear_row(y);
}

// Each operation's bytes, once, after they are on the screen.
static void echo(const char *text, size_t length, uint8_t in_color)
{
    void (*to)(const char *, size_t, uint8_t) = print_mirror;
    if (to != nullptr && length > 0)
        to(text, length, in_color);
}

static void newline_only()
{
    col = 0;
    if (row + 1 < HEIGHT) {
        row++;
        return;
    }
    for (size_t y = 1; y < HEIGHT; y++)
        for (size_t x = 0; x < WIDTH; x++)
            *cell_at(x, y - 1) = *cell_at(x, y);
    clear_row(HEIGHT - 1);
}

CONSOLE_OPERATION void print_newline(void)
{
    const uint8_t was = color;
    newline_only();
    echo("\n", 1, was);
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
    col++;
}

CONSOLE_OPERATION void print_char(char c)
{
    const uint8_t was = color;
    put_char(c);
    echo(&c, 1, was);
}

CONSOLE_OPERATION void print_str(const char *text)
{
    const uint8_t was = color;
    size_t n = 0;
    for (const char *p = text; *p != '\0'; p++, n++)
        put_char(*p);
    echo(text, n, was);
}

CONSOLE_OPERATION void print_text(const char *text, size_t length)
{
    const uint8_t was = color;
    for (size_t i = 0; i < length; i++)
        put_char(text[i]);
    echo(text, length, was);
}

CONSOLE_OPERATION void print_set_color(uint8_t fg, uint8_t bg)
{
    color = static_cast<uint8_t>(fg + (bg << 4));
}
