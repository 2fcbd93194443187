// SPDX-License-Identifier: MIT
// The serial companion's mirror on a 16550 UART, over four calls its
// includer defines first: write_at and read_at (a register at the port
// and the seven after it) and interrupts_off and interrupts_restore.
// vgaserial.cpp gives them as the instructions; the host tests and the
// benchmark give stand-ins. Private to them.
#pragma once

#include "console.h"
#include "cp437-unicode.h"
#include "vgaserial.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)

namespace {

// Register offsets from the port; with the divisor latch open (LCR bit 7)
// the first two are the divisor's low and high bytes.
constexpr uint16_t DATA = 0, INTERRUPTS = 1, FIFO_CONTROL = 2, LINE_CONTROL = 3, MODEM_CONTROL = 4,
                   LINE_STATUS = 5, SCRATCH = 7;
constexpr uint8_t DIVISOR_LATCH = 0x80, EIGHT_N_ONE = 0x03;
constexpr uint8_t FIFOS_ON_CLEARED = 0xC7; // 14-byte trigger, both cleared
constexpr uint8_t DTR_RTS_OUT2 = 0x0B;
constexpr uint8_t TRANSMITTER_EMPTY = 0x20; // LSR: room for a byte
constexpr uint16_t DIVISOR_115200 = 1;      // of the 1.8432 MHz clock / 16
// Polls of the line status before a byte is given up: far longer than a
// byte takes at 115200 baud, short enough that a dead UART costs little.
constexpr unsigned WAIT_POLLS = 100000;
// The colour last sent, as a key: an attribute (0-255), a pen's key
// (PEN_KEY, and its colours and attributes), or NO_COLOR, before the
// first byte.
constexpr uint64_t NO_COLOR = 0x100, PEN_KEY = uint64_t{1} << 60;

uint16_t port_base;
uint64_t sent_color = NO_COLOR;
// Set when the transmitter did not become ready in time: from then on,
// each byte looks once, and is dropped unless there is room.
bool stalled;

void write_register(uint16_t reg, uint8_t value)
{
    write_at(port_base, reg, value);
}

uint8_t read_register(uint16_t reg)
{
    return read_at(port_base, reg);
}

// Waits, a bounded time, for room in the transmitter; false if none came.
bool room()
{
    const unsigned polls = __atomic_load_n(&stalled, __ATOMIC_RELAXED) ? 1 : WAIT_POLLS;
    for (unsigned i = 0; i < polls; ++i)
        if ((read_register(LINE_STATUS) & TRANSMITTER_EMPTY) != 0) {
            __atomic_store_n(&stalled, false, __ATOMIC_RELAXED);
            return true;
        }
    __atomic_store_n(&stalled, true, __ATOMIC_RELAXED);
    return false;
}

void send(uint8_t byte)
{
    if (room())
        write_register(DATA, byte);
}

// "ESC [ fg ; bg m" for an attribute, into out_text, "0 ;" first where
// the attributes or the reverse of a pen sent before are to end; returns
// its length.
size_t sgr(uint8_t attribute, char *out_text, bool reset)
{
    const uint8_t fg = attribute & 0xF, bg = attribute >> 4;
    const unsigned fg_code = (fg & 8 ? 90 : 30) + ANSI_ORDER[fg & 7];
    const unsigned bg_code = (bg & 8 ? 100 : 40) + ANSI_ORDER[bg & 7];
    size_t n = 0;
    out_text[n++] = '\x1b';
    out_text[n++] = '[';
    if (reset) {
        out_text[n++] = '0';
        out_text[n++] = ';';
    }
    n += decimal(fg_code, out_text + n);
    out_text[n++] = ';';
    n += decimal(bg_code, out_text + n);
    out_text[n++] = 'm';
    return n;
}

// The key of what an operation's cells show: their attribute, or the pen
// where it is more than the attribute's two colours.
uint64_t key_of(uint8_t attribute, const PrintPen *pen)
{
    if (pen == nullptr)
        return attribute;
    const uint32_t fg = pen_color(pen->foreground, PRINT_DEFAULT_FOREGROUND),
                   bg = pen_color(pen->background, PRINT_DEFAULT_BACKGROUND),
                   attributes = pen->attributes & 0xFu;
    if (fg == (attribute & 0xFu) && bg == uint32_t{attribute} >> 4 && attributes == 0)
        return attribute;
    return PEN_KEY | uint64_t{fg} << 32 | uint64_t{bg & 0x1FFFFFFu} << 4 | attributes;
}

// One colour of an SGR, from base 30 (foreground) or 40: the 16 as 30-37
// and 90-97, xterm's 256 as 38;5;n, a 24-bit one as 38;2;r;g;b, the
// default 39.
size_t sgr_color(uint32_t c, unsigned base, char *out)
{
    size_t n = 0;
    if (c < 16)
        return decimal((c & 8 ? base + 60 : base) + ANSI_ORDER[c & 7], out);
    if (c >= 256 && c <= PRINT_DEFAULT_BACKGROUND)
        return decimal(base + 9, out);
    n += decimal(base + 8, out);
    out[n++] = ';';
    if (c < 256) {
        out[n++] = '5';
        out[n++] = ';';
        return n + decimal(c, out + n);
    }
    out[n++] = '2';
    for (unsigned shift = 16;; shift -= 8) {
        out[n++] = ';';
        n += decimal(c >> shift & 0xFF, out + n);
        if (shift == 0)
            return n;
    }
}

// "ESC [ 0 ; attributes ; fg ; bg m" for a pen's key; a foreground that
// is the default background, as a reverse of the defaults gives, goes
// out as reverse (7) of the two. At most 48 bytes.
size_t pen_sgr(uint64_t key, char *out)
{
    uint32_t fg = static_cast<uint32_t>(key >> 32 & 0x1FFFFFFu),
             bg = static_cast<uint32_t>(key >> 4 & 0x1FFFFFFu);
    const auto attributes = static_cast<unsigned>(key & 0xF);
    size_t n = 0;
    out[n++] = '\x1b';
    out[n++] = '[';
    out[n++] = '0';
    constexpr struct {
        unsigned bit;
        char code;
    } CODES[] = {
        {PRINT_UNDERLINE, '4'}, {PRINT_STRIKE, '9'}, {PRINT_DIM, '2'}, {PRINT_HIDDEN, '8'}};
    for (const auto &code : CODES)
        if ((attributes & code.bit) != 0) {
            out[n++] = ';';
            out[n++] = code.code;
        }
    if (fg == PRINT_DEFAULT_BACKGROUND || bg == PRINT_DEFAULT_FOREGROUND) {
        const uint32_t swap = fg;
        fg = bg;
        bg = swap;
        out[n++] = ';';
        out[n++] = '7';
    }
    out[n++] = ';';
    n += sgr_color(fg == PRINT_DEFAULT_BACKGROUND ? PRINT_DEFAULT_FOREGROUND : fg, 30, out + n);
    out[n++] = ';';
    n += sgr_color(bg == PRINT_DEFAULT_FOREGROUND ? PRINT_DEFAULT_BACKGROUND : bg, 40, out + n);
    out[n++] = 'm';
    return n;
}

// A byte other than printable ASCII and '\n', as its glyph in UTF-8: two
// bytes below U+0800, three from there.
void send_glyph(uint8_t byte)
{
    const unsigned code = cp437::code_of(byte);
    if (code < 0x80) {
        send(static_cast<uint8_t>(code));
    } else if (code < 0x800) {
        send(static_cast<uint8_t>(0xC0 | code >> 6));
        send(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    } else {
        send(static_cast<uint8_t>(0xE0 | code >> 12));
        send(static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F)));
        send(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    }
}

// The SGR of a colour other than the last one sent, whole: an
// attribute's, or a pen's key's.
[[gnu::noinline]] void send_color(uint64_t key)
{
    char text[48];
    const uint64_t was = __atomic_load_n(&sent_color, __ATOMIC_RELAXED);
    const size_t n = (key & PEN_KEY) != 0
                         ? pen_sgr(key, text)
                         : sgr(static_cast<uint8_t>(key), text, (was & PEN_KEY) != 0);
    for (size_t i = 0; i < n; ++i)
        send(static_cast<uint8_t>(text[i]));
    __atomic_store_n(&sent_color, key, __ATOMIC_RELAXED);
}

// Each byte goes out with interrupts held off, from the check of the
// colour last sent to the byte's last UTF-8 byte: a handler that prints
// comes before that check or after the byte, so that neither its bytes nor
// its colour land between a byte and the SGR it is sent in.
void mirror_pen(const char *text, size_t length, uint8_t attribute, const PrintPen *pen)
{
    const uint64_t key = key_of(attribute, pen);
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const uint64_t flags = interrupts_off();
        if (__atomic_load_n(&sent_color, __ATOMIC_RELAXED) != key)
            send_color(key);
        if (printable(byte)) [[likely]] {
            send(byte);
        } else if (byte == '\n') {
            send('\r');
            send('\n');
        } else {
            send_glyph(byte);
        }
        interrupts_restore(flags);
    }
}

