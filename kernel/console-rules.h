// SPDX-License-Identifier: MIT
// The console's rules: the cursor, the deferred wrap, newlines and
// scrolling, and the exported operations, on a grid of cells whose size
// the display gives. Every store of cells goes through Display, which
// shows them, at the latest when the operation ends. Included once by
// each object, after it names its Display (console.h says what one
// gives): the text screen's in vgatext.cpp, the framebuffer's in
// vgatext-fb.cpp. Private to them.
#pragma once

#include "console.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {

using Grid = Display::Grid;

// The console's state, read once at the start of a call into locals, and
// the cursor written back once at its end. An interrupt or fault handler
// may print in the middle of any call; the interrupted call then goes on
// with its own copy, which it keeps within bounds, so no write leaves the
// screen and row and col stay valid whatever the handler did. (A console
// that checked col against 80 and read it again after the handler had
// moved it would write past the screen.)
struct State {
    Grid grid;
    size_t row;
    size_t col;
    uint8_t color;
};

State load()
{
    const Grid g = Display::grid();
    return State{g, Display::within(row, g.rows() - 1), Display::within(col, g.columns()), color};
}

// Output moves only the cursor.
void store(const State &s)
{
    Display::set_cursor(s.grid, s.row, s.col);
}

Char *row_cells(const Grid &g, size_t r)
{
    return g.cells + g.columns() * r;
}

// A grid's row is a whole number of words on the text screen; a wider
// grid's may end in up to three cells more.
void blank_row(const Grid &g, uint8_t attribute, size_t r)
{
    const uint64_t blanks = 0x0001000100010001u * cell(BLANK, attribute);
    Char *const cells = row_cells(g, r);
    Word *word = reinterpret_cast<Word *>(cells);
    // Volatile loops are not unrolled unless asked: a row of stores, and no
    // loop around them. A moving pointer, not an index, lets GCC fold each
    // address into its store.
#pragma GCC unroll Display::ROW_UNROLL
    for (size_t i = 0; i < g.columns() / GROUP; ++i)
        Display::store(word++, blanks, g);
    for (size_t c = g.columns() / GROUP * GROUP; c < g.columns(); ++c)
        Display::store(reinterpret_cast<Cell *>(cells + c), cell(BLANK, attribute), g);
    Display::noted(g, g.columns() * r, g.columns(), nullptr, attribute);
    Display::stored(g, g.columns() * r, g.columns());
}

// Out of line: the rare scroll would otherwise bloat the character path.
[[gnu::noinline]] void scroll(Grid g, uint8_t attribute)
{
    // Ascending copy: each word moves to a lower address it has already
    // read. The rows below the first are one run of cells.
    const size_t moved = g.columns() * (g.rows() - 1);
    Display::moved(g, 0, g.columns(), moved);
    Word *to = reinterpret_cast<Word *>(row_cells(g, 0));
    Word *from = reinterpret_cast<Word *>(row_cells(g, 1));
    if (Display::plain_moves(g)) {
#pragma GCC unroll Display::SCROLL_UNROLL
        for (size_t i = 0; i < moved / GROUP; ++i)
            *to++ = *from++;
    } else {
        for (size_t i = 0; i < moved / GROUP; ++i)
            Display::move(to++, from++, g);
    }
    for (size_t i = moved / GROUP * GROUP; i < moved; ++i)
        Display::move(reinterpret_cast<Cell *>(g.cells + i),
                      reinterpret_cast<Cell *>(g.cells + g.columns() + i), g);
    Display::scrolled(g);
    blank_row(g, attribute, g.rows() - 1);
}

void newline(State &s)
{
    s.col = 0;
    if (s.row < s.grid.rows() - 1)
        ++s.row;
    else
        scroll(s.grid, s.color);
}

