// SPDX-License-Identifier: MIT
// Random streams of what programs write to a terminal: text, UTF-8, the
// controls, the CSI sequences the layer acts on and some it ignores, SGR
// in both forms, escapes, modes. Where libvterm departs from what the
// layer documents, a stream leaves that form out or follows it with what
// makes the two agree (vterm_test.cpp's DEVIATIONS say which).
#pragma once

#include <string>

#include "ops.h"

namespace {

// A stream's pieces.
struct Stream {
    Rng rng;
    std::string bytes;
    bool region = false; // a scroll region smaller than the screen is set
    bool saved = false;  // an ESC 7 came before
    bool lines = false;  // ESC ( 0 is in force
    bool saved_lines = false;
    // SGR's attributes beyond bold and reverse too, for a terminal whose
    // cells are compared with them: underline (21 too), a line through.
    bool attributes = false;
    unsigned rows = 25; // the screen's

    unsigned below(unsigned n) { return static_cast<unsigned>(rng.next() % n); }
    // A parameter: missing, 0, small, near the edges, or huge.
    std::string param()
    {
        switch (below(8)) {
        case 0:
            return "";
        case 1:
            return "0";
        case 2:
            return std::to_string(70 + below(20));
        case 3:
            return std::to_string(20 + below(10));
        case 4:
            return std::to_string(100000 + below(1000));
        default:
            return std::to_string(1 + below(12));
        }
    }
    void csi(const std::string &params, char final) { bytes += "\x1b[" + params + final; }
    void text()
    {
        static const char *const WORDS[] = {"hello",
                                            "kernel",
                                            "a",
                                            "ls",
                                            "0123456789",
                                            "-- ok --",
                                            "The quick brown fox jumps over the lazy dog"};
        bytes += WORDS[below(7)];
    }
    void utf8()
    {
        if (lines)
            return; // see DEVIATIONS
        static const char *const CHARS[] = {"é",      "ü",      "─", "│", "┌", "╬", "█",
                                            "░",      "π",      "Σ", "≤", "°", "·", "€",
                                            "\u0100", "\u00A0", "◙", "☺", "→"};
        bytes += CHARS[below(19)];
    }
    void sgr()
    {
        static const int CODES[] = {0,  1,  22, 7,  27, 30, 31, 32, 33, 34, 35, 36,  37,  39,  40,
                                    41, 42, 43, 44, 45, 46, 47, 49, 90, 93, 97, 100, 104, 107, 4};
        std::string p;
        for (unsigned n = 1 + below(3); n > 0; --n) {
            if (!p.empty())
                p += ';';
            // ITU T.416's colons, or not; each random choice in turn.
            const std::string sep = below(3) == 0 ? ":" : ";";
            const auto number = [&] { return sep + std::to_string(below(256)); };
            switch (below(8)) {
            case 0: {
                const std::string which = below(2) ? "38" : "48";
                p += which + sep + "5" + number();
                break;
            }
            case 1: {
                const std::string which = below(2) ? "38" : "48";
                p += which + sep + "2" + number();
                p += number();
                p += number();
                break;
            }
            default:
                if (attributes && below(4) == 0) {
                    static const int MORE[] = {4, 21, 24, 9, 29};
                    p += std::to_string(MORE[below(5)]);
                } else {
                    p += std::to_string(CODES[below(30)]);
                }
            }
        }
        csi(below(10) == 0 ? "" : p, 'm');
    }
    void piece()
    {
        static const char MOVES[] = "ABCDEFGd`ae";
        static const char EDITS[] = "JKX@PLMST";
        switch (below(20)) {
        case 0:
        case 1:
        case 2:
            text();
            return;
        case 3:
        case 4:
            utf8();
            return;
        case 5:
            bytes += "\r\n\b\t\a"[below(5)];
            return;
        case 6:
            bytes += below(2) ? "\n" : "\r\n";
            return;
        case 7:
            csi(param() + ';' + param(), below(2) ? 'H' : 'f');
            return;
        case 8:
        case 9: {
            const char m = MOVES[below(11)];
            if (region && (m == 'A' || m == 'B' || m == 'E' || m == 'F' || m == 'e'))
                return; // see DEVIATIONS
            csi(param(), m);
            return;
        }
        case 10:
        case 11: {
            const char e = EDITS[below(9)];
            if (region && (e == '@' || e == 'P'))
                return; // see DEVIATIONS
            csi(e == 'J' || e == 'K' ? std::to_string(below(3)) : param(), e);
            if (e == 'L' || e == 'M')
                bytes += '\r'; // see DEVIATIONS
            return;
        }
        case 12: { // valid regions only: see DEVIATIONS
            const unsigned top = 1 + below(rows - 1), bottom = top + 1 + below(rows - top);
            region = below(4) != 0;
            csi(region ? std::to_string(top) + ';' + std::to_string(bottom) : "", 'r');
            region = region && (top != 1 || bottom != rows);
            return;
        }
        case 13:
        case 14:
            sgr();
            return;
        case 15: {
            static const char *const ESCAPES[] = {"\x1b"
                                                  "7",
                                                  "\x1b"
                                                  "8",
                                                  "\x1b"
                                                  "D",
                                                  "\x1b"
                                                  "E",
                                                  "\x1bM",
                                                  "\x1b(0",
                                                  "\x1b(B"};
            const unsigned e = below(7);
            if (e == 1 && (!saved || saved_lines != lines))
                return; // see DEVIATIONS
            if (e == 0) {
                saved = true;
                saved_lines = lines;
            }
            lines = e == 5 || (lines && e != 6);
            if (e == 2 || e == 4)
                bytes += '\r'; // see DEVIATIONS
            bytes += ESCAPES[e];
            if (e == 1)
                bytes += "\b\x1b[C"; // see DEVIATIONS
            return;
        }
        case 16:
            bytes += below(2) ? "\x1b[?7l\r" : "\x1b[?7h"; // see DEVIATIONS
            return;
        case 17: // line drawing's letters, in whichever set is in force
            bytes += "lqkxjmtuvwn"[below(11)];
            return;
        case 18: // long text, to wrap and scroll
            for (unsigned n = below(6); n > 0; --n)
                text();
            return;
        default:
            bytes += below(2) ? "\x1b]0;title\a" : "\x1b[?9999h";
            return;
        }
    }
};

} // namespace
