// SPDX-License-Identifier: MIT
// The text console on a pixel framebuffer, its display and its record:
// the display the rules (console-rules.h) store through in vgatext-fb.cpp,
// which draws, at the end of each operation, every cell the operation
// stored whose glyph or colour differs from what the framebuffer shows.
// Attaching a framebuffer is vgatext-fb.cpp's. Private to it.
//
// Video memory is uncached or write-combining on real hardware, behind a
// bus, and its bytes are the cost: nothing here reads a pixel, and each
// operation writes each pixel at most once, however often it scrolled.
// The cells are compared with a record of what was drawn, never with the
// framebuffer. A glyph's row of pixels is a whole number of 8-byte words
// at 16, 24 and 32 bits a pixel and any scale, and goes out a word at a
// time; a cell whose glyph has no pixel set is a fill of its background.
//
// The grid is 80x25 cells, or as many as the framebuffer holds, in memory
// the kernel gives. Its size is published in print_columns and
// print_rows, which only attaching writes.

#pragma once

#define VGATEXT_GRID_SIZE volatile
#include "console.h"
#include "cp437-unicode.h"
#include "psf.h"
#include "vgacursor.h"
#include "vgatext-fb-pixels.h"
#include "vgatext-fb.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)
namespace {

// What a framebuffer shows beside the Char cells: a cell's look, which
// the cell operations store with PRINT_PEN, colours of 24 bits and
// attributes, kept beside the cell and applying while the cell holds the
// value it was stored with; and the palette its indexes name. The record
// of what is drawn keeps the value drawn, compared four cells at a time,
// and beside it the look drawn: storing or moving a look that differs
// from the one drawn forgets the cell's value there, so that the draw
// finds it.
//
// A key is what a cell shows, 64 bits: its glyph (bits 0-7), its
// attributes (8-15), its foreground (16-39) and its background (40-63).
// A colour there is an index into the palette or, with its RGB bit,
// 0xRRGGBB. A cell of the console's own is the key of its Char, its
// attribute's two indexes and no attribute bit; a look always has
// LOOK_RICH, so that no look is the key of a Char.
constexpr uint64_t LOOK_UNDERLINE = 0x100, LOOK_STRIKE = 0x200, LOOK_DIM = 0x400,
                   LOOK_HIDDEN = 0x800, LOOK_FG_RGB = 0x1000, LOOK_BG_RGB = 0x2000,
                   LOOK_RICH = 0x8000;
// Any attribute but the two that say how to read a colour.
constexpr uint64_t LOOK_DRAWN = LOOK_UNDERLINE | LOOK_STRIKE | LOOK_DIM | LOOK_HIDDEN;
constexpr unsigned FOREGROUND_SHIFT = 16, BACKGROUND_SHIFT = 40;
constexpr uint64_t COLOR_MASK = 0xFFFFFF;

constexpr uint64_t key_of(uint16_t value)
{
    return (value & 0xFFu) |
           uint64_t{(static_cast<unsigned>(value) >> 8) & 0xFu} << FOREGROUND_SHIFT |
           uint64_t{static_cast<unsigned>(value) >> 12} << BACKGROUND_SHIFT;
}

// The palette: the 16 colours in the console's order, xterm's 6x6x6
// cube and 24 greys, and the default foreground and background. The
// same on every attach; print_set_palette changes it.
constexpr size_t PALETTE_COLORS = 258, DEFAULT_FOREGROUND_INDEX = 256,
                 DEFAULT_BACKGROUND_INDEX = 257;
static_assert(DEFAULT_FOREGROUND_INDEX == PRINT_DEFAULT_FOREGROUND &&
              DEFAULT_BACKGROUND_INDEX == PRINT_DEFAULT_BACKGROUND);
// As pixels, indexed by a colour field's low 9 bits.
constexpr size_t PIXEL_PALETTE = 512;

struct Palette {
    uint32_t rgb[PALETTE_COLORS];
};

constexpr uint32_t rgb_of(uint32_t red, uint32_t green, uint32_t blue)
{
    return red << 16 | green << 8 | blue;
}

constexpr uint32_t first_color(size_t i)
{
    constexpr uint8_t LEVEL[6] = {0, 95, 135, 175, 215, 255};
    if (i < PALETTE_SIZE)
        return rgb_of(PALETTE[i][0], PALETTE[i][1], PALETTE[i][2]);
    if (i < 232) {
        const size_t n = i - 16;
        return rgb_of(LEVEL[n / 36], LEVEL[n / 6 % 6], LEVEL[n % 6]);
    }
    if (i < 256) {
        const auto grey = static_cast<uint32_t>(8 + 10 * (i - 232));
        return rgb_of(grey, grey, grey);
    }
    return i == DEFAULT_FOREGROUND_INDEX ? rgb_of(0xAA, 0xAA, 0xAA) : 0;
}

constexpr Palette first_palette()
{
    Palette p{};
    for (size_t i = 0; i < PALETTE_COLORS; ++i)
        p.rgb[i] = first_color(i);
    return p;
}

constexpr Palette FIRST_PALETTE = first_palette();
Palette palette = FIRST_PALETTE;

// A grid's looks and the values they go with, and its record of the
// looks drawn beside the values drawn.
struct Looks {
    uint64_t *looks;
    uint16_t *makes;
    uint16_t *drawn;
    uint64_t *drawn_looks;
    size_t cells; // of the grid they are for
    // A set font's glyph a cell shows with its look instead of its
    // byte's, plus one (0 for its byte's), in the ring as the looks are;
    // and, as the looks drawn, the glyph drawn.
    uint16_t *glyphs;
    uint16_t *drawn_glyphs;
};

// True once a cell has been given a glyph of its own: until then no
// cell's glyph is read, moved or cleared.
bool glyphs_used = false;

bool any_glyphs()
{
    return __atomic_load_n(&glyphs_used, __ATOMIC_RELAXED);
}

// Where and how the grid is drawn on the attached framebuffer, and what
// it shows.
struct Geometry {
    uint8_t *origin; // the first byte of the grid's top left pixel
    size_t pitch;
    size_t bits;                  // per pixel, as stored: 16 for a 15-bit pixel
    size_t scale;                 // pixels of the framebuffer to a glyph's pixel, each way
    size_t row_bytes, cell_bytes; // from a row of cells to the next, and a cell
    bool common;                  // 32 bits a pixel at scale 1, the built-in glyphs
    size_t columns, rows;         // the grid's size in cells
    // The font set, as read (all null for the built-in glyphs): its cell
    // and a glyph's bytes, its serial, for the cache of its characters'
    // glyphs, the glyph it shows for what it lacks, each byte's glyph,
    // and whether that one has no pixel set.
    psf::Font face;
    FontCell cell;
    size_t glyph_bytes;
    uint64_t face_serial;
    uint32_t replacement;
    uint16_t byte_glyph[256];
    bool blank_byte[256];
    const bool *blanks; // which bytes' glyphs have no pixel set: blank_byte, or the built-in's
    // What the framebuffer shows at each cell of the grid: the value drawn
    // there last, recorded once it is drawn.
    uint16_t *drawn;
    // The looks, once the terminal has given one; and each palette entry
    // as a pixel, the rest black; each channel's lowest bit and width.
    Looks record;
    uint32_t palette[PIXEL_PALETTE];
    uint8_t channels[3][2];
    bool rgb888; // red, green and blue of 8 bits at 16, 8 and 0: a pixel is 0xRRGGBB
};

// The font print_set_font set, while font_set says one is: read by
// attaching alone, which gives each geometry its font.
psf::Font set_font{};
bool font_set = false;

size_t glyph_width()
{
    return font_set ? set_font.width : GLYPH_WIDTH;
}

size_t glyph_height()
{
    return font_set ? set_font.height : GLYPH_ROWS;
}

// The glyph a font shows for what it lacks: its U+FFFD, else its U+25A0
// (code page 437's 0xFE), else its first.
uint32_t replacement_glyph(const psf::Font &font)
{
    uint32_t g = psf::glyph_of(font, 0xFFFD);
    if (g == psf::NO_GLYPH)
        g = psf::glyph_of(font, 0x25A0);
    return g == psf::NO_GLYPH ? 0 : g;
}

// Each font a geometry takes, counted: the cache below knows its own.
uint64_t font_serial = 0;

// A geometry's font, from the font set: each byte's glyph, as the table
// lists its code page 437 character (in one walk of the table), or in
// code page 437's order where there is no table; and which of them have
// no pixel set.
void take_font(Geometry &g, size_t scale)
{
    g.cell = FontCell{glyph_width(), glyph_height(), 1, scale};
    g.blanks = font_set ? g.blank_byte : BLANKS.glyph;
    g.face = font_set ? set_font : psf::Font{};
    g.face_serial = ++font_serial;
    if (!font_set)
        return;
    const psf::Font &f = set_font;
    g.cell.stride = f.stride;
    g.glyph_bytes = f.stride * f.height;
    g.replacement = f.table != nullptr ? replacement_glyph(f) : (f.count > 0xFE ? 0xFE : 0);
    uint64_t found[4] = {}; // a bit a byte
    const auto take = [&](size_t b, size_t glyph) {
        if ((found[b / 64] >> (b % 64) & 1) == 0) {
            found[b / 64] |= uint64_t{1} << (b % 64);
            g.byte_glyph[b] = static_cast<uint16_t>(glyph);
        }
    };
    if (f.table != nullptr) {
        psf::each_character(f, [&](size_t glyph, uint32_t code) {
            for (size_t b = 0; b < 256; ++b)
                if (cp437::code_of(static_cast<uint8_t>(b)) == code)
                    take(b, glyph);
        });
    } else {
        for (size_t b = 0; b < 256 && b < f.count; ++b)
            take(b, b);
    }
    const uint32_t width_mask = ~uint32_t{0} << (32 - f.width);
    for (size_t b = 0; b < 256; ++b) {
        take(b, g.replacement);
        const uint8_t *const glyph = f.glyphs + g.byte_glyph[b] * g.glyph_bytes;
        uint32_t any = 0;
        for (size_t y = 0; y < f.height; ++y)
            any |= row_bits(glyph + y * f.stride, f.stride) & width_mask;
        g.blank_byte[b] = any == 0;
    }
}

// True once any cell has been given a look: until then no cell's look is
// read or moved.
bool looks_used = false;

// The looks are a ring of the grid's cells: cell i's look is at
// i + look_offset, around. A scroll of the whole grid turns the ring
// rather than moving every look, and marks the looks shifted, so that
// the next draw compares each cell's look with the one drawn there, once
// however many scrolls came before it. Attaching starts it at 0.
size_t look_offset = 0;
bool looks_shifted = false;

// Counts the changes to looks (notes, moves, turns of the ring), each
// once it is made: a draw that finds the count as it was before it drew
// a cell knows the cell's look is the one it drew.
uint64_t look_changes = 0;

void looks_changed()
{
    __atomic_fetch_add(&look_changes, 1, __ATOMIC_RELAXED);
}

uint64_t changes_now()
{
    return __atomic_load_n(&look_changes, __ATOMIC_RELAXED);
}

size_t ring(size_t index, size_t cells)
{
    const size_t at = index + __atomic_load_n(&look_offset, __ATOMIC_RELAXED);
    return at < cells ? at : at - cells;
}

// The geometry the framebuffer is drawn with, once one is attached.
const Geometry *shown_geometry;

// What the kernel stored at the text screen, which may keep nothing.
alignas(8) Char early[TEXT_CELLS];

// The cells being drawn by the call a call is nested in, if any: their
// pixels may be part one value, part another, whatever the record says,
// so the nested call draws them again. The first and the one past the
// last, as one word: a nested call reads both or neither.
uint64_t drawing = 0;

// The cells the operations in progress have stored, as one range, the
// first and the one past the last in one word: each operation draws what
// differs in it before it returns, and empties it. A call nested in
// another may draw cells the other stored; the one that returns last
// draws whatever still differs. One load and one store a cell: a nested
// call that empties the range between them leaves it wider, never
// without the cell, and the compiler keeps no copy of it across stores.
constexpr uint64_t NONE_TOUCHED = 0xFFFFFFFF, ALL_TOUCHED = uint64_t{0xFFFFFFFF} << 32;
uint64_t touched_range = NONE_TOUCHED;

Char *early_copy()
{
    return early;
}

Char *text_screen()
{
    return reinterpret_cast<Char *>(TEXT_BUFFER_ADDRESS); // NOLINT(performance-no-int-to-ptr)
}

// Fills `count` cells of a row from line on with background.
void fill_cells(const Geometry &g, uint8_t *line, uint64_t background, size_t count)
{
    if (g.common) {
        fill<32, 1>(line, g.pitch, g.scale, background, count);
    } else if (g.face.glyphs != nullptr) {
        const size_t rows = g.cell.height * g.scale, bytes = count * g.cell_bytes;
        if (g.bits == 32)
            fill_font<32>(line, g.pitch, rows, bytes, background);
        else if (g.bits == 24)
            fill_font<24>(line, g.pitch, rows, bytes, background);
        else
            fill_font<16>(line, g.pitch, rows, bytes, background);
    } else if (g.bits == 32)
        fill<32, 0>(line, g.pitch, g.scale, background, count);
    else if (g.bits == 24)
        fill<24, 0>(line, g.pitch, g.scale, background, count);
    else
        fill<16, 0>(line, g.pitch, g.scale, background, count);
}

uint8_t *cell_line(const Geometry &g, size_t r, size_t c)
{
    return g.origin + r * g.row_bytes + c * g.cell_bytes;
}

// The cursor the console draws: whether it is shown, its shape, and the
// cell it is drawn on (or is being drawn on by the draw in progress), or
// NO_CELL. An attach draws none.
constexpr size_t NO_CELL = ~size_t{0};
bool cursor_shown = false;
int cursor_shape = PRINT_CURSOR_UNDERLINE;
size_t cursor_drawn = NO_CELL;

// A channel's share of a pixel: its 8-bit value scaled to the channel's
// width and moved to its place.
uint32_t channel(uint32_t value, uint8_t position, uint8_t size)
{
    const uint64_t most = (uint64_t{1} << size) - 1;
    return static_cast<uint32_t>((value * most + 127) / 255 << position);
}

uint32_t pixel_of(const Geometry &g, uint32_t rgb)
{
    if (g.rgb888)
        return rgb;
    return channel(rgb >> 16 & 0xFF, g.channels[0][0], g.channels[0][1]) |
           channel(rgb >> 8 & 0xFF, g.channels[1][0], g.channels[1][1]) |
           channel(rgb & 0xFF, g.channels[2][0], g.channels[2][1]);
}

// A key's colour as 0xRRGGBB, and as a pixel.
uint32_t rgb_in(uint64_t key, unsigned shift, uint64_t rgb_bit)
{
    const auto field = static_cast<uint32_t>(key >> shift & COLOR_MASK);
    if ((key & rgb_bit) != 0)
        return field;
    return field < PALETTE_COLORS ? __atomic_load_n(&palette.rgb[field], __ATOMIC_RELAXED) : 0;
}

uint64_t pixel_in(const Geometry &g, uint64_t key, unsigned shift, uint64_t rgb_bit)
{
    if ((key & rgb_bit) != 0)
        return pixel_of(g, static_cast<uint32_t>(key >> shift & COLOR_MASK));
    return g.palette[key >> shift & (PIXEL_PALETTE - 1)];
}

// Half of each channel.
uint32_t dimmed(uint32_t rgb)
{
    return rgb >> 1 & 0x7F7F7F;
}

// The rows of a glyph's pixels where the attributes draw a line.
constexpr size_t UNDERLINE_ROW = GLYPH_ROWS - 1, STRIKE_ROW = GLYPH_ROWS / 2;

// A key's foreground and background as pixels, the foreground dimmed
// where it says so; out of line, off the drawing's stack.
struct Colors {
    uint64_t foreground, background;
};
[[gnu::noinline]] Colors colors_of(const Geometry &g, uint64_t key)
{
    return Colors{(key & LOOK_DIM) != 0
                      ? pixel_of(g, dimmed(rgb_in(key, FOREGROUND_SHIFT, LOOK_FG_RGB)))
                      : pixel_in(g, key, FOREGROUND_SHIFT, LOOK_FG_RGB),
                  pixel_in(g, key, BACKGROUND_SHIFT, LOOK_BG_RGB)};
}

// A cell as `key` says, with what the fast path leaves out: colours of
// 24 bits, the attributes, and the cursor over it (`cursor`): inverted
// for a block, its last two glyph rows or its first pixel column in the
// foreground colour for an underline or a bar. Hidden, the glyph and its
// lines are not drawn, the cursor is. The colours, the foreground in the
// low half; the marks of draw_glyph_32, and bit 32 for hidden. A leaf
// out of line: its frame is gone before the glyph is drawn.
struct Decorated {
    uint64_t colors, marks;
};
[[gnu::noinline]] Decorated decorate(const Geometry &g, uint64_t key, bool cursor)
{
    const bool hidden = (key & LOOK_HIDDEN) != 0;
    uint64_t marks = hidden ? uint64_t{1} << 32 : 0;
    if (!hidden && (key & LOOK_UNDERLINE) != 0)
        marks |= 1u << UNDERLINE_ROW;
    if (!hidden && (key & LOOK_STRIKE) != 0)
        marks |= 1u << STRIKE_ROW;
    Colors colors = colors_of(g, key);
    if (cursor) {
        const int shape = __atomic_load_n(&cursor_shape, __ATOMIC_RELAXED);
        if (shape == PRINT_CURSOR_BLOCK)
            colors = Colors{colors.background, colors.foreground};
        else if (shape == PRINT_CURSOR_BAR)
            marks |= 0x80u << 16;
        else
            marks |= 3u << (GLYPH_ROWS - 2);
    }
    return Decorated{colors.foreground | colors.background << 32, marks};
}

// A set font's glyph for a byte, or the cell's own (`glyph`, plus one,
// where it has one the font holds), or none for a hidden one.
const uint8_t *font_glyph(const Geometry &g, uint8_t character, uint32_t glyph, bool hidden)
{
    if (hidden)
        return nullptr;
    const size_t index =
        glyph != 0 && glyph - 1 < g.face.count ? glyph - 1 : g.byte_glyph[character];
    return g.face.glyphs + index * g.glyph_bytes;
}

// A set font's glyph drawn in two colours, with marks.
[[gnu::always_inline]] inline void draw_font_at(const Geometry &g, uint8_t *line,
                                                const uint8_t *glyph, uint64_t foreground,
                                                uint64_t background, uint32_t marks)
{
    const uint64_t with_marks = foreground | uint64_t{marks} << 32;
    if (g.bits == 32 && g.scale == 1)
        draw_font_32(line, g.pitch, g.cell, glyph, with_marks, background);
    else if (g.bits == 32)
        draw_font_glyph<32>(line, g.pitch, g.cell, glyph, with_marks, background);
    else if (g.bits == 24)
        draw_font_glyph<24>(line, g.pitch, g.cell, glyph, with_marks, background);
    else
        draw_font_glyph<16>(line, g.pitch, g.cell, glyph, with_marks, background);
}

constexpr uint32_t FONT_HIDDEN = 0x80000000;

// The glyph of its own cell `index` shows while it holds `value`, plus
// one, as its look: 0 for its byte's.
[[gnu::always_inline]] inline uint32_t glyph_at(const Geometry &g, size_t index, uint16_t value)
{
    if (!any_glyphs())
        return 0;
    const size_t at = ring(index, g.columns * g.rows);
    return __atomic_load_n(&g.record.makes[at], __ATOMIC_RELAXED) == value
               ? __atomic_load_n(&g.record.glyphs[at], __ATOMIC_RELAXED)
               : 0;
}

// The glyph of its own drawn in cell `index`, once its pixels are, where
// any cell has had one.
[[gnu::always_inline]] inline void record_own(const Geometry &g, size_t index, uint32_t own)
{
    if (any_glyphs()) {
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        __atomic_store_n(&g.record.drawn_glyphs[index], static_cast<uint16_t>(own),
                         __ATOMIC_RELAXED);
    }
}

// A cell in a set font, as `value` says, with marks (in the high half of
// `foreground`, FONT_HIDDEN for hidden): its byte's glyph or its own,
// which is recorded once drawn; a blank with no mark a fill.
[[gnu::noinline]] void draw_font_cell(const Geometry &g, uint8_t *line, size_t index,
                                      uint16_t value, uint64_t foreground, uint64_t background)
{
    const uint32_t own = glyph_at(g, index, value);
    const auto marks = static_cast<uint32_t>(foreground >> 32);
    if (own == 0 && marks == 0 && g.blank_byte[value & 0xFF])
        fill_cells(g, line, background, 1);
    else
        draw_font_at(g, line,
                     font_glyph(g, static_cast<uint8_t>(value), own, (marks & FONT_HIDDEN) != 0),
                     foreground & 0xFFFFFFFF, background, marks & ~FONT_HIDDEN);
    record_own(g, index, own);
}

// A byte's glyph drawn in two colours, at the geometry's depth and scale,
// or, hidden, its marks alone.
[[gnu::always_inline]] inline void draw_glyph_at(const Geometry &g, uint8_t *line, size_t index,
                                                 uint16_t value, bool hidden, uint64_t foreground,
                                                 uint64_t background, uint32_t marks)
{
    const auto character = static_cast<uint8_t>(value);
    const uint8_t *const glyph = FONT[hidden ? BLANK : character];
    // The built-in glyphs' common case first, as draw_cell takes it.
    if (g.common) {
        draw_glyph_32(line, g.pitch, glyph, foreground, background, marks);
    } else if (g.face.glyphs != nullptr) {
        draw_font_cell(g, line, index, value,
                       foreground | uint64_t{marks | (hidden ? FONT_HIDDEN : 0)} << 32, background);
    } else if (g.bits == 32)
        draw_glyph<32, 0>(line, g.pitch, g.scale | uint64_t{marks} << 40, glyph, foreground,
                          background);
    else if (g.bits == 16)
        draw_glyph<16, 0>(line, g.pitch, g.scale | uint64_t{marks} << 40, glyph, foreground,
                          background);
    else
        draw_glyph<24, 0>(line, g.pitch, g.scale | uint64_t{marks} << 40, glyph, foreground,
                          background);
}

// Draws a cell at line as `value` says. Inlined into its one caller, so
// that drawing a cell pays for one frame, not two.
[[gnu::always_inline]] inline void draw_cell(const Geometry &g, uint8_t *line, size_t index,
                                             uint16_t value, uint64_t foreground,
                                             uint64_t background)
{
    const auto character = static_cast<uint8_t>(value);
    const uint8_t *glyph = FONT[character];
    // Direct calls, not a pointer: the stack check follows them. The
    // built-in glyphs' common cases first.
    if (BLANKS.glyph[character] && g.face.glyphs == nullptr) {
        fill_cells(g, line, background, 1);
    } else if (g.common) {
        draw_glyph_32(line, g.pitch, glyph, foreground, background, 0);
    } else if (g.face.glyphs != nullptr) {
        if (g.bits == 32 && g.scale == 1 && (g.cell.width == 16 || g.cell.width == 8)) {
            // The common case of a font, without draw_font_cell's frame.
            uint32_t own = glyph_at(g, index, value);
            if (own == 0 && g.blank_byte[character]) {
                fill_cells(g, line, background, 1);
            } else {
                const uint8_t *const rows = font_glyph(g, character, own, false);
                const uint64_t pitch_and = g.pitch | uint64_t{own} << 32;
                own = g.cell.width == 16
                          ? draw_font_rows_32<16>(line, pitch_and, rows, rows + g.glyph_bytes,
                                                  foreground, background)
                          : draw_font_rows_32<8>(line, pitch_and, rows, rows + g.glyph_bytes,
                                                 foreground, background);
            }
            record_own(g, index, own);
        } else {
            draw_font_cell(g, line, index, value, foreground, background);
        }
    } else if (g.bits == 32 && g.scale == 2) {
        draw_glyph<32, 2>(line, g.pitch, g.scale, glyph, foreground, background);
    } else if (g.bits == 32) {
        draw_glyph<32, 0>(line, g.pitch, g.scale, glyph, foreground, background);
    } else if (g.bits == 16) {
        draw_glyph<16, 0>(line, g.pitch, g.scale, glyph, foreground, background);
    } else if (g.scale == 1) {
        draw_glyph<24, 1>(line, g.pitch, g.scale, glyph, foreground, background);
    } else {
        draw_glyph<24, 0>(line, g.pitch, g.scale, glyph, foreground, background);
    }
}

const Geometry *shown()
{
    return __atomic_load_n(&shown_geometry, __ATOMIC_ACQUIRE);
}

// print_hold's: while it holds, the geometry shown is HOLDING, which fits
// no grid, so that every draw stops at its first test, at no cost to a
// call when nothing is held; the geometry it stands for waits in
// held_geometry. A framebuffer attached meanwhile waits there too. The
// range is every cell while it holds, so that print_char takes the way
// of the other calls, and the show that ends it compares every cell with
// what is drawn: a call nested between another's load and store of the
// range, which would draw its cells at once were nothing held, has them
// dropped from it by that store.
const Geometry HOLDING{};
const Geometry *held_geometry;
bool holding = false;

// The geometry of the framebuffer attached, held or not.
const Geometry *attached()
{
    return __atomic_load_n(&holding, __ATOMIC_ACQUIRE) ? held_geometry : shown();
}

// The flag first, then the geometry, each step from what it finds: a
// hold and a show that interrupt each other, or meet on two CPUs, may
// leave the flag and the geometry apart, and the next hold or show, which
// looks at the geometry, brings them together again.
void hold_drawing(bool on)
{
    __atomic_store_n(&holding, on, __ATOMIC_SEQ_CST);
    const Geometry *const now = shown();
    if (on && now != &HOLDING) {
        held_geometry = now;
        __atomic_store_n(&shown_geometry, &HOLDING, __ATOMIC_RELEASE);
        __atomic_store_n(&touched_range, ALL_TOUCHED, __ATOMIC_RELAXED);
    } else if (!on && now == &HOLDING) {
        __atomic_store_n(&touched_range, ALL_TOUCHED, __ATOMIC_RELAXED);
        __atomic_store_n(&shown_geometry, held_geometry, __ATOMIC_RELEASE);
    }
}

void touched(size_t index, size_t count)
{
    const uint64_t range = __atomic_load_n(&touched_range, __ATOMIC_RELAXED);
    const uint64_t from = range & 0xFFFFFFFF, to = range >> 32;
    const uint64_t wider = (index < from ? index : from) | (index + count > to ? index + count : to)
                                                               << 32;
    if (wider != range)
        __atomic_store_n(&touched_range, wider, __ATOMIC_RELAXED);
}

void touched_all()
{
    __atomic_store_n(&touched_range, ALL_TOUCHED, __ATOMIC_RELAXED);
}

// Empties the range, and returns what it held.
uint64_t take_touched()
{
    return __atomic_exchange_n(&touched_range, NONE_TOUCHED, __ATOMIC_RELAXED);
}

// The cells the call a call is nested in was drawing when it was
// interrupted, as `drawing` says: the same all through the nested call,
// which puts back what it finds whenever it marks its own.
uint64_t interrupted_drawing()
{
    return __atomic_load_n(&drawing, __ATOMIC_RELAXED);
}

// True when a cell from `from` to `to` is among them.
bool being_drawn(uint64_t interrupted, size_t from, size_t to)
{
    return from < (interrupted >> 32) && (interrupted & 0xFFFFFFFF) < to;
}

// Marks the cells from `from` to `to` as being drawn, for the calls
// nested in the drawing, and returns what was marked before.
uint64_t start_drawing(size_t from, size_t to)
{
    const uint64_t before = __atomic_load_n(&drawing, __ATOMIC_RELAXED);
    __atomic_store_n(&drawing, from | uint64_t{to} << 32, __ATOMIC_RELAXED);
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // before the first pixel
    return before;
}

void end_drawing(uint64_t before)
{
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // after the last record
    __atomic_store_n(&drawing, before, __ATOMIC_RELAXED);
}

uint16_t cell_at(const Char *cells, size_t index)
{
    return *reinterpret_cast<const Cell *>(cells + index);
}

// The look cell `index` shows while it holds `value`: the one stored with
// that value, or none.
[[gnu::always_inline]] inline uint64_t look_at(const Geometry &g, size_t index, uint16_t value)
{
    if (!__atomic_load_n(&looks_used, __ATOMIC_RELAXED))
        return 0;
    const size_t at = ring(index, g.columns * g.rows);
    return __atomic_load_n(&g.record.makes[at], __ATOMIC_RELAXED) == value
               ? __atomic_load_n(&g.record.looks[at], __ATOMIC_RELAXED)
               : 0;
}

// True when cell `index`, which holds `value`, shows the glyph of its
// own drawn there, or none while none has one.
bool same_glyph(const Geometry &g, size_t index, uint16_t value)
{
    return !any_glyphs() || glyph_at(g, index, value) ==
                                __atomic_load_n(&g.record.drawn_glyphs[index], __ATOMIC_RELAXED);
}

// True when any of the four cells from index on, which hold `value`,
// shows a glyph of its own.
[[gnu::noinline]] bool own_glyphs(const Geometry &g, size_t index, uint64_t value)
{
    for (size_t k = 0; k < GROUP; ++k)
        if (glyph_at(g, index + k, static_cast<uint16_t>(value >> (16 * k))) != 0)
            return true;
    return false;
}

// A cell's record made to differ from it, so that the draw draws it.
void forget(const Geometry &g, const Char *cells, size_t index)
{
    if (index < g.columns * g.rows) {
        __atomic_store_n(&g.drawn[index], static_cast<uint16_t>(~cell_at(cells, index)),
                         __ATOMIC_RELAXED);
        touched(index, 1);
    }
}

// Draws cell `index`, whose pixels start at line, as `value`, then
// records it. A call nested in the drawing may have stored another value
// there: then the cell is drawn again, as it is now.
void redraw(const Geometry &g, const Char *cells, size_t index, uint8_t *line, uint16_t value)
{
    // The look and, in a bit of its own, whether the cursor is on the
    // cell: one word to keep across the drawing.
    constexpr uint64_t CURSOR = 0x4000;
    const auto with_cursor = [&g, index](uint16_t v) {
        return look_at(g, index, v) |
               (index == __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED) ? CURSOR : 0);
    };
    const uint64_t before = start_drawing(index, index + 1);
    // While no cell has a look, the value and the cursor alone; a call
    // nested in the drawing that gives one a look sends the cell on to
    // the drawing below.
    while (!__atomic_load_n(&looks_used, __ATOMIC_RELAXED)) {
        const bool cursor = index == __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED);
        if (cursor) [[unlikely]] {
            const Decorated d = decorate(g, key_of(value), true);
            draw_glyph_at(g, line, index, value, false, d.colors & 0xFFFFFFFF, d.colors >> 32,
                          static_cast<uint32_t>(d.marks));
        } else {
            const uint8_t attribute = static_cast<uint8_t>(value >> 8);
            draw_cell(g, line, index, value, g.palette[attribute & 0xF], g.palette[attribute >> 4]);
        }
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        __atomic_store_n(&g.drawn[index], value, __ATOMIC_RELAXED);
        const uint16_t now = cell_at(cells, index);
        if (now == value && cursor == (index == __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED)) &&
            !__atomic_load_n(&looks_used, __ATOMIC_RELAXED)) {
            end_drawing(before);
            return;
        }
        value = now;
    }
    uint64_t changes = changes_now();
    uint64_t look = with_cursor(value);
    for (;;) {
        if ((look & (CURSOR | LOOK_DRAWN)) != 0) [[unlikely]] {
            const uint64_t key = look & ~CURSOR;
            const Decorated d =
                decorate(g, key != 0 ? key | (value & 0xFFu) : key_of(value), (look & CURSOR) != 0);
            draw_glyph_at(g, line, index, value, (d.marks >> 32 & 1) != 0, d.colors & 0xFFFFFFFF,
                          d.colors >> 32, static_cast<uint32_t>(d.marks));
        } else {
            // The common path: the attribute's colours where the cell has
            // no look; a look's palette entries, and 24-bit colours where
            // a pixel is 0xRRGGBB, here; the rest, and dim, out of line.
            uint64_t foreground, background;
            if (look == 0) {
                const uint8_t attribute = static_cast<uint8_t>(value >> 8);
                foreground = g.palette[attribute & 0xF];
                background = g.palette[attribute >> 4];
            } else if ((look & LOOK_DIM) == 0 &&
                       (g.rgb888 || (look & (LOOK_FG_RGB | LOOK_BG_RGB)) == 0)) {
                const auto field = [&g, look](unsigned shift, uint64_t rgb_bit) -> uint64_t {
                    const uint64_t c = look >> shift & COLOR_MASK;
                    return (look & rgb_bit) != 0 ? c : g.palette[c & (PIXEL_PALETTE - 1)];
                };
                foreground = field(FOREGROUND_SHIFT, LOOK_FG_RGB);
                background = field(BACKGROUND_SHIFT, LOOK_BG_RGB);
            } else {
                const Colors colors = colors_of(g, look);
                foreground = colors.foreground;
                background = colors.background;
            }
            draw_cell(g, line, index, value, foreground, background);
        }
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        __atomic_store_n(&g.drawn[index], value, __ATOMIC_RELAXED);
        __atomic_store_n(&g.record.drawn_looks[index], look & ~CURSOR, __ATOMIC_RELAXED);
        const uint16_t now = cell_at(cells, index);
        const uint64_t now_changes = changes_now();
        // Drawn as it is: the same value, no look changed meanwhile, the
        // cursor where it was.
        if (now == value && now_changes == changes &&
            ((look & CURSOR) != 0) == (index == __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED)))
            break;
        const uint64_t now_look = with_cursor(now);
        if (now == value && now_look == look && same_glyph(g, index, now))
            break;
        value = now;
        look = now_look;
        changes = now_changes;
    }
    end_drawing(before);
}