void put(State &s, char character)
{
    if (character == '\n') {
        newline(s);
        return;
    }
    // The wrap is deferred to here so that a full row followed by '\n'
    // breaks the line once, not twice.
    if (s.col >= s.grid.columns())
        newline(s);
    // One 2-byte store: glyph and attribute appear together.
    Display::store(reinterpret_cast<Cell *>(row_cells(s.grid, s.row) + s.col),
                   cell(static_cast<uint8_t>(character), s.color), s.grid);
    Display::noted_glyph(s.grid, s.grid.columns() * s.row + s.col,
                         cell(static_cast<uint8_t>(character), s.color));
    Display::stored(s.grid, s.grid.columns() * s.row + s.col, 1);
    ++s.col;
}

// Hands what an operation printed to the mirror, if one is set, read
// once: the one that takes the pen, where it is set, with the pen the
// cells took, if any.
void mirror(const char *text, size_t length, uint8_t attribute, const PrintPen *pen = nullptr)
{
    if (length == 0)
        return;
    if (auto *const with_pen = print_mirror_pen; with_pen != nullptr)
        with_pen(text, length, attribute, pen);
    else if (auto *const to = print_mirror; to != nullptr)
        to(text, length, attribute);
}

// The same for a cell operation's grid: with its pen, where its cells
// took one.
[[gnu::always_inline]] inline void mirror(const char *text, size_t length, uint8_t attribute,
                                          const Grid &g)
{
    PrintPen pen;
    mirror(text, length, attribute, Display::pen_of(g, pen) ? &pen : nullptr);
}

// What a call tells a screen mirror, once its cells are stored: nothing,
// on the common path, where none is set; or each change, to the mirror
// the call found when it began. An operation is written once, over
// either; its exported call tests the mirror once, and takes the
// reported path out of line, so that the common path saves no registers
// for it.
struct Unreported {
    template <class Tell> void operator()(Tell) const {}
};
struct Reported {
    const PrintScreenMirror *screen;
    template <class Tell> void operator()(Tell tell) const { tell(*screen); }
};

// Operation over a mirror found set, and over none: each out of line, so
// that the exported call that chooses is a frame of no size, and neither
// path's frame stands on the other's.
template <auto Operation, class... Args>
[[gnu::noinline]] auto reported(const PrintScreenMirror *screen, Args... args)
{
    return Operation(Reported{screen}, args...);
}
template <auto Operation, class... Args> [[gnu::noinline]] auto unreported(Args... args)
{
    return Operation(Unreported{}, args...);
}

// print_char's path for a newline, a wrap before the glyph, or a screen
// mirror: out of line, so that the common path saves no registers.
template <class Report> void put_reported(Report report, char character)
{
    State s = load();
    const size_t r = s.row, c = s.col;
    put(s, character);
    store(s);
    mirror(&character, 1, s.color);
    report([&](const PrintScreenMirror &m) { m.text(r, c, &character, 1, s.color); });
    Display::show(s.grid);
}

[[gnu::noinline]] void put_with_newline(char character)
{
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        put_reported(Reported{screen}, character);
    else
        put_reported(Unreported{}, character);
}

// Text, a row's run at a time: the glyphs that land on one row, up to a
// '\n', the row's end or the text's end, go four cells to an 8-byte store,
// so that a row of text costs the bus 20 accesses and not 80. Groups start
// at columns that are multiples of four, aligned words on the aligned frame
// buffer; only the cells before the first group and after the last one are
// stored singly.

// A NUL-terminated string. Nothing past the NUL is read: a byte is looked
// at only once the one before it has been found to be a glyph.
struct Terminated {
    const char *next;
};

bool empty(const Terminated &text)
{
    return *text.next == '\0';
}

// The bytes up to the NUL: only for the mirror.
size_t length(const Terminated &text)
{
    size_t n = 0;
    while (text.next[n] != '\0')
        ++n;
    return n;
}

bool glyph(const Terminated &text, size_t i)
{
    return text.next[i] != '\0' && text.next[i] != '\n';
}

// A counted text, in which NUL is a glyph like any other byte.
struct Counted {
    const char *next;
    const char *end;
};

bool empty(const Counted &text)
{
    return text.next == text.end;
}

size_t length(const Counted &text)
{
    return static_cast<size_t>(text.end - text.next);
}

