// SPDX-License-Identifier: MIT
// A second framebuffer console, for the test suites only, written another
// way than kernel/vgatext-fb.cpp: the alternative text console as it is,
// and after each operation every cell that differs from what was last
// drawn is drawn again, a pixel at a time, from a glyph bitmap, until a
// pass finds none. Before a framebuffer is attached, an operation on the
// text screen runs on a copy of it, which is then written out whole. A
// grid lives in the memory given: its cells, then what was drawn.

#define VGATEXT_GRID_SIZE volatile
#include "cp437-font.h"
#include "cp437-unicode.h"
#include "vgacursor.h"
#include "vgatext-fb.h"

// What the terminal's pen gives a cell beside its Char: colours as the
// pen names them and attributes, and the Char it was stored with, which
// the cell must still hold for them to show. Kept for as many cells as
// any grid has, here rather than in the grid's memory.
struct Look {
    uint32_t foreground, background;
    unsigned attributes;
    Char made;
    bool on;
};
static const size_t MOST_CELLS = size_t{1} << 17;
static Look looks[MOST_CELLS];
static bool attached_yet = false; // looks start at the first attach
static bool pen_call = false;     // the operation in progress has PRINT_PEN

// The character a cell stored by print_glyph_code stands for, and the
// Char it was stored with; any other store ends it.
struct Code {
    uint32_t code;
    Char made;
    bool on;
};
static Code codes[MOST_CELLS];

static void look_stored(size_t i, bool blank)
{
    if (!attached_yet || i >= MOST_CELLS)
        return;
    codes[i].on = false;
    if (!pen_call) {
        looks[i].on = false;
        return;
    }
    looks[i] = Look{print_pen.foreground, print_pen.background, blank ? 0 : print_pen.attributes,
                    buffer[i], true};
}

static void look_copied(size_t to, size_t from)
{
    if (attached_yet && to < MOST_CELLS && from < MOST_CELLS) {
        looks[to] = looks[from];
        codes[to] = codes[from];
    }
}

#define STORED(index, blank) look_stored(index, blank)
#define COPIED(to, from) look_copied(to, from)

// The pen for the mirror: print_pen's colours, and a glyph's attributes
// too, once a framebuffer shows looks.
static PrintPen mirrored_pen;
static const PrintPen *mirror_pen(unsigned flags, bool glyph)
{
    if ((flags & PRINT_PEN) == 0 || !attached_yet)
        return nullptr;
    mirrored_pen = print_pen;
    if (!glyph)
        mirrored_pen.attributes = 0;
    return &mirrored_pen;
}
#define MIRROR_PEN(flags, glyph) mirror_pen(flags, glyph)
static bool cell_pen(size_t i, PrintPen *pen);
#define CELL_PEN(index, pen) cell_pen(index, pen)

// The text console's operations under other names, private to this file
// and wrapped below.
#define CONSOLE_OPERATION static
#define SIZE_OF_THE_GRID
#define clear_row text_clear_row
#define print_clear text_print_clear
#define print_newline text_print_newline
#define print_char text_print_char
#define print_str text_print_str
#define print_text text_print_text
#define print_set_color text_print_set_color
#define print_glyphs text_print_glyphs
#define print_erase text_print_erase
#define print_move text_print_move
#define print_scroll_up text_print_scroll_up
#define print_scroll_down text_print_scroll_down
#define print_show text_print_show
#define print_hold text_print_hold
#define print_done text_print_done
#include "text-console.h"
#undef clear_row
#undef print_clear
#undef print_newline
#undef print_char
#undef print_str
#undef print_text
#undef print_set_color
#undef print_glyphs
#undef print_erase
#undef print_move
#undef print_scroll_up
#undef print_scroll_down
#undef print_show
#undef print_hold
#undef print_done

static const size_t CELLS = size_t{80} * 25;

// What a cell shows: its glyph, its colours as 0xRRGGBB, its lines.
struct Shown {
    uint32_t foreground, background;
    uint8_t glyph;
    bool underline, strike;
    size_t own; // a font's glyph instead of the byte's, plus one
};
static bool same(const Shown &a, const Shown &b)
{
    return a.glyph == b.glyph && a.foreground == b.foreground && a.background == b.background &&
           a.underline == b.underline && a.strike == b.strike && a.own == b.own;
}
static Shown drawn_store[MOST_CELLS];

static Char shadow[CELLS];
static Shown *drawn = nullptr; // once attached, the grid's record
static Char early[CELLS];      // the text screen's cells, as stored
static Char *const TEXT_SCREEN =
    reinterpret_cast<Char *>(0xB8000); // NOLINT(performance-no-int-to-ptr)