// ---------------------------------------------------------------------
// The screen mode: what the console's calls did to the screen, as the
// sequences that do the same on the terminal at the other end, each
// written here from the numbers the console gives, never copied from
// what was printed. The terminal's cursor, scroll region and colour are
// kept here as last sent, and a sequence goes out only where they differ.
// Each call's bytes go out whole, with interrupts held off and a lock
// that another CPU waits a bounded time for: a call that cannot have it
// leaves the terminal stale, and the next call that can redraws it all.

constexpr size_t FOLLOW_GRID = 0;
// Lock attempts before a call gives up its bytes.
constexpr unsigned LOCK_TRIES = 1u << 22;

struct Far {
    size_t columns, rows; // the terminal's; FOLLOW_GRID for the grid's
    size_t row, col;      // its cursor, where `known`; col may be its width: a full row
    bool known;
    size_t top, end; // the scroll region last set
    bool hidden;     // ?25l sent
};

Far far;
int screen_lock;
bool stale;
// While the console's text is laid out, which has stored all its cells
// before: the scrolls so far, whose rows from below what the terminal
// shows are drawn at its end, as they are then.
bool in_text;
size_t text_scrolls;

size_t far_columns()
{
    return far.columns != FOLLOW_GRID ? far.columns : print_columns;
}