bool glyph(const Counted &text, size_t i)
{
    return text.next + i < text.end && text.next[i] != '\n';
}

// Printable ASCII alone, 0x20-0x7E: glyphs up to the first other byte.
struct Printable {
    const char *next;
    const char *end;
};

bool glyph(const Printable &text, size_t i)
{
    return text.next + i < text.end && printable(static_cast<uint8_t>(text.next[i]));
}

// Packs a group of glyphs from the front of text into group's glyph bytes;
// false if the group is not whole. Unrolled: one test a byte.
template <size_t I = 0, class Text>
[[gnu::always_inline]] inline bool gather(const Text &text, uint64_t &group)
{
    if constexpr (I == GROUP) {
        return true;
    } else {
        if (!glyph(text, I))
            return false;
        group |= static_cast<uint64_t>(static_cast<uint8_t>(text.next[I])) << (16 * I);
        return gather<I + 1>(text, group);
    }
}

// A counted text's group, where four bytes are there to read: one load,
// and a test of all four for '\n' at once.
[[gnu::always_inline]] inline bool gather(const Counted &text, uint64_t &group)
{
    if (text.end - text.next < static_cast<ptrdiff_t>(GROUP))
        return false;
    uint32_t four;
    __builtin_memcpy(&four, text.next, sizeof four);
    const uint32_t newlines = four ^ 0x0A0A0A0Au; // a zero byte where '\n' was
    if (((newlines - 0x01010101u) & ~newlines & 0x80808080u) != 0)
        return false;
    group |= spread(four);
    return true;
}

// Glyphs alone: every byte is one, '\n' too.
struct Glyphs {
    const char *next;
    const char *end;
};

bool glyph(const Glyphs &text, size_t i)
{
    return text.next + i < text.end;
}

[[gnu::always_inline]] inline bool gather(const Glyphs &text, uint64_t &group)
{
    if (text.end - text.next < static_cast<ptrdiff_t>(GROUP))
        return false;
    uint32_t four;
    __builtin_memcpy(&four, text.next, sizeof four);
    group |= spread(four);
    return true;
}

// Four printable bytes, tested at once.
[[gnu::always_inline]] inline bool gather(const Printable &text, uint64_t &group)
{
    if (text.end - text.next < static_cast<ptrdiff_t>(GROUP))
        return false;
    uint32_t four;
    __builtin_memcpy(&four, text.next, sizeof four);
    if (unprintable(four))
        return false;
    group |= spread(four);
    return true;
}

// Whole pairs of groups from column c, where a text can test eight bytes
// together; returns the column after them. Any other text, none.
template <class Text> size_t pairs(const Grid &, Char *, size_t c, size_t, uint64_t, Text &)
{
    return c;
}

// Printable text, eight bytes tested at once and stored as two groups.
[[gnu::always_inline]] inline size_t pairs(const Grid &g, Char *cells, size_t c, size_t columns,
                                           uint64_t attributes, Printable &text)
{
    const size_t room = (columns - c) / (2 * GROUP);
    const size_t given = static_cast<size_t>(text.end - text.next) / (2 * GROUP);
    Word *to = reinterpret_cast<Word *>(cells + c);
    const char *from = text.next;
    for (size_t n = room < given ? room : given; n != 0; --n) {
        uint64_t eight;
        __builtin_memcpy(&eight, from, sizeof eight);
        if (unprintable(eight))
            break;
        Display::store(to, attributes | spread(static_cast<uint32_t>(eight)), g);
        Display::store(to + 1, attributes | spread(static_cast<uint32_t>(eight >> 32)), g);
        to += 2;
        from += 2 * GROUP;
    }
    c += static_cast<size_t>(from - text.next);
    text.next = from;
    return c;
}

// Stores one cell of text's front byte.
template <class Text>
void single(const Grid &g, Char *cells, size_t c, uint8_t attribute, Text &text)
{
    Display::store(reinterpret_cast<Cell *>(cells + c),
                   cell(static_cast<uint8_t>(*text.next++), attribute), g);
}