static bool attached = false;
static PrintFramebuffer fb;
static size_t scale, left, top;
static const uint32_t RGB[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The palette's first colours: the 16, the cube of six levels, the
// greys, and light grey on black.
static uint32_t first_entry(size_t i)
{
    static const uint32_t LEVELS[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    if (i < 16)
        return RGB[i];
    if (i < 232)
        return LEVELS[(i - 16) / 36] << 16 | LEVELS[(i - 16) / 6 % 6] << 8 | LEVELS[(i - 16) % 6];
    if (i < 256) {
        const uint32_t v = 8 + 10 * static_cast<uint32_t>(i - 232);
        return v << 16 | v << 8 | v;
    }
    return i == 256 ? 0xAAAAAA : 0x000000;
}
static uint32_t palette_now[258];
static bool palette_set = false;
static uint32_t entry(size_t i)
{
    return palette_set ? palette_now[i] : first_entry(i);
}

static uint32_t part(uint32_t value, uint8_t position, uint8_t size)
{
    const uint64_t top_value = (uint64_t{1} << size) - 1;
    return static_cast<uint32_t>((value * top_value + 127) / 255) << position;
}

static uint32_t pixel(uint32_t rgb)
{
    return part(rgb >> 16 & 0xFF, fb.red_position, fb.red_size) |
           part(rgb >> 8 & 0xFF, fb.green_position, fb.green_size) |
           part(rgb & 0xFF, fb.blue_position, fb.blue_size);
}

// A pen's colour as vgatext.h names them: PRINT_RGB, an index or a
// default; anything else the default, `otherwise`.
static uint32_t named(uint32_t value, uint32_t otherwise)
{
    return value >> 24 == 1 || value < 258 ? value : otherwise;
}

static uint32_t resolve(uint32_t pen_color, uint32_t otherwise)
{
    const uint32_t c = named(pen_color, otherwise);
    return c >> 24 == 1 ? c & 0xFFFFFF : entry(c);
}

// What cell i shows, from its Char, or from its look while the Char is
// the one the look was stored with.
static size_t own_glyph(size_t i, const Char &c);
static size_t font_table = 0; // where the font's table starts, if it has one

static Shown shown_at(size_t i)
{
    const volatile Char &at = buffer[i];
    const Char c{at.character, at.color};
    if (i < MOST_CELLS && looks[i].on && looks[i].made.character == c.character &&
        looks[i].made.color == c.color) {
        const Look &l = looks[i];
        Shown s{resolve(l.foreground, 256),
                resolve(l.background, 257),
                c.character,
                (l.attributes & PRINT_UNDERLINE) != 0,
                (l.attributes & PRINT_STRIKE) != 0,
                0};
        if ((l.attributes & PRINT_DIM) != 0)
            s.foreground = (s.foreground >> 1) & 0x7F7F7F;
        s.own = font_table != 0 ? own_glyph(i, c) : 0;
        if ((l.attributes & PRINT_HIDDEN) != 0)
            s = Shown{s.background, s.background, ' ', false, false, 0};
        return s;
    }
    return Shown{entry(c.color & 0xF),
                 entry(c.color >> 4),
                 c.character,
                 false,
                 false,
                 font_table != 0 ? own_glyph(i, c) : 0};
}

// The pen cell i shows while its Char is the one its look was stored
// with, where that is more than the Char's own two colours.
static bool cell_pen(size_t i, PrintPen *pen)
{
    const Char c{buffer[i].character, buffer[i].color};
    if (i >= MOST_CELLS || !looks[i].on || looks[i].made.character != c.character ||
        looks[i].made.color != c.color)
        return false;
    const Look &l = looks[i];
    const PrintPen p{named(l.foreground, 256), named(l.background, 257), l.attributes & 0xFu};
    if (p.foreground == (c.color & 0xFu) && p.background == c.color >> 4u && p.attributes == 0)
        return false;
    *pen = p;
    return true;
}

static size_t pixel_bytes(const PrintFramebuffer &f)
{
    return f.bits_per_pixel == 15 ? 2 : f.bits_per_pixel / 8u;
}

// One pixel, in one store where its bytes make a whole word.
static void put_pixel(size_t x, size_t y, uint32_t value)
{
    const size_t bytes = pixel_bytes(fb);
    volatile uint8_t *p = static_cast<volatile uint8_t *>(fb.address) + y * fb.pitch + x * bytes;
    if (bytes == 4 && reinterpret_cast<uintptr_t>(p) % 4 == 0) {
        *reinterpret_cast<volatile uint32_t *>(p) = value;
    } else if (bytes == 2 && reinterpret_cast<uintptr_t>(p) % 2 == 0) {
        *reinterpret_cast<volatile uint16_t *>(p) = static_cast<uint16_t>(value);
    } else {
        for (size_t b = 0; b < bytes; b++)
            p[b] = static_cast<uint8_t>(value >> (8 * b));
    }
}

// The cursor: shown or not, its shape, and the cell it is drawn on, or
// none.
static const size_t NO_CELL = ~size_t{0};
static bool cursor_on = false;
static int cursor_form = PRINT_CURSOR_UNDERLINE;
// Volatile, as the cell read below: a call nested in a drawing changes
// them, and the drawing must go on from what it read, not read again.
static volatile size_t cursor_cell = NO_CELL;

// Makes cell i differ from its record, so that the next pass draws it.
static void redraw_later(size_t i)
{
    if (i < print_columns * print_rows)
        drawn[i].glyph = static_cast<uint8_t>(~buffer[i].character);
}

// The font set: none for the built-in glyphs. Its glyph for each byte,
// found by reading the whole table for each byte's character.
static const uint8_t *font_at = nullptr;
static const uint8_t *font_file = nullptr; // and its table, if any, for the characters' glyphs
static size_t font_w = 8, font_h = 16, font_row_bytes = 1, font_glyphs = 0;
static size_t glyph_of_byte[256];

static uint32_t glyph_bits(uint8_t byte, size_t own, size_t y)
{
    if (font_at == nullptr)
        return uint32_t{FONT[byte][y]} << 24;
    uint32_t bits = 0;
    const size_t glyph = own != 0 ? own - 1 : glyph_of_byte[byte];
    const uint8_t *r = font_at + (glyph * font_h + y) * font_row_bytes;
    for (size_t k = 0; k < font_row_bytes; k++)
        bits |= uint32_t{r[k]} << (24 - 8 * k);
    return bits;
}

static void draw_cell(size_t i)
{
    const Shown c = shown_at(i);
    const size_t x0 = left + (i % print_columns) * font_w * scale;
    const size_t y0 = top + (i / print_columns) * font_h * scale;
    const bool cursor = i == cursor_cell;
    for (size_t y = 0; y < font_h * scale; y++) {
        // The glyph's row, and the cursor over it: inverted for a block,
        // its first pixel for a bar, its last two rows for an underline.
        uint32_t bits = glyph_bits(c.glyph, c.own, y / scale);
        if ((c.underline && y / scale == font_h - 1) || (c.strike && y / scale == font_h / 2))
            bits = 0xFFFFFFFF;
        if (cursor && cursor_form == PRINT_CURSOR_BLOCK)
            bits = ~bits;
        else if (cursor && cursor_form == PRINT_CURSOR_BAR)
            bits |= 0x80000000;
        else if (cursor && y / scale >= font_h - 2)
            bits = 0xFFFFFFFF;
        for (size_t x = 0; x < font_w * scale; x++) {
            const bool ink = (bits >> (31 - x / scale) & 1) != 0;
            put_pixel(x0 + x, y0 + y, pixel(ink ? c.foreground : c.background));
        }
    }
    drawn[i] = c;
    if (cursor != (i == cursor_cell)) // a call nested in the drawing moved the cursor
        redraw_later(i);
}

// The cell the cursor is to be drawn on: row and col's, on the row's last
// cell for a full row.
static void move_cursor()
{
    size_t want = NO_CELL;
    if (cursor_on) {
        const size_t r = row < print_rows ? row : print_rows - 1;
        const size_t c = col < print_columns ? col : print_columns - 1;
        want = r * print_columns + c;
    }
    if (want != cursor_cell) {
        redraw_later(cursor_cell);
        redraw_later(want);
        cursor_cell = want;
    }
}

// Before an operation: on the text screen, with nothing attached, the
// operation works on the copy. Out of line, as show() is, so that a
// debugger's breakpoint on an operation stops in the operation itself.
[[gnu::noinline]] static bool on_copy()
{
    if (attached || buffer != TEXT_SCREEN)
        return false;
    buffer = early;
    return true;
}

// print_hold's: nothing is drawn until print_show.
static bool holding = false;

[[gnu::noinline]] static void show(bool copied, bool held = false)
{
    if (copied) {
        for (size_t i = 0; i < CELLS; i++)
            TEXT_SCREEN[i] = early[i];
        buffer = TEXT_SCREEN;
    }
    if (!attached || held || holding)
        return;
    move_cursor();
    for (bool again = true; again;) {
        again = false;
        for (size_t i = 0; i < print_columns * print_rows; i++)
            if (!same(shown_at(i), drawn[i])) {
                draw_cell(i);
                again = true;
            }
    }
}

extern "C" {

void clear_row(size_t which)
{
    const bool copied = on_copy();
    text_clear_row(which);
    show(copied);
}

void print_clear(void)
{
    const bool copied = on_copy();
    text_print_clear();
    show(copied);
}

void print_newline(void)
{
    const bool copied = on_copy();
    text_print_newline();
    show(copied);
}

void print_char(char character)
{
    const bool copied = on_copy();
    text_print_char(character);
    show(copied);
}

void print_str(const char *str)
{
    const bool copied = on_copy();
    text_print_str(str);
    show(copied);
}

void print_text(const char *text, size_t length)
{
    const bool copied = on_copy();
    text_print_text(text, length);
    show(copied);
}

void print_set_color(uint8_t foreground, uint8_t background)
{
    text_print_set_color(foreground, background);
}

// Held, they draw nothing: the next operation that is not, or
// print_show, draws what differs.
size_t print_glyphs(size_t at_row, size_t at_col, const char *glyphs, size_t length, unsigned flags)
{
    const bool copied = on_copy();
    pen_call = (flags & PRINT_PEN) != 0;
    const size_t n = text_print_glyphs(at_row, at_col, glyphs, length, flags);
    pen_call = false;
    show(copied, (flags & PRINT_HELD) != 0);
    return n;
}

void print_erase(size_t at_row, size_t at_col, size_t count, unsigned flags)
{
    const bool copied = on_copy();
    pen_call = (flags & PRINT_PEN) != 0;
    text_print_erase(at_row, at_col, count, flags);
    pen_call = false;
    show(copied, (flags & PRINT_HELD) != 0);
}

void print_move(size_t at_row, size_t to, size_t from, size_t count, unsigned flags)
{
    const bool copied = on_copy();
    text_print_move(at_row, to, from, count, flags);
    show(copied, (flags & PRINT_HELD) != 0);
}

void print_scroll_up(size_t top, size_t end, size_t lines, unsigned flags)
{
    const bool copied = on_copy();
    pen_call = (flags & PRINT_PEN) != 0;
    text_print_scroll_up(top, end, lines, flags);
    pen_call = false;
    show(copied, (flags & PRINT_HELD) != 0);
}

void print_scroll_down(size_t top, size_t end, size_t lines, unsigned flags)
{
    const bool copied = on_copy();
    pen_call = (flags & PRINT_PEN) != 0;
    text_print_scroll_down(top, end, lines, flags);
    pen_call = false;
    show(copied, (flags & PRINT_HELD) != 0);
}

void print_hold(void)
{
    text_print_hold();
    holding = true;
}

void print_show(void)
{
    text_print_show();
    holding = false;
    show(false);
}

void print_done(void)
{
    text_print_done();
    show(false);
}

int print_set_palette(unsigned index, uint32_t rgb, unsigned flags)
{
    if (index >= 258)
        return 0;
    if (!palette_set)
        for (size_t i = 0; i < 258; i++)
            palette_now[i] = first_entry(i);
    palette_set = true;
    palette_now[index] = rgb == PRINT_PALETTE_RESET ? first_entry(index) : rgb & 0xFFFFFF;
    show(false, (flags & PRINT_HELD) != 0);
    return 1;
}

void print_set_colors(const uint32_t colors[16], uint32_t foreground, uint32_t background)
{
    for (unsigned i = 0; i < 16; i++)
        print_set_palette(i, colors[i], PRINT_HELD);
    print_set_palette(256, foreground, PRINT_HELD);
    print_set_palette(257, background, 0);
}

int print_drawn_cursor(int shown, int shape)
{
    if (shape >= 0) {
        cursor_form = shape;
        if (attached)
            redraw_later(cursor_cell);
    }
    if (shown >= 0)
        cursor_on = shown != 0;
    if (!attached)
        return 0;
    show(false);
    return 1;
}

static int refusal(const PrintFramebuffer *given)
{
    if (given == nullptr || given->address == nullptr)
        return PRINT_FRAMEBUFFER_NO_ADDRESS;
    const uint8_t bits = given->bits_per_pixel;
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32)
        return PRINT_FRAMEBUFFER_DEPTH;
    if (given->width < 80 * font_w || given->height < 25 * font_h ||
        given->pitch < uint64_t{given->width} * pixel_bytes(*given))
        return PRINT_FRAMEBUFFER_TOO_SMALL;
    const uint8_t sizes[] = {given->red_size, given->green_size, given->blue_size};
    const uint8_t positions[] = {given->red_position, given->green_position, given->blue_position};
    for (int k = 0; k < 3; k++)
        if (sizes[k] == 0 || positions[k] + sizes[k] > given->bits_per_pixel)
            return PRINT_FRAMEBUFFER_CHANNELS;
    return PRINT_FRAMEBUFFER_ATTACHED;
}

// The cells shown now, laid out anew as cols x rows at `to`, which may be
// the same memory: the rows lost off the top, so that the cursor's row
// fits, go first. A narrower grid takes each cell from the first on; a
// wider one first moves the rows kept up at the old width, then widens
// from the last cell.
static void lay_out(Char *to, size_t cols, size_t rows)
{
    const Char *from = attached || buffer != TEXT_SCREEN ? buffer : early;
    const size_t old_cols = from == early ? 80 : print_columns;
    const size_t old_rows = from == early ? 25 : print_rows;
    const size_t at_row = row < old_rows ? row : old_rows - 1;
    const size_t dropped = at_row >= rows ? at_row + 1 - rows : 0;
    const size_t kept = old_rows - dropped < rows ? old_rows - dropped : rows;
    // The looks go with the cells, through a copy.
    static Look before[MOST_CELLS];
    for (size_t i = 0; i < old_cols * old_rows; i++)
        before[i] = looks[i];
    for (size_t i = 0; i < cols * rows; i++)
        looks[i] = i / cols < kept && i % cols < old_cols
                       ? before[(i / cols + dropped) * old_cols + i % cols]
                       : Look{};
    if (cols > old_cols) {
        for (size_t i = 0; i < kept * old_cols; i++)
            to[i] = from[i + dropped * old_cols];
        for (size_t i = cols * rows; i-- > 0;)
            to[i] = i / cols < kept && i % cols < old_cols ? to[i / cols * old_cols + i % cols]
                                                           : Char{0, 0};
    } else {
        for (size_t i = 0; i < cols * rows; i++)
            to[i] = i / cols < kept ? from[(i / cols + dropped) * old_cols + i % cols] : Char{0, 0};
    }
    row = at_row - dropped;
    col = col < cols ? col : cols;
}

// The grid's memory, for a font that lays it out again: none for the
// 80x25 in the object.
static void *grid_memory = nullptr;
static size_t grid_bytes = 0;

static int attach(const PrintFramebuffer *given, size_t at_scale, size_t cols, size_t rows,
                  Char *cells)
{
    lay_out(cells, cols, rows);
    attached_yet = true;
    buffer = cells;
    drawn = drawn_store;
    print_columns = cols;
    print_rows = rows;
    fb = *given;
    scale = at_scale;
    left = (fb.width - cols * font_w * scale) / 2;
    top = (fb.height - rows * font_h * scale) / 2;
    for (size_t y = 0; y < fb.height; y++)
        for (size_t x = 0; x < fb.width; x++)
            put_pixel(x, y, 0);
    attached = true;
    cursor_cell = NO_CELL;
    for (size_t i = 0; i < cols * rows; i++) {
        if (holding)
            drawn[i] = Shown{0, 0, 0, false, false, 0}; // as cleared: print_show draws the rest
        else
            draw_cell(i);
    }
    show(false); // the cursor, if it is shown
    if (const PrintScreenMirror *s = print_screen_mirror)
        s->redraw();
    return PRINT_FRAMEBUFFER_ATTACHED;
}

int print_attach_framebuffer(const PrintFramebuffer *given)
{
    const int refused = refusal(given);
    if (refused != PRINT_FRAMEBUFFER_ATTACHED)
        return refused;
    const size_t across = given->width / (80 * font_w), down = given->height / (25 * font_h);
    grid_memory = nullptr;
    return attach(given, across < down ? across : down, 80, 25, shadow);
}

size_t print_grid_bytes(const PrintFramebuffer *given, unsigned at_scale)
{
    if (refusal(given) != PRINT_FRAMEBUFFER_ATTACHED || at_scale == 0 ||
        given->width / at_scale < 80 * font_w || given->height / at_scale < 25 * font_h)
        return 0;
    return size_t{given->width / (font_w * at_scale)} * (given->height / (font_h * at_scale)) * 26 +
           24;
}

int print_attach_grid(const PrintFramebuffer *given, unsigned at_scale, void *memory, size_t bytes)
{
    const int refused = refusal(given);
    if (refused != PRINT_FRAMEBUFFER_ATTACHED)
        return refused;
    const size_t need = print_grid_bytes(given, at_scale);
    if (need == 0)
        return PRINT_FRAMEBUFFER_SCALE;
    const Char *in_use = attached || buffer != TEXT_SCREEN ? buffer : early;
    const uintptr_t at = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t used = reinterpret_cast<uintptr_t>(in_use);
    const size_t used_bytes = (in_use == early ? 2000 : print_columns * print_rows) * sizeof(Char);
    if (memory == nullptr || at % 8 != 0 || bytes < need ||
        (memory != in_use && at < used + used_bytes && used < at + bytes))
        return PRINT_FRAMEBUFFER_MEMORY;
    const size_t cols = given->width / (font_w * at_scale),
                 rows = given->height / (font_h * at_scale);
    grid_memory = memory;
    grid_bytes = bytes;
    return attach(given, at_scale, cols, rows, static_cast<Char *>(memory));
}

// The Multiboot2 boot information, read a byte at a time.
static uint64_t read_le(const uint8_t *p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--)
        v = v << 8 | p[i];
    return v;
}

// The framebuffer of the boot information, in d, or why there is none.
static int read_information(const void *information, PrintFramebuffer &d)
{
    if (information == nullptr)
        return PRINT_FRAMEBUFFER_NO_INFORMATION;
    const uint8_t *info = static_cast<const uint8_t *>(information);
    const uint64_t total = read_le(info, 4);
    if (total < 8)
        return PRINT_FRAMEBUFFER_TRUNCATED;
    uint64_t offset = 8;
    while (offset < total) {
        if (offset + 8 > total)
            return PRINT_FRAMEBUFFER_TRUNCATED;
        const uint8_t *tag = info + offset;
        const uint64_t type = read_le(tag, 4), size = read_le(tag + 4, 4);
        if (size < 8 || offset + size > total)
            return PRINT_FRAMEBUFFER_TRUNCATED;
        if (type == 0)
            return PRINT_FRAMEBUFFER_NO_TAG;
        if (type == 8) {
            if (size < 32)
                return PRINT_FRAMEBUFFER_TRUNCATED;
            if (tag[29] == 2)
                return PRINT_FRAMEBUFFER_TEXT;
            if (tag[29] != 1)
                return PRINT_FRAMEBUFFER_INDEXED;
            if (size < 38)
                return PRINT_FRAMEBUFFER_TRUNCATED;
            d = PrintFramebuffer{};
            d.address =
                reinterpret_cast<void *>(read_le(tag + 8, 8)); // NOLINT(performance-no-int-to-ptr)
            d.pitch = static_cast<uint32_t>(read_le(tag + 16, 4));
            d.width = static_cast<uint32_t>(read_le(tag + 20, 4));
            d.height = static_cast<uint32_t>(read_le(tag + 24, 4));
            d.bits_per_pixel = tag[28];
            d.red_position = tag[32];
            d.red_size = tag[33];
            d.green_position = tag[34];
            d.green_size = tag[35];
            d.blue_position = tag[36];
            d.blue_size = tag[37];
            return PRINT_FRAMEBUFFER_ATTACHED;
        }
        offset += (size + 7) / 8 * 8;
    }
    return PRINT_FRAMEBUFFER_NO_TAG;
}

int print_attach_multiboot2(const void *information)
{
    PrintFramebuffer d;
    const int found = read_information(information, d);
    return found == PRINT_FRAMEBUFFER_ATTACHED ? print_attach_framebuffer(&d) : found;
}

int print_attach_multiboot2_grid(const void *information, unsigned at_scale, void *memory,
                                 size_t bytes)
{
    PrintFramebuffer d;
    const int found = read_information(information, d);
    return found == PRINT_FRAMEBUFFER_ATTACHED ? print_attach_grid(&d, at_scale, memory, bytes)
                                               : found;
}

// The tag read as above, its address replaced by the kernel's mapping.
static int read_mapped(const void *information, void *mapped, PrintFramebuffer &d)
{
    const int found = read_information(information, d);
    d.address = mapped;
    return found;
}

int print_attach_multiboot2_mapped(const void *information, void *mapped)
{
    PrintFramebuffer d;
    const int found = read_mapped(information, mapped, d);
    return found == PRINT_FRAMEBUFFER_ATTACHED ? print_attach_framebuffer(&d) : found;
}

int print_attach_multiboot2_grid_mapped(const void *information, void *mapped, unsigned at_scale,
                                        void *memory, size_t bytes)
{
    PrintFramebuffer d;
    const int found = read_mapped(information, mapped, d);
    return found == PRINT_FRAMEBUFFER_ATTACHED ? print_attach_grid(&d, at_scale, memory, bytes)
                                               : found;
}

const char *print_framebuffer_result_name(int result)
{
    static const char *const names[] = {
        "attached",
        "no address",
        "unsupported depth",
        "smaller than 640x400",
        "bad colour channels",
        "no boot information",
        "no framebuffer tag",
        "not RGB",
        "text mode",
        "truncated tags",
        "bad scale",
        "bad memory",
    };
    return result >= 0 && result < static_cast<int>(sizeof names / sizeof names[0])
               ? names[result]
               : "unknown result";
}

} // extern "C"

