// SPDX-License-Identifier: MIT
// The text console on a pixel framebuffer: attaching one, from a
// description or from Multiboot2's boot information, with the 80x25
// grid inside the object or a grid as large as fits in memory the kernel
// gives. The display, which draws each operation's cells, is
// vgatext-fb-display.h's; the rules over it console-rules.h's, built
// here into one object.

#include "vgatext-fb-display.h"

using Display = FramebufferScreen;
#include "console-rules.h"

namespace {

using Byte = volatile uint8_t;

// Attaching fills the geometry not in use and then publishes it, so that
// a call that interrupts the attach, or is interrupted by it, draws with
// one whole geometry: never a mix of two.
Geometry geometries[2];

// The 80x25 grid's cells, its record of what is drawn, and its looks.
alignas(8) Char shadow[TEXT_CELLS];
alignas(8) uint16_t shadow_drawn[TEXT_CELLS];
alignas(8) uint64_t shadow_drawn_looks[TEXT_CELLS];
alignas(8) uint64_t shadow_looks[TEXT_CELLS];
alignas(8) uint16_t shadow_makes[TEXT_CELLS];
alignas(8) uint16_t shadow_glyphs[TEXT_CELLS];
alignas(8) uint16_t shadow_drawn_glyphs[TEXT_CELLS];

// A grid's arrays: its cells, the record of the values and the looks
// drawn, the looks and the values they go with, the glyphs of their own
// and the record of those drawn, in the memory given for it, laid out as
// PRINT_GRID_BYTES counts it.
struct Arrays {
    Char *cells;
    uint16_t *drawn;
    uint64_t *drawn_looks, *looks;
    uint16_t *makes, *glyphs, *drawn_glyphs;
};

Arrays the_objects()
{
    return Arrays{shadow,       shadow_drawn,  shadow_drawn_looks, shadow_looks,
                  shadow_makes, shadow_glyphs, shadow_drawn_glyphs};
}

Arrays arrays_in(void *memory, size_t cells)
{
    auto *const at = static_cast<uint8_t *>(memory);
    const size_t two = (cells * 2 + 7) / 8 * 8; // 2-byte arrays, to the next 8
    const auto pair = [&](size_t k) {
        return reinterpret_cast<uint16_t *>(at + 2 * two + 16 * cells + k * two);
    };
    return Arrays{reinterpret_cast<Char *>(at),
                  reinterpret_cast<uint16_t *>(at + two),
                  reinterpret_cast<uint64_t *>(at + 2 * two),
                  reinterpret_cast<uint64_t *>(at + 2 * two + 8 * cells),
                  pair(0),
                  pair(1),
                  pair(2)};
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
    if (fb->width < NUM_COLS * glyph_width() || fb->height < NUM_ROWS * glyph_height() ||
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

// A glyph's size in pixels: the font's set, or a font's to come.
struct CellSize {
    size_t width, height;
};

CellSize cell_now()
{
    return CellSize{glyph_width(), glyph_height()};
}

// True when 80x25 cells fit on the framebuffer at the scale.
bool scale_fits(const PrintFramebuffer *fb, size_t scale, CellSize cell = cell_now())
{
    return scale != 0 && fb->width / scale >= NUM_COLS * cell.width &&
           fb->height / scale >= NUM_ROWS * cell.height;
}

void measure(Geometry &g, const PrintFramebuffer *fb, size_t scale, size_t columns, size_t rows)
{
    g.scale = scale;
    g.pitch = fb->pitch;
    g.bits = 8 * bytes_per_pixel(fb);
    take_font(g, scale);
    const size_t left = (fb->width - columns * g.cell.width * scale) / 2;
    const size_t top = (fb->height - rows * g.cell.height * scale) / 2;
    g.origin = static_cast<uint8_t *>(fb->address) + top * g.pitch + left * g.bits / 8;
    g.row_bytes = g.cell.height * scale * g.pitch;
    g.cell_bytes = g.cell.width * scale * g.bits / 8;
    g.common = g.bits == 32 && scale == 1 && g.face.glyphs == nullptr;
    g.columns = columns;
    g.rows = rows;
    g.channels[0][0] = fb->red_position;
    g.channels[0][1] = fb->red_size;
    g.channels[1][0] = fb->green_position;
    g.channels[1][1] = fb->green_size;
    g.channels[2][0] = fb->blue_position;
    g.channels[2][1] = fb->blue_size;
    g.rgb888 = fb->red_position == 16 && fb->red_size == 8 && fb->green_position == 8 &&
               fb->green_size == 8 && fb->blue_position == 0 && fb->blue_size == 8;
    for (size_t i = 0; i < PIXEL_PALETTE; ++i)
        g.palette[i] = i < PALETTE_COLORS ? pixel_of(g, palette.rgb[i]) : 0;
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

// What was attached last, for a font that lays it out again: the
// framebuffer, and the grid's memory, or none for the 80x25 in the
// object.
struct Attached {
    bool any;
    PrintFramebuffer framebuffer;
    unsigned scale;
    void *memory;
    size_t bytes;
};
Attached last_attached{};

[[gnu::noinline]] void remember(const PrintFramebuffer *fb, size_t scale, void *memory,
                                size_t bytes)
{
    last_attached = Attached{true, *fb, static_cast<unsigned>(scale), memory, bytes};
}

// Ends a step of attaching that a call may see: the generation counts it.
void step()
{
    __atomic_store_n(&generation, generation + 1, __ATOMIC_RELEASE);
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
}

template <class T, class Value> void publish(T &at, Value value)
{
    at = value;
    step();
}

// The grid a call works on now and its cursor, and the arrays of the
// grid to come.
struct Layout {
    Grid from;
    size_t row, col;
    Arrays to;
    size_t columns, rows;
    size_t dropped;  // rows lost off the top, so that the cursor's stays
    bool other_font; // the cells' glyphs of their own were another font's
};

size_t smaller(size_t a, size_t b)
{
    return a < b ? a : b;
}

// One cell of the grid to come, in place or not.
void lay_cell(Char *to, const Char *from)
{
    *reinterpret_cast<Cell *>(to) = *reinterpret_cast<const Cell *>(from);
}

void blank(Char *to)
{
    *reinterpret_cast<Cell *>(to) = 0;
}

// The looks of the grid to come: those of the cells kept where the
// grid's memory is new and the grid had looks; else each cell its
// Char's, as in place the looks' memory may hold cells now.
void lay_looks(const Layout &l)
{
    const Grid &f = l.from;
    const Arrays &t = l.to;
    const size_t kept = smaller(f.height - l.dropped, l.rows);
    const size_t width = smaller(f.width, l.columns);
    // In place at the same size nothing moved: the looks stand as they are.
    const Looks *const from_looks = __atomic_load_n(&cell_looks, __ATOMIC_RELAXED);
    const bool had = from_looks != nullptr && f.cells != early_copy() &&
                     from_looks->cells == size_t{f.width} * f.height;
    if (had && from_looks->looks == t.looks && t.cells == f.cells && f.width == l.columns &&
        l.dropped == 0 && f.height <= l.rows) {
        for (size_t i = 0; l.other_font && i < l.columns * l.rows; ++i)
            t.glyphs[i] = 0; // another font's
        return;
    }
    const bool keep = had && t.cells != f.cells;
    for (size_t r = 0; r < l.rows; ++r)
        for (size_t c = 0; c < l.columns; ++c) {
            const size_t i = r * l.columns + c, from = (r + l.dropped) * f.width + c;
            if (keep && r < kept && c < width) {
                const size_t at = ring(from, size_t{f.width} * f.height);
                t.looks[i] = from_looks->looks[at];
                t.makes[i] = from_looks->makes[at];
                t.glyphs[i] = l.other_font ? uint16_t{0} : from_looks->glyphs[at];
            } else {
                t.makes[i] = static_cast<uint16_t>(~cell_at(t.cells, i));
                t.glyphs[i] = 0;
            }
        }
    __atomic_store_n(&look_offset, size_t{0}, __ATOMIC_RELAXED); // laid from the ring's start
}

// Lays the rows kept at the top left of the new cells, each cut or
// padded to the new width with cells never printed, black, and the rows
// below them so too. The new cells are elsewhere, or the same memory:
// then a narrower grid is laid out in ascending order, each cell moving
// down to where it has been read; a wider one first drops the rows lost
// at the old width, then widens from the end.
void lay_out(const Layout &l)
{
    const Grid &f = l.from;
    Char *const cells = l.to.cells;
    const size_t kept = smaller(f.height - l.dropped, l.rows);
    const size_t width = smaller(f.width, l.columns);
    const Char *source = f.cells + l.dropped * f.width;
    if (cells == f.cells && l.columns > f.width) {
        for (size_t i = 0; i < kept * f.width; ++i)
            lay_cell(cells + i, source + i);
        source = cells;
        for (size_t i = l.columns * l.rows; i-- > kept * l.columns;)
            blank(cells + i);
        for (size_t r = kept; r-- > 0;) {
            for (size_t c = l.columns; c-- > width;)
                blank(cells + r * l.columns + c);
            for (size_t c = width; c-- > 0;)
                lay_cell(cells + r * l.columns + c, source + r * f.width + c);
        }
        return;
    }
    for (size_t r = 0; r < l.rows; ++r)
        for (size_t c = 0; c < l.columns; ++c)
            if (r < kept && c < width)
                lay_cell(cells + r * l.columns + c, source + r * f.width + c);
            else
                blank(cells + r * l.columns + c);
}

// True when memory overlaps `size` bytes at `start`.
bool within(const void *memory, size_t bytes, const void *start, size_t size)
{
    const auto at = reinterpret_cast<uintptr_t>(memory);
    const auto from = reinterpret_cast<uintptr_t>(start);
    return start != nullptr && at < from + size && from < at + bytes;
}

// True when memory that is not the grid's own overlaps its cells or the
// looks the next grid is laid out from.
bool overlaps(const Grid &g, const void *memory, size_t bytes)
{
    const size_t cells = size_t{g.width} * g.height;
    return memory != g.cells &&
           (within(memory, bytes, g.cells, cells * sizeof(Char)) ||
            (cell_looks != nullptr && (within(memory, bytes, cell_looks->looks, cells * 8) ||
                                       within(memory, bytes, cell_looks->makes, cells * 2) ||
                                       within(memory, bytes, cell_looks->glyphs, cells * 2))));
}

// The grid a call works on now, to be laid out anew as columns x rows.
Layout layout(const Arrays &to, size_t columns, size_t rows, bool other_font)
{
    const Grid from = FramebufferScreen::grid();
    const size_t r = smaller(row, from.height - 1);
    return Layout{from,    r,    smaller(col, from.width),     to,
                  columns, rows, r >= rows ? r + 1 - rows : 0, other_font};
}

// Attaches a checked framebuffer with a grid of columns x rows at the
// scale, whose cells and record are given: the cells shown so far laid
// at its top left, the cursor on the same cell or, when rows are lost
// off the top, the same line of text. Every step a call might see leaves
// a grid that its memory holds: the size first shrinks to what both
// grids hold, then the cells move, then the size grows. Drawing them is
// the caller's, in a frame of its own.
[[gnu::noinline]] void attach(const PrintFramebuffer *fb, size_t scale, const Arrays &to,
                              size_t columns, size_t rows, bool other_font = false)
{
    const Layout l = layout(to, columns, rows, other_font);
    Geometry &g = geometries[attached() == &geometries[0] ? 1 : 0];
    __atomic_store_n(&shown_geometry, nullptr, __ATOMIC_RELEASE);
    publish(print_columns, smaller(print_columns, l.columns));
    publish(print_rows, smaller(print_rows, l.rows));

    measure(g, fb, scale, l.columns, l.rows);
    g.drawn = to.drawn;
    g.record = Looks{to.looks,           to.makes,  to.drawn,       to.drawn_looks,
                     l.columns * l.rows, to.glyphs, to.drawn_glyphs};
    __atomic_store_n(&cursor_drawn, NO_CELL, __ATOMIC_RELAXED); // the clear leaves none
    clear(fb);
    lay_out(l);
    lay_looks(l);
    for (size_t i = 0; i < l.columns * l.rows; ++i) {
        __atomic_store_n(&to.drawn[i], uint16_t{0}, __ATOMIC_RELAXED); // black, as cleared
        __atomic_store_n(&to.drawn_looks[i], uint64_t{0}, __ATOMIC_RELAXED);
        __atomic_store_n(&to.drawn_glyphs[i], uint16_t{0}, __ATOMIC_RELAXED);
    }

    publish(cell_looks, &g.record);
    publish(buffer, to.cells);
    publish(print_columns, l.columns);
    publish(print_rows, l.rows);
    row = l.row - l.dropped;
    col = smaller(l.col, l.columns);
    step();
    if (__atomic_load_n(&holding, __ATOMIC_ACQUIRE)) {
        held_geometry = &g;
        __atomic_store_n(&shown_geometry, &HOLDING, __ATOMIC_RELEASE);
    } else {
        __atomic_store_n(&shown_geometry, &g, __ATOMIC_RELEASE);
    }
}

// The pixels of changed palette entries in both geometries; then every
// cell whose colour is one of them, or its dimmed foreground, is drawn
// again by the call's show.
void repaint(const Changed &changed)
{
    for (Geometry &g : geometries)
        for (size_t i = 0; i < PALETTE_COLORS; ++i)
            if (changed.has(i))
                g.palette[i] = pixel_of(g, palette.rgb[i]);
    const Geometry *const g = attached();
    const Grid grid = FramebufferScreen::grid();
    if (g == nullptr || grid.width != g->columns || grid.height != g->rows)
        return;
    for (size_t i = 0; i < g->columns * g->rows; ++i) {
        const uint16_t value = cell_at(grid.cells, i);
        const uint64_t look = look_at(*g, i, value);
        const uint64_t key = look != 0 ? look : key_of(value);
        if (((key & LOOK_FG_RGB) == 0 && changed.has(key >> FOREGROUND_SHIFT & COLOR_MASK)) ||
            ((key & LOOK_BG_RGB) == 0 && changed.has(key >> BACKGROUND_SHIFT & COLOR_MASK)))
            forget(*g, grid.cells, i);
    }
}

// Every cell of the grid just attached that is not black; held, at the
// show that ends the hold.
void draw_all()
{
    touched_all();
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        screen->redraw();
    FramebufferScreen::show(FramebufferScreen::grid());
}

} // namespace

namespace {

// The scale of the 80x25 grid in the object: the largest at which it fits.
size_t object_scale(const PrintFramebuffer *fb, CellSize cell = cell_now())
{
    return smaller(fb->width / (NUM_COLS * cell.width), fb->height / (NUM_ROWS * cell.height));
}

size_t grid_bytes(const PrintFramebuffer *fb, size_t scale, CellSize cell = cell_now())
{
    return PRINT_GRID_BYTES_OF(fb->width, fb->height, scale, cell.width, cell.height);
}

} // namespace

extern "C" int print_attach_framebuffer(const PrintFramebuffer *framebuffer)
{
    const int refused = check(framebuffer);
    if (refused != PRINT_FRAMEBUFFER_ATTACHED)
        return refused;
    const size_t scale = object_scale(framebuffer);
    remember(framebuffer, scale, nullptr, 0);
    attach(framebuffer, scale, the_objects(), NUM_COLS, NUM_ROWS);
    draw_all();
    return PRINT_FRAMEBUFFER_ATTACHED;
}

extern "C" size_t print_grid_bytes(const PrintFramebuffer *framebuffer, unsigned scale)
{
    if (check(framebuffer) != PRINT_FRAMEBUFFER_ATTACHED || !scale_fits(framebuffer, scale))
        return 0;
    return grid_bytes(framebuffer, scale);
}

namespace {

// print_attach_grid's checks and its attach, in a frame of its own that
// the drawing after it does not stand on.
[[gnu::noinline]] int attach_grid(const PrintFramebuffer *framebuffer, unsigned scale, void *memory,
                                  size_t bytes)
{
    const int refused = check(framebuffer);
    if (refused != PRINT_FRAMEBUFFER_ATTACHED)
        return refused;
    if (!scale_fits(framebuffer, scale))
        return PRINT_FRAMEBUFFER_SCALE;
    const size_t columns = framebuffer->width / (glyph_width() * scale);
    const size_t rows = framebuffer->height / (glyph_height() * scale);
    const size_t cells = columns * rows;
    if (memory == nullptr || reinterpret_cast<uintptr_t>(memory) % alignof(uint64_t) != 0 ||
        bytes < grid_bytes(framebuffer, scale) ||
        overlaps(FramebufferScreen::grid(), memory, bytes))
        return PRINT_FRAMEBUFFER_MEMORY;
    remember(framebuffer, scale, memory, bytes);
    attach(framebuffer, scale, arrays_in(memory, cells), columns, rows);
    return PRINT_FRAMEBUFFER_ATTACHED;
}

} // namespace

extern "C" int print_attach_grid(const PrintFramebuffer *framebuffer, unsigned scale, void *memory,
                                 size_t bytes)
{
    const int result = attach_grid(framebuffer, scale, memory, bytes);
    if (result == PRINT_FRAMEBUFFER_ATTACHED)
        draw_all();
    return result;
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

// The framebuffer a tag describes, or why it is not one to attach.
int read_tag(const uint8_t *tag, uint32_t size, PrintFramebuffer &fb)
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
    return PRINT_FRAMEBUFFER_ATTACHED;
}

// The framebuffer of the boot information's framebuffer tag, or why there
// is none to attach.
int read_boot_information(const void *boot_information, PrintFramebuffer &fb)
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
            return read_tag(block + at, size, fb);
        at += (size + 7) & ~size_t{7};
    }
    return PRINT_FRAMEBUFFER_NO_TAG;
}

} // namespace