uint64_t group_at(const void *at)
{
    uint64_t value;
    __builtin_memcpy(&value, at, sizeof value);
    return value;
}

// The last cells of a row, fewer than four, as one word, the first in its
// low bits; nothing past them is read.
uint64_t short_group_at(const uint16_t *at, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= uint64_t{at[i]} << (16 * i);
    return value;
}

// Draws the cells of a group whose value differs from the one shown:
// those whose bits differ, or all of them while an interrupted call is
// drawing one.
[[gnu::always_inline]] inline void draw_group(const Geometry &g, const Char *cells, size_t index,
                                              size_t r, size_t c, size_t count, uint64_t value,
                                              uint64_t shown_value, uint64_t interrupted)
{
    uint64_t differ = value ^ shown_value;
    if (being_drawn(interrupted, index, index + count))
        differ = ~uint64_t{0};
    if (count < GROUP)
        differ &= (uint64_t{1} << (16 * count)) - 1;
    while (differ != 0) {
        const size_t i = static_cast<size_t>(__builtin_ctzll(differ)) / 16;
        redraw(g, cells, index + i, cell_line(g, r, c + i),
               static_cast<uint16_t>(value >> (16 * i)));
        differ &= ~(uint64_t{0xFFFF} << (16 * i));
    }
}