// Stores the run that starts at column c of the row, and returns the column
// after it; text then starts after the run.
template <class Text>
[[gnu::always_inline]] inline size_t run(const Grid &g, size_t r, uint8_t attribute, size_t c,
                                         Text &text)
{
    Char *const cells = row_cells(g, r);
    const size_t columns = g.columns(), first = c;
    const char *const glyphs = text.next;
    // A row of whole groups ends at a group's end; another may end
    // inside one.
    for (; c % GROUP != 0 && (Grid::WHOLE_GROUPS || c < columns) && glyph(text, 0); ++c)
        single(g, cells, c, attribute, text);
    const uint64_t attributes = 0x0001000100010001u * cell(0, attribute);
    if constexpr (Display::PAIRS)
        c = pairs(g, cells, c, columns, attributes, text);
    for (uint64_t group; (Grid::WHOLE_GROUPS ? c < columns : c + GROUP <= columns) &&
                         gather(text, group = attributes);
         c += GROUP) {
        Display::store(reinterpret_cast<Word *>(cells + c), group, g);
        text.next += GROUP;
    }
    for (; c < columns && glyph(text, 0); ++c)
        single(g, cells, c, attribute, text);
    Display::noted(g, columns * r + first, c - first, glyphs, attribute);
    Display::stored(g, columns * r + first, c - first);
    return c;
}

// The rest of a text after its first run: newlines, wraps and the runs
// between them. Out of line, so that text that stays on its row saves no
// registers.
template <class Text>
[[gnu::noinline]] void write_rest(Grid g, size_t r, size_t c, uint8_t attribute, Text text)
{
    State s{g, r, c, attribute};
    while (!empty(text)) {
        if (*text.next == '\n') {
            newline(s);
            ++text.next;
            continue;
        }
        if (s.col >= s.grid.columns())
            newline(s);
        s.col = run(s.grid, s.row, s.color, s.col, text);
    }
    store(s);
}

// Writes text as print_char would, byte by byte. The common case, text
// that stays on its row, moves only the column.
template <class Text> void write(Text text)
{
    State s = load();
    const Text whole = text;
    const size_t start = s.col;
    s.col = run(s.grid, s.row, s.color, s.col, text);
    if (empty(text))
        Display::set_col(s.grid, s.col);
    else
        write_rest(s.grid, s.row, s.col, s.color, text);
    if (print_mirror != nullptr || print_mirror_pen != nullptr)
        mirror(whole.next, length(whole), s.color);
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        if (const size_t n = length(whole); n != 0)
            screen->text(s.row, start, whole.next, n, s.color);
    Display::show(s.grid);
}

// The cell operations: cells `from` to `to` of the grid, the rows
// between them included, filled with spaces.
void blank_cells(const Grid &g, uint8_t attribute, size_t from, size_t to)
{
    const uint16_t blank = cell(BLANK, attribute);
    size_t i = from;
    for (; i < to && i % GROUP != 0; ++i)
        Display::store(reinterpret_cast<Cell *>(g.cells + i), blank, g);
    for (; i + GROUP <= to; i += GROUP)
        Display::store(reinterpret_cast<Word *>(g.cells + i), 0x0001000100010001u * blank, g);
    for (; i < to; ++i)
        Display::store(reinterpret_cast<Cell *>(g.cells + i), blank, g);
    Display::noted(g, from, to - from, nullptr, attribute);
    Display::stored(g, from, to - from);
}

