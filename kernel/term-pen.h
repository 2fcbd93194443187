// SPDX-License-Identifier: MIT
// The terminal's pen: the colours and attributes SGR sets, and the one of
// the console's 16 colours each shows as, for the 256-colour and 24-bit
// forms the nearest of the palette. Private to vgaterm.cpp.
#pragma once

#include "console.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

constexpr uint8_t DEFAULT_FOREGROUND = PRINT_COLOR_LIGHT_GRAY,
                  DEFAULT_BACKGROUND = PRINT_COLOR_BLACK;

struct Pen {
    uint8_t foreground, background; // in the console's colour order
    bool bold, reverse;
};

constexpr Pen DEFAULT_PEN{DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, false, false};

uint8_t nearest(unsigned red, unsigned green, unsigned blue)
{
    uint8_t best = 0;
    unsigned best_distance = ~0u;
    for (uint8_t i = 0; i < PALETTE_SIZE; ++i) {
        const int dr = static_cast<int>(red) - PALETTE[i][0],
                  dg = static_cast<int>(green) - PALETTE[i][1],
                  db = static_cast<int>(blue) - PALETTE[i][2];
        const auto distance = static_cast<unsigned>(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// One of xterm's 256 colours: the 16, a 6x6x6 cube, 24 greys.
uint8_t from_256(unsigned n)
{
    if (n < 16)
        return static_cast<uint8_t>((n & 8) | ANSI_ORDER[n & 7]);
    if (n < 232) {
        constexpr uint8_t LEVEL[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return nearest(LEVEL[n / 36], LEVEL[n / 6 % 6], LEVEL[n % 6]);
    }
    const unsigned grey = 8 + 10 * (n - 232);
    return nearest(grey, grey, grey);
}

uint8_t attribute(const Pen &pen)
{
    uint8_t foreground = pen.foreground, background = pen.background;
    if (pen.bold && foreground < 8)
        foreground += 8;
    if (pen.reverse) {
        const uint8_t swap = foreground;
        foreground = background;
        background = swap;
    }
    return static_cast<uint8_t>(foreground | background << 4);
}

// One SGR parameter other than 38 and 48, which take the ones after.
[[gnu::always_inline]] inline void apply(Pen &pen, unsigned p)
{
    switch (p) {
    case 0:
        pen = DEFAULT_PEN;
        break;
    case 1:
    case 22:
        pen.bold = p == 1;
        break;
    case 7:
    case 27:
        pen.reverse = p == 7;
        break;
    case 30 ... 37:
        pen.foreground = ANSI_ORDER[p - 30];
        break;
    case 39:
        pen.foreground = DEFAULT_FOREGROUND;
        break;
    case 40 ... 47:
        pen.background = ANSI_ORDER[p - 40];
        break;
    case 49:
        pen.background = DEFAULT_BACKGROUND;
        break;
    case 90 ... 97:
        pen.foreground = static_cast<uint8_t>(8 | ANSI_ORDER[p - 90]);
        break;
    case 100 ... 107:
        pen.background = static_cast<uint8_t>(8 | ANSI_ORDER[p - 100]);
        break;
    default:
        break;
    }
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)
