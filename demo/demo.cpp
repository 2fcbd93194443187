// SPDX-License-Identifier: MIT
// The demo kernel: shows what the console does on a real text screen.

#include <stddef.h>
#include <stdint.h>

#include "../kernel/vgatext.h"
#include "io.h"

namespace {

constexpr size_t SCROLL_LINES = 40;

void print_number(size_t n)
{
    char digits[24];
    size_t i = sizeof digits;
    digits[--i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    print_str(digits + i);
}

void print_hex_digit(uint8_t n)
{
    print_char("0123456789ABCDEF"[n & 0xF]);
}

// The blinking hardware cursor is the CRT controller's; the console never
// moves it, so the demo hides it (cursor start register, bit 5).
void hide_hardware_cursor()
{
    outb(0x3D4, 0x0A);
    outb(0x3D5, 0x20);
}

void banner()
{
    // Exactly 80 columns: the wrap is deferred, so the '\n' after it breaks
    // the line once.
    const char *title = "  vostel vgatext: 80x25 colour text console for x86-64 kernels";
    size_t length = 0;
    while (title[length] != '\0')
        ++length;
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
    print_str(title);
    for (; length < 80; ++length)
        print_char(' ');
    print_char('\n');
}

// All 16 x 16 foreground and background pairs, one background a row.
void colour_table()
{
    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    print_str("  bg\\fg");
    for (uint8_t fg = 0; fg < 16; ++fg) {
        print_str("  ");
        print_hex_digit(fg);
        print_char(' ');
    }
    print_char('\n');
    for (uint8_t bg = 0; bg < 16; ++bg) {
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        print_str("     ");
        print_hex_digit(bg);
        print_char(' ');
        for (uint8_t fg = 0; fg < 16; ++fg) {
            print_set_color(fg, bg);
            print_str(" Ab ");
        }
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        print_char('\n');
    }
}

} // namespace

extern "C" void kernel_main(uint32_t, uint32_t)
{
    hide_hardware_cursor();

    // Enough lines to scroll the screen many times over.
    print_set_color(PRINT_COLOR_LIGHT_GREEN, PRINT_COLOR_BLACK);
    print_clear();
    for (size_t line = 1; line <= SCROLL_LINES; ++line) {
        print_str("scrolling: line ");
        print_number(line);
        print_char('\n');
    }

    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    print_clear();
    row = 0;
    col = 0;
    banner();
    colour_table();

    print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLACK);
    print_str("\nThis paragraph has no line breaks of its own: the console wraps it at the "
              "end of each row, and the last character of a row never leaves an empty "
              "line behind it.");
    print_set_color(PRINT_COLOR_LIGHT_CYAN, PRINT_COLOR_BLACK);
    print_str("\n\n");
    print_number(SCROLL_LINES);
    print_str(" lines scrolled up the screen before it was cleared for this page.");

    debug_write("vostel-demo: ready\n");
    for (;;)
        asm volatile("hlt");
}
