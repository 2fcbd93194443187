// SPDX-License-Identifier: MIT
// The scenarios the emulator test kernel runs on the emulated VGA adapter
// and the host runs on ordinary memory. Each drives the console and the
// model together, then writes the screen as text: a header line with the
// cursor and colour, and each row as 160 hex digits (glyph, attribute, ...).
// The host compares the emulator's dump with its own line by line; the
// model check here catches a console that is wrong on both.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "model.h"
#include "ops.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "cp437-unicode.h"
#include "vgatext-fb.h"
#endif

// Where the text goes: the debug port in the guest, stdout on the host.
using Emit = void (*)(const char *);

// The console and the model, driven in step.
template <class M> struct BasicDrive {
    M model;

    // One line an operation, as a table.
    // clang-format off
    void str(const char *s) { print_str(s); model.put_str(s); }
    void ch(char c) { print_char(c); model.put(static_cast<uint8_t>(c)); }
    void newline() { print_newline(); model.newline(); }
    void clear() { print_clear(); model.clear(); }
    void clear_row_(size_t r) { clear_row(r); model.clear_row(r); }
    void set_color(uint8_t fg, uint8_t bg) { print_set_color(fg, bg); model.set_color(fg, bg); }
    void op(const Op &o) { apply_op(o, model); }
    // clang-format on
};
using Drive = BasicDrive<Model>;

namespace scenario {

inline void emit_hex(Emit emit, uint64_t value, int digits)
{
    char s[17];
    for (int i = 0; i < digits; ++i)
        s[i] = "0123456789abcdef"[(value >> (4 * (digits - 1 - i))) & 0xF];
    s[digits] = '\0';
    emit(s);
}

// Ends a header line with the cursor and the colour.
inline void emit_state(Emit emit)
{
    emit(" row ");
    emit_hex(emit, row, 2);
    emit(" col ");
    emit_hex(emit, col, 2);
    emit(" color ");
    emit_hex(emit, color, 2);
    emit("\n");
}

inline void emit_screen(Emit emit, const char *name)
{
    const uint8_t *cells = reinterpret_cast<const uint8_t *>(buffer);
    emit("screen ");
    emit(name);
    emit_state(emit);
    for (size_t r = 0; r < 25; ++r) {
        for (size_t i = 0; i < 160; ++i)
            emit_hex(emit, cells[r * 160 + i], 2);
        emit("\n");
    }
}

// The screen and the cells after it up to the next 4 KiB, where a stray
// write past the bottom row would land.
constexpr size_t CELLS = 2000;
constexpr size_t CELLS_WITH_SLACK = 2048;

inline Char pattern(size_t i)
{
    return Char{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 251)};
}

// A screen that is neither blank nor what any scenario writes.
inline void fill_pattern()
{
    for (size_t i = 0; i < CELLS_WITH_SLACK; ++i)
        buffer[i] = pattern(i);
}

inline bool slack_intact()
{
    for (size_t i = CELLS; i < CELLS_WITH_SLACK; ++i)
        if (buffer[i].character != pattern(i).character || buffer[i].color != pattern(i).color)
            return false;
    return true;
}

// The state every scenario but the first starts from.
inline void start(Drive &d)
{
    fill_pattern();
    row = 0;
    col = 0;
    color = PRINT_COLOR_WHITE | PRINT_COLOR_BLACK << 4;
    d.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
}

// Checks the console against the model, then dumps the screen; returns 1
// when they disagree. The cells past the screen are checked when the
// screen is one of the scenarios', which has them.
inline int finish(Drive &d, Emit emit, const char *name, bool with_slack = true)
{
    const bool same = d.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) < 0 &&
                      d.model.row == row && d.model.col == col && d.model.color == color;
    if (!same) {
        emit("FAIL model ");
        emit(name);
        emit("\n");
    }
    const bool intact = !with_slack || slack_intact();
    if (!intact) {
        emit("FAIL write past the screen ");
        emit(name);
        emit("\n");
    }
    emit_screen(emit, name);
    return same && intact ? 0 : 1;
}

