// SPDX-License-Identifier: MIT
// The demo kernel: shows what the console does on a real text screen, or
// on the framebuffer GRUB gives it under UEFI, with a grid of as many
// cells as it holds, then writes what is typed on the keyboard through it.

#include <stddef.h>
#include <stdint.h>

#include "../kernel/print_format.h"
#include "../kernel/vgacursor.h"
#include "../kernel/vgaserial.h"
#include "../kernel/vgaterm.h"
#include "../kernel/vgatext-fb.h"
#include "io.h"
#include "keyboard.h"

namespace {

constexpr size_t SCROLL_LINES = 40;

bool on_framebuffer = false;
bool in_font = false; // the 16x32 font set

// A full grid's cells and record, for framebuffers up to 1920x1200.
uint64_t grid_memory[PRINT_GRID_BYTES(1920, 1200, 1) / sizeof(uint64_t)];

void banner()
{
    // Exactly a row: the wrap is deferred, so the '\n' after it breaks the
    // line once.
    char title[80];
    print_snformat(title, sizeof title,
                   "  vostel vgatext: %zux%zu colour text console for x86-64 kernels",
                   print_columns, print_rows);
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
    print_format("%-*s\n", static_cast<int>(print_columns), title);
}

// All 16 x 16 foreground and background pairs, one background a row.
void colour_table()
{
    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    print_str("  bg\\fg");
    for (unsigned fg = 0; fg < 16; ++fg)
        print_format("  %X ", fg);
    print_char('\n');
    for (uint8_t bg = 0; bg < 16; ++bg) {
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        print_format("     %X ", static_cast<unsigned>(bg));
        for (uint8_t fg = 0; fg < 16; ++fg) {
            print_set_color(fg, bg);
            print_str(" Ab ");
        }
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        print_char('\n');
    }
}

// A horizontal line of the box, n cells long.
void rule(int n)
{
    for (int i = 0; i < n; ++i)
        print_term_str("\xE2\x94\x80");
}

// A row of the box: its left edge, then the cursor at column 3.
void box_row()
{
    print_term_str("\x1b[33m\xE2\x94\x82\x1b[m ");
}

// Its right edge, at column 78, and the next row.
void box_row_end()
{
    print_term_str("\x1b[m\x1b[33m\x1b[78G\xE2\x94\x82\r\n");
}

// 74 cells of xterm's 256 colours as backgrounds: 50 of the cube's 216,
// evenly spread, and its 24 greys.
void colour_strip()
{
    box_row();
    char sgr[24];
    for (unsigned i = 0; i < 74; ++i) {
        const unsigned n = i < 50 ? 16 + i * 215 / 49 : 232 + (i - 50);
        print_term(sgr, print_snformat(sgr, sizeof sgr, "\x1b[48;5;%um ", n));
    }
    box_row_end();
}

// 74 cells of a 24-bit gradient, red to blue through green, each a
// colour of its own.
void gradient()
{
    box_row();
    char sgr[32];
    for (unsigned i = 0; i < 74; ++i) {
        const unsigned t = i * 510 / 73; // 0 to 510
        const unsigned red = t < 255 ? 255 - t : 0, green = t < 255 ? t : 510 - t,
                       blue = t < 255 ? 0 : t - 255;
        print_term(sgr, print_snformat(sgr, sizeof sgr, "\x1b[48;2;%u;%u;%um ", red, green, blue));
    }
    box_row_end();
}

// Through the terminal layer, as a program's output would come: a box in
// UTF-8 with 256-colour and 24-bit SGR and the attributes inside it,
// placed with CHA; on a framebuffer, which shows them as themselves, a
// strip of the 256 colours and a 24-bit gradient too.
void terminal_box()
{
    print_term_str("\x1b[33m\xE2\x94\x8C\xE2\x94\x80 print_term ");
    rule(63);
    print_term_str("\xE2\x94\x90\r\n");
    box_row();
    print_term_str(
        "\x1b[38;5;196m256\x1b[38;5;208m-\x1b[38;5;226mcol\x1b[38;5;46mour\x1b[m "
        "\x1b[38;2;80;160;255mand 24-bit\x1b[m SGR, \x1b[1mbold\x1b[22m, \x1b[7mreverse\x1b[27m, "
        "\x1b[4munderline\x1b[24m, UTF-8: \xC3\xA9 \xCF\x80 "
        "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88");
    box_row_end();
    if (in_font) {
        // Letters beyond code page 437, which the font has.
        box_row();
        print_term_str("Latin \xC5\x91\xC4\x8D\xC5\xA1\xC5\xBE \xE2\x82\xAC, Greek "
                       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC, "
                       "Cyrillic \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8"
                       "\xD1\x86\xD0\xB0, in the 16x32 font");
        box_row_end();
    }
    if (on_framebuffer && print_rows > 25) {
        colour_strip();
        gradient();
    }
    print_term_str("\x1b[33m\xE2\x94\x94");
    rule(76);
    print_term_str("\xE2\x94\x98\x1b[m\r\n");
}

// A status line on the grid's last row, placed with CUP and filled with
// EL in its colour; the cursor saved and restored around it.
void status_line(size_t lines)
{
    char text[160];
    const size_t n = print_snformat(
        text, sizeof text,
        "\x1b"
        "7\x1b[%zu;1H\x1b[30;46m vostel demo  %zux%zu  %zu lines scrolled before this page\x1b[K"
        "\x1b[m\x1b"
        "8",
        print_rows, print_columns, print_rows, lines);
    print_term(text, n);
}

uint8_t foreground = PRINT_COLOR_WHITE, background = PRINT_COLOR_BLACK;

void set_colors(uint8_t fg, uint8_t bg)
{
    foreground = fg % 16;
    background = bg % 16;
    print_set_color(foreground, background);
}

// F1 and F2 step one colour and pass over the other, so that typed text
// never turns invisible.
void step_foreground()
{
    const uint8_t next = (foreground + 1) % 16;
    set_colors(next == background ? next + 1 : next, background);
}

void step_background()
{
    const uint8_t next = (background + 1) % 16;
    set_colors(foreground, next == foreground ? next + 1 : next);
}

// Backspace: back one cell on this row, and blank it. A full row's cursor
// (past the last column) steps back into its last cell; at column 0
// nothing happens.
void erase()
{
    if (col == 0)
        return;
    --col;
    print_char(' ');
    --col;
}

// Every key press goes through the console; each is logged on the debug
// port once it has been handled, for the emulator test.
[[noreturn]] void type_on_the_console()
{
    for (;;) {
        // The cursor after the prompt: the hardware's blinking one on the
        // text screen, the one the console draws on a framebuffer.
        print_cursor_move();
        print_cursor_show();
        const Key key = keyboard_next();
        switch (key.kind) {
        case KEY_BYTE:
            if (key.byte == '\b')
                erase();
            else
                print_char(static_cast<char>(key.byte));
            break;
        case KEY_F1:
            step_foreground();
            break;
        case KEY_F2:
            step_background();
            break;
        case KEY_F3:
            print_clear();
            row = 0;
            col = 0;
            break;
        case KEY_F4:
            set_colors(PRINT_COLOR_WHITE, PRINT_COLOR_BLACK);
            break;
        case KEY_NONE:
            break;
        }
        debug_write("vostel-demo: key\n");
    }
}

constexpr uint32_t MULTIBOOT2_MAGIC = 0x36D76289; // in eax, from the boot loader

} // namespace

