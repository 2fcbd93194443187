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

// A set font's cell, for the drawing below: its glyphs' width and height
// in pixels, the bytes of a glyph's row, and the scale.
struct FontCell {
    size_t width, height, stride, scale;
};

// A row of a font's glyph, `stride` bytes from `row` on, its leftmost
// pixel bit 31; none for a null glyph.
inline uint32_t row_bits(const uint8_t *row, size_t stride)
{
    if (row == nullptr)
        return 0;
    switch (stride) {
    case 1:
        return uint32_t{row[0]} << 24;
    case 2:
        return uint32_t{row[0]} << 24 | uint32_t{row[1]} << 16;
    case 3:
        return uint32_t{row[0]} << 24 | uint32_t{row[1]} << 16 | uint32_t{row[2]} << 8;
    default:
        return uint32_t{row[0]} << 24 | uint32_t{row[1]} << 16 | uint32_t{row[2]} << 8 | row[3];
    }
}

// The marks of draw_glyph_32 for a font's glyph of any height: bit 15
// inks the last row, bit 14 the row above it, bit 8 the middle row, and
// bit 23 the first column; as the rows inked whole, a bit a row, and
// the bits ORed into every row.
struct FontMarks {
    uint64_t rows;
    uint32_t column;
};

inline FontMarks font_marks(uint32_t marks, size_t height)
{
    uint64_t rows = 0;
    if ((marks >> 15 & 1) != 0)
        rows |= uint64_t{1} << (height - 1);
    if ((marks >> 14 & 1) != 0)
        rows |= uint64_t{1} << (height - 2);
    if ((marks >> 8 & 1) != 0)
        rows |= uint64_t{1} << (height / 2);
    return FontMarks{rows, (marks >> 23 & 1) != 0 ? 0x80000000u : 0};
}

inline uint32_t marked_row(uint32_t bits, const FontMarks &m, size_t y)
{
    return (m.rows >> y & 1) != 0 ? 0xFFFFFFFFu : bits | m.column;
}

// The last bytes of a row, fewer than 8, from the low end of `word`.
inline void store_rest(uint8_t *at, uint64_t word, size_t bytes)
{
    if (bytes >= 4) {
        *reinterpret_cast<volatile uint32_t *>(at) = static_cast<uint32_t>(word);
        at += 4;
        word >>= 32;
        bytes -= 4;
    }
    if (bytes >= 2) {
        *reinterpret_cast<volatile uint16_t *>(at) = static_cast<uint16_t>(word);
        at += 2;
        word >>= 16;
        bytes -= 2;
    }
    if (bytes != 0)
        *reinterpret_cast<volatile uint8_t *>(at) = static_cast<uint8_t>(word);
}

// A font's glyph at 32 bits a pixel and scale 1: two pixels a word, from
// a table of the first two pixels' word for each four, which holds the
// word of each two as well (draw_glyph_32's whole table would take more
// of the stack than a call may), and the last one to three after the
// fours.
// Its marks are in the high half of `foreground`.
[[gnu::noinline]] void draw_font_32(uint8_t *line, size_t pitch, const FontCell &cell,
                                    const uint8_t *glyph, uint64_t foreground, uint64_t background)
{
    const auto marks = static_cast<uint32_t>(foreground >> 32);
    foreground &= 0xFFFFFFFF;
    // firsts[h]: the pixels of h's bits 3 and 2; firsts[p << 2], of p's 1 and 0.
    uint64_t firsts[16];
#pragma GCC unroll 16
    for (size_t h = 0; h < 16; ++h)
        firsts[h] = ((h & 8) != 0 ? foreground : background) |
                    ((h & 4) != 0 ? foreground : background) << 32;
    const size_t quads = cell.width / 4, rest = cell.width % 4, stride = cell.stride;
    const FontMarks m = font_marks(marks, cell.height);
    for (size_t y = 0; y < cell.height; ++y, line += pitch) {
        Pixels *out = reinterpret_cast<Pixels *>(line);
        uint32_t bits =
            marked_row(row_bits(glyph == nullptr ? nullptr : glyph + y * stride, stride), m, y);
        for (size_t q = 0; q < quads; ++q, bits <<= 4, out += 2) {
            out[0] = firsts[bits >> 28];
            out[1] = firsts[bits >> 26 & 0xC];
        }
        // The next two pixels, and the one after them.
        if (rest >= 2) {
            *out++ = firsts[bits >> 28];
            bits <<= 2;
        }
        if (rest % 2 != 0)
            *reinterpret_cast<volatile uint32_t *>(out) = static_cast<uint32_t>(firsts[bits >> 28]);
    }
}