inline void scroll_keeps_attributes(Drive &d)
{
    // 30 lines, each in its own colour: five scroll off.
    for (uint8_t line = 0; line < 30; ++line) {
        d.set_color(line % 16, (line / 2) % 16);
        d.str("line in its own colour ");
        d.ch(static_cast<char>('A' + line));
        d.newline();
    }
    d.set_color(PRINT_COLOR_RED, PRINT_COLOR_LIGHT_GRAY);
    d.str("after");
}

inline void deferred_wrap_bottom_row(Drive &d)
{
    for (int i = 0; i < 24; ++i)
        d.ch('\n');
    for (int i = 0; i < 80; ++i)
        d.ch(static_cast<char>('0' + i % 10));
}

inline void wrap_scrolls_on_next_char(Drive &d)
{
    deferred_wrap_bottom_row(d);
    d.ch('!');
}

inline void colours(Drive &d)
{
    for (uint8_t bg = 0; bg < 16; ++bg)
        for (uint8_t fg = 0; fg < 16; ++fg) {
            d.set_color(fg, bg);
            d.str("Ab");
        }
    d.set_color(16, 1); // carries into the background: 0x20
    d.str("carry");
    d.set_color(255, 255);
    d.str("cut");
}

inline void clears(Drive &d)
{
    d.str("before the clear\nsecond line");
    d.set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
    d.clear();
    d.str("<-");
    d.set_color(PRINT_COLOR_BLACK, PRINT_COLOR_CYAN);
    d.clear_row_(0);
    d.clear_row_(24);
    d.clear_row_(25);
    d.clear_row_(1000);
}

// Every byte, each row of the code page's chart (16 bytes) in a colour of
// its own, bright backgrounds too.
inline void control_bytes(Drive &d)
{
    for (int b = 1; b < 256; ++b) {
        if (b % 16 == 0 || b == 1)
            d.set_color(static_cast<uint8_t>(15 - b / 16), static_cast<uint8_t>(b / 16));
        d.ch(static_cast<char>(b));
    }
    d.ch('\0');
}

// What a serial terminal that is sent the console's output must show as
// the screen does: lines in colours of their own, some of which wrap,
// enough of them that every row is scrolled in, then every byte value in
// colours again, none of it cleared.
inline void every_byte_no_clear(Drive &d)
{
    for (int line = 0; line < 40; ++line) {
        d.set_color(static_cast<uint8_t>(line % 16), static_cast<uint8_t>((line * 7 + 3) % 16));
        const int length = line % 5 == 0 ? 120 : 20 + line;
        for (int i = 0; i < length; ++i)
            d.ch(static_cast<char>(' ' + (line + i) % 95));
        d.newline();
    }
    for (int b = 0; b < 256; ++b) {
        if (b % 32 == 0)
            d.set_color(static_cast<uint8_t>(b / 32 + 8), static_cast<uint8_t>(b / 32));
        d.ch(static_cast<char>(b));
    }
}

inline void random_stream(Drive &d)
{
    static uint8_t bytes[200000];
    Rng rng{42};
    rng.fill(bytes, sizeof bytes);
    ByteReader in{bytes, sizeof bytes};
    while (!in.empty()) {
        const Op op = decode_op(in);
        if (op.kind != OP_MOVE_BUFFER) // one screen here: the VGA one
            d.op(op);
    }
}