size_t far_rows()
{
    return far.rows != FOLLOW_GRID ? far.rows : print_rows;
}

size_t smaller(size_t a, size_t b)
{
    return a < b ? a : b;
}

// The part of the grid the terminal shows: its top left.
size_t shown_columns()
{
    return smaller(far_columns(), print_columns);
}

size_t shown_rows()
{
    return smaller(far_rows(), print_rows);
}

// ESC [ a ; b final, with a and b left out where they are `none`.
constexpr unsigned NONE = ~0u;
void csi(unsigned a, unsigned b, char final)
{
    char text[32] = {'\x1b', '['};
    size_t n = 2;
    if (a != NONE)
        n += decimal(a, text + n);
    if (b != NONE) {
        text[n++] = ';';
        n += decimal(b, text + n);
    }
    text[n++] = final;
    for (size_t i = 0; i < n; ++i)
        send(static_cast<uint8_t>(text[i]));
}

void color_to(uint64_t key)
{
    if (sent_color != key)
        send_color(key);
}

// The key of what cell (r, c) of the grid shows: its pen, where a
// framebuffer shows it in one, else its attribute.
uint64_t key_at(size_t r, size_t c)
{
    const Char cell = buffer[r * print_columns + c];
    PrintPen pen;
    return key_of(cell.color, print_cell_pen(r, c, &pen) != 0 ? &pen : nullptr);
}

// The terminal's cursor to a place it shows.
void go_to(size_t r, size_t c)
{
    const size_t width = far_columns();
    if (far.known && far.row == r) {
        if (far.col == c)
            return;
        if (c == 0) {
            send('\r');
        } else if (c > far.col && far.col < width) {
            csi(c - far.col > 1 ? static_cast<unsigned>(c - far.col) : NONE, NONE, 'C');
        } else {
            csi(static_cast<unsigned>(r + 1), static_cast<unsigned>(c + 1), 'H');
        }
    } else if (far.known && c == 0 && r == far.row + 1 && far.row + 1 != far.end &&
               r < far_rows()) {
        send('\r');
        send('\n');
    } else {
        csi(static_cast<unsigned>(r + 1), static_cast<unsigned>(c + 1), 'H');
    }
    far = Far{far.columns, far.rows, r, c, true, far.top, far.end, far.hidden};
}