// Copies count cells from `from` to `to`, four at a time: ascending when
// they move down in memory, descending when up, so that no cell is
// overwritten before it is read; each group is read whole before it is
// written, which covers moves of fewer than four cells.
void copy_cells(const Grid &grid, Char *to, const Char *from, size_t count)
{
    // A copy of its own, which no store below can change: the grid's
    // fields are read once, not again after each word.
    const Grid g = grid;
    const size_t words = count / GROUP;
    Display::moved(g, static_cast<size_t>(to - g.cells), static_cast<size_t>(from - g.cells),
                   count);
    Word *const to_words = reinterpret_cast<Word *>(to);
    const Word *const from_words = reinterpret_cast<const Word *>(from);
    if (to < from) {
        if (Display::plain_moves(g)) {
#pragma GCC unroll Display::SCROLL_UNROLL
            for (size_t i = 0; i < words; ++i)
                to_words[i] = from_words[i];
        } else {
            for (size_t i = 0; i < words; ++i)
                Display::move(to_words + i, from_words + i, g);
        }
        for (size_t i = words * GROUP; i < count; ++i)
            Display::move(reinterpret_cast<Cell *>(to + i),
                          reinterpret_cast<const Cell *>(from + i), g);
        return;
    }
    for (size_t i = count; i-- > words * GROUP;)
        Display::move(reinterpret_cast<Cell *>(to + i), reinterpret_cast<const Cell *>(from + i),
                      g);
    if (Display::plain_moves(g)) {
#pragma GCC unroll Display::SCROLL_UNROLL
        for (size_t i = words; i-- > 0;)
            to_words[i] = from_words[i];
        return;
    }
    for (size_t i = words; i-- > 0;)
        Display::move(to_words + i, from_words + i, g);
}

// Rows top..end-1 moved by lines, up or down, and the rows left behind
// blanked; the range is cut to the grid.
template <class Report>
void shift_rows(Report report, const Grid &g, uint8_t attribute, size_t top, size_t end,
                size_t lines, bool up)
{
    if (end > g.rows())
        end = g.rows();
    if (top >= end)
        return;
    if (lines > end - top)
        lines = end - top;
    const size_t columns = g.columns(), kept = (end - top - lines) * columns;
    if (up) {
        copy_cells(g, row_cells(g, top), row_cells(g, top + lines), kept);
        blank_cells(g, attribute, (end - lines) * columns, end * columns);
    } else {
        copy_cells(g, row_cells(g, top + lines), row_cells(g, top), kept);
        blank_cells(g, attribute, top * columns, (top + lines) * columns);
    }
    Display::stored(g, top * columns, (end - top) * columns);
    report([&](const PrintScreenMirror &m) { m.scroll(top, end, lines, up ? 0 : 1, attribute); });
}

// The end of a cell operation: drawn, unless held.
void finish(const Grid &g, unsigned flags)
{
    if ((flags & PRINT_HELD) == 0)
        Display::show(g);
}

// The cell operations and the clears, over either report.
template <class Report> void clear_row_with(Report report, size_t r)
{
    const Grid g = Display::grid();
    const uint8_t attribute = color;
    if (r < g.rows()) {
        blank_row(g, attribute, r);
        report([&](const PrintScreenMirror &m) { m.erase(r, 0, g.columns(), attribute); });
    }
    Display::show(g);
}

template <class Report> void clear_with(Report report)
{
    const Grid g = Display::grid();
    const uint8_t attribute = color;
    for (size_t r = 0; r < g.rows(); ++r)
        blank_row(g, attribute, r);
    report([&](const PrintScreenMirror &m) { m.erase(0, 0, g.columns() * g.rows(), attribute); });
    Display::show(g);
}

template <class Report>
size_t glyphs_with(Report report, size_t r, size_t c, const char *glyphs, size_t length,
                   unsigned flags)
{
    const Grid g = Display::with_pen(Display::grid(), flags);
    size_t stored = 0;
    if (r < g.rows() && c < g.columns()) {
        const uint8_t attribute = Display::attribute(g);
        if ((flags & PRINT_PRINTABLE) != 0) {
            Printable text{glyphs, glyphs + length};
            stored = run(g, r, attribute, c, text) - c;
        } else {
            Glyphs text{glyphs, glyphs + length};
            stored = run(g, r, attribute, c, text) - c;
        }
        mirror(glyphs, stored, attribute, g);
        if (stored != 0)
            report([&](const PrintScreenMirror &m) { m.glyphs(r, c, glyphs, stored, attribute); });
    }
    finish(g, flags);
    return stored;
}