extern "C" int print_attach_multiboot2(const void *boot_information)
{
    PrintFramebuffer fb;
    const int found = read_boot_information(boot_information, fb);
    return found != PRINT_FRAMEBUFFER_ATTACHED ? found : print_attach_framebuffer(&fb);
}

extern "C" int print_attach_multiboot2_grid(const void *boot_information, unsigned scale,
                                            void *memory, size_t bytes)
{
    PrintFramebuffer fb;
    const int found = read_boot_information(boot_information, fb);
    return found != PRINT_FRAMEBUFFER_ATTACHED ? found
                                               : print_attach_grid(&fb, scale, memory, bytes);
}

extern "C" int print_attach_multiboot2_mapped(const void *boot_information, void *framebuffer)
{
    PrintFramebuffer fb;
    const int found = read_boot_information(boot_information, fb);
    if (found != PRINT_FRAMEBUFFER_ATTACHED)
        return found;
    fb.address = framebuffer;
    return print_attach_framebuffer(&fb);
}

extern "C" int print_attach_multiboot2_grid_mapped(const void *boot_information, void *framebuffer,
                                                   unsigned scale, void *memory, size_t bytes)
{
    PrintFramebuffer fb;
    const int found = read_boot_information(boot_information, fb);
    if (found != PRINT_FRAMEBUFFER_ATTACHED)
        return found;
    fb.address = framebuffer;
    return print_attach_grid(&fb, scale, memory, bytes);
}