constexpr uint64_t MIXED = ~uint64_t{0}; // no look: a look's glyph bits are clear

// The look the four cells from index on show while each holds `value`
// (four of one cell, as a word), or MIXED where they differ: their
// values a word at a time where their looks lie together in the ring.
[[gnu::always_inline]] inline uint64_t shared_look(const Geometry &g, size_t index, uint64_t value)
{
    const size_t at = ring(index, g.record.cells);
    if (at + GROUP <= g.record.cells) {
        uint64_t made;
        __builtin_memcpy(&made, g.record.makes + at, sizeof made);
        if (made == value) {
            const uint64_t *const looks = g.record.looks + at;
            const uint64_t first = __atomic_load_n(&looks[0], __ATOMIC_RELAXED);
            return __atomic_load_n(&looks[1], __ATOMIC_RELAXED) == first &&
                           __atomic_load_n(&looks[2], __ATOMIC_RELAXED) == first &&
                           __atomic_load_n(&looks[3], __ATOMIC_RELAXED) == first
                       ? first
                       : MIXED;
        }
        // No cell holding the value its look goes with: none has one.
        const uint64_t differ = made ^ value;
        if (((differ - 0x0001000100010001u) & ~differ & 0x8000800080008000u) == 0)
            return 0;
    }
    const uint64_t first = look_at(g, index, static_cast<uint16_t>(value));
    for (size_t k = 1; k < GROUP; ++k)
        if (look_at(g, index + k, static_cast<uint16_t>(value >> (16 * k))) != first)
            return MIXED;
    return first;
}

