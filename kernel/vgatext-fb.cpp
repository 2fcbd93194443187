// SPDX-License-Identifier: MIT
// The text console on a pixel framebuffer: vgatext.cpp's rules, built
// again with a display that draws, at the end of each operation, every
// cell the operation stored whose glyph or colour differs from what the
// framebuffer shows.
//
// Video memory is uncached or write-combining on real hardware, behind a
// bus, and its bytes are the cost: nothing here reads a pixel, and each
// operation writes each pixel at most once, however often it scrolled.
// The cells are compared with a record of what was drawn, never with the
// framebuffer. A glyph's row of pixels is a whole number of 8-byte words
// at 16, 24 and 32 bits per pixel and any scale, and goes out a word at a
// time; a cell whose glyph has no pixel set is a fill of its background.

#include "cp437-font.h"
#include "vgatext-fb.h"

namespace {

// Defined after the rules, whose geometry they use.
// The text screen, and the object's copy of what is stored there.
Char *text_screen();
Char *early_copy();
// The cells an operation stored, from `index` on, to be compared and
// drawn when it ends.
void touched(size_t index, size_t count);
void touched_all();
// Draws the cells touched that differ from what the framebuffer shows.
void draw_touched();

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

// The cells are the object's copy (or wherever the kernel points buffer);
// the framebuffer shows them once each operation ends. While buffer is
// the text screen, which shows nothing on a machine without text mode
// and reads back as 0xFF there, the rules work on a copy of their own and
// each store goes to the text screen as well: that copy, never that
// memory, is what scrolls and what attaching shows.
struct FramebufferScreen {
    static constexpr unsigned SCROLL_UNROLL = 4;

    static Char *screen()
    {
        Char *const cells = buffer;
        return cells == text_screen() ? early_copy() : cells;
    }
    template <class To, class Value> static void store(To *to, Value value, const Char *cells)
    {
        *to = value;
        copy_to_text_screen(to, value, cells);
        touched(index_of(to, cells), sizeof(Value) / sizeof(Char));
    }
    template <class Word> static void move(Word *to, const Word *from, const Char *cells)
    {
        const uint64_t value = *from;
        *to = value;
        copy_to_text_screen(to, value, cells);
    }
    // A scroll touches every cell; the draw at the end finds those that
    // changed, against what is shown, however many scrolls there were.
    static void scrolled(const Char *) { touched_all(); }
    static void show() { draw_touched(); }
};

} // namespace

// The text console's source, with this display: its rules, once for both.
#define VGATEXT_DISPLAY FramebufferScreen
#include "vgatext.cpp" // NOLINT(bugprone-suspicious-include)

