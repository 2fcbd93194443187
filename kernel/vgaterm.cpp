// SPDX-License-Identifier: MIT
// The terminal layer: a parser in the states of the DEC VT500 series'
// (ground, escape, CSI entry, parameter, intermediate and ignore, and the
// strings), each byte one transition, and the actions it dispatches as
// short functions over the console's cell operations.
//
// A call copies the layer's state into a frame of its own, runs on that
// copy, and stores it when it ends: a call nested in it, or one on
// another CPU, works on its own copy, so no index either uses can leave
// its bounds, whatever the other stores meanwhile. Every cell goes
// through the console (vgatext.h), held, and the call draws once, when
// it ends.

#include "vgaterm.h"

#include "console.h"
#include "cp437-unicode.h"
#include "term-pen.h"
#include "vgacursor.h"
#include "vgatext.h"

namespace {

constexpr size_t MAX_PARAMS = 16;
constexpr uint16_t MAX_VALUE = 65535;
constexpr uint16_t MAX_SEQUENCE = PRINT_TERM_SEQUENCE_MAX;
constexpr uint8_t REPLACEMENT = PRINT_TERM_REPLACEMENT;
constexpr size_t TAB = 8;
constexpr uint8_t ESC = 0x1B, BEL = 0x07, CAN = 0x18, SUB = 0x1A, DEL = 0x7F;

enum State : uint8_t {
    GROUND,
    ESCAPE,
    ESCAPE_INTERMEDIATE,
    CSI_ENTRY,
    CSI_PARAM,
    CSI_INTERMEDIATE,
    CSI_IGNORE,
    STRING,        // OSC, DCS, SOS, PM, APC: consumed up to ST or BEL
    STRING_ESCAPE, // ESC in a string: ST if '\' follows
    STATES
};

// Modes, as bits.
constexpr uint8_t NO_AUTOWRAP = 1, LINE_DRAWING = 2, EIGHT_BIT = 4;
constexpr uint8_t CURSOR_SHOWN = 8;   // ?25h: each call moves the hardware cursor
constexpr uint8_t CURSOR_HIDDEN = 16; // ?25l
constexpr uint8_t DROP = 32;          // the UTF-8 character in progress ended a sequence: unseen
constexpr uint8_t SHAPED = 64;        // DECSCUSR set the cursor's shape
constexpr uint8_t MODES = 127;

// The cell operations' flags: drawn at the call's end, and the pen's
// colours and attributes stored with each cell.
constexpr unsigned PEN_HELD = PRINT_HELD | PRINT_PEN;

struct Saved {
    uint16_t row, col;
    Pen pen;
    uint8_t modes; // LINE_DRAWING alone
    bool valid;
};

// The layer's state between calls: what every call needs, small enough
// to copy as two words.
struct Term {
    State state;
    // A UTF-8 character in progress: the continuation bytes still to
    // come, the range the next one must be in, and its bits so far.
    uint8_t need, low, high;
    uint8_t modes;
    uint8_t last; // the last glyph shown, for REP; 0 for none yet
    Pen pen;
    uint16_t top;    // the scroll region's first row
    uint16_t bottom; // its last row, counted from 1; 0 for the grid's last
    uint32_t code;
};

// A sequence in progress, copied only by a call that starts or ends in one.
struct Sequence {
    uint8_t marker;       // a private marker (? > < =), or 0
    uint8_t intermediate; // the intermediate byte, 0, or 0xFF for several
    uint8_t index;        // the parameter being read: 16 and up are ignored
    uint16_t colons;      // bit i: parameter i is followed by a colon, a sub-parameter
    uint16_t length;      // bytes of the sequence so far
    uint16_t params[MAX_PARAMS];
};

constexpr Term INITIAL{GROUND, 0, 0x80, 0xBF, 0, 0, DEFAULT_PEN, 0, 0, 0};

Term term = INITIAL;
Sequence sequence;
Saved saved; // ESC 7's, read and written where it acts

// An OSC's text so far, up to its end; one past OSC_MAX bytes is too
// long to act on. Read and written where it acts, as saved.
constexpr size_t OSC_MAX = 256;
char osc_text[OSC_MAX];
size_t osc_length;

// ---------------------------------------------------------------------
// Code page 437 from Unicode.

struct Glyph {
    uint16_t code;
    uint8_t byte;
};

constexpr size_t GLYPH_COUNT = 0x1F + 0x81; // 0x01-0x1F and 0x7F-0xFF

// Each glyph that is not printable ASCII, by code point, for a binary
// search; sorted when compiled.
constexpr auto by_code()
{
    struct Table {
        Glyph glyphs[GLYPH_COUNT];
    } t{};
    size_t n = 0;
    for (unsigned b = 1; b < 0x20; ++b)
        t.glyphs[n++] = Glyph{cp437::LOW_GLYPHS[b], static_cast<uint8_t>(b)};
    for (unsigned b = 0x7F; b < 0x100; ++b)
        t.glyphs[n++] = Glyph{cp437::HIGH_GLYPHS[b - 0x7F], static_cast<uint8_t>(b)};
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && t.glyphs[j - 1].code > t.glyphs[j].code; --j) {
            const Glyph swap = t.glyphs[j];
            t.glyphs[j] = t.glyphs[j - 1];
            t.glyphs[j - 1] = swap;
        }
    return t;
}

constexpr auto GLYPHS = by_code();

// U+2500-U+25FF, the box and block glyphs that text UIs draw with, as a
// table of their own: 0 where code page 437 has none.
constexpr auto by_box_code()
{
    struct Table {
        uint8_t bytes[256];
    } t{};
    for (const Glyph &g : GLYPHS.glyphs)
        if (g.code >= 0x2500 && g.code < 0x2600)
            t.bytes[g.code - 0x2500] = g.byte;
    return t;
}