template <class Report>
size_t glyph_code_with(Report report, size_t r, size_t c, char glyph, uint32_t code, unsigned flags)
{
    const Grid g = Display::with_pen(Display::grid(), flags);
    size_t stored = 0;
    if (r < g.rows() && c < g.columns()) {
        const uint8_t attribute = Display::attribute(g);
        const uint16_t value = cell(static_cast<uint8_t>(glyph), attribute);
        const size_t index = g.columns() * r + c;
        Display::store(reinterpret_cast<Cell *>(row_cells(g, r) + c), value, g);
        Display::noted_code(g, index, value, code);
        Display::stored(g, index, 1);
        stored = 1;
        mirror(&glyph, 1, attribute, g);
        report([&](const PrintScreenMirror &m) { m.glyphs(r, c, &glyph, 1, attribute); });
    }
    finish(g, flags);
    return stored;
}

template <class Report>
void erase_with(Report report, size_t r, size_t c, size_t count, unsigned flags)
{
    const Grid g = Display::with_pen(Display::grid(), flags);
    const size_t cells = g.columns() * g.rows();
    if (r < g.rows() && c < g.columns()) {
        const size_t from = r * g.columns() + c, n = count < cells - from ? count : cells - from;
        const uint8_t attribute = Display::attribute(g);
        blank_cells(g, attribute, from, from + n);
        if (n != 0)
            report([&](const PrintScreenMirror &m) { m.erase(r, c, n, attribute); });
    }
    finish(g, flags);
}

template <class Report>
void move_with(Report report, size_t r, size_t to, size_t from, size_t count, unsigned flags)
{
    const Grid g = Display::grid();
    const size_t columns = g.columns();
    if (r < g.rows() && to < columns && from < columns) {
        const size_t room = columns - (to > from ? to : from);
        const size_t n = count < room ? count : room;
        Char *const cells = row_cells(g, r);
        if (n != 0 && to != from) {
            copy_cells(g, cells + to, cells + from, n);
            Display::stored(g, r * columns + to, n);
            report([&](const PrintScreenMirror &m) { m.move(r, to, from, n); });
        }
    }
    finish(g, flags);
}

template <class Report>
void scroll_with(Report report, size_t top, size_t end, size_t lines, unsigned flags, bool up)
{
    const Grid g = Display::with_pen(Display::grid(), flags);
    if (lines != 0)
        shift_rows(report, g, Display::attribute(g), top, end, lines, up);
    finish(g, flags);
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)

// The exported operations work through the private helpers above, on the
// one copy of the state each call takes, and not through each other.
// Defined here, in the one object that includes the rules.
// NOLINTBEGIN(misc-definitions-in-headers)
extern "C" {

// The frame buffer's address is a hardware fact, so an integer.
Char *buffer = reinterpret_cast<Char *>(TEXT_BUFFER_ADDRESS); // NOLINT(performance-no-int-to-ptr)
size_t col = 0;
size_t row = 0;
uint8_t color = DEFAULT_COLOR;
void (*print_mirror)(const char *, size_t, uint8_t) = nullptr;
void (*print_mirror_pen)(const char *, size_t, uint8_t, const PrintPen *) = nullptr;
const PrintScreenMirror *print_screen_mirror = nullptr;
PrintPen print_pen = {PRINT_COLOR_WHITE, PRINT_COLOR_BLACK, 0};
VGATEXT_GRID_SIZE size_t print_columns = NUM_COLS;
VGATEXT_GRID_SIZE size_t print_rows = NUM_ROWS;

// Each exported call tests the screen mirror once: the call over it,
// out of line, where one is set.
#define OVER_THE_MIRROR(operation, ...)                                                 \
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr) \
        [[unlikely]]                                                                    \
        return reported<operation<Reported>>(screen, __VA_ARGS__);                      \
    return unreported<operation<Unreported>>(__VA_ARGS__)

void clear_row(size_t row)
{
    OVER_THE_MIRROR(clear_row_with, row);
}

void print_clear(void)
{
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        clear_with(Reported{screen});
    else
        clear_with(Unreported{});
}