// The terminal layer: colours (16, 256 and RGB), moves, a box in UTF-8 and
// in DEC line drawing, erases, inserts and deletes, a scroll region
// scrolled both ways, a wrap, and malformed UTF-8. The model takes the
// screen as the layer leaves it: the host's run and the guest's are
// compared, cell by cell.
inline void escape_sequences(Drive &d)
{
    print_term_reset();
    print_term_str(
        "\x1b[2J\x1b[H\x1b[1;33;44m vostel \x1b[0m \x1b[38;5;196mred\x1b[38;2;0;255;0m green"
        "\x1b[48;5;21m blue \x1b[7m reverse \x1b[m\r\n");
    print_term_str("\x1b[3;5H\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x80\xE2\x94\x90\x1b[4;5H\xE2\x94\x82"
                   "\xC3\xA9\xCF\x80\xE2\x94\x82\x1b[5;5H\x1b(0mqqj\x1b(B");
    print_term_str("\x1b[7;1HABCDEFGHIJ\x1b[7;3H\x1b[2@\x1b[7;9H\x1b[3P\x1b[7;15Hxyz\x1b[1K");
    print_term_str("\x1b[10;1Hone\r\ntwo\r\nthree\x1b[11;1H\x1b[L\x1b[12;1H\x1b[M");
    print_term_str(
        "\x1b[14;18r\x1b[18;1Hregion\n\x1b[46mscrolled\n\x1b[14;1H\x1bMdown\x1b[r\x1b[m");
    print_term_str(
        "\x1b[20;75Hwraps past the edge\x1b[22;1H\xE0\x80\xAF\xED\xA0\x80\xF0\x9F\x98\x80"
        "\x1b]0;a title\a\x1b[?1049h\x1b[23;10H\x1b[K\x1b[24;1H\x1b[2K\x1b[1;31m\x1b[32mbold "
        "green");
    d.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
}

// Runs every scenario; returns the number the model disagreed with.
// `screen` is where the console's buffer must point for each one; it has
// CELLS_WITH_SLACK cells.
inline int run_all(Drive &d, Emit emit, Char *screen)
{
    struct Entry {
        const char *name;
        void (*run)(Drive &);
    };
    static const Entry entries[] = {
        {"scroll_keeps_attributes", scroll_keeps_attributes},
        {"deferred_wrap_bottom_row", deferred_wrap_bottom_row},
        {"wrap_scrolls_on_next_char", wrap_scrolls_on_next_char},
        {"colours", colours},
        {"clears", clears},
        {"control_bytes", control_bytes},
        {"random_stream", random_stream},
        {"escape_sequences", escape_sequences},
        {"every_byte_no_clear", every_byte_no_clear}, // last: the serial terminal's check
    };

    // First, the state as loaded: nothing has been set up or assigned but
    // the screen's address.
    emit("initial buffer ");
    emit_hex(emit, reinterpret_cast<uintptr_t>(buffer), 16);
    emit_state(emit);
    buffer = screen;
    fill_pattern();
    d.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
    d.str("Hi");
    int failures = finish(d, emit, "initial_state");

    for (const Entry &e : entries) {
        start(d);
        e.run(d);
        failures += finish(d, emit, e.name);
    }
    return failures;
}

// A screen of every glyph, '\n' and 0x00 included, in every attribute,
// bright backgrounds too: what a kernel may have stored before attaching a
// framebuffer. `sheet` has CELLS cells.
inline void fill_glyph_sheet(Char *sheet)
{
    for (size_t i = 0; i < CELLS; ++i)
        sheet[i] = Char{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 37 + i / 256)};
}

#ifdef VGATEXT_FB
// What a kernel prints before it finds its framebuffer, with buffer at
// the text screen: lines in their own colours, enough to scroll six
// times, then every glyph but '\n' in an attribute of its own, bright
// backgrounds too. The model starts from cells never printed: zero.
inline void early_text(Drive &d)
{
    static const uint8_t never_printed[CELLS * sizeof(Char)] = {};
    d.model.load(never_printed, 0, 0, PRINT_COLOR_WHITE | PRINT_COLOR_BLACK << 4);
    row = 0;
    col = 0;
    color = d.model.color;
    for (uint8_t line = 0; line < 30; ++line) {
        d.set_color(static_cast<uint8_t>(8 + (line + 3) % 8), line % 8);
        d.str("early line, printed before the framebuffer was found ");
        d.ch(static_cast<char>('A' + line));
        d.newline();
    }
    for (size_t glyph = 0; glyph < 256; ++glyph) {
        d.set_color(static_cast<uint8_t>(glyph * 37 % 16), static_cast<uint8_t>(glyph * 11 % 16));
        d.ch(glyph == '\n' ? ' ' : static_cast<char>(glyph));
    }
}

// What the text screen reads back as on a machine without text mode.
inline void unreadable(Char *text_screen)
{
    for (size_t i = 0; i < CELLS; ++i)
        text_screen[i] = Char{0xFF, 0xFF};
}