constexpr auto BOX_GLYPHS = by_box_code();

uint8_t to_cp437(uint32_t code)
{
    if (printable(code))
        return static_cast<uint8_t>(code);
    if (code - 0x2500 < 0x100) {
        const uint8_t byte = BOX_GLYPHS.bytes[code - 0x2500];
        return byte != 0 ? byte : REPLACEMENT;
    }
    size_t low = 0, high = GLYPH_COUNT;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        if (GLYPHS.glyphs[middle].code < code)
            low = middle + 1;
        else
            high = middle;
    }
    return low < GLYPH_COUNT && GLYPHS.glyphs[low].code == code ? GLYPHS.glyphs[low].byte
                                                                : REPLACEMENT;
}

// The DEC special graphics set, 0x5F to 0x7E, as Unicode.
constexpr uint16_t LINE_GLYPHS[32] = {
    0x0020, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7};

// ---------------------------------------------------------------------
// A printable run, eight bytes at a time.

const char *printable_end(const char *p, const char *end)
{
    while (end - p >= 8) {
        uint64_t w;
        __builtin_memcpy(&w, p, sizeof w);
        if (unprintable(w))
            break;
        p += 8;
    }
    while (p < end && printable(static_cast<uint8_t>(*p)))
        ++p;
    return p;
}

// ---------------------------------------------------------------------
// The cursor a call leaves, within the grid in force. A handler, or
// another CPU, that attached a grid of another size meanwhile has laid
// the cursor out on it, and a place found on the old size must not stay
// past the new one. The size is read after the stores, which the
// exchange makes seen first: an attach before the read brings the cursor
// within here, and one after the stores lays it out itself.

void leave_cursor(size_t r, size_t c)
{
    for (;;) {
        __atomic_store_n(&row, r, __ATOMIC_RELAXED);
        __atomic_exchange_n(&col, c, __ATOMIC_SEQ_CST);
        const size_t rows = print_rows, columns = print_columns;
        if (r < rows && c <= columns)
            return;
        r = r < rows ? r : rows - 1;
        c = c < columns ? c : columns;
    }
}

void leave_col(size_t c)
{
    for (;;) {
        __atomic_exchange_n(&col, c, __ATOMIC_SEQ_CST);
        const size_t columns = print_columns;
        if (c <= columns)
            return;
        c = columns;
    }
}

// ---------------------------------------------------------------------
// One call's terminal: its copy of the state, the cursor, the grid's size
// and the glyphs not yet stored.

class Terminal {
public:
    Terminal();
    void feed(const char *p, const char *end);
    void finish();
    const char *whole_csi(const char *p, const char *end);

private:
    static constexpr size_t PENDING = 64;

    void byte(uint8_t b);
    void ground(uint8_t b);
    void utf8(uint8_t b);
    bool lead(uint8_t b);
    void cut_short();
    void drop(uint8_t b);
    void character(uint32_t code);
    void glyph(uint8_t g);
    void code_glyph(uint32_t code);
    void to_a_column(bool wrap);
    // The glyphs not yet stored go first, before anything else acts.
    void flush()
    {
        if (pending != 0)
            flush_pending();
    }
    [[gnu::noinline]] void flush_pending();
    void write(const char *glyphs, size_t n);
    void execute(uint8_t b);
    void escape(uint8_t b);
    void escape_dispatch(uint8_t final);
    void escape_intermediate_dispatch(uint8_t final);
    void csi(uint8_t b);
    void csi_dispatch(uint8_t final);
    bool move(uint8_t final, size_t n, size_t column);
    bool erase(uint8_t final, size_t n, size_t column);
    bool edit(uint8_t final, size_t n, size_t column);
    void sgr();
    void extended_color(size_t &i, uint32_t &to);
    void joined_color(size_t i, size_t end, uint32_t &to);
    bool joined(size_t i) const { return (s.colons >> i & 1) != 0; }
    void repeat(size_t n);
    void modes(bool set);
    void string_end();
    void cursor_shape();
    void enter(State to);
    void start_csi();
    void param_digit(uint8_t b);
    void param_next(uint8_t b);
    unsigned param(size_t i) const;
    unsigned count(size_t i) const;

    // Cursor and screen actions.
    size_t top() const;
    size_t bottom() const;
    void up(size_t n);
    void down(size_t n);
    void unwrap();
    void index();
    void reverse_index();
    void tab(size_t to);
    void newline();
    void save();
    void restore();
    void reset();
    void pen_changed();
    void reply(const char *text, size_t n);
    [[gnu::noinline]] void report_position();

    Term t;
    Sequence s;
    size_t r, c, columns, rows;
    size_t pending = 0;
    char out[PENDING];
};

// The state as stored, made whole: a call on another CPU may have stored
// part of its own.
// The glyphs' buffer is written before it is read.
// cppcheck-suppress uninitMemberVar
Terminal::Terminal() : t(term), columns(print_columns), rows(print_rows)
{
    if (t.state >= STATES)
        t.state = GROUND;
    if (t.state != GROUND) {
        s = sequence;
        if (s.index > MAX_PARAMS)
            s.index = MAX_PARAMS;
    }
    if (t.need > 3)
        t.need = 0;
    t.modes &= MODES;
    t.pen = whole(t.pen);
    r = row < rows ? row : rows - 1;
    c = col < columns ? col : columns;
}

// Byte by byte through the states, but for the common runs: printable
// text in ground, and a whole CSI sequence of parameters alone.
void Terminal::feed(const char *p, const char *end)
{
    while (p < end) {
        if (t.state == GROUND && t.need == 0) {
            if ((t.modes & LINE_DRAWING) == 0) {
                const char *run = printable_end(p, end);
                if (run != p) {
                    flush();
                    write(p, static_cast<size_t>(run - p));
                    p = run;
                    continue;
                }
            }
            if (*p == ESC)
                if (const char *after = whole_csi(p, end); after != nullptr) {
                    p = after;
                    continue;
                }
        }
        byte(static_cast<uint8_t>(*p++));
    }
}