// True when the four cells from index on, which hold `value`, show
// `look`, one that a group's fill may take: a run's next group, read in
// line.
[[gnu::always_inline]] inline bool group_shows(const Geometry &g, size_t index, uint64_t value,
                                               uint64_t look)
{
    if (!__atomic_load_n(&looks_used, __ATOMIC_RELAXED))
        return look == 0;
    return shared_look(g, index, value) == look && !(any_glyphs() && own_glyphs(g, index, value));
}

// The look the four cells from index on show, which all hold `value`:
// none (0), the one they share, or MIXED where they differ, or where a
// line drawn over a blank keeps the group from being a fill.
[[gnu::noinline]] uint64_t group_look(const Geometry &g, size_t index, uint64_t value)
{
    if (!__atomic_load_n(&looks_used, __ATOMIC_RELAXED))
        return 0;
    const uint64_t first = shared_look(g, index, value);
    return (first & (LOOK_UNDERLINE | LOOK_STRIKE)) != 0 && (first & LOOK_HIDDEN) == 0 ? MIXED
                                                                                       : first;
}

// The look of four cells that are one blank glyph in one colour and one
// look (0 for none), or MIXED when they are not.
[[gnu::always_inline]] inline uint64_t blank_group(const Geometry &g, size_t index, uint64_t value)
{
    if (!g.blanks[value & 0xFF] || value != 0x0001000100010001u * (value & 0xFFFF) ||
        (any_glyphs() && own_glyphs(g, index, value)))
        return MIXED;
    return group_look(g, index, value);
}