// On the framebuffer console: the early text is printed on the text
// screen, which then reads back as 0xFF, and attach(), never having been
// called before, shows it; then text that wraps and scrolls is drawn
// over it.
inline int framebuffer(Drive &d, Emit emit, int (*attach)(const void *), const void *with,
                       Char *text_screen)
{
    buffer = text_screen;
    early_text(d);
    unreadable(text_screen);
    if (attach(with) != PRINT_FRAMEBUFFER_ATTACHED) {
        emit("FAIL the framebuffer was refused\n");
        return 1;
    }
    if (d.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) >= 0) {
        emit("FAIL the early text was not kept\n");
        return 1;
    }
    d.set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
    d.str("Drawn on the framebuffer: a line long enough to wrap at the end of its row, "
          "then four newlines that scroll the screen.\n\n\n\n");
    d.set_color(PRINT_COLOR_WHITE, PRINT_COLOR_LIGHT_RED);
    d.str("a bright background, not blinking");
    return finish(d, emit, "framebuffer", false);
}

// Up to 1920x1200 at scale 1.
constexpr size_t GRID_CELLS = 240 * 75;
using GridDrive = BasicDrive<GridModel<GRID_CELLS>>;
using AttachGrid = int (*)(const void *with, unsigned scale, void *memory, size_t bytes);

// A grid scene's end: a failure line where the model differs, then the
// screen of cols x rows, as the host compares it; 1 for a failure.
inline int emit_grid(Emit emit, const char *scene, bool same, size_t cols, size_t rows)
{
    if (!same) {
        emit("FAIL model ");
        emit(scene);
        emit("\n");
    }
    emit("screen ");
    emit(scene);
    emit_state(emit);
    const uint8_t *cells = reinterpret_cast<const uint8_t *>(buffer);
    for (size_t r = 0; r < rows; ++r) {
        for (size_t i = 0; i < 2 * cols; ++i)
            emit_hex(emit, cells[r * 2 * cols + i], 2);
        emit("\n");
    }
    return same ? 0 : 1;
}

// After the framebuffer scene, the same framebuffer with a grid of as
// many cells as fit at scale 1, cols x rows, in memory of the kernel's:
// the cells shown so far at its top left, then a line that wraps at the
// grid's width and lines enough to scroll it. Ends with the grid's cells,
// a row of them a line.
inline int full_grid(const Drive &d, GridDrive &g, Emit emit, AttachGrid attach, const void *with,
                     size_t cols, size_t rows, void *memory, size_t bytes)
{
    if (cols * rows > GRID_CELLS || attach(with, 1, memory, bytes) != PRINT_FRAMEBUFFER_ATTACHED) {
        emit("FAIL the grid was refused\n");
        return 1;
    }
    lay_out(d.model, g.model, cols, rows);
    if (print_columns != cols || print_rows != rows ||
        g.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) >= 0) {
        emit("FAIL the grid is not the framebuffer's, or lost the cells shown\n");
        return 1;
    }
    static char line[GRID_CELLS / 16 + 40];
    for (size_t i = 0; i < cols + 17; ++i)
        line[i] = static_cast<char>('a' + i % 26);
    line[cols + 17] = '\0';
    g.set_color(PRINT_COLOR_LIGHT_GREEN, PRINT_COLOR_BLUE);
    g.str(line);
    for (size_t i = 0; i < rows + 3; ++i) {
        g.set_color(static_cast<uint8_t>(i % 16), static_cast<uint8_t>((i + 5) % 16));
        g.str("a line of the full grid, in its own colours ");
        g.ch(static_cast<char>('A' + i % 26));
        g.newline();
    }
    g.str("the last line");
    const bool same = g.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) < 0 &&
                      g.model.row == row && g.model.col == col && g.model.color == color;
    return emit_grid(emit, "full_grid", same, cols, rows);
}

