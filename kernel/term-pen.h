// SPDX-License-Identifier: MIT
// The terminal's pen: the colours and attributes SGR sets; the pen the
// console stores them with (print_pen), bold and reverse applied; and the
// one of the console's 16 colours each shows as on the text screen, for
// the 256-colour and 24-bit forms the nearest of the palette. Private to
// vgaterm.cpp.
#pragma once

#include "console.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

// The pen's flags: the console's attributes (PRINT_UNDERLINE and the
// others) in the low bits, then bold and reverse, which the layer applies.
constexpr uint8_t BOLD = 16, REVERSE = 32, ATTRIBUTES = 15;

struct Pen {
    // As print_pen names them: an index (0-15 the console's colour order,
    // 16-255 xterm's), PRINT_DEFAULT_*, or PRINT_RGB.
    uint32_t foreground, background;
    uint8_t flags;
};

constexpr Pen DEFAULT_PEN{PRINT_DEFAULT_FOREGROUND, PRINT_DEFAULT_BACKGROUND, 0};

// A pen as stored may be another CPU's half-written one: made whole.
inline Pen whole(Pen pen)
{
    return Pen{pen_color(pen.foreground, PRINT_DEFAULT_FOREGROUND),
               pen_color(pen.background, PRINT_DEFAULT_BACKGROUND),
               static_cast<uint8_t>(pen.flags & (BOLD | REVERSE | ATTRIBUTES))};
}

uint8_t nearest(unsigned red, unsigned green, unsigned blue)
{
    uint8_t best = 0;
    unsigned best_distance = ~0u;
    // Unrolled, each colour's channels are constants.
#pragma GCC unroll 16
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

// xterm's colour n of 256 as the pen names it: the 16 in the console's
// order, the cube and the greys as they are.
uint32_t from_256(unsigned n)
{
    return n < 16 ? static_cast<uint32_t>((n & 8) | ANSI_ORDER[n & 7]) : n;
}

// One of the 16 for a colour of the pen: the defaults as the text
// screen's, light grey on black; the cube, the greys and 24-bit colours
// the nearest.
uint8_t nearest_found(uint32_t color, uint8_t fallback)
{
    if ((color & 0x1000000u) != 0)
        return nearest(color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF);
    if (color >= 256)
        return fallback;
    constexpr uint8_t LEVEL[6] = {0, 95, 135, 175, 215, 255};
    if (color < 232) {
        const uint32_t n = color - 16;
        return nearest(LEVEL[n / 36], LEVEL[n / 6 % 6], LEVEL[n % 6]);
    }
    const unsigned grey = 8 + 10 * (color - 232);
    return nearest(grey, grey, grey);
}

// The last colour found for a foreground and for a background, each one
// word, as 1 << 40 | colour << 8 | the one of the 16: a search of the
// palette for each SGR of a run in one colour is one compare.
uint64_t last_found[2] = {};

[[gnu::noinline]] uint8_t nearest_of(uint32_t color, uint8_t fallback)
{
    const uint64_t key = uint64_t{1} << 40 | uint64_t{color} << 8;
    uint64_t &slot = last_found[fallback == PRINT_COLOR_BLACK ? 1 : 0];
    const uint64_t found = __atomic_load_n(&slot, __ATOMIC_RELAXED);
    if ((found & ~uint64_t{0xFF}) == key)
        return static_cast<uint8_t>(found);
    const uint8_t best = nearest_found(color, fallback);
    __atomic_store_n(&slot, key | best, __ATOMIC_RELAXED);
    return best;
}

// The 16 and the defaults inline, the rest out of line.
uint8_t sixteen(uint32_t color, uint8_t fallback)
{
    if (color < 16)
        return static_cast<uint8_t>(color);
    if (color == PRINT_DEFAULT_FOREGROUND || color == PRINT_DEFAULT_BACKGROUND)
        return fallback;
    return nearest_of(color, fallback);
}

// The default pen given to the console.
inline void use_default()
{
    color = PRINT_COLOR_LIGHT_GRAY;
    print_pen = PrintPen{PRINT_DEFAULT_FOREGROUND, PRINT_DEFAULT_BACKGROUND, 0};
}

// The pen given to the console: both forms, bold and reverse applied.
[[gnu::always_inline]] inline void use(const Pen &pen)
{
    uint32_t foreground = pen.foreground, background = pen.background;
    uint8_t fg16 = sixteen(foreground, PRINT_COLOR_LIGHT_GRAY),
            bg16 = sixteen(background, PRINT_COLOR_BLACK);
    if ((pen.flags & BOLD) != 0) {
        if (fg16 < 8)
            fg16 = static_cast<uint8_t>(fg16 + 8);
        if (foreground < 8)
            foreground += 8;
    }
    if ((pen.flags & REVERSE) != 0) {
        const uint8_t swap16 = fg16;
        fg16 = bg16;
        bg16 = swap16;
        const uint32_t swap = foreground;
        foreground = background;
        background = swap;
    }
    color = static_cast<uint8_t>(fg16 | bg16 << 4);
    print_pen = PrintPen{foreground, background, static_cast<uint32_t>(pen.flags & ATTRIBUTES)};
}

// One SGR parameter other than 38 and 48, which take the ones after.
// Italic (3, 23) and blink (5, 6, 25) are read and ignored.
[[gnu::always_inline]] inline void apply(Pen &pen, unsigned p)
{
    const auto flag = [&pen](uint8_t bits, bool on) {
        pen.flags = static_cast<uint8_t>(on ? pen.flags | bits : pen.flags & ~bits);
    };
    switch (p) {
    case 0:
        pen = DEFAULT_PEN;
        break;
    case 1:
        flag(BOLD, true);
        break;
    case 2:
        flag(PRINT_DIM, true);
        break;
    case 22:
        flag(BOLD | PRINT_DIM, false);
        break;
    case 4:
    case 21:
    case 24:
        flag(PRINT_UNDERLINE, p != 24);
        break;
    case 7:
    case 27:
        flag(REVERSE, p == 7);
        break;
    case 8:
    case 28:
        flag(PRINT_HIDDEN, p == 8);
        break;
    case 9:
    case 29:
        flag(PRINT_STRIKE, p == 9);
        break;
    case 30 ... 37:
        pen.foreground = ANSI_ORDER[p - 30];
        break;
    case 39:
        pen.foreground = PRINT_DEFAULT_FOREGROUND;
        break;
    case 40 ... 47:
        pen.background = ANSI_ORDER[p - 40];
        break;
    case 49:
        pen.background = PRINT_DEFAULT_BACKGROUND;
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