// A PSF font, read a field at a time: the glyphs' place and size, and
// each list of its Unicode table walked to its end, within `size`.
struct Read {
    int result;
    size_t w, h, row_bytes, count, glyphs_at, table_at; // table_at 0: none
    bool two_byte;
};

static Read read_font(const uint8_t *b, size_t size)
{
    Read r{PRINT_FONT_NOT_PSF, 0, 0, 0, 0, 0, 0, false};
    if (b == nullptr)
        return r;
    if (size >= 2 && b[0] == 0x36 && b[1] == 0x04) {
        if (size < 4)
            return r.result = PRINT_FONT_TRUNCATED, r;
        if (b[2] > 7)
            return r.result = PRINT_FONT_HEADER, r;
        r = Read{PRINT_FONT_SET, 8, b[3], 1, (b[2] & 1) ? 512u : 256u, 4, 0, true};
        if (r.h < 6 || r.h > 64)
            return r.result = PRINT_FONT_GLYPH_SIZE, r;
        if (b[2] & 6)
            r.table_at = 4 + r.count * r.h;
    } else if (size >= 4 && read_le(b, 4) == 0x864AB572) {
        if (size < 32)
            return r.result = PRINT_FONT_TRUNCATED, r;
        const uint64_t header = read_le(b + 8, 4), flags = read_le(b + 12, 4),
                       count = read_le(b + 16, 4), glyph = read_le(b + 20, 4),
                       h = read_le(b + 24, 4), w = read_le(b + 28, 4);
        if (read_le(b + 4, 4) != 0 || header < 32 || flags > 1 || count < 1 || count > 65536)
            return r.result = PRINT_FONT_HEADER, r;
        if (w < 4 || w > 32 || h < 6 || h > 64)
            return r.result = PRINT_FONT_GLYPH_SIZE, r;
        if (glyph != (w + 7) / 8 * h)
            return r.result = PRINT_FONT_HEADER, r;
        r = Read{PRINT_FONT_SET, w, h, (w + 7) / 8, count, header, 0, false};
        if (flags == 1)
            r.table_at = header + count * glyph;
    }
    if (r.result != PRINT_FONT_SET)
        return r;
    if (r.glyphs_at + r.count * r.h * r.row_bytes > size)
        return r.result = PRINT_FONT_TRUNCATED, r;
    size_t at = r.table_at;
    for (size_t g = 0; r.table_at != 0 && g < r.count; g++) {
        for (;;) {
            if (at + (r.two_byte ? 2 : 1) > size)
                return r.result = PRINT_FONT_TRUNCATED, r;
            const bool end = r.two_byte ? read_le(b + at, 2) == 0xFFFF : b[at] == 0xFF;
            at += r.two_byte ? 2 : 1;
            if (end)
                break;
        }
    }
    return r;
}