// True when each of the four cells of `differ` (a group XOR what it shows)
// differs: a fill of the group then draws no cell that is drawn already,
// such as the one a cursor left beside its blanks.
bool all_differ(uint64_t differ)
{
    uint64_t any = differ | differ >> 8;
    any |= any >> 4;
    any |= any >> 2;
    any |= any >> 1;
    return (any & 0x0001000100010001u) == 0x0001000100010001u;
}

// Fills cells `from` to `to` of row `r`, all `value`, a blank, and all
// `look`: one rectangle of their background. A cell that a call nested
// in the fill stored meanwhile is touched again, for the next pass.
void fill_part(const Geometry &g, const Char *cells, size_t r, size_t from, size_t to,
               uint16_t value, uint64_t look)
{
    const size_t first = r * g.columns;
    const uint64_t before = start_drawing(first + from, first + to);
    fill_cells(g, cell_line(g, r, from),
               look != 0 ? pixel_in(g, look, BACKGROUND_SHIFT, LOOK_BG_RGB)
                         : uint64_t{g.palette[value >> 12]},
               to - from);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    const uint64_t values = 0x0001000100010001u * value;
    for (size_t i = first + from; i < first + to; ++i) {
        if (i % GROUP == 0 && i + GROUP <= first + to) {
            __builtin_memcpy(g.drawn + i, &values, sizeof values); // four records, each whole
            i += GROUP - 1;
            continue;
        }
        __atomic_store_n(&g.drawn[i], value, __ATOMIC_RELAXED);
    }
    const bool looks = __atomic_load_n(&looks_used, __ATOMIC_RELAXED);
    if (looks)
        for (size_t i = first + from; i < first + to; ++i)
            __atomic_store_n(&g.record.drawn_looks[i], look, __ATOMIC_RELAXED);
    const bool glyphs = any_glyphs();
    if (glyphs)
        for (size_t i = first + from; i < first + to; ++i)
            __atomic_store_n(&g.record.drawn_glyphs[i], uint16_t{0}, __ATOMIC_RELAXED);
    for (size_t i = first + from; i < first + to; ++i) {
        if (i % GROUP == 0 && i + GROUP <= first + to && group_at(cells + i) == values &&
            (!looks || shared_look(g, i, values) == look)) {
            i += GROUP - 1;
            continue;
        }
        if (cell_at(cells, i) != value || (looks && look_at(g, i, value) != look) ||
            (glyphs && glyph_at(g, i, value) != 0))
            touched(i, 1);
    }
    // A call nested in the fill may have put the cursor on one of them.
    if (const size_t at = __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED);
        at >= first + from && at < first + to)
        forget(g, cells, at);
    end_drawing(before);
}

// The same, around the cursor's cell if it is among them: that one is
// left to the draw's next pass, which draws it as a cell of its own.
[[gnu::noinline]] void fill_run(const Geometry &g, const Char *cells, size_t r, size_t from,
                                size_t to, uint16_t value, uint64_t look)
{
    const size_t at = __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED) - r * g.columns;
    if (at < from || at >= to) {
        fill_part(g, cells, r, from, to, value, look);
        return;
    }
    if (at > from)
        fill_part(g, cells, r, from, at, value, look);
    forget(g, cells, r * g.columns + at);
    if (at + 1 < to)
        fill_part(g, cells, r, at + 1, to, value, look);
}

// The run of whole groups of row `r` from `c` on, before `whole`, that
// hold one blank `value` and `look` and each differ from what is shown,
// filled; the column it ends at. Out of line, off the row's frame.
[[gnu::noinline]] size_t fill_groups(const Geometry &g, const Char *cells, size_t r, size_t c,
                                     size_t whole, uint64_t value, uint64_t look,
                                     uint64_t interrupted)
{
    const size_t first = r * g.columns;
    size_t stop = c + GROUP;
    while (stop < whole && group_at(cells + first + stop) == value &&
           group_shows(g, first + stop, value, look) &&
           (all_differ(group_at(g.drawn + first + stop) ^ value) ||
            being_drawn(interrupted, first + stop, first + stop + GROUP)))
        stop += GROUP;
    fill_run(g, cells, r, c, stop, static_cast<uint16_t>(value), look);
    return stop;
}

// Cells `c` to `end` of row `r`, by groups of four from a multiple of
// four: one comparison a group with what is shown; a run of whole groups
// of one blank, as a cleared row or a scroll's new bottom row has, is one
// fill. A row whose width is not a multiple of four ends in a short group.
void draw_row(const Geometry &g, const Char *cells, size_t r, size_t c, size_t end,
              uint64_t interrupted)
{
    const size_t first = r * g.columns;
    const size_t groups_end = g.columns / GROUP * GROUP;
    const size_t whole = end < groups_end ? end : groups_end;
    for (c = c / GROUP * GROUP; c < whole; c += GROUP) {
        const size_t index = first + c;
        const uint64_t value = group_at(cells + index), shown_value = group_at(g.drawn + index);
        if (value == shown_value &&
            (interrupted == 0 || !being_drawn(interrupted, index, index + GROUP)))
            continue;
        const uint64_t look = blank_group(g, index, value);
        if (look == MIXED || !all_differ(value ^ shown_value)) {
            draw_group(g, cells, index, r, c, GROUP, value, shown_value, interrupted);
            continue;
        }
        c = fill_groups(g, cells, r, c, whole, value, look, interrupted) - GROUP;
    }
    if (c < end) {
        const size_t count = g.columns - c;
        const uint64_t value =
            short_group_at(reinterpret_cast<const uint16_t *>(cells + first + c), count);
        const uint64_t shown_value = short_group_at(g.drawn + first + c, count);
        if (value != shown_value || being_drawn(interrupted, first + c, first + g.columns))
            draw_group(g, cells, first + c, r, c, count, value, shown_value, interrupted);
    }
}

// Cells `from` to `to`, a row at a time.
[[gnu::noinline]] void draw_rows(const Geometry &g, const Char *cells, size_t from, size_t to,
                                 uint64_t interrupted)
{
    for (size_t r = from / g.columns; r * g.columns < to; ++r) {
        const size_t first = r * g.columns;
        draw_row(g, cells, r, from > first ? from - first : 0,
                 to - first < g.columns ? to - first : g.columns, interrupted);
    }
}

// Cells `from` to `to` of a grid whose rows are whole groups of four, the
// 80x25 grid's among them: the groups in one pass, as though one row, a
// fill stopping at the end of its row.
[[gnu::noinline]] void draw_range(const Geometry &g, const Char *cells, size_t from, size_t to,
                                  uint64_t interrupted)
{
    for (size_t index = from / GROUP * GROUP; index < to; index += GROUP) {
        // Runs of cells that are drawn as they are, four groups a test.
        while (interrupted == 0 && index + 4 * GROUP <= to &&
               ((group_at(cells + index) ^ group_at(g.drawn + index)) |
                (group_at(cells + index + GROUP) ^ group_at(g.drawn + index + GROUP)) |
                (group_at(cells + index + 2 * GROUP) ^ group_at(g.drawn + index + 2 * GROUP)) |
                (group_at(cells + index + 3 * GROUP) ^ group_at(g.drawn + index + 3 * GROUP))) == 0)
            index += 4 * GROUP;
        if (index >= to)
            break;
        const uint64_t value = group_at(cells + index), shown_value = group_at(g.drawn + index);
        if (value == shown_value &&
            (interrupted == 0 || !being_drawn(interrupted, index, index + GROUP)))
            continue;
        const size_t r = index / g.columns, c = index % g.columns;
        const uint64_t look = blank_group(g, index, value);
        if (look == MIXED || !all_differ(value ^ shown_value)) {
            draw_group(g, cells, index, r, c, GROUP, value, shown_value, interrupted);
            continue;
        }
        const size_t row_end = index - c + g.columns;
        size_t end = index + GROUP;
        while (end < to && end < row_end && group_at(cells + end) == value &&
               group_shows(g, end, value, look) &&
               (all_differ(group_at(g.drawn + end) ^ value) ||
                being_drawn(interrupted, end, end + GROUP)))
            end += GROUP;
        fill_run(g, cells, r, c, c + (end - index), static_cast<uint16_t>(value), look);
        index = end - GROUP;
    }
}

// The cell the cursor stands on: row and col, a full row's pending wrap
// on its last cell.
size_t cursor_cell(const Geometry &g)
{
    const size_t r = __atomic_load_n(&row, __ATOMIC_RELAXED),
                 c = __atomic_load_n(&col, __ATOMIC_RELAXED);
    return (r < g.rows ? r : g.rows - 1) * g.columns + (c < g.columns ? c : g.columns - 1);
}

// Before a draw: where the cursor is to be drawn, if it is shown, and the
// cell it was drawn on and the one it is on drawn again, when they differ.
void place_cursor(const Geometry &g, const Char *cells)
{
    const size_t want = __atomic_load_n(&cursor_shown, __ATOMIC_RELAXED) ? cursor_cell(g) : NO_CELL;
    const size_t was = __atomic_exchange_n(&cursor_drawn, want, __ATOMIC_RELAXED);
    if (want == was)
        return;
    forget(g, cells, was);
    forget(g, cells, want);
}

// After the ring turned: each cell whose look differs from the one drawn
// there has the value drawn forgotten.
[[gnu::noinline]] void compare_looks(const Geometry &g, const Char *cells)
{
    for (size_t i = 0; i < g.columns * g.rows; ++i) {
        const uint16_t value = cell_at(cells, i);
        // One that differs is drawn, and its look recorded, anyway.
        if (value == __atomic_load_n(&g.drawn[i], __ATOMIC_RELAXED) &&
            (look_at(g, i, value) != __atomic_load_n(&g.record.drawn_looks[i], __ATOMIC_RELAXED) ||
             glyph_at(g, i, value) != __atomic_load_n(&g.record.drawn_glyphs[i], __ATOMIC_RELAXED)))
            __atomic_store_n(&g.drawn[i], static_cast<uint16_t>(~value), __ATOMIC_RELAXED);
    }
}