// A set font's glyph with no mark at 32 bits a pixel and scale 1, 8 or
// 16 pixels wide (WIDTH), the common fonts, its rows from `row` up to
// `end`: in a frame of its own that calls nothing, two pixels a word,
// from tables of the two words of each four pixels, as draw_glyph_32's.
// The pitch is the low half of `pitch_and`, and the high half, which the
// caller records once the glyph is drawn, is handed back, so that its
// frame keeps nothing across the drawing.
template <size_t WIDTH>
[[gnu::noinline]] uint32_t draw_font_rows_32(uint8_t *line, uint64_t pitch_and, const uint8_t *row,
                                             const uint8_t *end, uint64_t foreground,
                                             uint64_t background)
{
    static_assert(WIDTH == 8 || WIDTH == 16);
    const size_t pitch = pitch_and & 0xFFFFFFFF;
    // The words of each four pixels' first two and last two.
    uint64_t firsts[16], seconds[16];
#pragma GCC unroll 16
    for (size_t h = 0; h < 16; ++h) {
        firsts[h] = ((h & 8) != 0 ? foreground : background) |
                    ((h & 4) != 0 ? foreground : background) << 32;
        seconds[h] = ((h & 2) != 0 ? foreground : background) |
                     ((h & 1) != 0 ? foreground : background) << 32;
    }
#pragma GCC unroll 2
    for (; row != end; row += WIDTH / 8, line += pitch) {
        Pixels *out = reinterpret_cast<Pixels *>(line);
#pragma GCC unroll 2
        for (size_t b = 0; b < WIDTH / 8; ++b, out += 4) {
            const size_t bits = row[b];
            out[0] = firsts[bits >> 4];
            out[1] = seconds[bits >> 4];
            out[2] = firsts[bits & 0xF];
            out[3] = seconds[bits & 0xF];
        }
    }
    return static_cast<uint32_t>(pitch_and >> 32);
}

// A font's glyph at any depth and scale: each row's pixels packed into
// words from their low end, as draw_glyph does, and the row's last bytes
// stored as they fall. Its marks are in the high half of `foreground`.
template <size_t BITS>
[[gnu::noinline]] void draw_font_glyph(uint8_t *line, size_t pitch, const FontCell &cell,
                                       const uint8_t *glyph, uint64_t foreground,
                                       uint64_t background)
{
    const auto marks = static_cast<uint32_t>(foreground >> 32);
    const uint64_t ink = (foreground & 0xFFFFFFFF) ^ background;
    const FontMarks m = font_marks(marks, cell.height);
    for (size_t y = 0; y < cell.height; ++y) {
        const uint32_t bits = marked_row(
            row_bits(glyph == nullptr ? nullptr : glyph + y * cell.stride, cell.stride), m, y);
        for (size_t repeat = 0; repeat < cell.scale; ++repeat, line += pitch) {
            uint8_t *out = line;
            uint64_t word = 0;
            size_t filled = 0;
            for (size_t x = 0; x < cell.width; ++x) {
                const uint64_t pixel = background ^ (ink & (0 - (bits >> (31 - x) & 1)));
                for (size_t s = 0; s < cell.scale; ++s) {
                    word |= pixel << filled;
                    filled += BITS;
                    if (filled >= 64) {
                        *reinterpret_cast<Pixels *>(out) = word;
                        out += 8;
                        filled -= 64;
                        word = pixel >> (BITS - filled);
                    }
                }
            }
            store_rest(out, word, filled / 8);
        }
    }
}

// Fills `bytes` bytes of each of `rows` rows of pixels from line on with
// background: its 8-pixel period as words (three at 24 bits a pixel, one
// at 16 and 32), four words a step, and the row's last bytes as they
// fall.
template <size_t BITS>
[[gnu::noinline]] void fill_font(uint8_t *line, size_t pitch, size_t rows, size_t bytes,
                                 uint64_t background)
{
    uint64_t period[3];
    if constexpr (BITS == 24) {
        period[0] = background | background << 24 | background << 48;
        period[1] = background >> 16 | background << 8 | background << 32 | background << 56;
        period[2] = background >> 8 | background << 16 | background << 40;
    } else {
        period[0] = period[1] = period[2] =
            BITS == 32 ? background * 0x0000000100000001u : background * 0x0001000100010001u;
    }
    for (size_t y = 0; y < rows; ++y, line += pitch) {
        size_t i = 0, p = 0;
        if constexpr (BITS == 24) {
            for (; i + 24 <= bytes; i += 24) {
                *reinterpret_cast<Pixels *>(line + i) = period[0];
                *reinterpret_cast<Pixels *>(line + i + 8) = period[1];
                *reinterpret_cast<Pixels *>(line + i + 16) = period[2];
            }
        } else {
            for (; i + 32 <= bytes; i += 32) {
                *reinterpret_cast<Pixels *>(line + i) = period[0];
                *reinterpret_cast<Pixels *>(line + i + 8) = period[0];
                *reinterpret_cast<Pixels *>(line + i + 16) = period[0];
                *reinterpret_cast<Pixels *>(line + i + 24) = period[0];
            }
        }
        for (; i + 8 <= bytes; i += 8, p += BITS == 24 ? 1 : 0)
            *reinterpret_cast<Pixels *>(line + i) = period[p];
        store_rest(line + i, period[p], bytes - i);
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
