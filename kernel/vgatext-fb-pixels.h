// SPDX-License-Identifier: MIT
// The framebuffer console's pixel drawing: a glyph's pixels or a run of
// cells' background, from the first byte of the cell's top row of pixels
// on, at 16, 24 or 32 bits a pixel and any scale. Nothing here reads a
// pixel or knows the grid; vgatext-fb-display.h chooses which to call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cp437-font.h"

// Private to vgatext-fb-display.h, the one file that includes it, and
// defined here so that the drawing reads apart from the record.
// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

using Pixels = volatile uint64_t __attribute__((aligned(1)));
constexpr size_t GLYPH_WIDTH = 8;

// The glyphs with no pixel set, which are fills of their background
// colour: found in the font, not listed.
struct Blanks {
    bool glyph[256];
};

constexpr Blanks find_blanks()
{
    Blanks b{};
    for (size_t g = 0; g < 256; ++g) {
        uint8_t any = 0;
        for (size_t y = 0; y < GLYPH_ROWS; ++y)
            any |= FONT[g][y];
        b.glyph[g] = any == 0;
    }
    return b;
}

constexpr Blanks BLANKS = find_blanks();
static_assert(BLANKS.glyph[0x00] && BLANKS.glyph[0x20] && !BLANKS.glyph[0x41]);

// A glyph row with the marks of draw_glyph_32 over it.
inline uint8_t marked(uint8_t bits, uint32_t marks, size_t y)
{
    return static_cast<uint8_t>(bits | marks >> 16 | ((marks >> y & 1) != 0 ? 0xFF : 0));
}

// Draws a glyph at 32 bits a pixel and scale 1, the common case, from
// line on: two pixels a word, so four bits of a row are two words, from a
// table of the sixteen pairs of words made once a glyph; two look-ups a
// row. A function of its own, as the table is most of its frame.
// `marks` draws lines over the glyph's rows: bit y of its low 16 bits
// inks row y whole, and its bits 16-23 are ORed into every row; 0 for
// none.
[[gnu::noinline]] void draw_glyph_32(uint8_t *line, size_t pitch, const uint8_t *glyph,
                                     uint64_t foreground, uint64_t background, uint32_t marks)
{
    uint64_t pairs[4];
#pragma GCC unroll 4
    for (size_t p = 0; p < 4; ++p)
        pairs[p] = ((p & 2) != 0 ? foreground : background) |
                   ((p & 1) != 0 ? foreground : background) << 32;
    uint64_t halves[16][2];
#pragma GCC unroll 16
    for (size_t h = 0; h < 16; ++h) {
        halves[h][0] = pairs[h >> 2];
        halves[h][1] = pairs[h & 3];
    }
    if (marks != 0) [[unlikely]] {
        for (size_t y = 0; y < GLYPH_ROWS; ++y, line += pitch) {
            Pixels *out = reinterpret_cast<Pixels *>(line);
            const size_t bits = marked(glyph[y], marks, y);
            out[0] = halves[bits >> 4][0];
            out[1] = halves[bits >> 4][1];
            out[2] = halves[bits & 0xF][0];
            out[3] = halves[bits & 0xF][1];
        }
        return;
    }
#pragma GCC unroll 16
    for (size_t y = 0; y < GLYPH_ROWS; ++y, line += pitch) {
        Pixels *out = reinterpret_cast<Pixels *>(line);
        const size_t bits = glyph[y];
        out[0] = halves[bits >> 4][0];
        out[1] = halves[bits >> 4][1];
        out[2] = halves[bits & 0xF][0];
        out[3] = halves[bits & 0xF][1];
    }
}