extern "C" const char *print_framebuffer_result_name(int result)
{
    switch (result) {
    case PRINT_FRAMEBUFFER_ATTACHED:
        return "attached";
    case PRINT_FRAMEBUFFER_NO_ADDRESS:
        return "no framebuffer address";
    case PRINT_FRAMEBUFFER_DEPTH:
        return "bits per pixel not 15, 16, 24 or 32";
    case PRINT_FRAMEBUFFER_TOO_SMALL:
        return "framebuffer too small";
    case PRINT_FRAMEBUFFER_CHANNELS:
        return "colour channels outside the pixel";
    case PRINT_FRAMEBUFFER_NO_INFORMATION:
        return "no boot information";
    case PRINT_FRAMEBUFFER_NO_TAG:
        return "no framebuffer tag";
    case PRINT_FRAMEBUFFER_INDEXED:
        return "framebuffer not direct RGB";
    case PRINT_FRAMEBUFFER_TEXT:
        return "EGA text framebuffer";
    case PRINT_FRAMEBUFFER_TRUNCATED:
        return "boot information truncated";
    case PRINT_FRAMEBUFFER_SCALE:
        return "scale at which 80x25 does not fit";
    case PRINT_FRAMEBUFFER_MEMORY:
        return "grid memory unusable";
    default:
        return "unknown result";
    }
}