// Draws the cells touched that differ from what the framebuffer shows,
// when the grid the call worked on is the one shown.
void draw_touched(const Char *grid_cells, size_t width, size_t height)
{
    const Geometry *g = shown();
    if (g == nullptr || g->columns != width || g->rows != height)
        return;
    const size_t cells = g->columns * g->rows;
    if (__atomic_load_n(&looks_shifted, __ATOMIC_RELAXED) &&
        __atomic_exchange_n(&looks_shifted, false, __ATOMIC_RELAXED))
        compare_looks(*g, grid_cells);
    // Passes more for the cells a fill found changed by a nested call,
    // which may itself be interrupted, and for a cursor that a call
    // nested after this one read row and col moved: each pass places it
    // again. A bound, as another CPU may be touching cells all along,
    // and draws its own.
    for (int pass = 0; pass < 8; ++pass) {
        if (__atomic_load_n(&cursor_shown, __ATOMIC_RELAXED) ||
            __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED) != NO_CELL)
            place_cursor(*g, grid_cells);
        if (pass != 0 && __atomic_load_n(&touched_range, __ATOMIC_RELAXED) == NONE_TOUCHED)
            return;
        const uint64_t range = take_touched();
        const size_t from = range & 0xFFFFFFFF;
        const size_t to = range >> 32 < cells ? range >> 32 : cells;
        if (from >= to)
            return;
        const uint64_t interrupted = interrupted_drawing();
        if (g->columns % GROUP == 0)
            draw_range(*g, grid_cells, from, to, interrupted);
        else
            draw_rows(*g, grid_cells, from, to, interrupted);
    }
}

// print_char's one cell: drawn on its own when no other is touched, as
// the common case is, or with the others. A call nested before the draw
// draws what it touched, and this cell after it, here.
void draw_cell_stored(const Char *grid_cells, size_t width, size_t height, size_t index)
{
    if (__atomic_load_n(&touched_range, __ATOMIC_RELAXED) != NONE_TOUCHED ||
        __atomic_load_n(&cursor_shown, __ATOMIC_RELAXED)) {
        touched(index, 1);
        draw_touched(grid_cells, width, height);
        return;
    }
    const Geometry *g = shown();
    if (g == nullptr || g->columns != width || g->rows != height)
        return;
    const uint16_t value = cell_at(grid_cells, index);
    if (value == __atomic_load_n(&g->drawn[index], __ATOMIC_RELAXED) &&
        !being_drawn(interrupted_drawing(), index, index + 1))
        return;
    redraw(*g, grid_cells, index, cell_line(*g, index / width, index % width), value);
}

// Counts the steps of attaching that a call could see half done: the
// grid's cells, its width and its height each change in a step of their
// own, and a call that read them with no step between has a grid that
// its memory holds.
uint64_t generation = 0;

uint64_t generation_now()
{
    return __atomic_load_n(&generation, __ATOMIC_ACQUIRE);
}

// Re-reads the generation after the reads it guards.
bool generation_still(uint64_t seen)
{
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    return __atomic_load_n(&generation, __ATOMIC_RELAXED) == seen;
}

size_t index_of(const volatile void *to, const Char *cells)
{
    return (reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(cells)) / sizeof(Char);
}

// The same store at the same place of the text screen, with the same
// width, when the cells are the copy that stands for it.
template <class To, class Value> void copy_to_text_screen(To *to, Value value, const Char *cells)
{
    if (cells == early_copy())
        *reinterpret_cast<To *>(text_screen() + index_of(to, cells)) = value;
}

// A colour of print_pen's as a key's field, with its RGB bit; one that is
// neither an index nor PRINT_RGB is the default, `fallback`.
uint64_t look_color(uint32_t color, unsigned shift, uint64_t rgb_bit, uint32_t fallback)
{
    color = pen_color(color, fallback);
    if ((color & 0x1000000u) != 0)
        return uint64_t{color & COLOR_MASK} << shift | rgb_bit;
    return uint64_t{color} << shift;
}

// The look print_pen gives a glyph stored in `attribute`: none where
// the pen is the attribute's two colours of the 16 and no more, which
// the cell shows as it is.
uint64_t pen_look(uint8_t attribute)
{
    const uint32_t foreground = __atomic_load_n(&print_pen.foreground, __ATOMIC_RELAXED),
                   background = __atomic_load_n(&print_pen.background, __ATOMIC_RELAXED),
                   attributes = __atomic_load_n(&print_pen.attributes, __ATOMIC_RELAXED) & 0xFu;
    if (foreground == (attribute & 0xFu) && background == uint32_t{attribute} >> 4 &&
        attributes == 0)
        return 0;
    const uint64_t colors =
        LOOK_RICH |
        look_color(foreground, FOREGROUND_SHIFT, LOOK_FG_RGB, PRINT_DEFAULT_FOREGROUND) |
        look_color(background, BACKGROUND_SHIFT, LOOK_BG_RGB, PRINT_DEFAULT_BACKGROUND);
    return colors | uint64_t{attributes} << 8;
}

// A look as print_pen names it; false for none.
bool pen_of_look(uint64_t look, PrintPen &pen)
{
    if (look == 0)
        return false;
    const auto color_of = [look](unsigned shift, uint64_t rgb_bit) {
        const auto field = static_cast<uint32_t>(look >> shift & COLOR_MASK);
        return (look & rgb_bit) != 0 ? 0x1000000u | field : field;
    };
    pen = PrintPen{color_of(FOREGROUND_SHIFT, LOOK_FG_RGB), color_of(BACKGROUND_SHIFT, LOOK_BG_RGB),
                   static_cast<uint32_t>(look >> 8 & 0xF)};
    return true;
}

// Palette entries changed, one bit each.
struct Changed {
    uint64_t
        bits[(PALETTE_COLORS + 63) / 64]; // NOLINT(misc-non-private-member-variables-in-classes)
    bool has(uint64_t index) const
    {
        return index < PALETTE_COLORS && (bits[index / 64] >> (index % 64) & 1) != 0;
    }
};

// Sets an entry, or gives it its first colour back; true if it changed.
bool change_color(size_t index, uint32_t rgb, Changed &changed)
{
    const uint32_t value = rgb > COLOR_MASK ? FIRST_PALETTE.rgb[index] : rgb;
    if (__atomic_load_n(&palette.rgb[index], __ATOMIC_RELAXED) == value)
        return false;
    __atomic_store_n(&palette.rgb[index], value, __ATOMIC_RELAXED);
    changed.bits[index / 64] |= uint64_t{1} << (index % 64);
    return true;
}

// Vgatext-fb.cpp's, which holds the geometries: the changed entries'
// pixels, and the cells that show them drawn again.
void repaint(const Changed &changed);

// The looks of the grid attached, published with buffer; none before
// the first attach.
const Looks *cell_looks;

// One cell of a run: its look, and the value it goes with, where it holds
// what the run stored.
// `glyphs`: whether any cell has had a glyph of its own, read once a run.
[[gnu::always_inline]] inline void note_cell(const Looks &l, size_t i, size_t at, uint16_t value,
                                             uint16_t stored, uint64_t look, bool glyphs)
{
    if (value != stored)
        return;
    __atomic_store_n(&l.looks[at], look, __ATOMIC_RELAXED);
    if (glyphs)
        __atomic_store_n(&l.glyphs[at], uint16_t{0}, __ATOMIC_RELAXED);
    __atomic_store_n(&l.makes[at], look != 0 ? value : static_cast<uint16_t>(~value),
                     __ATOMIC_RELAXED);
    if (__atomic_load_n(&l.drawn_looks[i], __ATOMIC_RELAXED) != look ||
        (glyphs && __atomic_load_n(&l.drawn_glyphs[i], __ATOMIC_RELAXED) != 0))
        __atomic_store_n(&l.drawn[i], static_cast<uint16_t>(~value), __ATOMIC_RELAXED);
}

// Four cells of a run that store no glyph of their own: none, and any
// drawn forgotten.
[[gnu::noinline]] void no_own_glyphs(const Looks &l, size_t i, size_t at, uint64_t values)
{
    for (size_t k = 0; k < GROUP; ++k) {
        __atomic_store_n(&l.glyphs[at + k], uint16_t{0}, __ATOMIC_RELAXED);
        if (__atomic_load_n(&l.drawn_glyphs[i + k], __ATOMIC_RELAXED) != 0)
            __atomic_store_n(&l.drawn[i + k], static_cast<uint16_t>(~(values >> (16 * k))),
                             __ATOMIC_RELAXED);
    }
}