// A CSI sequence at p, ESC [ with an optional private marker, parameters
// and a final byte, all before end: read and dispatched at once, as the
// states would; the byte after it, or null for the states to read it.
const char *Terminal::whole_csi(const char *p, const char *end)
{
    const char *q = p + 1;
    if (q == end || *q != '[')
        return nullptr;
    ++q;
    s.marker = 0;
    s.intermediate = 0;
    s.colons = 0;
    if (q != end && static_cast<uint8_t>(*q - 0x3C) < 4)
        s.marker = static_cast<uint8_t>(*q++);
    size_t i = 0;
    unsigned value = 0;
    for (; q != end && q - p < MAX_SEQUENCE; ++q) {
        const auto b = static_cast<uint8_t>(*q);
        if (static_cast<uint8_t>(b - '0') < 10) {
            value = value * 10 + (b - '0');
            if (value > MAX_VALUE)
                value = MAX_VALUE;
        } else if (b == ';' || b == ':') {
            if (i < MAX_PARAMS) {
                if (b == ':')
                    s.colons = static_cast<uint16_t>(s.colons | 1u << i);
                s.params[i++] = static_cast<uint16_t>(value);
            }
            value = 0;
        } else if (b >= 0x40 && b <= 0x7E) {
            if (i < MAX_PARAMS)
                s.params[i] = static_cast<uint16_t>(value);
            s.index = static_cast<uint8_t>(i);
            if (b == 'm' && s.marker == 0) { // SGR, the commonest by far
                flush();
                sgr();
            } else {
                csi_dispatch(b);
            }
            return q + 1;
        } else {
            return nullptr; // an intermediate, a control, a marker late
        }
    }
    return nullptr;
}

// Stores what is left, the cursor and the state; then draws, once.
void Terminal::finish()
{
    flush();
    leave_cursor(r, c);
    term = t;
    if (t.state != GROUND)
        sequence = s;
    if ((t.modes & CURSOR_SHOWN) != 0)
        print_cursor_move();
    if (const PrintScreenMirror *const screen = print_screen_mirror; screen != nullptr)
        screen->cursor(r, c, (t.modes & CURSOR_HIDDEN) != 0 ? 1 : 0);
    print_done();
}

// Bytes that act in every state: CAN and SUB end a sequence, ESC starts
// one. A sequence past its bound ends, and the byte is text.
void Terminal::byte(uint8_t b)
{
    if (b == CAN || b == SUB) {
        cut_short();
        enter(GROUND);
        return;
    }
    if (t.state != GROUND && ++s.length > MAX_SEQUENCE)
        enter(GROUND);
    if (b == ESC && t.state != STRING) {
        cut_short();
        enter(ESCAPE);
        return;
    }
    switch (t.state) {
    case GROUND:
        ground(b);
        return;
    case ESCAPE:
    case ESCAPE_INTERMEDIATE:
        escape(b);
        return;
    case STRING:
        if (b == BEL) {
            string_end();
            enter(GROUND);
        } else if (b == ESC) {
            t.state = STRING_ESCAPE;
        } else if (s.marker == ']' && osc_length < OSC_MAX) {
            osc_text[osc_length++] = static_cast<char>(b);
        }
        return;
    case STRING_ESCAPE:
        // ST ends the string; any other byte ends it too, and starts an
        // escape sequence with this byte.
        if (b == '\\')
            string_end();
        enter(ESCAPE);
        if (b != '\\')
            escape(b);
        else
            enter(GROUND);
        return;
    default:
        csi(b);
        return;
    }
}

void Terminal::enter(State to)
{
    t.state = to;
    if (to == GROUND || to == ESCAPE) {
        s.length = to == ESCAPE ? 1 : 0;
        s.intermediate = 0;
        s.marker = 0;
        s.colons = 0;
    }
}

void Terminal::ground(uint8_t b)
{
    if (b >= 0x80) {
        if ((t.modes & EIGHT_BIT) != 0)
            glyph(b);
        else
            utf8(b);
        return;
    }
    cut_short();
    if (b < 0x20)
        execute(b);
    else if (b != DEL)
        glyph((t.modes & LINE_DRAWING) != 0 && b >= 0x5F ? to_cp437(LINE_GLYPHS[b - 0x5F]) : b);
}

// UTF-8, Unicode's way, for the bytes 0x80-0xFF (ground ends a character
// cut short by any other): each lead byte allows its continuations a
// range, so that an overlong form, a surrogate or a value past U+10FFFF
// fails at its first wrong byte, which is then read afresh.
void Terminal::utf8(uint8_t b)
{
    if (t.need != 0) {
        if (b >= t.low && b <= t.high) {
            t.code = t.code << 6 | (b & 0x3F);
            t.low = 0x80;
            t.high = 0xBF;
            if (--t.need != 0)
                return;
            if ((t.modes & DROP) != 0)
                t.modes &= static_cast<uint8_t>(~DROP);
            else
                character(t.code);
            return;
        }
        cut_short(); // and b is read afresh, as a lead byte
    }
    if (!lead(b))
        code_glyph(0xFFFD); // a continuation alone, C0, C1, F5-FF
}

// A lead byte: the continuations it needs and the range of the first.
bool Terminal::lead(uint8_t b)
{
    t.low = 0x80;
    t.high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        t.need = 1;
        t.code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        t.need = 2;
        t.code = b & 0x0F;
        if (b == 0xE0)
            t.low = 0xA0; // no overlong forms
        else if (b == 0xED)
            t.high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        t.need = 3;
        t.code = b & 0x07;
        if (b == 0xF0)
            t.low = 0x90;
        else if (b == 0xF4)
            t.high = 0x8F; // nothing past U+10FFFF
    } else {
        return false;
    }
    return true;
}

