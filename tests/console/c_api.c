/* SPDX-License-Identifier: MIT */
/* The console through its header from plain C: every operation, variable
 * and a colour constant, as a kernel written in C uses them. */

#include "vgatext.h"

#define EXPECT(cond)                  \
    do {                              \
        if (!(cond))                  \
            return "c_api.c: " #cond; \
    } while (0)

/* Runs the console on the given screen; returns the first failed
 * expectation, or NULL. */
const char *c_api_check(Char *screen)
{
    size_t i;

    buffer = screen;
    row = 0;
    col = 0;
    print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
    EXPECT(color == 0x1E);

    print_clear();
    for (i = 0; i < 80 * 25; ++i)
        EXPECT(screen[i].character == ' ' && screen[i].color == 0x1E);

    print_str("C!");
    print_char('\n');
    print_char('x');
    EXPECT(screen[0].character == 'C' && screen[1].character == '!');
    EXPECT(screen[80].character == 'x' && screen[80].color == 0x1E);
    EXPECT(row == 1 && col == 1);

    print_newline();
    EXPECT(row == 2 && col == 0);

    print_text("a\0b", 3);
    EXPECT(screen[160].character == 'a' && screen[161].character == 0);
    EXPECT(screen[162].character == 'b' && row == 2 && col == 3);
    print_newline();

    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLACK);
    clear_row(1);
    EXPECT(screen[80].character == ' ' && screen[80].color == 0x0F);
    EXPECT(screen[0].color == 0x1E);
    return 0;
}