// Glyphs from (r, c) on, the part the terminal shows: in the colour of
// the console's text, or (a cell operation's, NO_COLOR) each in what its
// cell shows now.
void glyphs_at(size_t r, size_t c, const char *glyphs, size_t n, uint64_t key)
{
    const size_t width = shown_columns();
    if (r >= shown_rows() || c >= width)
        return;
    n = smaller(n, width - c);
    go_to(r, c);
    for (size_t i = 0; i < n; ++i) {
        color_to(key != NO_COLOR ? key : key_at(r, c + i));
        send_glyph(static_cast<uint8_t>(glyphs[i]));
    }
    far.col = c + n;
}

// Cells from and to the grid's, as they are now: for what the terminal
// cannot do by a sequence of its own.
void repaint(size_t r, size_t from, size_t to)
{
    const size_t width = shown_columns();
    to = smaller(to, width);
    if (r >= shown_rows() || from >= to)
        return;
    go_to(r, from);
    const Char *const cells = buffer + r * print_columns;
    for (size_t c = from; c < to; ++c) {
        color_to(key_at(r, c));
        send_glyph(cells[c].character);
    }
    far.col = to;
}

// A sequence that may leave a full row's wrap behind it: the cursor is
// no longer known there.
void settle()
{
    if (far.col >= far_columns())
        far.known = false;
}

// Blanks in a row, columns from to to, in the colour of the console's
// text, or (NO_COLOR) in what the first of them shows now.
void blank_row_part(size_t r, size_t from, size_t to, uint64_t key)
{
    to = smaller(to, shown_columns());
    if (r >= shown_rows() || from >= to)
        return;
    go_to(r, from);
    color_to(key != NO_COLOR ? key : key_at(r, from));
    if (to == far_columns())
        csi(NONE, NONE, 'K');
    else
        csi(to - from > 1 ? static_cast<unsigned>(to - from) : NONE, NONE, 'X');
}

// The scroll region, set where it differs; DECSTBM homes the cursor.
void region(size_t top, size_t end)
{
    if (far.top == top && far.end == end)
        return;
    if (top == 0 && end == far_rows())
        csi(NONE, NONE, 'r');
    else
        csi(static_cast<unsigned>(top + 1), static_cast<unsigned>(end), 'r');
    far.top = top;
    far.end = end;
    far.row = far.col = 0;
    far.known = true;
}

void redraw_all()
{
    region(0, far_rows());
    csi(NONE, NONE, 'm'); // the terminal's own colours, for the cells past the grid
    sent_color = NO_COLOR;
    csi(2, NONE, 'J');
    for (size_t r = 0; r < shown_rows(); ++r)
        repaint(r, 0, print_columns);
    const size_t r = row, c = col;
    if (r < shown_rows())
        go_to(r, smaller(c, shown_columns() - 1));
}

void on_text(size_t r, size_t c, const char *text, size_t n, uint8_t attribute);
void on_erase(size_t r, size_t c, size_t count);
void on_scroll(size_t top, size_t end, size_t lines, bool down, uint64_t key);

// The console's rules, from the place its call started: the deferred
// wrap, '\n', and the scroll at the grid's last row.
void on_text(size_t r, size_t c, const char *text, size_t n, uint8_t attribute)
{
    const size_t columns = print_columns, rows = print_rows;
    const auto newline = [&] {
        c = 0;
        if (r + 1 < rows)
            ++r;
        else
            on_scroll(0, rows, 1, false, attribute);
    };
    in_text = true;
    text_scrolls = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            newline();
            continue;
        }
        if (c >= columns)
            newline();
        glyphs_at(r, c, text + i, 1, attribute);
        ++c;
    }
    in_text = false;
    const size_t shown = shown_rows();
    if (text_scrolls != 0 && shown < rows)
        for (size_t k = shown - smaller(text_scrolls, shown); k < shown; ++k)
            repaint(k, 0, columns);
}