// The characters of glyph g's list, before any sequence, through `each`
// until it says true; false if none did.
template <class Each> static bool characters(const uint8_t *b, const Read &r, Each each)
{
    size_t at = r.table_at;
    for (size_t g = 0; g < r.count; g++) {
        bool sequence = false;
        for (;;) {
            uint32_t c;
            if (r.two_byte) {
                c = static_cast<uint32_t>(read_le(b + at, 2));
                at += 2;
                if (c == 0xFFFF)
                    break;
                if (c == 0xFFFE) {
                    sequence = true;
                    continue;
                }
            } else {
                const uint8_t lead = b[at++];
                if (lead == 0xFF)
                    break;
                if (lead == 0xFE) {
                    sequence = true;
                    continue;
                }
                int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                c = more == 0 ? lead : lead & (0x3Fu >> more);
                while (more-- > 0 && (b[at] & 0xC0) == 0x80)
                    c = c << 6 | (b[at++] & 0x3Fu);
            }
            if (!sequence && each(g, c))
                return true;
        }
    }
    return false;
}

static Read font_read;

static size_t glyph_for(const uint8_t *b, const Read &r, uint32_t wanted, bool &found)
{
    size_t out = 0;
    found = characters(b, r, [&](size_t g, uint32_t c) {
        out = g;
        return c == wanted;
    });
    return out;
}