// The characters the font scene shows, a line a row from row 1: Latin,
// Greek and Cyrillic letters beyond code page 437, and some it has.
inline const char *const FONT_LINES[] = {
    "Latin: \xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91 t\xC3\xBCk\xC3\xB6rf\xC3\xBAr\xC3\xB3g\xC3\xA9p, "
    "\xC4\x8D\xC5\xA1\xC5\xBE\xC4\x91 \xC5\x81\xC5\x83\xC5\x9A\xC5\xB9 \xE2\x82\xAC "
    "\xE2\x80\x9Cquoted"
    "\xE2\x80\x9D \xE2\x80\xA6",
    "Greek: \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC "
    "\xCE\xB1\xCE\xB2\xCE\xB3"
    "\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8 \xCE\x91\xCE\x92\xCE\x93\xCE\x94\xCE\xA9",
    "Cyrillic: \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 "
    "\xD0\x94\xD0\x96"
    "\xD0\xAF \xD1\x91\xD1\x89\xD1\x8A \xD2\x90\xD2\x91 \xD0\x87\xD1\x97",
    "Box: \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 \xE2\x96\x88 "
    "and one "
    "the font lacks: \xE4\xB8\xAD \xEF\xBF\xBD",
};
constexpr size_t FONT_LINE_COUNT = sizeof FONT_LINES / sizeof FONT_LINES[0];

// The next character of well-formed UTF-8.
inline uint32_t next_code(const char *&p)
{
    const auto lead = static_cast<uint8_t>(*p++);
    const size_t more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t code = more == 0 ? lead : lead & (0x3Fu >> more);
    for (size_t k = 0; k < more; ++k)
        code = code << 6 | (static_cast<uint8_t>(*p++) & 0x3Fu);
    return code;
}

// The byte code page 437 has for a character, or -1.
inline int cp437_byte(uint32_t code)
{
    if (code >= 0x20 && code < 0x7F)
        return static_cast<int>(code);
    for (int b = 1; b < 0x20; ++b)
        if (cp437::LOW_GLYPHS[b] == code)
            return b;
    for (int b = 0x7F; b < 0x100; ++b)
        if (cp437::HIGH_GLYPHS[b - 0x7F] == code)
            return b;
    return -1;
}

// The full grid at scale 1, then a font set on it, which lays it out for
// its cells (width / 16 by height / 32 for 16x32), and the font scene's
// lines on it: a character code page 437 has as its byte, any other as
// print_glyph_code stores it.
inline int font_grid(const Drive &d, GridDrive &g, Emit emit, AttachGrid attach, const void *with,
                     size_t width, size_t height, void *memory, size_t bytes, const void *font,
                     size_t font_bytes, size_t glyph_width, size_t glyph_height)
{
    const size_t cols = width / glyph_width, rows = height / glyph_height;
    if ((width / 8) * (height / 16) > GRID_CELLS ||
        attach(with, 1, memory, bytes) != PRINT_FRAMEBUFFER_ATTACHED) {
        emit("FAIL the grid was refused\n");
        return 1;
    }
    if (print_set_font(font, font_bytes) != PRINT_FONT_SET) {
        emit("FAIL the font was refused\n");
        return 1;
    }
    // Laid out twice, the cursor's row kept by both: as once from 80x25.
    lay_out(d.model, g.model, cols, rows);
    g.set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
    for (size_t i = 0; i < FONT_LINE_COUNT; ++i) {
        size_t c = 0;
        for (const char *p = FONT_LINES[i]; *p != '\0' && c < cols; ++c) {
            const uint32_t code = next_code(p);
            const int byte = cp437_byte(code);
            const char glyph = static_cast<char>(byte >= 0 ? byte : 0xFE);
            if (byte >= 0)
                print_glyphs(1 + i, c, &glyph, 1, 0);
            else
                print_glyph_code(1 + i, c, glyph, code, 0);
            g.model.at(1 + i, c)[0] = static_cast<uint8_t>(glyph);
            g.model.at(1 + i, c)[1] = color;
        }
    }
    const bool same = print_columns == cols && print_rows == rows &&
                      g.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) < 0 &&
                      g.model.row == row && g.model.col == col && g.model.color == color;
    return emit_grid(emit, "font_grid", same, cols, rows);
}
#endif

} // namespace scenario