namespace {

// A font checked whole and set, and, on a framebuffer, its grid laid out
// anew as an attach would, to be drawn by the caller: true then.
[[gnu::noinline]] bool lay_font(const void *font, size_t size, int &result)
{
    psf::Font f{};
    const bool any = font != nullptr || size != 0;
    result = any ? psf::read(font, size, f) : PRINT_FONT_SET;
    if (result != PRINT_FONT_SET)
        return false;
    const Attached &a = last_attached;
    if (!a.any || FramebufferScreen::grid().cells == early_copy()) {
        set_font = f;
        font_set = any;
        return false;
    }
    const CellSize cell = any ? CellSize{f.width, f.height} : CellSize{GLYPH_WIDTH, GLYPH_ROWS};
    const PrintFramebuffer *const fb = &a.framebuffer;
    const size_t scale = a.memory == nullptr ? object_scale(fb, cell) : a.scale;
    if (!scale_fits(fb, scale, cell)) {
        result = PRINT_FONT_DOES_NOT_FIT;
        return false;
    }
    const size_t columns = a.memory == nullptr ? NUM_COLS : fb->width / (cell.width * scale);
    const size_t rows = a.memory == nullptr ? NUM_ROWS : fb->height / (cell.height * scale);
    if (a.memory != nullptr && a.bytes < grid_bytes(fb, scale, cell)) {
        result = PRINT_FONT_MEMORY;
        return false;
    }
    set_font = f;
    font_set = any;
    last_attached.scale = static_cast<unsigned>(scale);
    attach(fb, scale, a.memory == nullptr ? the_objects() : arrays_in(a.memory, columns * rows),
           columns, rows, true);
    return true;
}

} // namespace

extern "C" int print_set_font(const void *font, size_t size)
{
    int result;
    if (lay_font(font, size, result))
        draw_all();
    return result;
}

extern "C" const char *print_font_result_name(int result)
{
    switch (result) {
    case PRINT_FONT_SET:
        return "font set";
    case PRINT_FONT_NOT_PSF:
        return "not a PSF font";
    case PRINT_FONT_HEADER:
        return "PSF header field out of range";
    case PRINT_FONT_GLYPH_SIZE:
        return "glyph size out of range";
    case PRINT_FONT_TRUNCATED:
        return "font cut short";
    case PRINT_FONT_DOES_NOT_FIT:
        return "80x25 cells of the font do not fit";
    case PRINT_FONT_MEMORY:
        return "grid memory short for the font";
    default:
        return "unknown result";
    }
}
