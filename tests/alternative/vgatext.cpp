// SPDX-License-Identifier: MIT
// A second console, built from the same header, for the test suites only.
// It does what kernel/vgatext.cpp does but is written the plain way, on
// purpose: print_str and print_text call the exported print_char,
// print_char calls print_newline, every step reads the globals again, and
// rows are simple loops of 2-byte cells. `make test` runs every suite that checks the
// console's contract against it too, so that no suite can come to depend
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

static const size_t WIDTH = 80;
static const size_t HEIGHT = 25;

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

CONSOLE_OPERATION void print_newline(void)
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

CONSOLE_OPERATION void print_char(char c)
{
    if (c == '\n') {
        print_newline();
        return;
    }
    if (col >= WIDTH)
        print_newline();
    *cell_at(col, row) = Char{static_cast<uint8_t>(c), color};
    col++;
}

CONSOLE_OPERATION void print_str(const char *text)
{
    for (const char *p = text; *p != '\0'; p++)
        print_char(*p);
}

CONSOLE_OPERATION void print_text(const char *text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        print_char(text[i]);
}

CONSOLE_OPERATION void print_set_color(uint8_t fg, uint8_t bg)
{
    color = static_cast<uint8_t>(fg + (bg << 4));
}
