// SPDX-License-Identifier: MIT
// The terminal layer's workloads, each as one print_term call and as the
// same screen built with the console's own calls (print_set_color,
// setting row and col, print_text, print_clear), for the benchmarks of
// both objects.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vgaterm.h"
#include "vgatext.h"

// The cursor companion's calls, which the terminal makes for ?25: none
// here. Defined in the one source of each benchmark that includes this.
extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

namespace bench_term {

// The bytes of one workload's print_term call.
constexpr size_t MOST = size_t{1} << 17; // a boot log of 1000 lines too
inline char stream[MOST];
inline size_t length;

inline void add(const char *text, size_t n)
{
    for (size_t i = 0; i < n && length < MOST; ++i)
        stream[length++] = text[i];
}
inline void add(const char *text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    add(text, n);
}
inline void add_number(size_t n)
{
    char digits[20];
    size_t d = 0;
    do {
        digits[d++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (d > 0)
        add(&digits[--d], 1);
}
inline void add_cup(size_t r, size_t c) // from 0, as row and col count
{
    add("\x1b[");
    add_number(r + 1);
    add(";");
    add_number(c + 1);
    add("H");
}
inline void add_sgr(unsigned foreground, unsigned background) // ANSI's numbers
{
    add("\x1b[");
    add_number(30 + foreground);
    add(";");
    add_number(40 + background);
    add("m");
}

// ANSI's order of the eight colours to the console's.
constexpr uint8_t VGA[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The same colours in 24 bits, as the text-mode palette has them, by
// ANSI's numbers; and an SGR of the two.
constexpr unsigned RGB8[8][3] = {{0, 0, 0},   {170, 0, 0},   {0, 170, 0},   {170, 85, 0},
                                 {0, 0, 170}, {170, 0, 170}, {0, 170, 170}, {170, 170, 170}};
inline void add_sgr24(unsigned foreground, unsigned background)
{
    add("\x1b[38;2;");
    for (int k = 0; k < 3; ++k) {
        add_number(RGB8[foreground][k]);
        add(k < 2 ? ";" : ";48;2;");
    }
    for (int k = 0; k < 3; ++k) {
        add_number(RGB8[background][k]);
        add(k < 2 ? ";" : "m");
    }
}

inline const char TEXT80[] =
    "The quick brown fox jumps over the lazy dog while the console counts its writes.";
static_assert(sizeof TEXT80 - 1 == 80);

// A log line of 60 characters, its status in green.
inline const char LOG_LINE[] =
    "\x1b[32m[  OK  ]\x1b[0m Started the journal service: 5120 units in 1.284 s.";
static_assert(sizeof LOG_LINE - 1 - 9 == 60);

inline void log_line_term()
{
    print_term(LOG_LINE, sizeof LOG_LINE - 1);
}
inline void log_line_calls()
{
    print_set_color(PRINT_COLOR_GREEN, PRINT_COLOR_BLACK);
    print_text("[  OK  ]", 8);
    print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
    print_text(" Started the journal service: 5120 units in 1.284 s.", 52);
}

// The boot log: lines of the log text given, each starting with its
// status, the status in green (in 24 bits where asked), from the bottom
// row of a full screen.
inline void boot_log_stream(const char *log, bool rgb = false)
{
    length = 0;
    for (const char *line = log; *line != '\0';) {
        size_t n = 0;
        while (line[n] != '\n' && line[n] != '\0')
            ++n;
        add(rgb ? "[  \x1b[38;2;0;170;0mOK\x1b[39m  ] " : "[  \x1b[32mOK\x1b[39m  ] ");
        add(line + (n > 9 ? 9 : n), n > 9 ? n - 9 : 0);
        if (line[n] == '\n')
            add("\n");
        line += n + (line[n] == '\n');
    }
}
inline void boot_log_calls(const char *log)
{
    for (const char *line = log; *line != '\0';) {
        size_t n = 0;
        while (line[n] != '\n' && line[n] != '\0')
            ++n;
        print_text("[  ", 3);
        print_set_color(PRINT_COLOR_GREEN, PRINT_COLOR_BLACK);
        print_text("OK", 2);
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        print_text("  ] ", 4);
        print_text(line + (n > 9 ? 9 : n), (n > 9 ? n - 9 : 0) + (line[n] == '\n'));
        line += n + (line[n] == '\n');
    }
}

// ESC [ 2 J, ESC [ H and five short lines.
inline const char *const SHORT_LINES[] = {"vostel: console ready\n", "memory: 512 MiB\n",
                                          "cpu0: online\n", "timer: 100 Hz\n", "init: started\n"};
inline void clear_stream()
{
    length = 0;
    add("\x1b[2J\x1b[H");
    for (const char *line : SHORT_LINES)
        add(line);
}
inline void clear_calls()
{
    print_clear();
    row = col = 0;
    for (const char *line : SHORT_LINES)
        print_str(line);
}

// A full-screen text UI: each of the 25 rows placed, coloured, and 80
// characters long.
inline void redraw_stream(bool rgb = false)
{
    length = 0;
    for (size_t r = 0; r < 25; ++r) {
        add_cup(r, 0);
        if (rgb)
            add_sgr24(r % 8, (r + 4) % 8);
        else
            add_sgr(r % 8, (r + 4) % 8);
        add(TEXT80, 80);
    }
}
inline void redraw_calls()
{
    for (size_t r = 0; r < 25; ++r) {
        row = r;
        col = 0;
        print_set_color(VGA[r % 8], VGA[(r + 4) % 8]);
        print_text(TEXT80, 80);
    }
}

// Three fields of a text UI updated: each placed, coloured, 10 characters.
constexpr size_t FIELD_ROWS[3] = {2, 10, 20};
inline void update_stream()
{
    length = 0;
    for (size_t i = 0; i < 3; ++i) {
        add_cup(FIELD_ROWS[i], 30);
        add_sgr(3, 4);
        add("1234567890");
    }
}
inline void update_calls()
{
    for (size_t i = 0; i < 3; ++i) {
        row = FIELD_ROWS[i];
        col = 30;
        print_set_color(VGA[3], VGA[4]);
        print_text("1234567890", 10);
    }
}

// A 40x10 box of line-drawing glyphs (UTF-8), each row placed; in
// colour, yellow on blue, where asked (in 24 bits, or the 16).
inline void box_stream(int colour = 0)
{
    length = 0;
    for (size_t r = 0; r < 10; ++r) {
        add_cup(5 + r, 20);
        if (colour == 16)
            add_sgr(3, 4);
        else if (colour == 24)
            add_sgr24(3, 4);
        const bool edge = r == 0 || r == 9;
        add(r == 0 ? "\xE2\x94\x8C" : r == 9 ? "\xE2\x94\x94" : "\xE2\x94\x82");
        for (size_t c = 0; c < 38; ++c)
            add(edge ? "\xE2\x94\x80" : " ");
        add(r == 0 ? "\xE2\x94\x90" : r == 9 ? "\xE2\x94\x98" : "\xE2\x94\x82");
    }
}
inline void box_calls()
{
    char line[40];
    for (size_t r = 0; r < 10; ++r) {
        const bool edge = r == 0 || r == 9;
        line[0] = static_cast<char>(r == 0 ? 0xDA : r == 9 ? 0xC0 : 0xB3);
        for (size_t c = 1; c < 39; ++c)
            line[c] = static_cast<char>(edge ? 0xC4 : ' ');
        line[39] = static_cast<char>(r == 0 ? 0xBF : r == 9 ? 0xD9 : 0xB3);
        row = 5 + r;
        col = 20;
        print_text(line, 40);
    }
}

inline void term_stream()
{
    print_term(stream, length);
}

} // namespace bench_term
