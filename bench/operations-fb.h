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

// 800x600 at scale 1, 1280x800 at scale 2, both 80x25; and GRID, a full
// grid of 240x67 on 1920x1080 at scale 1, in memory of the kernel's.
constexpr size_t GRID = 3;
// FONT and FONT_4K: full grids in the built-in 16x32 font, 120x33 on
// 1920x1080 and 240x67 on 3840x2160, at scale 1.
constexpr size_t FONT = 4, FONT_4K = 5;
constexpr uint32_t WIDTH[] = {0, 800, 1280, 1920, 1920, 3840},
                   HEIGHT[] = {0, 600, 800, 1080, 1080, 2160};
constexpr size_t MOST_CELLS = 240 * 67;
inline Char cells[80 * 25];
inline uint64_t grid_memory[PRINT_GRID_BYTES(1920, 1080, 1) / sizeof(uint64_t)];

// 2000 characters of a kernel's log: lines of 30 to 79 characters, each
// ending in a newline; made by log_text().
constexpr size_t LOG_LENGTH = 2000;
inline char log[LOG_LENGTH + 1];

inline void log_text()
{
    static const char words[] = "usb 1-1: new high-speed device number 3 using xhci_hcd "
                                "EXT4-fs (sda2): mounted filesystem with ordered data mode ";
    size_t at = 0, line = 0, from = 0;
    while (at < LOG_LENGTH) {
        const size_t length = 30 + line * 17 % 50; // of the line, newline included
        for (size_t i = 0; i + 1 < length && at < LOG_LENGTH; ++i)
            log[at++] = words[(from + i) % (sizeof words - 1)];
        if (at < LOG_LENGTH)
            log[at++] = '\n';
        from += length;
        ++line;
    }
    log[LOG_LENGTH] = '\0';
}

// The screen before each call: rows of text that differ, rows that hold
// the same line, or blanks in the current colour.
enum Screen { ROWS_DIFFER, ROWS_ALIKE, BLANK };

struct Operation {
    const char *name;
    Screen screen;
    bool again; // the screen is set up again before every call, which
                // the call changes: a second would draw nothing
    void (*console)();
    void (*base)();
};

// clang-format off
inline const Operation OPERATIONS[] = {
    {"print_char", ROWS_DIFFER, true,
     [] { col = 0; print_char('x'); },
     [] { fb_baseline::col = 0; fb_baseline::print_char('x'); }},
    {"str_80", ROWS_DIFFER, true,
     [] { row = 0; col = 0; print_str(TEXT80); },
     [] { fb_baseline::row = 0; fb_baseline::col = 0; fb_baseline::print_str(TEXT80); }},
    {"scroll", ROWS_DIFFER, false,
     [] { row = print_rows - 1; print_newline(); },
     [] { fb_baseline::row = 24; fb_baseline::print_newline(); }},
    {"scroll_same", ROWS_ALIKE, true,
     [] { row = print_rows - 1; print_newline(); },
     [] { fb_baseline::row = 24; fb_baseline::print_newline(); }},
    {"print_clear", ROWS_DIFFER, false, [] { print_clear(); }, [] { fb_baseline::print_clear(); }},
    {"clear_blank", BLANK, true, [] { print_clear(); }, [] { fb_baseline::print_clear(); }},
    {"log_text", ROWS_DIFFER, true,
     [] { row = print_rows - 1; col = 0; print_text(log, LOG_LENGTH); },
     [] { fb_baseline::row = 24; fb_baseline::col = 0; fb_baseline::print_str(log); }},
    {"log_chars", ROWS_DIFFER, true,
     [] { row = print_rows - 1; col = 0; for (size_t i = 0; i < LOG_LENGTH; ++i) print_char(log[i]); },
     [] { fb_baseline::row = 24; fb_baseline::col = 0;
          for (size_t i = 0; i < LOG_LENGTH; ++i) fb_baseline::print_char(log[i]); }},
};
// clang-format on

// A screen of text of cols x rows at to, as op wants it.
inline void fill(Screen screen, Char *to, size_t cols, size_t rows)
{
    for (size_t i = 0; i < cols * rows; ++i) {
        const size_t r = screen == ROWS_ALIKE ? 0 : i / cols;
        to[i] =
            Char{static_cast<uint8_t>('A' + (i % cols + r) % 26), static_cast<uint8_t>(1 + r % 15)};
        if (screen == BLANK)
            to[i] = Char{' ', color};
    }
}

// Attaches both consoles to the framebuffer at pixels, of the scale's
// size, with a screen of text on it; false if ours refuses it.
inline bool set_up(const Operation &op, void *pixels, size_t scale)
{
    const PrintFramebuffer fb = {
        pixels, WIDTH[scale], HEIGHT[scale], WIDTH[scale] * 4, 32, 16, 8, 8, 8, 0, 8};
    log_text();
    fill(op.screen, cells, 80, 25);
    fb_baseline::attach(pixels, fb.width, fb.height, fb.pitch);
    for (size_t i = 0; i < 80 * 25; ++i)
        fb_baseline::draw(i / 80, i % 80, cells[i].character, cells[i].color);
    // From a full grid, the 80x25 one first: buffer may hold only the
    // cells of the grid in force.
    if ((print_columns != 80 || print_rows != 25) &&
        print_attach_framebuffer(&fb) != PRINT_FRAMEBUFFER_ATTACHED)
        return false;
    buffer = cells;
    if (scale >= FONT && print_set_font(print_font_16x32, print_font_16x32_size) != PRINT_FONT_SET)
        return false;
    if (scale < GRID)
        return print_attach_framebuffer(&fb) == PRINT_FRAMEBUFFER_ATTACHED;
    // The grid's own cells, drawn by attaching it again in the same memory.
    if (print_attach_grid(&fb, 1, grid_memory, sizeof grid_memory) != PRINT_FRAMEBUFFER_ATTACHED)
        return false;
    fill(op.screen, buffer, print_columns, print_rows);
    return print_attach_grid(&fb, 1, grid_memory, sizeof grid_memory) == PRINT_FRAMEBUFFER_ATTACHED;
}

} // namespace bench_fb