// Draws a glyph's pixels from line on, a row of them at a time. Pixels are
// packed into a word from its low end, as memory holds them, and a pixel
// that straddles two words is split. Scale 2 at 32 bits a pixel unrolls
// to straight stores; SCALE 0 takes the scale given. Out of line, each a
// frame of its own: the stack holds one at a time.
template <size_t BITS, size_t SCALE>
// Its marks, as draw_glyph_32's, are in the bits of `scale` from bit 40
// up: six arguments, all in registers.
[[gnu::noinline]] void draw_glyph(uint8_t *line, size_t pitch, size_t scale, const uint8_t *glyph,
                                  uint64_t foreground, uint64_t background)
{
    const auto marks = static_cast<uint32_t>(scale >> 40);
    scale &= (uint64_t{1} << 40) - 1;
    if constexpr (SCALE != 0)
        scale = SCALE;
    if constexpr (BITS == 32 && SCALE == 2) {
        // A word a glyph pixel, on two rows of pixels.
        const uint64_t ink = (foreground ^ background) * 0x0000000100000001u;
        const uint64_t paper = background * 0x0000000100000001u;
        for (size_t y = 0; y < GLYPH_ROWS; ++y, line += 2 * pitch) {
            const uint64_t bits = marked(glyph[y], marks, y);
#pragma GCC unroll 8
            for (size_t x = 0; x < GLYPH_WIDTH; ++x) {
                const uint64_t word = paper ^ (ink & (0 - (bits >> (GLYPH_WIDTH - 1 - x) & 1)));
                reinterpret_cast<Pixels *>(line)[x] = word;
                reinterpret_cast<Pixels *>(line + pitch)[x] = word;
            }
        }
        return;
    }
    const uint64_t ink = foreground ^ background;
    for (size_t y = 0; y < GLYPH_ROWS; ++y) {
        const uint64_t bits = marked(glyph[y], marks, y);
        for (size_t repeat = 0; repeat < scale; ++repeat, line += pitch) {
            Pixels *out = reinterpret_cast<Pixels *>(line);
            uint64_t word = 0;
            size_t filled = 0;
            for (size_t x = 0; x < GLYPH_WIDTH; ++x) {
                const uint64_t pixel =
                    background ^ (ink & (0 - (bits >> (GLYPH_WIDTH - 1 - x) & 1)));
                for (size_t s = 0; s < scale; ++s) {
                    word |= pixel << filled;
                    filled += BITS;
                    if (filled >= 64) {
                        *out++ = word;
                        filled -= 64;
                        word = pixel >> (BITS - filled);
                    }
                }
            }
        }
    }
}

// Fills `count` cells of a row with their background from line on: each
// row of their pixels is the same few words, whose period is 8 pixels
// (3 words) at 24 bits a pixel and one word at 16 and 32. SCALE 0 takes
// the scale given.
template <size_t BITS, size_t SCALE>
[[gnu::noinline]] void fill(uint8_t *line, size_t pitch, size_t scale, uint64_t background,
                            size_t count)
{
    if constexpr (SCALE != 0)
        scale = SCALE;
    // A cell's row of pixels at scale 1 is BITS / 8 words: its 8 pixels.
    const size_t row_words = count * scale * (BITS / 8);
    if constexpr (BITS == 24) {
        const uint64_t first = background | background << 24 | background << 48;
        const uint64_t second =
            background >> 16 | background << 8 | background << 32 | background << 56;
        const uint64_t third = background >> 8 | background << 16 | background << 40;
        for (size_t y = 0; y < GLYPH_ROWS * scale; ++y, line += pitch) {
            Pixels *out = reinterpret_cast<Pixels *>(line);
            for (size_t w = 0; w < row_words; w += 3) {
                out[w] = first;
                out[w + 1] = second;
                out[w + 2] = third;
            }
        }
    } else {
        const uint64_t word =
            BITS == 32 ? background * 0x0000000100000001u : background * 0x0001000100010001u;
        for (size_t y = 0; y < GLYPH_ROWS * scale; ++y, line += pitch) {
            Pixels *out = reinterpret_cast<Pixels *>(line);
#pragma GCC unroll 4
            for (size_t w = 0; w < row_words; w += 2) {
                out[w] = word;
                out[w + 1] = word;
            }
        }
    }
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)