// The glyph, plus one, of the character print_glyph_code stored in cell
// i while it holds c, where the font has a table: its own, or the
// font's U+FFFD, or its U+25A0, or its first.
static size_t own_glyph(size_t i, const Char &c)
{
    if (font_table == 0 || font_file == nullptr || i >= MOST_CELLS || !codes[i].on ||
        codes[i].made.character != c.character || codes[i].made.color != c.color)
        return 0;
    const uint32_t wanted_ones[] = {codes[i].code, 0xFFFD, 0x25A0};
    for (const uint32_t wanted : wanted_ones) {
        bool found = false;
        const size_t g = glyph_for(font_file, font_read, wanted, found);
        if (found)
            return g + 1;
    }
    return 1;
}

extern "C" {

size_t print_glyph_code(size_t at_row, size_t at_col, char glyph, uint32_t code, unsigned flags)
{
    const bool copied = on_copy();
    pen_call = (flags & PRINT_PEN) != 0;
    const size_t n = text_print_glyphs(at_row, at_col, &glyph, 1, flags & ~PRINT_PRINTABLE);
    pen_call = false;
    const size_t i = at_row * print_columns + at_col;
    if (n == 1 && attached_yet && i < MOST_CELLS)
        codes[i] = Code{code, Char{buffer[i].character, buffer[i].color}, true};
    show(copied, (flags & PRINT_HELD) != 0);
    return n;
}

int print_set_font(const void *font, size_t size)
{
    const uint8_t *b = static_cast<const uint8_t *>(font);
    Read r{PRINT_FONT_SET, 8, 16, 1, 256, 0, 0, false};
    if (b != nullptr || size != 0)
        r = read_font(b, size);
    if (r.result != PRINT_FONT_SET)
        return r.result;
    if (attached) {
        size_t s = scale;
        if (grid_memory == nullptr) {
            const size_t across = fb.width / (80 * r.w), down = fb.height / (25 * r.h);
            s = across < down ? across : down;
        }
        if (s == 0 || fb.width / s < 80 * r.w || fb.height / s < 25 * r.h)
            return PRINT_FONT_DOES_NOT_FIT;
        if (grid_memory != nullptr &&
            grid_bytes < (fb.width / (r.w * s)) * (fb.height / (r.h * s)) * 26 + 24)
            return PRINT_FONT_MEMORY;
    }
    font_at = b == nullptr && size == 0 ? nullptr : b + r.glyphs_at;
    font_file = font_at != nullptr ? b : nullptr;
    font_table = r.table_at;
    font_read = r;
    font_w = r.w;
    font_h = r.h;
    font_row_bytes = r.row_bytes;
    font_glyphs = r.count;
    for (size_t byte = 0; font_at != nullptr && byte < 256; byte++) {
        const uint32_t c = byte < 0x20   ? cp437::LOW_GLYPHS[byte]
                           : byte < 0x7F ? byte
                                         : cp437::HIGH_GLYPHS[byte - 0x7F];
        bool found = false;
        size_t g = 0;
        if (r.table_at == 0) {
            found = byte < r.count;
            g = byte;
        } else {
            g = glyph_for(b, r, c, found);
        }
        if (!found && r.table_at != 0) {
            g = glyph_for(b, r, 0xFFFD, found);
            if (!found)
                g = glyph_for(b, r, 0x25A0, found);
        } else if (!found) {
            g = r.count > 0xFE ? 0xFE : 0;
            found = true;
        }
        glyph_of_byte[byte] = found ? g : 0;
    }
    if (attached) {
        const PrintFramebuffer now = fb;
        if (grid_memory == nullptr) {
            const size_t across = now.width / (80 * font_w), down = now.height / (25 * font_h);
            attach(&now, across < down ? across : down, 80, 25, shadow);
        } else {
            attach(&now, scale, now.width / (font_w * scale), now.height / (font_h * scale),
                   static_cast<Char *>(grid_memory));
        }
    }
    return PRINT_FONT_SET;
}

const char *print_font_result_name(int result)
{
    static const char *const NAMES[] = {"font set",
                                        "not a PSF font",
                                        "a PSF header field out of range",
                                        "a glyph size out of range",
                                        "the font cut short",
                                        "80x25 of its cells do not fit",
                                        "the grid's memory too short for its cells"};
    return result >= 0 && result <= PRINT_FONT_MEMORY ? NAMES[result] : "unknown result";
}

} // extern "C"