// The run, four cells a step where all four hold what it stored and
// their looks lie together in the ring, one at a time elsewhere.
// OWN: whether any cell has had a glyph of its own, read once a run.
template <bool GLYPHS, bool OWN>
void note_run(const Char *cells, const Looks &l, size_t index, size_t count, uint64_t look,
              const char *glyphs, uint8_t attribute)
{
    const size_t grid = l.cells, end = index + count;
    uint64_t *const looks = l.looks, *const drawn_looks = l.drawn_looks;
    uint16_t *const makes = l.makes;
    size_t at = ring(index, grid), i = index;
    const auto high = static_cast<uint16_t>(attribute << 8);
    const uint64_t highs = 0x0001000100010001u * high;
    for (; i + GROUP <= end && at + GROUP <= grid; i += GROUP) {
        const uint64_t values = group_at(cells + i);
        uint64_t stored = highs | 0x0001000100010001u * BLANK;
        if (GLYPHS) {
            uint32_t bytes;
            __builtin_memcpy(&bytes, glyphs + (i - index), sizeof bytes);
            stored = highs | spread(bytes);
        }
        if (values != stored) [[unlikely]] {
            for (size_t k = 0; k < GROUP; ++k)
                note_cell(l, i + k, at + k, static_cast<uint16_t>(values >> (16 * k)),
                          static_cast<uint16_t>(stored >> (16 * k)), look, OWN);
        } else {
            __atomic_store_n(&looks[at], look, __ATOMIC_RELAXED);
            __atomic_store_n(&looks[at + 1], look, __ATOMIC_RELAXED);
            __atomic_store_n(&looks[at + 2], look, __ATOMIC_RELAXED);
            __atomic_store_n(&looks[at + 3], look, __ATOMIC_RELAXED);
            if constexpr (OWN)
                no_own_glyphs(l, i, at, values);
            const uint64_t made = look != 0 ? values : ~values;
            __builtin_memcpy(makes + at, &made, sizeof made);
            // The cells whose look drawn differs from theirs have their
            // value drawn forgotten: none where no value drawn is the
            // cell's, as the draw finds those anyway.
            uint64_t shown;
            __builtin_memcpy(&shown, l.drawn + i, sizeof shown);
            const uint64_t same = shown ^ values;
            if (((same - 0x0001000100010001u) & ~same & 0x8000800080008000u) != 0) {
#pragma GCC unroll 4
                for (size_t k = 0; k < GROUP; ++k)
                    if (__atomic_load_n(&drawn_looks[i + k], __ATOMIC_RELAXED) != look)
                        __atomic_store_n(&l.drawn[i + k],
                                         static_cast<uint16_t>(~(values >> (16 * k))),
                                         __ATOMIC_RELAXED);
            }
        }
        at += GROUP;
        if (at == grid)
            at = 0;
    }
    for (; i < end; ++i) {
        const uint16_t stored =
            high | (GLYPHS ? static_cast<uint8_t>(glyphs[i - index]) : uint8_t{BLANK});
        note_cell(l, i, at, cell_at(cells, i), stored, look, OWN);
        at = at + 1 < grid ? at + 1 : 0;
    }
}

[[gnu::noinline]] void note_glyph(const Char *cells, const Looks &l, size_t index, uint64_t look,
                                  uint16_t value)
{
    if (look != 0)
        __atomic_store_n(&looks_used, true, __ATOMIC_RELAXED);
    note_cell(l, index, ring(index, l.cells), cell_at(cells, index), value, look, any_glyphs());
    looks_changed();
}

// The look of a cell of the console's own colours that shows a glyph of
// its own: its attribute's two colours.
constexpr uint64_t own_look(uint16_t value)
{
    return (key_of(value) & ~uint64_t{0xFF}) | LOOK_RICH;
}

// A glyph stored as `value` that shows the font's glyph `glyph` (plus
// one) with `look`.
[[gnu::noinline]] void note_code(const Char *cells, const Looks &l, size_t index, uint64_t look,
                                 uint16_t value, uint32_t glyph)
{
    __atomic_store_n(&looks_used, true, __ATOMIC_RELAXED);
    __atomic_store_n(&glyphs_used, true, __ATOMIC_RELAXED);
    if (cell_at(cells, index) == value) {
        const size_t at = ring(index, l.cells);
        __atomic_store_n(&l.looks[at], look, __ATOMIC_RELAXED);
        __atomic_store_n(&l.glyphs[at], static_cast<uint16_t>(glyph), __ATOMIC_RELAXED);
        __atomic_store_n(&l.makes[at], value, __ATOMIC_RELAXED);
        if (__atomic_load_n(&l.drawn_looks[index], __ATOMIC_RELAXED) != look ||
            __atomic_load_n(&l.drawn_glyphs[index], __ATOMIC_RELAXED) != glyph)
            __atomic_store_n(&l.drawn[index], static_cast<uint16_t>(~value), __ATOMIC_RELAXED);
    }
    looks_changed();
}

// The glyphs of characters a font's table was searched for, a word each
// by character: the character (bits 0-20), its glyph plus one (21-37)
// and the serial of the geometry's font (40-63), so that a word of
// another font's is never taken.
constexpr size_t CACHED_CODES = 256;
uint64_t code_cache[CACHED_CODES];

// The glyph, plus one, a geometry's font shows for `code`: its own, or
// its replacement; 0 where it has no table, or none is set.
[[gnu::noinline]] uint32_t glyph_for_code(const Geometry &g, uint32_t code)
{
    if (g.face.glyphs == nullptr || g.face.table == nullptr || code > 0x10FFFF)
        return 0;
    uint64_t *const slot = &code_cache[code % CACHED_CODES];
    const uint64_t serial = g.face_serial & 0xFFFFFF;
    const uint64_t entry = __atomic_load_n(slot, __ATOMIC_RELAXED);
    if ((entry & 0x1FFFFF) == code && entry >> 40 == serial)
        return static_cast<uint32_t>(entry >> 21 & 0x1FFFF);
    uint32_t glyph = psf::glyph_of(g.face, code);
    if (glyph == psf::NO_GLYPH)
        glyph = g.replacement;
    __atomic_store_n(slot, code | uint64_t{glyph + 1} << 21 | serial << 40, __ATOMIC_RELAXED);
    return glyph + 1;
}

// After a run of stores of glyphs (those given, or blanks) in an
// attribute: each cell's look, or none, and the value it goes with, read
// back from the cell, while it holds what the run stored (a call nested
// in the run may have stored another there, and noted its own). Where
// the look differs from the one drawn, the value drawn is forgotten, so
// that the draw finds the cell. Out of line, once a run; note_glyph for
// a run of one.
[[gnu::noinline]] void note(const Char *cells, const Looks &l, size_t index, size_t count,
                            uint64_t look, const char *glyphs, uint8_t attribute)
{
    if (look != 0)
        __atomic_store_n(&looks_used, true, __ATOMIC_RELAXED);
    if (glyphs != nullptr)
        any_glyphs() ? note_run<true, true>(cells, l, index, count, look, glyphs, attribute)
                     : note_run<true, false>(cells, l, index, count, look, glyphs, attribute);
    else
        any_glyphs() ? note_run<false, true>(cells, l, index, count, look, glyphs, attribute)
                     : note_run<false, false>(cells, l, index, count, look, glyphs, attribute);
    looks_changed();
}

// Before count cells move from index `from` to `to`: their looks and
// values, as through a buffer (ascending when they move down in memory,
// descending when up); a cell whose look, once moved, differs from the
// one drawn there has the value drawn forgotten.
void move_look(const Char *cells, const Looks &l, size_t grid, size_t to, size_t from, bool glyphs)
{
    const uint16_t value = cell_at(cells, from);
    const size_t source = ring(from, grid), target = ring(to, grid);
    const uint16_t makes = __atomic_load_n(&l.makes[source], __ATOMIC_RELAXED);
    const uint64_t look = __atomic_load_n(&l.looks[source], __ATOMIC_RELAXED);
    const uint16_t glyph = glyphs ? __atomic_load_n(&l.glyphs[source], __ATOMIC_RELAXED) : 0;
    if (__atomic_load_n(&l.drawn_looks[to], __ATOMIC_RELAXED) != (makes == value ? look : 0) ||
        (glyphs &&
         __atomic_load_n(&l.drawn_glyphs[to], __ATOMIC_RELAXED) != (makes == value ? glyph : 0)))
        __atomic_store_n(&l.drawn[to], static_cast<uint16_t>(~value), __ATOMIC_RELAXED);
    __atomic_store_n(&l.looks[target], look, __ATOMIC_RELAXED);
    if (glyphs)
        __atomic_store_n(&l.glyphs[target], glyph, __ATOMIC_RELAXED);
    __atomic_store_n(&l.makes[target], makes, __ATOMIC_RELAXED);
}
[[gnu::noinline]] void move_looks(const Char *cells, const Looks &l, size_t grid, size_t to,
                                  size_t from, size_t count)
{
    looks_changed();
    const bool glyphs = any_glyphs(); // read once a move
    if (to < from) {
        for (size_t i = 0; i < count; ++i)
            move_look(cells, l, grid, to + i, from + i, glyphs);
        return;
    }
    for (size_t i = count; i-- > 0;)
        move_look(cells, l, grid, to + i, from + i, glyphs);
}

// The whole grid's looks moved up (or down) by `by` cells, whole rows:
// the ring turned.
void turn_looks(size_t by, size_t grid)
{
    const size_t now = __atomic_load_n(&look_offset, __ATOMIC_RELAXED) + by;
    __atomic_store_n(&look_offset, now < grid ? now : now - grid, __ATOMIC_RELAXED);
    __atomic_store_n(&looks_shifted, true, __ATOMIC_RELAXED);
    looks_changed();
}

// The cells are the grid's (or wherever the kernel points buffer); the
// framebuffer shows them once each operation ends. While buffer is the
// text screen, which shows nothing on a machine without text mode and
// reads back as 0xFF there, the rules work on a copy of their own, 80x25,
// and each store goes to the text screen as well: that copy, never that
// memory, is what scrolls and what attaching shows.
struct FramebufferScreen {
    static constexpr unsigned ROW_UNROLL = 4;
    static constexpr unsigned SCROLL_UNROLL = 8;
    // A store here copies to the text screen too, where the cells stand
    // for it: the wider test saves nothing.
    static constexpr bool PAIRS = false;