// A character that another byte cut short is one replacement, unless it
// was the one that ended a sequence, which is not shown.
void Terminal::cut_short()
{
    if (t.need != 0 && (t.modes & DROP) == 0)
        code_glyph(0xFFFD);
    t.need = 0;
    t.modes &= static_cast<uint8_t>(~DROP);
}

// A byte of 0x80 and up inside an escape or control sequence: it ends the
// sequence, and it and the rest of its character are not shown, as xterm
// drops them.
void Terminal::drop(uint8_t b)
{
    enter(GROUND);
    if ((t.modes & EIGHT_BIT) == 0 && lead(b))
        t.modes |= DROP;
}

void Terminal::character(uint32_t code)
{
    if (code >= 0x80 && code < 0xA0)
        return; // C1 controls
    const uint8_t shown = to_cp437(code);
    if (shown == REPLACEMENT && code != 0x25A0)
        code_glyph(code);
    else
        glyph(shown);
}

// A character code page 437 lacks, or malformed input: the replacement's
// byte in a cell of its own, which a framebuffer's font shows as its
// glyph for the character, or its replacement glyph.
void Terminal::code_glyph(uint32_t code)
{
    flush();
    t.last = REPLACEMENT;
    const bool wrap = (t.modes & NO_AUTOWRAP) == 0;
    to_a_column(wrap);
    if (print_glyph_code(r, c, static_cast<char>(REPLACEMENT), code, PEN_HELD) == 0)
        return; // the grid shrank under the cursor
    if (++c >= columns && !wrap)
        c = columns - 1;
}

void Terminal::glyph(uint8_t g)
{
    if (pending == PENDING)
        flush();
    out[pending++] = static_cast<char>(g);
    t.last = g;
}

void Terminal::flush_pending()
{
    const size_t n = pending < PENDING ? pending : PENDING;
    pending = 0;
    write(out, n);
}

// The cursor past a full row: to the next line's start where autowrap
// is on, else onto the last column.
void Terminal::to_a_column(bool wrap)
{
    if (c < columns)
        return;
    if (wrap) {
        c = 0;
        index();
    } else {
        c = columns - 1;
    }
}

// Glyphs at the cursor: a row's worth at a time, wrapping (in the scroll
// region) where autowrap is on, and overwriting the last column where it
// is off.
void Terminal::write(const char *glyphs, size_t n)
{
    const bool wrap = (t.modes & NO_AUTOWRAP) == 0;
    if (n != 0)
        t.last = static_cast<uint8_t>(glyphs[n - 1]);
    while (n != 0) {
        to_a_column(wrap);
        const size_t stored = print_glyphs(r, c, glyphs, n, PEN_HELD);
        if (stored == 0)
            return; // the grid shrank under the cursor
        c += stored;
        glyphs += stored;
        n -= stored;
        if (!wrap && c >= columns) {
            c = columns - 1;
            if (n != 0) { // each would overwrite the last: the last one stays
                glyphs += n - 1;
                n = 1;
            }
        }
    }
}

// ---------------------------------------------------------------------
// Controls and escape sequences.

void Terminal::execute(uint8_t b)
{
    flush();
    switch (b) {
    case '\r':
        c = 0;
        return;
    case '\n':
    case '\v':
    case '\f':
        newline();
        return;
    case '\b':
        unwrap();
        if (c > 0)
            --c;
        return;
    case '\t': // a full row stays full: there is no stop past its last column
        if (c < columns)
            tab((c / TAB + 1) * TAB < columns ? (c / TAB + 1) * TAB : columns - 1);
        return;
    default:
        return; // BEL, NUL and the rest
    }
}

void Terminal::escape(uint8_t b)
{
    if (b < 0x20) {
        execute(b);
        return;
    }
    if (b <= 0x2F) {
        s.intermediate = t.state == ESCAPE ? b : 0xFF;
        t.state = ESCAPE_INTERMEDIATE;
        return;
    }
    if (b >= 0x80)
        drop(b);
    if (b >= 0x7F)
        return;
    if (t.state == ESCAPE_INTERMEDIATE) {
        escape_intermediate_dispatch(b);
        enter(GROUND);
        return;
    }
    switch (b) {
    case '[':
        start_csi();
        return;
    case ']':
        s.marker = ']'; // an OSC: its text is kept for its end
        osc_length = 0;
        t.state = STRING;
        return;
    case 'P':
    case 'X':
    case '^':
    case '_':
        t.state = STRING;
        return;
    default:
        escape_dispatch(b);
        if (t.state == ESCAPE)
            enter(GROUND);
        return;
    }
}

void Terminal::escape_dispatch(uint8_t final)
{
    flush();
    switch (final) {
    case '7':
        save();
        return;
    case '8':
        restore();
        return;
    case 'c':
        reset();
        return;
    case 'D':
        unwrap();
        index();
        return;
    case 'E':
        c = 0;
        index();
        return;
    case 'M':
        unwrap();
        reverse_index();
        return;
    default:
        return;
    }
}

void Terminal::escape_intermediate_dispatch(uint8_t final)
{
    if (s.intermediate == '(') {
        if (final == '0')
            t.modes |= LINE_DRAWING;
        else
            t.modes &= static_cast<uint8_t>(~LINE_DRAWING);
    } else if (s.intermediate == '%') {
        if (final == '@')
            t.modes |= EIGHT_BIT;
        else if (final == 'G')
            t.modes &= static_cast<uint8_t>(~EIGHT_BIT);
    }
}