void print_newline(void)
{
    State s = load();
    const size_t r = s.row, c = s.col;
    newline(s);
    store(s);
    mirror("\n", 1, s.color);
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        screen->text(r, c, "\n", 1, s.color);
    Display::show(s.grid);
}

void print_char(char character)
{
    // The common case, a glyph in a row with room and no screen mirror,
    // moves only the column. col is read once here too, so the check
    // holds for the store.
    const Grid g = Display::grid();
    const size_t at = col;
    if (character != '\n' && at < g.columns() && print_screen_mirror == nullptr) {
        const uint8_t attribute = color;
        const size_t r = Display::within(row, g.rows() - 1);
        Display::store(reinterpret_cast<Cell *>(row_cells(g, r) + at),
                       cell(static_cast<uint8_t>(character), attribute), g);
        Display::noted_glyph(g, g.columns() * r + at,
                             cell(static_cast<uint8_t>(character), attribute));
        Display::set_col(g, at + 1);
        mirror(&character, 1, attribute);
        Display::show_cell(g, g.columns() * r + at);
        return;
    }
    put_with_newline(character);
}

void print_str(const char *str)
{
    write(Terminated{str});
}

void print_text(const char *text, size_t length)
{
    write(Counted{text, text + length});
}

size_t print_glyphs(size_t row, size_t col, const char *glyphs, size_t length, unsigned flags)
{
    OVER_THE_MIRROR(glyphs_with, row, col, glyphs, length, flags);
}

size_t print_glyph_code(size_t row, size_t col, char glyph, uint32_t code, unsigned flags)
{
    OVER_THE_MIRROR(glyph_code_with, row, col, glyph, code, flags);
}

void print_erase(size_t row, size_t col, size_t count, unsigned flags)
{
    OVER_THE_MIRROR(erase_with, row, col, count, flags);
}

int print_cell_pen(size_t row, size_t col, PrintPen *pen)
{
    const Grid g = Display::grid();
    if (row >= g.rows() || col >= g.columns())
        return 0;
    return Display::cell_pen(g, row * g.columns() + col, *pen) ? 1 : 0;
}

void print_mirrored(const char *text, size_t length, unsigned flags)
{
    // Blanks, as an erase stores them: the pen's colours alone.
    const Grid g = Display::with_pen(Display::grid(), flags);
    PrintPen pen;
    const bool with_pen = Display::pen_of(g, pen);
    pen.attributes = 0;
    mirror(text, length, Display::attribute(g), with_pen ? &pen : nullptr);
}

void print_move(size_t row, size_t to, size_t from, size_t count, unsigned flags)
{
    OVER_THE_MIRROR(move_with, row, to, from, count, flags);
}

void print_scroll_up(size_t top, size_t end, size_t lines, unsigned flags)
{
    OVER_THE_MIRROR(scroll_with, top, end, lines, flags, true);
}

void print_scroll_down(size_t top, size_t end, size_t lines, unsigned flags)
{
    OVER_THE_MIRROR(scroll_with, top, end, lines, flags, false);
}

#undef OVER_THE_MIRROR

void print_hold(void)
{
    Display::hold(true);
}

void print_show(void)
{
    Display::hold(false);
    Display::show(Display::grid());
}

int print_drawn_cursor(int shown, int shape)
{
    return Display::drawn_cursor(shown, shape);
}

void print_done(void)
{
    Display::show(Display::grid());
}

void print_set_color(uint8_t foreground, uint8_t background)
{
    const auto attribute = static_cast<uint8_t>(foreground + background * 16);
    color = attribute;
    print_pen = PrintPen{attribute & 0xFu, static_cast<uint32_t>(attribute >> 4), 0};
}

int print_set_palette(unsigned index, uint32_t rgb, unsigned flags)
{
    return Display::set_palette(index, rgb, flags);
}

void print_set_colors(const uint32_t colors[16], uint32_t foreground, uint32_t background)
{
    Display::set_colors(colors, foreground, background);
}

} // extern "C"
// NOLINTEND(misc-definitions-in-headers)
