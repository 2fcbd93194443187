// SPDX-License-Identifier: MIT
// The framebuffer console operations the benchmark measures, each on the
// framebuffer console and on the pixel-an-access baseline: counted on the
// host (bench_fb.cpp) and timed in a QEMU guest (guest_fb.cpp), at 32 bits
// a pixel. Freestanding, so that the guest kernel builds it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "baseline-fb.h"
#include "vgatext-fb.h"

namespace bench_fb {

inline const char TEXT80[] =
    "The quick brown fox jumps over the lazy dog while the console counts its writes.";
static_assert(sizeof TEXT80 - 1 == 80);

// 800x600 at scale 1, 1280x800 at scale 2.
constexpr uint32_t WIDTH[] = {0, 800, 1280}, HEIGHT[] = {0, 600, 800};
inline Char cells[80 * 25];

struct Operation {
    const char *name;
    bool same_rows; // every row holds the same line before each call
    void (*console)();
    void (*base)();
};

// clang-format off
inline const Operation OPERATIONS[] = {
    {"print_char", false,
     [] { col = 0; print_char('x'); },
     [] { fb_baseline::col = 0; fb_baseline::print_char('x'); }},
    {"str_80", false,
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { fb_baseline::row = 0; fb_baseline::col = 0; fb_baseline::print_str(TEXT80); }},
    {"scroll", false,
     [] { row = 24; print_newline(); },
     [] { fb_baseline::row = 24; fb_baseline::print_newline(); }},
    {"scroll_same", true,
     [] { row = 24; print_newline(); },
     [] { fb_baseline::row = 24; fb_baseline::print_newline(); }},
    {"print_clear", false, [] { print_clear(); }, [] { fb_baseline::print_clear(); }},
};
// clang-format on

// A screen of text on both consoles: rows that differ, or all the same.
inline void fill(bool same_rows)
{
    for (size_t i = 0; i < 80 * 25; ++i) {
        const size_t r = same_rows ? 0 : i / 80;
        cells[i] =
            Char{static_cast<uint8_t>('A' + (i % 80 + r) % 26), static_cast<uint8_t>(1 + r % 15)};
    }
}

// Attaches both consoles to the framebuffer at pixels, of the scale's
// size, with a screen of text on it; false if ours refuses it.
inline bool set_up(const Operation &op, void *pixels, size_t scale)
{
    const PrintFramebuffer fb = {
        pixels, WIDTH[scale], HEIGHT[scale], WIDTH[scale] * 4, 32, 16, 8, 8, 8, 0, 8};
    fill(op.same_rows);
    fb_baseline::attach(pixels, fb.width, fb.height, fb.pitch);
    for (size_t i = 0; i < 80 * 25; ++i)
        fb_baseline::draw(i / 80, i % 80, cells[i].character, cells[i].color);
    buffer = cells;
    return print_attach_framebuffer(&fb) == PRINT_FRAMEBUFFER_ATTACHED;
}

} // namespace bench_fb