void Terminal::start_csi()
{
    t.state = CSI_ENTRY;
    s.index = 0;
    s.colons = 0;
    s.params[0] = 0; // and each next one as it starts
}

void Terminal::param_digit(uint8_t b)
{
    const size_t i = s.index;
    if (i >= MAX_PARAMS)
        return;
    const unsigned value = s.params[i] * 10u + (b - '0');
    s.params[i] = static_cast<uint16_t>(value < MAX_VALUE ? value : MAX_VALUE);
}

void Terminal::param_next(uint8_t b)
{
    if (s.index >= MAX_PARAMS)
        return;
    if (b == ':')
        s.colons = static_cast<uint16_t>(s.colons | 1u << s.index);
    if (++s.index < MAX_PARAMS)
        s.params[s.index] = 0;
}

void Terminal::csi(uint8_t b)
{
    if (b < 0x20) {
        execute(b);
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {
        if (t.state != CSI_IGNORE)
            csi_dispatch(b);
        enter(GROUND);
        return;
    }
    if (b >= 0x80)
        drop(b);
    if (b >= 0x7F || t.state == CSI_IGNORE)
        return;
    if (b <= 0x2F) {
        s.intermediate = s.intermediate == 0 ? b : 0xFF;
        t.state = CSI_INTERMEDIATE;
        return;
    }
    // 0x30-0x3F: parameters, or a private marker first; after an
    // intermediate, or a marker after parameters, the sequence is ignored.
    const bool marker = b > ';';
    if (t.state == CSI_INTERMEDIATE || (marker && t.state != CSI_ENTRY)) {
        t.state = CSI_IGNORE;
        return;
    }
    if (marker)
        s.marker = b;
    else if (b <= '9')
        param_digit(b);
    else
        param_next(b); // ';' and ':'
    t.state = CSI_PARAM;
}

// Parameter i, 0 where it is missing.
unsigned Terminal::param(size_t i) const
{
    return i <= s.index && i < MAX_PARAMS ? s.params[i] : 0;
}

// Parameter i as a count: 1 where it is missing or 0.
unsigned Terminal::count(size_t i) const
{
    const unsigned p = param(i);
    return p != 0 ? p : 1;
}

size_t Terminal::bottom() const
{
    return t.bottom != 0 && t.bottom <= rows ? t.bottom - 1u : rows - 1;
}

size_t Terminal::top() const
{
    return t.top < bottom() ? t.top : 0;
}

// Up and down, not past the region's edge from inside it.
void Terminal::up(size_t n)
{
    const size_t limit = r >= top() ? top() : 0;
    r = r - limit > n ? r - n : limit;
}

void Terminal::down(size_t n)
{
    const size_t limit = r <= bottom() ? bottom() : rows - 1;
    r = limit - r > n ? r + n : limit;
}

// A cursor move ends a pending wrap: the cursor is on the last column.
void Terminal::unwrap()
{
    if (c >= columns)
        c = columns - 1;
}

void Terminal::index()
{
    if (r == bottom())
        print_scroll_up(top(), bottom() + 1, 1, PEN_HELD);
    else if (r + 1 < rows)
        ++r;
}

void Terminal::reverse_index()
{
    if (r == top())
        print_scroll_down(top(), bottom() + 1, 1, PEN_HELD);
    else if (r > 0)
        --r;
}

// HT's move to column to; the mirror gets the spaces it took, so that a
// log shows the text at its stops.
void Terminal::tab(size_t to)
{
    static constexpr char SPACES[TAB] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    if ((print_mirror != nullptr || print_mirror_pen != nullptr) && to > c)
        print_mirrored(SPACES, to - c, PRINT_PEN);
    c = to;
}

// LF, VT and FF: column 0 of the next line; the mirror gets its "\n".
void Terminal::newline()
{
    c = 0;
    index();
    if (print_mirror != nullptr || print_mirror_pen != nullptr)
        print_mirrored("\n", 1, PRINT_PEN);
}

void Terminal::save()
{
    saved = Saved{static_cast<uint16_t>(r), static_cast<uint16_t>(c), t.pen,
                  static_cast<uint8_t>(t.modes & LINE_DRAWING), true};
}

void Terminal::restore()
{
    const Saved from = saved;
    if (from.valid) {
        r = from.row < rows ? from.row : rows - 1;
        c = from.col <= columns ? from.col : columns - 1; // a pending wrap too
        t.pen = whole(from.pen);
        t.modes = static_cast<uint8_t>((t.modes & ~LINE_DRAWING) | (from.modes & LINE_DRAWING));
    } else {
        r = c = 0;
        t.pen = DEFAULT_PEN;
        t.modes &= static_cast<uint8_t>(~LINE_DRAWING);
    }
    pen_changed();
}

// ESC c: the initial state, the screen cleared in the default colours, and
// the cursor home, and shown again if ?25l hid it.
void Terminal::reset()
{
    if ((t.modes & SHAPED) != 0)
        print_cursor_shape(PRINT_CURSOR_UNDERLINE);
    if ((t.modes & CURSOR_HIDDEN) != 0)
        print_cursor_show();
    t = INITIAL;
    saved.valid = false;
    pen_changed();
    print_erase(0, 0, columns * rows, PEN_HELD);
    r = c = 0;
}

void Terminal::pen_changed()
{
    use(t.pen);
}

void Terminal::reply(const char *text, size_t n)
{
    if (auto *const to = print_term_reply; to != nullptr)
        to(text, n);
}

// ESC [ row ; col R, counted from 1.
void Terminal::report_position()
{
    char text[24] = {ESC, '['}; // the grid is at most 65535 cells each way
    size_t n = 2;
    n += decimal(static_cast<uint32_t>(r + 1), text + n);
    text[n++] = ';';
    n += decimal(static_cast<uint32_t>((c < columns ? c : columns - 1) + 1), text + n);
    text[n++] = 'R';
    reply(text, n);
}

void Terminal::csi_dispatch(uint8_t final)
{
    flush();
    if (s.intermediate == ' ' && final == 'q' && s.marker == 0) {
        cursor_shape();
        return;
    }
    if (s.intermediate != 0)
        return;
    if (s.marker == '?') {
        if (final == 'h' || final == 'l')
            modes(final == 'h');
        return;
    }
    if (s.marker != 0)
        return;
    const size_t n = count(0);
    const size_t column = c < columns ? c : columns - 1;
    if (move(final, n, column) || erase(final, n, column) || edit(final, n, column))
        return;
    switch (final) {
    case 'r': { // DECSTBM, then home
        const size_t first = count(0), last = param(1) != 0 && param(1) < rows ? param(1) : rows;
        if (first >= last)
            return;
        t.top = static_cast<uint16_t>(first - 1);
        t.bottom = static_cast<uint16_t>(last < rows ? last : 0);
        r = c = 0;
        return;
    }
    case 'n': // DSR
        if (param(0) == 5)
            reply("\x1b[0n", 4);
        else if (param(0) == 6)
            report_position();
        return;
    case 'c': // DA
        if (param(0) == 0)
            reply("\x1b[?6c", 5);
        return;
    case 'b': // REP
        repeat(n);
        return;
    case 'm':
        sgr();
        return;
    case 's':
        save();
        return;
    case 'u':
        restore();
        return;
    default:
        return;
    }
}

// The cursor moves; false for any other final.
bool Terminal::move(uint8_t final, size_t n, size_t column)
{
    switch (final) {
    case 'A': // CUU
        up(n);
        unwrap();
        return true;
    case 'B':
    case 'e': // CUD, VPR
        down(n);
        unwrap();
        return true;
    case 'E': // CNL
        down(n);
        c = 0;
        return true;
    case 'F': // CPL
        up(n);
        c = 0;
        return true;
    case 'C':
    case 'a': // CUF, HPR
        c = columns - 1 - column > n ? column + n : columns - 1;
        return true;
    case 'D': // CUB
        c = column > n ? column - n : 0;
        return true;
    case 'G':
    case '`': // CHA, HPA
        c = n - 1 < columns ? n - 1 : columns - 1;
        return true;
    case 'd': // VPA
        r = n - 1 < rows ? n - 1 : rows - 1;
        unwrap();
        return true;
    case 'H':
    case 'f': { // CUP, HVP
        const size_t across = count(1);
        r = n - 1 < rows ? n - 1 : rows - 1;
        c = across - 1 < columns ? across - 1 : columns - 1;
        return true;
    }
    default:
        return false;
    }
}

// ED, EL and ECH, in the current colours; false for any other final.
bool Terminal::erase(uint8_t final, size_t n, size_t column)
{
    switch (final) {
    case 'J': // ED
        if (param(0) == 0)
            print_erase(r, column, columns * rows, PEN_HELD);
        else if (param(0) == 1)
            print_erase(0, 0, r * columns + column + 1, PEN_HELD);
        else if (param(0) == 2)
            print_erase(0, 0, columns * rows, PEN_HELD);
        return true;
    case 'K': // EL
        if (param(0) == 0)
            print_erase(r, column, columns - column, PEN_HELD);
        else if (param(0) == 1)
            print_erase(r, 0, column + 1, PEN_HELD);
        else if (param(0) == 2)
            print_erase(r, 0, columns, PEN_HELD);
        return true;
    case 'X': // ECH
        print_erase(r, column, n < columns - column ? n : columns - column, PEN_HELD);
        return true;
    default:
        return false;
    }
}

// ICH, DCH, IL, DL, SU and SD; false for any other final.
bool Terminal::edit(uint8_t final, size_t n, size_t column)
{
    switch (final) {
    case '@':
    case 'P': { // ICH, DCH
        const size_t cells = n < columns - column ? n : columns - column;
        if (final == '@') {
            print_move(r, column + cells, column, columns - column - cells, PRINT_HELD);
            print_erase(r, column, cells, PEN_HELD);
        } else {
            print_move(r, column, column + cells, columns - column - cells, PRINT_HELD);
            print_erase(r, columns - cells, cells, PEN_HELD);
        }
        return true;
    }
    case 'L':
    case 'M': // IL, DL: inside the region only
        if (r < top() || r > bottom())
            return true;
        if (final == 'L')
            print_scroll_down(r, bottom() + 1, n, PEN_HELD);
        else
            print_scroll_up(r, bottom() + 1, n, PEN_HELD);
        c = 0;
        return true;
    case 'S':
        print_scroll_up(top(), bottom() + 1, n, PEN_HELD);
        return true;
    case 'T':
        if (s.index == 0) // SD; with more parameters, a mouse report
            print_scroll_down(top(), bottom() + 1, n, PEN_HELD);
        return true;
    default:
        return false;
    }
}

// DECSCUSR: 0 to 2 a block, 3 and 4 an underline, 5 and 6 a bar, each
// steady; any other value is ignored.
void Terminal::cursor_shape()
{
    static constexpr int SHAPES[7] = {
        PRINT_CURSOR_BLOCK,     PRINT_CURSOR_BLOCK, PRINT_CURSOR_BLOCK, PRINT_CURSOR_UNDERLINE,
        PRINT_CURSOR_UNDERLINE, PRINT_CURSOR_BAR,   PRINT_CURSOR_BAR};
    if (const unsigned p = param(0); p < 7) {
        print_cursor_shape(SHAPES[p]);
        t.modes |= SHAPED;
    }
}

void Terminal::modes(bool set)
{
    for (size_t i = 0; i <= s.index && i < MAX_PARAMS; ++i) {
        if (s.params[i] == 7) {
            t.modes = static_cast<uint8_t>(set ? t.modes & ~NO_AUTOWRAP : t.modes | NO_AUTOWRAP);
        } else if (s.params[i] == 25) {
            t.modes &= static_cast<uint8_t>(~(CURSOR_SHOWN | CURSOR_HIDDEN));
            t.modes |= set ? CURSOR_SHOWN : CURSOR_HIDDEN;
            if (set)
                print_cursor_show();
            else
                print_cursor_hide();
        }
    }
}

// A colour as X11 and xterm write it, "rgb:R/G/B" of 1 to 4 hex digits
// a channel, or "#RGB" of 1 to 4 a channel, as 8 bits a channel; false
// for any other text (a name, a query).
bool parse_color(const char *p, const char *end, uint32_t &rgb)
{
    const auto hex = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    // A channel of n digits to 8 bits, its high bits, as XParseColor.
    const auto channel = [](uint32_t value, size_t n) -> uint32_t {
        return n <= 1 ? value * 0x11 : n == 2 ? value : value >> (4 * (n - 2));
    };
    const size_t length = static_cast<size_t>(end - p);
    rgb = 0;
    if (length > 4 && p[0] == 'r' && p[1] == 'g' && p[2] == 'b' && p[3] == ':') {
        p += 4;
        for (int k = 0; k < 3; ++k) {
            uint32_t value = 0;
            size_t n = 0;
            for (; p != end && *p != '/'; ++p, ++n) {
                const int h = hex(*p);
                if (h < 0 || n == 4)
                    return false;
                value = value << 4 | static_cast<uint32_t>(h);
            }
            if (n == 0 || (k < 2 && (p == end || *p++ != '/')) || (k == 2 && p != end))
                return false;
            rgb = rgb << 8 | channel(value, n);
        }
        return true;
    }
    if (length < 4 || p[0] != '#' || (length - 1) % 3 != 0 || length - 1 > 12)
        return false;
    const size_t n = (length - 1) / 3;
    for (int k = 0; k < 3; ++k) {
        uint32_t value = 0;
        for (size_t i = 0; i < n; ++i) {
            const int h = hex(p[1 + k * n + i]);
            if (h < 0)
                return false;
            value = value << 4 | static_cast<uint32_t>(h);
        }
        rgb = rgb << 8 | (n == 1 ? value << 4 : channel(value, n));
    }
    return true;
}

// The number at p, up to ';' or the end; p after the ';'. False for none
// or for anything else.
bool osc_number(const char *&p, const char *end, unsigned &n)
{
    n = 0;
    const char *const start = p;
    for (; p != end && *p >= '0' && *p <= '9' && p - start < 6; ++p)
        n = n * 10 + static_cast<unsigned>(*p - '0');
    if (p == start || (p != end && *p != ';'))
        return false;
    if (p != end)
        ++p;
    return true;
}

// The OSC's text at its end: 4 (palette entries), 104 (entries, or all,
// reset), 10 and 11 (the default foreground and background, and 11 after
// 10 in one), 110 and 111 (reset). Any other, or a query, is ignored.
void Terminal::string_end()
{
    if (s.marker != ']' || osc_length >= OSC_MAX)
        return;
    const char *p = osc_text, *const end = osc_text + osc_length;
    unsigned command;
    if (!osc_number(p, end, command))
        return;
    // The text up to the next ';', and p past it.
    const auto field = [&p, end](const char *&to) {
        const char *const from = p;
        while (p != end && *p != ';')
            ++p;
        to = p;
        if (p != end)
            ++p;
        return from;
    };
    uint32_t rgb;
    switch (command) {
    case 4:
        while (p != end) {
            unsigned entry;
            if (!osc_number(p, end, entry))
                return;
            const char *to;
            const char *const from = field(to);
            if (entry < 256 && parse_color(from, to, rgb))
                print_set_palette(from_256(entry), rgb, PRINT_HELD);
        }
        return;
    case 104:
        if (p == end) {
            for (unsigned i = 0; i < 256; ++i)
                print_set_palette(i, PRINT_PALETTE_RESET, PRINT_HELD);
            return;
        }
        while (p != end) {
            unsigned entry;
            if (!osc_number(p, end, entry))
                return;
            if (entry < 256)
                print_set_palette(from_256(entry), PRINT_PALETTE_RESET, PRINT_HELD);
        }
        return;
    case 10:
    case 11:
        for (unsigned which = command; p != end && which <= 11; ++which) {
            const char *to;
            const char *const from = field(to);
            if (parse_color(from, to, rgb))
                print_set_palette(which == 10 ? PRINT_DEFAULT_FOREGROUND : PRINT_DEFAULT_BACKGROUND,
                                  rgb, PRINT_HELD);
        }
        return;
    case 110:
    case 111:
        print_set_palette(command == 110 ? PRINT_DEFAULT_FOREGROUND : PRINT_DEFAULT_BACKGROUND,
                          PRINT_PALETTE_RESET, PRINT_HELD);
        return;
    default:
        return;
    }
}

// REP: the last glyph shown, n times more, as text.
void Terminal::repeat(size_t n)
{
    if (t.last == 0)
        return;
    for (const uint8_t g = t.last; n != 0; --n)
        glyph(g);
}

// 38 and 48: ;5;n or ;2;r;g;b, read past.
void Terminal::extended_color(size_t &i, uint32_t &to)
{
    if (param(i + 1) == 5) {
        if (param(i + 2) < 256)
            to = from_256(param(i + 2));
        i += 2;
    } else if (param(i + 1) == 2) {
        to = PRINT_RGB(param(i + 2) & 0xFF, param(i + 3) & 0xFF, param(i + 4) & 0xFF);
        i += 4;
    } else {
        i += 1;
    }
}

// 38 and 48 with sub-parameters, params[i] to params[end - 1]: :5:n,
// :2:r:g:b, or T.416's :2:id:r:g:b with a colour space named first.
void Terminal::joined_color(size_t i, size_t end, uint32_t &to)
{
    const size_t n = end - i;
    if (n >= 3 && s.params[i + 1] == 5) {
        if (s.params[i + 2] < 256)
            to = from_256(s.params[i + 2]);
    } else if (n >= 5 && s.params[i + 1] == 2) {
        const size_t red = n >= 6 ? i + 3 : i + 2;
        to = PRINT_RGB(s.params[red] & 0xFF, s.params[red + 1] & 0xFF, s.params[red + 2] & 0xFF);
    }
}

void Terminal::sgr()
{
    Pen &pen = t.pen;
    const size_t given = s.index < MAX_PARAMS ? s.index + 1u : MAX_PARAMS;
    for (size_t i = 0; i < given; ++i) {
        const unsigned p = s.params[i];
        if (joined(i)) { // a parameter and its sub-parameters
            size_t end = i + 1;
            while (end < given && joined(end))
                ++end;
            end = end < given ? end + 1 : given;
            if (p == 38)
                joined_color(i, end, pen.foreground);
            else if (p == 48)
                joined_color(i, end, pen.background);
            else if (p == 4) // 4:0 no underline; 4:1 and the other styles, one
                apply(pen, end > i + 1 && s.params[i + 1] == 0 ? 24 : 4);
            else
                apply(pen, p);
            i = end - 1;
        } else if (p == 38)
            extended_color(i, pen.foreground);
        else if (p == 48)
            extended_color(i, pen.background);
        else
            apply(pen, p);
    }
    pen_changed();
}

// An SGR of no parameter or one of one or two digits at p, the commonest
// sequences, applied to pen and given to the console at once; the byte
// after it, or null where it is any other. A lone 38 or 48, with nothing
// after it to read, sets nothing, as apply() does with it.
const char *quick_sgr(const char *p, const char *end, Pen &pen)
{
    const char *q = p + 2;
    if (end - p < 3 || p[1] != '[')
        return nullptr;
    const auto digit = [](char d) { return static_cast<uint8_t>(d - '0') < 10; };
    if (*q == 'm' || (end - q >= 2 && q[0] == '0' && q[1] == 'm')) {
        pen = DEFAULT_PEN; // the commonest: its forms known
        use_default();
        return q + (*q == 'm' ? 1 : 2);
    }
    if (end - q < 2 || !digit(q[0]))
        return nullptr;
    const unsigned first = static_cast<unsigned>(q[0] - '0');
    if (q[1] == 'm') {
        apply(pen, first);
        use(pen);
        return q + 2;
    }
    if (end - q < 3 || !digit(q[1]) || q[2] != 'm')
        return nullptr; // the states read any other
    apply(pen, first * 10 + static_cast<unsigned>(q[1] - '0'));
    use(pen);
    return q + 3;
}

// True when a call may start on the quick path: in ground, with no
// character set and nothing else to do at its end, such as telling a
// screen mirror where the cursor is.
[[gnu::always_inline]] inline bool quick_now()
{
    const Term &now = term;
    return now.state == GROUND && now.need == 0 &&
           (now.modes & (LINE_DRAWING | CURSOR_SHOWN | NO_AUTOWRAP)) == 0 &&
           print_screen_mirror == nullptr;
}

// The commonest calls: printable ASCII and SGR sequences, as far as each
// run fits on its row; the text through the console, which stops at any
// byte that is not printable. What is left goes through the states.
// Returns where it stopped. Only the cursor's column and the pen change:
// the pen stored as it changes, the column once, at the end.
[[gnu::always_inline]] inline const char *quick(const char *p, const char *const end)
{
    const size_t found = col;
    size_t c = found;
    const char *shown = nullptr; // the end of the last run
    while (p != end) {
        if (printable(static_cast<uint8_t>(*p))) {
            const size_t r = row;
            if (r >= print_rows || c >= print_columns)
                break; // a wrap: the states'
            const size_t stored =
                print_glyphs(r, c, p, static_cast<size_t>(end - p), PEN_HELD | PRINT_PRINTABLE);
            if (stored == 0)
                break;
            c += stored;
            p += stored;
            shown = p;
        } else if (const char *after = *p == ESC ? quick_sgr(p, end, term.pen) : nullptr;
                   after != nullptr) {
            p = after;
        } else {
            break;
        }
    }
    if (shown != nullptr) {
        leave_col(c);
        term.last = static_cast<uint8_t>(shown[-1]);
    }
    return p;
}

// The rest of a call, through the states, in a frame of its own: the
// quick path pays for none of it.
[[gnu::noinline]] void interpret(const char *from, const char *end)
{
    Terminal terminal;
    terminal.feed(from, end);
    terminal.finish();
}

} // namespace

extern "C" {

void (*print_term_reply)(const char *, size_t) = nullptr;

void print_term(const char *bytes, size_t length)
{
    const char *const end = bytes + length;
    if (!quick_now()) {
        interpret(bytes, end);
        return;
    }
    const char *const rest = quick(bytes, end);
    if (rest == end)
        print_done();
    else
        interpret(rest, end);
}

void print_term_str(const char *text)
{
    size_t n = 0;
    while (text[n] != '\0')
        ++n;
    print_term(text, n);
}

void print_term_reset(void)
{
    if ((term.modes & SHAPED) != 0)
        print_cursor_shape(PRINT_CURSOR_UNDERLINE);
    if ((term.modes & CURSOR_HIDDEN) != 0)
        print_cursor_show();
    term = INITIAL;
    saved.valid = false;
}

} // extern "C"