extern "C" void kernel_main(uint32_t magic, uint32_t info)
{
    // All it prints goes to COM1 too, where there is one.
    print_serial_attach(0x3F8);
    // The boot information's physical address, mapped at itself by the
    // boot code; GRUB's framebuffer tag with as many cells as fit at
    // scale 1, or at 2 on a larger screen, or 80x25; or the text screen.
    const void *boot_information =
        reinterpret_cast<const void *>( // NOLINT(performance-no-int-to-ptr)
            static_cast<uintptr_t>(info));
    if (magic == MULTIBOOT2_MAGIC) {
        int result = PRINT_FRAMEBUFFER_MEMORY;
        for (unsigned scale = 1; scale <= 2 && result == PRINT_FRAMEBUFFER_MEMORY; ++scale)
            result = print_attach_multiboot2_grid(boot_information, scale, grid_memory,
                                                  sizeof grid_memory);
        if (result == PRINT_FRAMEBUFFER_MEMORY || result == PRINT_FRAMEBUFFER_SCALE)
            result = print_attach_multiboot2(boot_information);
        on_framebuffer = result == PRINT_FRAMEBUFFER_ATTACHED;
        // At 1920x1080 and up, glyphs of 8x16 are small: the 16x32 font.
        if (on_framebuffer && print_columns >= 240 && print_rows >= 67)
            in_font = print_set_font(print_font_16x32, print_font_16x32_size) == PRINT_FONT_SET;
    }
    if (!on_framebuffer)
        print_cursor_hide(); // while the page is drawn

    // Enough lines to scroll the screen many times over.
    print_set_color(PRINT_COLOR_LIGHT_GREEN, PRINT_COLOR_BLACK);
    print_clear();
    for (size_t line = 1; line <= SCROLL_LINES; ++line)
        print_format("scrolling: line %zu\n", line);

    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    print_clear();
    row = 0;
    col = 0;
    banner();
    colour_table();

    terminal_box();

    print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLACK);
    print_str("This paragraph has no line breaks of its own: the console wraps it at the end "
              "of each row, and a row's last character leaves no empty line behind it.");
    status_line(SCROLL_LINES);

    print_set_color(PRINT_COLOR_BLACK, PRINT_COLOR_LIGHT_GRAY);
    print_str("\n Type here.  F1/F2 foreground/background  F3 clear  F4 white on black ");
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLACK);
    print_char('\n');

    debug_write("vostel-demo: ready\n");
    type_on_the_console();
}