    // NOLINTBEGIN(misc-non-private-member-variables-in-classes): a record
    struct Grid {
        static constexpr bool WHOLE_GROUPS = false;
        // Packed in four words, as it is copied by value.
        Char *cells;
        // The look print_pen gives a glyph, read once by the operation, as
        // `color` is; a blank's has no attribute. 0 for none.
        uint64_t pen;
        uint32_t width, height;
        uint32_t seen; // the generation they were read in, its low bits
        uint8_t color; // the colour a cell operation stores in, read with the pen
        size_t columns() const { return width; }
        size_t rows() const { return height; }
    };
    // NOLINTEND(misc-non-private-member-variables-in-classes)
    // The cells at buffer and the size in force, read together: again if
    // an attach took a step meanwhile.
    static Grid grid()
    {
        for (;;) {
            const uint64_t seen = generation_now();
            Char *const cells = __atomic_load_n(&buffer, __ATOMIC_RELAXED);
            const size_t width = print_columns, height = print_rows;
            if (!generation_still(seen))
                continue;
            if (__builtin_expect(cells == text_screen(), 0))
                return Grid{early_copy(), 0, NUM_COLS, NUM_ROWS, static_cast<uint32_t>(seen), 0};
            return Grid{cells,
                        0,
                        static_cast<uint32_t>(width),
                        static_cast<uint32_t>(height),
                        static_cast<uint32_t>(seen),
                        0};
        }
    }
    // The cursor a call found is kept within the grid it works on.
    static size_t within(size_t value, size_t most) { return value < most ? value : most; }
    // The cursor a call leaves, within the grid it worked on, and so
    // within the size in force unless an attach took a step since: then
    // within the size it left. The exchange makes the stores seen before
    // the generation is read again.
    static void set_cursor(const Grid &g, size_t r, size_t c)
    {
        __atomic_store_n(&row, r, __ATOMIC_RELAXED);
        __atomic_exchange_n(&col, c, __ATOMIC_SEQ_CST);
        if (!generation_still(g.seen))
            keep_cursor_within();
    }
    static void set_col(const Grid &g, size_t c)
    {
        __atomic_exchange_n(&col, c, __ATOMIC_SEQ_CST);
        if (!generation_still(g.seen))
            keep_cursor_within();
    }
    [[gnu::noinline]] static void keep_cursor_within()
    {
        for (;;) {
            const uint64_t seen = generation_now();
            const size_t width = print_columns, height = print_rows;
            __atomic_store_n(&row, within(row, height - 1), __ATOMIC_RELAXED);
            __atomic_exchange_n(&col, within(col, width), __ATOMIC_SEQ_CST);
            if (generation_still(seen))
                return;
        }
    }
    // The cell operations' grid, with the pen where flags have PRINT_PEN.
    static Grid with_pen(Grid g, unsigned flags)
    {
        // The colour and the pen together: again if a call nested between
        // the two reads set them anew.
        do {
            g.color = color;
            if ((flags & PRINT_PEN) != 0 && g.cells != early_copy())
                g.pen = pen_look(g.color);
            __atomic_signal_fence(__ATOMIC_SEQ_CST);
        } while (g.color != __atomic_load_n(&color, __ATOMIC_RELAXED));
        return g;
    }
    static uint8_t attribute(const Grid &g) { return g.color; }
    // The pen the operation's cells take, as print_pen names it, where
    // they take one other than `color`'s.
    static bool pen_of(const Grid &g, PrintPen &pen) { return pen_of_look(g.pen, pen); }
    // The pen cell `index` of the grid shows, where it shows one.
    static bool cell_pen(const Grid &g, size_t index, PrintPen &pen)
    {
        const Looks *const l = __atomic_load_n(&cell_looks, __ATOMIC_RELAXED);
        if (!__atomic_load_n(&looks_used, __ATOMIC_RELAXED) || l == nullptr ||
            g.cells == early_copy() || size_t{g.width} * g.height != l->cells)
            return false;
        const size_t at = ring(index, l->cells);
        if (__atomic_load_n(&l->makes[at], __ATOMIC_RELAXED) != cell_at(g.cells, index))
            return false;
        return pen_of_look(__atomic_load_n(&l->looks[at], __ATOMIC_RELAXED), pen);
    }
    template <class To, class Value> static void store(To *to, Value value, const Grid &g)
    {
        *to = value;
        copy_to_text_screen(to, value, g.cells);
    }
    // After the stores of count glyphs (those given, or blanks) from index
    // on in an attribute: their looks, the pen's where the operation has
    // PRINT_PEN; none to note while no cell has had one.
    static void noted(const Grid &g, size_t index, size_t count, const char *glyphs,
                      uint8_t attribute)
    {
        const Looks *const l = looks_to_note(g, index + count);
        if (l == nullptr)
            return;
        if (count == 1 && glyphs != nullptr) // a character of its own, as UTF-8 is stored
            note_glyph(g.cells, *l, index, g.pen, cell(static_cast<uint8_t>(*glyphs), attribute));
        else
            note(g.cells, *l, index, count,
                 glyphs == nullptr && g.pen != 0 ? g.pen & ~LOOK_DRAWN : g.pen, glyphs, attribute);
    }
    // The same for one glyph stored as `value`, given by value.
    static void noted_glyph(const Grid &g, size_t index, uint16_t value)
    {
        if (const Looks *const l = looks_to_note(g, index + 1); l != nullptr)
            note_glyph(g.cells, *l, index, g.pen, value);
    }
    // The same for a glyph that shows, in a font with a table, its glyph
    // for `code`.
    static void noted_code(const Grid &g, size_t index, uint16_t value, uint32_t code)
    {
        const Geometry *at = attached();
        if (at == &HOLDING)
            at = held_geometry;
        const uint32_t glyph = at != nullptr ? glyph_for_code(*at, code) : 0;
        const Looks *const l = __atomic_load_n(&cell_looks, __ATOMIC_RELAXED);
        if (glyph == 0 || l == nullptr || g.cells == early_copy() || index >= l->cells) {
            noted_glyph(g, index, value);
            return;
        }
        note_code(g.cells, *l, index, g.pen != 0 ? g.pen : own_look(value), value, glyph);
    }
    // The looks a store of cells up to `end` is noted in: none while no
    // cell has had one and the operation gives none, and none past the
    // attached grid's cells (a nested attach may have replaced it).
    static const Looks *looks_to_note(const Grid &g, size_t end)
    {
        if (g.pen == 0 && !__atomic_load_n(&looks_used, __ATOMIC_RELAXED))
            return nullptr;
        const Looks *const l = __atomic_load_n(&cell_looks, __ATOMIC_RELAXED);
        return l != nullptr && g.cells != early_copy() && end <= l->cells ? l : nullptr;
    }
    // Before the moves of count cells from index `from` to `to`: their
    // looks, while any cell has one.
    static void moved(const Grid &g, size_t to, size_t from, size_t count)
    {
        if (to == from || !__atomic_load_n(&looks_used, __ATOMIC_RELAXED))
            return;
        const Looks *const l = __atomic_load_n(&cell_looks, __ATOMIC_RELAXED);
        const size_t all = size_t{g.width} * g.height;
        if (l == nullptr || g.cells == early_copy() || all != l->cells)
            return;
        if (to == 0 && from + count == all) // the whole grid up: a turn of the ring
            turn_looks(from, all);
        else if (from == 0 && to + count == all) // down
            turn_looks(all - to, all);
        else
            move_looks(g.cells, *l, all, to, from, count);
    }
    static void stored(const Grid &, size_t index, size_t count) { touched(index, count); }
    template <class To> static void move(To *to, const To *from, const Grid &g)
    {
        const auto value = *from;
        *to = value;
        copy_to_text_screen(to, value, g.cells);
    }
    // True where a move is the store alone: the cells do not stand for
    // the text screen.
    static bool plain_moves(const Grid &g) { return g.cells != early_copy(); }
    // A scroll touches every cell; the draw at the end finds those that
    // changed, against what is shown, however many scrolls there were.
    static void scrolled(const Grid &) { touched_all(); }
    static void show(const Grid &g) { draw_touched(g.cells, g.width, g.height); }
    static void show_cell(const Grid &g, size_t index)
    {
        draw_cell_stored(g.cells, g.width, g.height, index);
    }
    static void hold(bool on) { hold_drawing(on); }
    static int set_palette(unsigned index, uint32_t rgb, unsigned flags)
    {
        if (index >= PALETTE_COLORS)
            return 0;
        Changed changed{};
        if (change_color(index, rgb, changed))
            repaint(changed);
        if ((flags & PRINT_HELD) == 0)
            show(grid());
        return 1;
    }
    static void set_colors(const uint32_t *colors, uint32_t foreground, uint32_t background)
    {
        Changed changed{};
        bool any = false;
        for (size_t i = 0; i < PALETTE_SIZE; ++i)
            any = change_color(i, colors[i], changed) || any;
        any = change_color(DEFAULT_FOREGROUND_INDEX, foreground, changed) || any;
        any = change_color(DEFAULT_BACKGROUND_INDEX, background, changed) || any;
        if (any) {
            repaint(changed);
            show(grid());
        }
    }

    // The cursor, drawn once a framebuffer is attached; kept until then.
    static int drawn_cursor(int on, int shape)
    {
        if (shape >= 0)
            __atomic_store_n(&cursor_shape, shape, __ATOMIC_RELAXED);
        if (on >= 0)
            __atomic_store_n(&cursor_shown, on != 0, __ATOMIC_RELAXED);
        if (attached() == nullptr)
            return 0;
        // The cursor's cell drawn again for a shape that changed.
        const Geometry *const g = shown();
        if (shape >= 0 && g != nullptr && g != &HOLDING)
            forget(*g, grid().cells, __atomic_load_n(&cursor_drawn, __ATOMIC_RELAXED));
        show(grid());
        return 1;
    }
};

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)