// What a cell operation erased, in what its cells show now.
void on_erase(size_t r, size_t c, size_t count)
{
    const size_t columns = print_columns, rows = shown_rows();
    const bool whole_width = shown_columns() == far_columns();
    const bool to_the_end = (r * columns + c + count) >= columns * print_rows;
    if (whole_width && far_rows() <= print_rows && to_the_end && r < rows && c < shown_columns()) {
        // ED: from the place to the terminal's end, or all of it
        go_to(r, c);
        color_to(key_at(r, c));
        csi(r == 0 && c == 0 ? 2 : NONE, NONE, 'J');
        settle();
        return;
    }
    while (count != 0 && r < rows) {
        const size_t n = smaller(count, columns - c);
        blank_row_part(r, c, c + n, NO_COLOR);
        count -= n;
        ++r;
        c = 0;
    }
    settle();
}

// A scroll, its new rows in the colour of the console's text, or
// (NO_COLOR, a cell operation's) in what they show now.
void on_scroll(size_t top, size_t end, size_t lines, bool down, uint64_t key)
{
    const size_t rows = shown_rows(), shown_end = smaller(end, rows);
    if (top >= shown_end)
        return;
    if (shown_end - top < 2 || lines >= shown_end - top) {
        // every row it shows is blank, or comes from below what it shows
        for (size_t r = top; r < shown_end; ++r)
            if (down || r + lines >= end)
                blank_row_part(r, 0, print_columns, key);
            else
                repaint(r, 0, print_columns);
        settle();
        return;
    }
    region(top, shown_end);
    // The rows it brings in, as the first of them shows.
    color_to(key != NO_COLOR ? key : key_at(down ? top : end - lines, 0));
    csi(lines > 1 ? static_cast<unsigned>(lines) : NONE, NONE, down ? 'T' : 'S');
    settle();
    if (in_text)
        text_scrolls += lines;
    else if (!down && end > shown_end) // rows that came up from below what it shows
        for (size_t r = shown_end - lines; r < shown_end; ++r)
            repaint(r, 0, print_columns);
}

void on_move(size_t r, size_t to, size_t from, size_t n)
{
    const size_t columns = print_columns;
    if (r >= shown_rows())
        return;
    const bool whole_width = far_columns() == columns;
    if (whole_width && (r < far.top || r >= far.end))
        region(0, far_rows()); // edits outside the region are not every terminal's
    if (whole_width && to > from && to + n == columns) {
        go_to(r, from);
        csi(to - from > 1 ? static_cast<unsigned>(to - from) : NONE, NONE, '@'); // ICH
        settle();
        repaint(r, from, to); // the cells it blanked keep theirs here
    } else if (whole_width && to < from && from + n == columns) {
        go_to(r, to);
        csi(from - to > 1 ? static_cast<unsigned>(from - to) : NONE, NONE, 'P'); // DCH
        settle();
        repaint(r, columns - (from - to), columns);
    } else {
        repaint(r, to, to + n);
    }
}

void on_cursor(size_t r, size_t c, bool hidden)
{
    if (hidden != far.hidden) {
        send('\x1b');
        send('[');
        send('?');
        send('2');
        send('5');
        send(hidden ? 'l' : 'h');
        far.hidden = hidden;
    }
    const size_t rows = shown_rows(), width = shown_columns();
    if (r >= rows)
        return;
    if (c >= width && far.known && far.row == r && far.col == far_columns())
        return; // a full row's wrap, as the terminal keeps it too
    go_to(r, c < width ? c : width - 1);
}

// Each change whole, or none of it, on this CPU with interrupts held off.
template <class Change> void screen_change(Change change)
{
    const uint64_t flags = interrupts_off();
    bool taken = false;
    for (unsigned i = 0; i < LOCK_TRIES && !taken; ++i)
        taken = !__atomic_exchange_n(&screen_lock, 1, __ATOMIC_ACQUIRE);
    if (!taken) {
        __atomic_store_n(&stale, true, __ATOMIC_RELAXED);
    } else {
        if (__atomic_load_n(&stale, __ATOMIC_RELAXED)) {
            __atomic_store_n(&stale, false, __ATOMIC_RELAXED);
            redraw_all(); // the cells hold this change too
        } else {
            change();
        }
        __atomic_store_n(&screen_lock, 0, __ATOMIC_RELEASE);
    }
    interrupts_restore(flags);
}

