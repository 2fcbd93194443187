// SPDX-License-Identifier: MIT
// A random stream for the serial screen mode in the test kernel: what
// programs write to the terminal layer (text, UTF-8, controls, moves,
// erases, edits, scroll regions, SGR in both forms, escapes, modes,
// sequences it ignores, and bytes of any value), in calls split anywhere,
// with the console's own calls and cell operations between them.
// Freestanding: the kernel builds it as it is.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vgaterm.h"
#include "vgatext.h"

namespace screen_stream {

struct Random {
    uint64_t state;

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state >> 16);
    }
    unsigned below(unsigned n) { return next() % n; }
};

// A piece being written: at most CAPACITY bytes.
struct Piece {
    static constexpr size_t CAPACITY = 96;
    char bytes[CAPACITY];
    size_t length = 0;

    void add(const char *text)
    {
        while (*text != '\0' && length < CAPACITY)
            bytes[length++] = *text++;
    }
    void add(char c)
    {
        if (length < CAPACITY)
            bytes[length++] = c;
    }
    void number(unsigned n)
    {
        char digits[10];
        size_t k = 0;
        do
            digits[k++] = static_cast<char>('0' + n % 10);
        while ((n /= 10) != 0);
        while (k > 0)
            add(digits[--k]);
    }
};

// A parameter: missing, 0, small, near the edges, or past them.
inline void parameter(Random &r, Piece &p)
{
    switch (r.below(6)) {
    case 0:
        return;
    case 1:
        p.number(0);
        return;
    case 2:
        p.number(20 + r.below(70));
        return;
    case 3:
        p.number(100000 + r.below(100));
        return;
    default:
        p.number(1 + r.below(12));
        return;
    }
}

inline void piece(Random &r, Piece &p)
{
    static const char *const WORDS[] = {
        "hello",    "kernel",     "a",
        "-- ok --", "0123456789", "The quick brown fox jumps over the lazy dog"};
    static const char *const CHARACTERS[] = {"é", "ü", "─", "│", "┌", "╬", "█", "░",
                                             "π", "Σ", "≤", "€", "◙", "☺", "→", "\xff"};
    static const char *const OTHERS[] = {"\x1b"
                                         "7",
                                         "\x1b"
                                         "8",
                                         "\x1b"
                                         "D",
                                         "\x1b"
                                         "E",
                                         "\x1bM",
                                         "\x1b(0",
                                         "\x1b(B",
                                         "\x1b[?7l",
                                         "\x1b[?7h",
                                         "\x1b[?25l",
                                         "\x1b[?25h",
                                         "\x1b]0;title\a",
                                         "\x1b[?9999h",
                                         "\x1b[6n",
                                         "\x1bP1$q\x1b\\",
                                         "\x1b[>c",
                                         "\x1b%@",
                                         "\x1b%G"};
    switch (r.below(12)) {
    case 0:
    case 1:
        p.add(WORDS[r.below(6)]);
        return;
    case 2:
        p.add(CHARACTERS[r.below(16)]);
        return;
    case 3:
        p.add("\r\n\b\t\n"[r.below(5)]);
        return;
    case 4: // CUP, HVP
        p.add("\x1b[");
        parameter(r, p);
        p.add(';');
        parameter(r, p);
        p.add(r.below(2) != 0 ? 'H' : 'f');
        return;
    case 5: // the moves and the edits
        p.add("\x1b[");
        parameter(r, p);
        p.add("ABCDEFGd`aeJKX@PLMSTb"[r.below(21)]);
        return;
    case 6: // a scroll region, or none
        p.add("\x1b[");
        if (r.below(4) != 0) {
            const unsigned top = 1 + r.below(20);
            p.number(top);
            p.add(';');
            p.number(top + 1 + r.below(8));
        }
        p.add('r');
        return;
    case 7: { // SGR, ; and : forms
        p.add("\x1b[");
        static const char *const CODES[] = {"0",
                                            "1",
                                            "22",
                                            "7",
                                            "27",
                                            "31",
                                            "37",
                                            "39",
                                            "42",
                                            "49",
                                            "93",
                                            "104",
                                            "38;5;196",
                                            "48:5:22",
                                            "38;2;10;200;30",
                                            "48:2::90:9:255"};
        for (unsigned n = 1 + r.below(3); n > 0; --n) {
            p.add(CODES[r.below(16)]);
            if (n > 1)
                p.add(';');
        }
        p.add('m');
        return;
    }
    case 8:
        p.add(OTHERS[r.below(18)]);
        return;
    case 9: // any bytes
        for (unsigned n = 1 + r.below(12); n > 0; --n)
            p.add(static_cast<char>(r.next()));
        return;
    default: // long text, to wrap and scroll
        for (unsigned n = r.below(5); n > 0; --n)
            p.add(WORDS[r.below(6)]);
        return;
    }
}

// One of the console's own calls, or a cell operation, at any place.
inline void console_call(Random &r)
{
    const size_t columns = print_columns, rows = print_rows;
    switch (r.below(10)) {
    case 0:
        print_str("a line of the console's own\n");
        return;
    case 1:
        print_char(static_cast<char>(r.next()));
        return;
    case 2:
        print_set_color(static_cast<uint8_t>(r.below(16)), static_cast<uint8_t>(r.below(16)));
        return;
    case 3:
        clear_row(r.below(static_cast<unsigned>(rows) + 2));
        return;
    case 4:
        row = r.below(static_cast<unsigned>(rows));
        col = r.below(static_cast<unsigned>(columns) + 1);
        return;
    case 5:
        print_erase(r.below(static_cast<unsigned>(rows)), r.below(static_cast<unsigned>(columns)),
                    r.below(300), 0);
        return;
    case 6:
        print_move(r.below(static_cast<unsigned>(rows)), r.below(static_cast<unsigned>(columns)),
                   r.below(static_cast<unsigned>(columns)), r.below(static_cast<unsigned>(columns)),
                   PRINT_HELD);
        return;
    case 7:
        print_scroll_up(r.below(static_cast<unsigned>(rows)),
                        r.below(static_cast<unsigned>(rows) + 3), r.below(5), 0);
        return;
    case 8:
        print_scroll_down(r.below(static_cast<unsigned>(rows)),
                          r.below(static_cast<unsigned>(rows) + 3), r.below(5), PRINT_HELD);
        return;
    default:
        print_text("two\nlines\n", 10);
        return;
    }
}

// `pieces` pieces, a third of them the console's; each terminal piece in
// two calls, split anywhere; a last, empty call leaves the cursor shown.
inline void run(Random &r, int pieces)
{
    for (int i = 0; i < pieces; ++i) {
        if (r.below(3) == 0) {
            console_call(r);
            continue;
        }
        Piece p;
        piece(r, p);
        const size_t split = r.below(static_cast<unsigned>(p.length) + 1);
        print_term(p.bytes, split);
        print_term(p.bytes + split, p.length - split);
    }
    print_term("", 0);
}

} // namespace screen_stream