namespace {

constexpr size_t CELLS = NUM_COLS * NUM_ROWS;
constexpr size_t GLYPH_WIDTH = 8;
constexpr size_t GRID_WIDTH = NUM_COLS * GLYPH_WIDTH; // 640 pixels at scale 1
constexpr size_t GRID_HEIGHT = NUM_ROWS * GLYPH_ROWS; // 400
constexpr size_t PALETTE_SIZE = 16;

// The standard text-mode palette, as 8-bit red, green and blue, in the
// order of the PRINT_COLOR_* values.
constexpr uint8_t PALETTE[PALETTE_SIZE][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

using Pixels = volatile uint64_t __attribute__((aligned(1)));
using Byte = volatile uint8_t;

// Where and how the grid is drawn on the attached framebuffer.
struct Geometry {
    uint8_t *origin; // the first byte of the grid's top left pixel
    size_t pitch;
    size_t bits;                  // per pixel, as stored: 16 for a 15-bit pixel
    size_t scale;                 // pixels of the framebuffer to a glyph's pixel, each way
    size_t row_bytes, cell_bytes; // from a row of cells to the next, and a cell
    bool common;                  // 32 bits a pixel at scale 1
    uint32_t palette[PALETTE_SIZE];
};

// Attaching fills the geometry not in use and then publishes it, so that
// a call that interrupts the attach, or is interrupted by it, draws with
// one whole geometry: never a mix of two.
Geometry geometries[2];
const Geometry *shown_geometry;

alignas(8) Char shadow[CELLS];
// What the kernel stored at the text screen, which may keep nothing.
alignas(8) Char early[CELLS];

// What the framebuffer shows at each cell of the grid: the value drawn
// there last, recorded once it is drawn.
alignas(8) uint16_t drawn[CELLS];

// The cells being drawn by the call a call is nested in, if any: their
// pixels may be part one value, part another, whatever the record says,
// so the nested call draws them again. The first and the one past the
// last, as one word: a nested call reads both or neither.
uint32_t drawing = 0;

// The cells the operations in progress have stored, as one range: each
// operation draws what differs in it before it returns, and empties it.
// A call nested in another may draw cells the other stored; the one that
// returns last draws whatever still differs.
size_t touched_from = CELLS, touched_to = 0;

Char *early_copy()
{
    return early;
}

Char *text_screen()
{
    return reinterpret_cast<Char *>(TEXT_BUFFER_ADDRESS); // NOLINT(performance-no-int-to-ptr)
}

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

// Draws a glyph at 32 bits a pixel and scale 1, the common case, from
// line on: two pixels a word, so four bits of a row are two words, from a
// table of the sixteen pairs of words made once a glyph; two look-ups a
// row. A function of its own, as the table is most of its frame.
[[gnu::noinline]] void draw_glyph_32(uint8_t *line, size_t pitch, const uint8_t *glyph,
                                     uint64_t foreground, uint64_t background)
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
[[gnu::noinline]] void draw_glyph(uint8_t *line, size_t pitch, size_t scale, const uint8_t *glyph,
                                  uint64_t foreground, uint64_t background)
{
    if constexpr (SCALE != 0)
        scale = SCALE;
    if constexpr (BITS == 32 && SCALE == 2) {
        // A word a glyph pixel, on two rows of pixels.
        const uint64_t ink = (foreground ^ background) * 0x0000000100000001u;
        const uint64_t paper = background * 0x0000000100000001u;
        for (size_t y = 0; y < GLYPH_ROWS; ++y, line += 2 * pitch) {
            const uint64_t bits = glyph[y];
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
        const uint64_t bits = glyph[y];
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

// Fills `count` cells of a row from line on with background.
void fill_cells(const Geometry &g, uint8_t *line, uint64_t background, size_t count)
{
    if (g.common)
        fill<32, 1>(line, g.pitch, g.scale, background, count);
    else if (g.bits == 32)
        fill<32, 0>(line, g.pitch, g.scale, background, count);
    else if (g.bits == 24)
        fill<24, 0>(line, g.pitch, g.scale, background, count);
    else
        fill<16, 0>(line, g.pitch, g.scale, background, count);
}

uint8_t *cell_line(const Geometry &g, size_t index)
{
    return g.origin + index / NUM_COLS * g.row_bytes + index % NUM_COLS * g.cell_bytes;
}

// Draws cell `index`, below CELLS, as `value` says. Inlined into its one
// caller, so that drawing a cell pays for one frame, not two.
[[gnu::always_inline]] inline void draw_cell(const Geometry &g, size_t index, uint16_t value)
{
    const uint8_t *glyph = FONT[value & 0xFF];
    const uint8_t attribute = static_cast<uint8_t>(value >> 8);
    const uint64_t foreground = g.palette[attribute & 0xF], background = g.palette[attribute >> 4];
    uint8_t *line = cell_line(g, index);
    // Direct calls, not a pointer: the stack check follows them.
    if (BLANKS.glyph[value & 0xFF]) {
        fill_cells(g, line, background, 1);
    } else if (g.common) {
        draw_glyph_32(line, g.pitch, glyph, foreground, background);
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

void touched(size_t index, size_t count)
{
    if (index < touched_from)
        touched_from = index;
    if (index + count > touched_to)
        touched_to = index + count;
}

void touched_all()
{
    touched_from = 0;
    touched_to = CELLS;
}

void touched_none()
{
    touched_from = CELLS;
    touched_to = 0;
}

// True when a cell from `from` to `to` is being drawn by an interrupted call.
bool being_drawn(size_t from, size_t to)
{
    const uint32_t d = __atomic_load_n(&drawing, __ATOMIC_RELAXED);
    return from < (d >> 16) && (d & 0xFFFF) < to;
}

// Marks the cells from `from` to `to` as being drawn, for the calls
// nested in the drawing, and returns what was marked before.
uint32_t start_drawing(size_t from, size_t to)
{
    const uint32_t before = __atomic_load_n(&drawing, __ATOMIC_RELAXED);
    __atomic_store_n(&drawing, static_cast<uint32_t>(from | to << 16), __ATOMIC_RELAXED);
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // before the first pixel
    return before;
}

void end_drawing(uint32_t before)
{
    __atomic_signal_fence(__ATOMIC_SEQ_CST); // after the last record
    __atomic_store_n(&drawing, before, __ATOMIC_RELAXED);
}

uint16_t cell_at(const Char *cells, size_t index)
{
    return *reinterpret_cast<const Cell *>(cells + index);
}

// Draws one cell as `value`, then records it. A call nested in the
// drawing may have stored another value there: then the cell is drawn
// again, as it is now.
void redraw(const Geometry &g, const Char *cells, size_t index, uint16_t value)
{
    const uint32_t before = start_drawing(index, index + 1);
    for (;;) {
        draw_cell(g, index, value);
        __atomic_signal_fence(__ATOMIC_SEQ_CST);
        __atomic_store_n(&drawn[index], value, __ATOMIC_RELAXED);
        const uint16_t now = cell_at(cells, index);
        if (now == value)
            break;
        value = now;
    }
    end_drawing(before);
}

// Draws the cells of a group of four whose value differs from the one
// shown: those whose bits differ, or all four while an interrupted call
// is drawing one of them.
[[gnu::always_inline]] inline void draw_group(const Geometry &g, const Char *cells, size_t index,
                                              uint64_t value, uint64_t shown_value)
{
    uint64_t differ = value ^ shown_value;
    if (being_drawn(index, index + GROUP))
        differ = ~uint64_t{0};
    while (differ != 0) {
        const size_t i = static_cast<size_t>(__builtin_ctzll(differ)) / 16;
        redraw(g, cells, index + i, static_cast<uint16_t>(value >> (16 * i)));
        differ &= ~(uint64_t{0xFFFF} << (16 * i));
    }
}

// True when the four cells are one blank glyph in one colour.
bool blank_group(uint64_t value)
{
    return BLANKS.glyph[value & 0xFF] && value == 0x0001000100010001u * (value & 0xFFFF);
}

uint64_t group_at(const void *cells)
{
    uint64_t value;
    __builtin_memcpy(&value, cells, sizeof value);
    return value;
}

// Fills the cells from `from` to `to`, on one row and all `value`, a
// blank: one rectangle of their background. A cell that a call nested in
// the fill stored meanwhile is touched again, for the second pass of the
// draw.
[[gnu::noinline]] void fill_run(const Geometry &g, const Char *cells, size_t from, size_t to,
                                uint16_t value)
{
    const uint32_t before = start_drawing(from, to);
    fill_cells(g, cell_line(g, from), g.palette[value >> 12], to - from);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
    for (size_t i = from; i < to; ++i)
        __atomic_store_n(&drawn[i], value, __ATOMIC_RELAXED);
    for (size_t i = from; i < to; ++i)
        if (cell_at(cells, i) != value)
            touched(i, 1);
    end_drawing(before);
}

// The groups of four cells from `from` to `to`: one comparison a group
// with what is shown; a run of groups of one blank on a row, as a cleared
// row or a scroll's new bottom row has, is one fill.
void draw_differences(const Geometry &g, const Char *cells, size_t from, size_t to)
{
    for (size_t index = from / GROUP * GROUP; index < to; index += GROUP) {
        const uint64_t value = group_at(cells + index), shown_value = group_at(&drawn[index]);
        if (value == shown_value && !being_drawn(index, index + GROUP))
            continue;
        if (!blank_group(value)) {
            draw_group(g, cells, index, value, shown_value);
            continue;
        }
        size_t end = index + GROUP;
        while (end < to && end % NUM_COLS != 0 && group_at(cells + end) == value &&
               (group_at(&drawn[end]) != value || being_drawn(end, end + GROUP)))
            end += GROUP;
        fill_run(g, cells, index, end, static_cast<uint16_t>(value));
        index = end - GROUP;
    }
}

void draw_touched()
{
    const Geometry *g = shown();
    if (g == nullptr)
        return;
    // A second pass for the cells a fill found changed by a nested call.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t from = touched_from;
        const size_t to = touched_to < CELLS ? touched_to : CELLS;
        if (from >= to)
            return;
        touched_none();
        draw_differences(*g, FramebufferScreen::screen(), from, to);
    }
}

// A channel's share of a pixel: its 8-bit palette value scaled to the
// channel's width and moved to its place.
uint32_t channel(uint8_t value, uint8_t position, uint8_t size)
{
    const uint64_t most = (uint64_t{1} << size) - 1;
    return static_cast<uint32_t>((value * most + 127) / 255 << position);
}

// A pixel's bytes: two for a 15-bit one.
size_t bytes_per_pixel(const PrintFramebuffer *fb)
{
    return (fb->bits_per_pixel + 7u) / 8;
}

int check(const PrintFramebuffer *fb)
{
    if (fb == nullptr || fb->address == nullptr)
        return PRINT_FRAMEBUFFER_NO_ADDRESS;
    const uint8_t depth = fb->bits_per_pixel;
    if (depth != 15 && depth != 16 && depth != 24 && depth != 32)
        return PRINT_FRAMEBUFFER_DEPTH;
    if (fb->width < GRID_WIDTH || fb->height < GRID_HEIGHT ||
        fb->pitch < uint64_t{fb->width} * bytes_per_pixel(fb))
        return PRINT_FRAMEBUFFER_TOO_SMALL;
    const auto fits = [fb](uint8_t position, uint8_t size) {
        return size != 0 && position + size <= fb->bits_per_pixel;
    };
    if (!fits(fb->red_position, fb->red_size) || !fits(fb->green_position, fb->green_size) ||
        !fits(fb->blue_position, fb->blue_size))
        return PRINT_FRAMEBUFFER_CHANNELS;
    return PRINT_FRAMEBUFFER_ATTACHED;
}

void measure(Geometry &g, const PrintFramebuffer *fb)
{
    const size_t across = fb->width / GRID_WIDTH, down = fb->height / GRID_HEIGHT;
    g.scale = across < down ? across : down;
    g.pitch = fb->pitch;
    g.bits = 8 * bytes_per_pixel(fb);
    const size_t left = (fb->width - GRID_WIDTH * g.scale) / 2;
    const size_t top = (fb->height - GRID_HEIGHT * g.scale) / 2;
    g.origin = static_cast<uint8_t *>(fb->address) + top * g.pitch + left * g.bits / 8;
    g.row_bytes = GLYPH_ROWS * g.scale * g.pitch;
    g.cell_bytes = GLYPH_WIDTH * g.scale * g.bits / 8;
    g.common = g.bits == 32 && g.scale == 1;
    for (size_t i = 0; i < PALETTE_SIZE; ++i)
        g.palette[i] = channel(PALETTE[i][0], fb->red_position, fb->red_size) |
                       channel(PALETTE[i][1], fb->green_position, fb->green_size) |
                       channel(PALETTE[i][2], fb->blue_position, fb->blue_size);
}

// Every pixel black: a word at a time, and the bytes of a row past its
// last whole word.
void clear(const PrintFramebuffer *fb)
{
    const size_t bytes = size_t{fb->width} * bytes_per_pixel(fb);
    uint8_t *line = static_cast<uint8_t *>(fb->address);
    for (size_t y = 0; y < fb->height; ++y, line += fb->pitch) {
        size_t i = 0;
        for (; i + sizeof(uint64_t) <= bytes; i += sizeof(uint64_t))
            *reinterpret_cast<Pixels *>(line + i) = 0;
        for (; i < bytes; ++i)
            *reinterpret_cast<Byte *>(line + i) = 0;
    }
}

} // namespace

extern "C" int print_attach_framebuffer(const PrintFramebuffer *framebuffer)
{
    const int refused = check(framebuffer);
    if (refused != PRINT_FRAMEBUFFER_ATTACHED)
        return refused;
    Geometry &g = geometries[shown() == &geometries[0] ? 1 : 0];
    measure(g, framebuffer);

    Char *const from = FramebufferScreen::screen();
    if (from != shadow) {
        const Word *in = row_words(from, 0);
        Word *out = row_words(shadow, 0);
        for (size_t i = 0; i < ROW_WORDS * NUM_ROWS; ++i)
            *out++ = *in++;
    }
    clear(framebuffer);
    buffer = shadow;
    __atomic_store_n(&shown_geometry, &g, __ATOMIC_RELEASE);
    touched_none();
    for (size_t i = 0; i < CELLS; ++i)
        redraw(g, shadow, i, cell(shadow[i].character, shadow[i].color));
    return PRINT_FRAMEBUFFER_ATTACHED;
}

namespace {

// Multiboot2's boot information: a block that starts with its total size,
// then tags, each 8-byte aligned, each starting with its type and size.
constexpr uint32_t TAG_END = 0, TAG_FRAMEBUFFER = 8;
constexpr size_t BLOCK_HEADER = 8, TAG_HEADER = 8;
// The framebuffer tag: its common part, and the direct RGB colour fields.
constexpr size_t FRAMEBUFFER_COMMON = 32, FRAMEBUFFER_RGB = 38;
constexpr uint8_t TYPE_RGB = 1, TYPE_EGA_TEXT = 2; // 0 is indexed colour

// The boot loader's fields at any alignment: a walk that goes astray
// stays defined.
template <class T> T field(const uint8_t *at)
{
    T value;
    __builtin_memcpy(&value, at, sizeof value);
    return value;
}

int attach_tag(const uint8_t *tag, uint32_t size)
{
    if (size < FRAMEBUFFER_COMMON)
        return PRINT_FRAMEBUFFER_TRUNCATED;
    const uint8_t type = tag[29];
    if (type == TYPE_EGA_TEXT)
        return PRINT_FRAMEBUFFER_TEXT;
    if (type != TYPE_RGB)
        return PRINT_FRAMEBUFFER_INDEXED;
    if (size < FRAMEBUFFER_RGB)
        return PRINT_FRAMEBUFFER_TRUNCATED;
    PrintFramebuffer fb;
    // A physical address, mapped at itself.
    fb.address = reinterpret_cast<void *>( // NOLINT(performance-no-int-to-ptr)
        static_cast<uintptr_t>(field<uint64_t>(tag + 8)));
    fb.pitch = field<uint32_t>(tag + 16);
    fb.width = field<uint32_t>(tag + 20);
    fb.height = field<uint32_t>(tag + 24);
    fb.bits_per_pixel = tag[28];
    fb.red_position = tag[32];
    fb.red_size = tag[33];
    fb.green_position = tag[34];
    fb.green_size = tag[35];
    fb.blue_position = tag[36];
    fb.blue_size = tag[37];
    return print_attach_framebuffer(&fb);
}

} // namespace

extern "C" int print_attach_multiboot2(const void *boot_information)
{
    if (boot_information == nullptr)
        return PRINT_FRAMEBUFFER_NO_INFORMATION;
    const auto *block = static_cast<const uint8_t *>(boot_information);
    const uint32_t total = field<uint32_t>(block);
    if (total < BLOCK_HEADER)
        return PRINT_FRAMEBUFFER_TRUNCATED;
    // Every read below lies within the block's total size.
    for (size_t at = BLOCK_HEADER; at < total;) {
        if (total - at < TAG_HEADER)
            return PRINT_FRAMEBUFFER_TRUNCATED;
        const uint32_t type = field<uint32_t>(block + at);
        const uint32_t size = field<uint32_t>(block + at + 4);
        if (size < TAG_HEADER || size > total - at)
            return PRINT_FRAMEBUFFER_TRUNCATED;
        if (type == TAG_END)
            break;
        if (type == TAG_FRAMEBUFFER)
            return attach_tag(block + at, size);
        at += (size + 7) & ~size_t{7};
    }
    return PRINT_FRAMEBUFFER_NO_TAG;
}