const PrintScreenMirror SCREEN = {
    [](size_t r, size_t c, const char *text, size_t n, uint8_t attribute) {
        screen_change([&] { on_text(r, c, text, n, attribute); });
    },
    // The cell operations' cells, in what they show: their attribute, or
    // a framebuffer's pen.
    [](size_t r, size_t c, const char *glyphs, size_t n, uint8_t) {
        screen_change([&] { glyphs_at(r, c, glyphs, n, NO_COLOR); });
    },
    [](size_t r, size_t c, size_t count, uint8_t) {
        screen_change([&] { on_erase(r, c, count); });
    },
    [](size_t r, size_t to, size_t from, size_t n) {
        screen_change([&] { on_move(r, to, from, n); });
    },
    [](size_t top, size_t end, size_t lines, int down, uint8_t) {
        screen_change([&] { on_scroll(top, end, lines, down != 0, NO_COLOR); });
    },
    [](size_t r, size_t c, int hidden) { screen_change([&] { on_cursor(r, c, hidden != 0); }); },
    [] { screen_change([] { redraw_all(); }); },
};

// The UART found at port and set up, or false, with nothing changed.
bool set_up(uint16_t port)
{
    // A UART keeps what is written to its scratch register; an empty port
    // reads back 0xFF. A port that fails leaves a mirror set before as it
    // was.
    write_at(port, SCRATCH, 0x5A);
    const bool first = read_at(port, SCRATCH) == 0x5A;
    write_at(port, SCRATCH, 0xA5);
    if (!first || read_at(port, SCRATCH) != 0xA5)
        return false;
    print_mirror = nullptr; // while the port changes
    print_mirror_pen = nullptr;
    print_screen_mirror = nullptr;
    port_base = port;
    write_register(INTERRUPTS, 0);
    write_register(LINE_CONTROL, DIVISOR_LATCH);
    write_register(DATA, DIVISOR_115200 & 0xFF);
    write_register(INTERRUPTS, DIVISOR_115200 >> 8);
    write_register(LINE_CONTROL, EIGHT_N_ONE);
    write_register(FIFO_CONTROL, FIFOS_ON_CLEARED);
    write_register(MODEM_CONTROL, DTR_RTS_OUT2);
    sent_color = NO_COLOR;
    stalled = false;
    return true;
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)

// Defined here, in the one object that includes the mirror.
// NOLINTBEGIN(misc-definitions-in-headers)
extern "C" {

int print_serial_attach(uint16_t port)
{
    if (!set_up(port))
        return PRINT_SERIAL_NO_UART;
    print_mirror_pen = mirror_pen;
    return PRINT_SERIAL_ATTACHED;
}

int print_serial_attach_screen(uint16_t port, size_t columns, size_t rows)
{
    if ((columns == 0) != (rows == 0) || columns > PRINT_SERIAL_SIZE_MAX ||
        rows > PRINT_SERIAL_SIZE_MAX)
        return PRINT_SERIAL_SIZE;
    if (!set_up(port))
        return PRINT_SERIAL_NO_UART;
    far = Far{columns, rows, 0, 0, false, 0, 0, false};
    stale = false;
    screen_lock = 0;
    // Its scroll region, colours and cursor as this side keeps them: the
    // whole terminal, its own colours, shown.
    send('\x1b');
    send('[');
    send('?');
    send('2');
    send('5');
    send('h');
    far.end = 0; // unknown, so that the redraw sets it
    redraw_all();
    print_screen_mirror = &SCREEN;
    return PRINT_SERIAL_ATTACHED;
}

void print_serial_redraw(void)
{
    if (print_screen_mirror == &SCREEN)
        SCREEN.redraw();
}

void print_serial_detach(void)
{
    print_mirror = nullptr;
    print_mirror_pen = nullptr;
    print_screen_mirror = nullptr;
}

const char *print_serial_result_name(int result)
{
    switch (result) {
    case PRINT_SERIAL_ATTACHED:
        return "attached";
    case PRINT_SERIAL_NO_UART:
        return "no UART";
    case PRINT_SERIAL_SIZE:
        return "bad size";
    default:
        return "unknown result";
    }
}

} // extern "C"
// NOLINTEND(misc-definitions-in-headers)
