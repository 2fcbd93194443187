/* SPDX-License-Identifier: MIT */
/* Text console for the 80x25 VGA colour text screen.
 *
 * All state is statically initialised: call any operation at any time, no
 * set-up first. A call made while another is in progress, from an
 * interrupt, fault or panic handler, never writes outside the 80x25 screen
 * and leaves row and col within their bounds; its text may be overwritten
 * when the interrupted call goes on from the cursor it had, but a handler
 * that never returns keeps its text on the screen. Calls made at the same
 * time on several CPUs likewise never write outside the screen and leave
 * row and col within their bounds; their lines may interleave. There is
 * no lock, so none can deadlock. */
#pragma once

#include <stddef.h>
#include <stdint.h>

/* Names that cannot clash. With VGATEXT_PREFIXED defined before the first
 * include, these headers declare the names of the prefixed archives
 * (pkg-config vgatext-prefixed or vgatext-fb-prefixed), in which every
 * symbol starts with vgatext_. The print_ names are still written as they
 * are, as macros for the prefixed ones; buffer, row, col, color, Char and
 * clear_row, which a kernel may well have of its own, are declared only
 * with the prefix: vgatext_buffer, vgatext_row, and so on. */
#ifdef VGATEXT_PREFIXED
#define VGATEXT_NAME(name) vgatext_##name
#define print_clear vgatext_print_clear
#define print_newline vgatext_print_newline
#define print_char vgatext_print_char
#define print_str vgatext_print_str
#define print_text vgatext_print_text
#define print_set_color vgatext_print_set_color
#define print_mirror vgatext_print_mirror
#define print_screen_mirror vgatext_print_screen_mirror
#define print_columns vgatext_print_columns
#define print_rows vgatext_print_rows
#define print_glyphs vgatext_print_glyphs
#define print_glyph_code vgatext_print_glyph_code
#define print_erase vgatext_print_erase
#define print_move vgatext_print_move
#define print_scroll_up vgatext_print_scroll_up
#define print_scroll_down vgatext_print_scroll_down
#define print_show vgatext_print_show
#define print_hold vgatext_print_hold
#define print_done vgatext_print_done
#define print_drawn_cursor vgatext_print_drawn_cursor
#define print_pen vgatext_print_pen
#define print_set_palette vgatext_print_set_palette
#define print_set_colors vgatext_print_set_colors
#define print_mirror_pen vgatext_print_mirror_pen
#define print_mirrored vgatext_print_mirrored
#define print_cell_pen vgatext_print_cell_pen
#else
#define VGATEXT_NAME(name) name
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The standard 16-colour text-mode palette, in hardware order. */
enum {
    PRINT_COLOR_BLACK = 0,
    PRINT_COLOR_BLUE = 1,
    PRINT_COLOR_GREEN = 2,
    PRINT_COLOR_CYAN = 3,
    PRINT_COLOR_RED = 4,
    PRINT_COLOR_MAGENTA = 5,
    PRINT_COLOR_BROWN = 6,
    PRINT_COLOR_LIGHT_GRAY = 7,
    PRINT_COLOR_DARK_GRAY = 8,
    PRINT_COLOR_LIGHT_BLUE = 9,
    PRINT_COLOR_LIGHT_GREEN = 10,
    PRINT_COLOR_LIGHT_CYAN = 11,
    PRINT_COLOR_LIGHT_RED = 12,
    PRINT_COLOR_PINK = 13,
    PRINT_COLOR_YELLOW = 14,
    PRINT_COLOR_WHITE = 15
};

/* One screen cell as the display reads it: the glyph byte, then the
 * attribute (foreground in bits 0-3, background in bits 4-7). */
typedef struct VGATEXT_NAME(Char) {
    uint8_t character;
    uint8_t color;
} VGATEXT_NAME(Char);

/* clang-tidy 14 takes these declarations for definitions with dynamic
 * initialisers; they are defined, statically, in vgatext.cpp. */
/* NOLINTBEGIN(bugprone-dynamic-static-initializers) */

/* First of the 80x25 cells, row-major; 0xB8000 until the kernel assigns
 * another address. Every later operation goes through the new address. */
extern VGATEXT_NAME(Char) * VGATEXT_NAME(buffer);
/* Cursor column, 0..80; 80 means the row is full and the next printable
 * character first moves to the next row. */
extern size_t VGATEXT_NAME(col);
/* Cursor row, 0..24. */
extern size_t VGATEXT_NAME(row);
/* Attribute for every character written and row cleared from now on;
 * starts as 0x0F, white on black. */
extern uint8_t VGATEXT_NAME(color);
/* A second destination for what is printed (a serial port, a log ring),
 * null until the kernel sets it. Every operation that prints calls it once,
 * read once per call, with the bytes it printed, in order, and the colour
 * it printed them in: print_char's byte, print_str's string (not its NUL),
 * print_text's text, and "\n" for print_newline; nothing for no bytes. The
 * bytes are the caller's: a deferred wrap adds nothing, and print_clear and
 * clear_row send nothing. It is called once the cells are stored, before a
 * framebuffer draws them, and a call nested in it may print and call it
 * again. */
extern void (*print_mirror)(const char *text, size_t length, uint8_t color);
/* A mirror of the screen rather than of the text (vgaserial.h's screen
 * mode), null until the kernel sets it; independent of print_mirror,
 * which is still called as it says. Every call that stores cells tells
 * it, once the cells are stored and before a framebuffer draws them,
 * what it did, each place within the grid:
 * - text: print_char's byte, print_str's string and print_text's text,
 *   and "\n" for print_newline, from the cursor the call started at
 *   (column print_columns for a full row), as the console's rules lay
 *   them out;
 * - glyphs, erase, move, scroll: the cell operations, with the counts
 *   they acted on (cut to the grid: glyphs' count is what it stored,
 *   erase's never past the grid's last cell, move's as many as fit on
 *   the row, scroll's end at most print_rows and lines at most end -
 *   top); clear_row and print_clear as an erase of their rows;
 * - cursor: the terminal (vgaterm.h) at the end of each call, with its
 *   cursor and whether ?25l hides it;
 * - redraw: every cell may have changed (a framebuffer or grid
 *   attached, the text copied in).
 * Each call reads the pointer once. */
typedef struct PrintScreenMirror {
    void (*text)(size_t row, size_t col, const char *text, size_t length, uint8_t color);
    void (*glyphs)(size_t row, size_t col, const char *glyphs, size_t count, uint8_t color);
    void (*erase)(size_t row, size_t col, size_t count, uint8_t color);
    void (*move)(size_t row, size_t to, size_t from, size_t count);
    void (*scroll)(size_t top, size_t end, size_t lines, int down, uint8_t color);
    void (*cursor)(size_t row, size_t col, int hidden);
    void (*redraw)(void);
} PrintScreenMirror;
extern const PrintScreenMirror *print_screen_mirror;
/* The grid's size in cells, for laying out text: 80 and 25 on the text
 * screen, and on a framebuffer until a grid of another size is attached
 * (vgatext-fb.h). Read-only: only attaching changes them, and volatile,
 * so that a caller reads them again after it attaches. */
#ifndef VGATEXT_GRID_SIZE
#define VGATEXT_GRID_SIZE const volatile
#endif
extern VGATEXT_GRID_SIZE size_t print_columns;
extern VGATEXT_GRID_SIZE size_t print_rows;
/* NOLINTEND(bugprone-dynamic-static-initializers) */

/* Fills row 0..24 with spaces in the current colour; a row of 25 or more
 * writes nothing. The cursor is not touched. */
void VGATEXT_NAME(clear_row)(size_t row);

/* Fills all 25 rows with spaces in the current colour. The cursor stays
 * where it was, so output continues at its old position. */
void print_clear(void);

/* Moves the cursor to column 0 of the next row. On row 24 it instead scrolls
 * every row up by one (row 0 is lost, cells keep their attributes), blanks
 * row 24 in the current colour and stays on row 24. */
void print_newline(void);

/* '\n' performs a newline and writes nothing. Every other byte, control
 * bytes and 0x00 included, is stored as a glyph in the current colour at the
 * cursor, which advances one column; on a full row (column 80) a newline
 * comes first. */
void print_char(char character);

/* Writes each byte of the NUL-terminated string as print_char does. The
 * string is only read, and not past its NUL. */
void print_str(const char *str);

/* Writes each of the length bytes of text as print_char does, NUL
 * included: for text that is counted rather than terminated, such as a log
 * ring's. The text is only read. */
void print_text(const char *text, size_t length);

/* Sets the colour to foreground + 16 * background, cut to 8 bits. Values are
 * not masked: a foreground above 15 carries into the background bits. */
void print_set_color(uint8_t foreground, uint8_t background);

/* Cell operations, for a layer that keeps a cursor of its own, such as
 * the terminal (vgaterm.h). Each works at the place it is given, in the
 * current colour, and moves no cursor; a place past the grid changes
 * nothing. With PRINT_HELD in flags, a framebuffer draws nothing when the
 * call returns: print_show draws what such calls stored, as does the next
 * call made without it, a handler's included. On the text screen, which
 * shows each store, the flag changes nothing. */
#define PRINT_HELD 1u
/* For print_glyphs: stop at the first byte that is not printable ASCII
 * (0x20-0x7E), as a layer that interprets the others wants. */
#define PRINT_PRINTABLE 2u
/* For print_glyphs, print_erase and the scrolls: on a framebuffer, each
 * cell stored also takes the colours of print_pen (below), and a glyph
 * its attributes too; on the text screen, `color` alone, as without
 * it. */
#define PRINT_PEN 4u

/* Stores the length bytes of glyphs from column col of row row, each as
 * its glyph ('\n' and NUL too), up to the row's end (or, with
 * PRINT_PRINTABLE, the first byte that is not printable ASCII), and
 * returns how many it stored. The mirror gets those bytes, as
 * print_text's. */
size_t print_glyphs(size_t row, size_t col, const char *glyphs, size_t length, unsigned flags);

/* For a layer that decodes Unicode, as the terminal does, a character
 * that code page 437 lacks: stores `glyph` at column col of row row as
 * print_glyphs stores one byte (buffer, the mirror and the text screen
 * get that byte), and on a framebuffer whose font has a Unicode table
 * (vgatext-fb.h's print_set_font) the cell shows the font's glyph for
 * the character `code` instead, or the font's replacement glyph where it
 * has none, for as long as it holds what this stored (print_move and
 * the scrolls take it along with the cell, as they take a pen's look).
 * Returns 1, or 0 past the grid. */
size_t print_glyph_code(size_t row, size_t col, char glyph, uint32_t code, unsigned flags);

/* Fills count cells from column col of row row on, in reading order and
 * into the rows below, with spaces; it stops at the grid's last cell. */
void print_erase(size_t row, size_t col, size_t count, unsigned flags);

/* Copies count cells of row row, from column from on, to column to on,
 * as through a buffer (the two may overlap), as many as fit on the row
 * from both; the cells it does not overwrite keep theirs. */
void print_move(size_t row, size_t to, size_t from, size_t count, unsigned flags);

/* Scrolls the rows from top up to, not including, end (cut to the grid)
 * up by lines: each takes the cells of the row lines below it, and the
 * last lines rows of the range are filled with spaces. lines as large as
 * the range fills all of it. print_scroll_down moves them down, and fills
 * the first lines rows. */
void print_scroll_up(size_t top, size_t end, size_t lines, unsigned flags);
void print_scroll_down(size_t top, size_t end, size_t lines, unsigned flags);

/* Holds all drawing: from here until print_show, every call of the
 * console and of the terminal (vgaterm.h), a handler's and another CPU's
 * included, stores its cells and draws nothing, and a framebuffer is
 * left as it was. For a log of a call a line, which would otherwise draw
 * each line, scroll and all: hold it, and show from the timer tick
 *     void on_tick(void) { print_show(); print_hold(); }
 * and the screen is drawn once a tick, each pixel at most once, however
 * fast the kernel prints. Attaching a framebuffer while drawing is held
 * clears it, and print_show draws its cells. A hold and a show made at
 * the same moment (on two CPUs, or one interrupting the other) may leave
 * drawing held, or not, until the next print_hold or print_show, which
 * holds or shows as it says. On the text screen,
 * which shows each store, it changes nothing. */
void print_hold(void);

/* Ends print_hold's hold and draws, once, every cell stored since it was
 * last drawn (by held calls, or by calls with PRINT_HELD), each pixel at
 * most once; then calls draw as they go again. It draws at once from any
 * context: a panic or fault handler that prints its message and calls
 * print_show has it on the screen, whatever hold or drawing it
 * interrupted. Nothing else to do on the text screen. */
void print_show(void);

/* The end of a layer's call whose cell operations passed PRINT_HELD:
 * draws what they stored, as the next call made without PRINT_HELD
 * would, so nothing while print_hold holds drawing. The terminal ends
 * each call with it. */
void print_done(void);

/* For the cursor companion (vgacursor.h): the cursor a console draws
 * itself, as a framebuffer's does. `shown` says whether it is shown (1)
 * or hidden (0), and `shape` its shape (PRINT_CURSOR_*); a negative value
 * keeps either as it is. A framebuffer's console draws it so at once,
 * where row and col are, and at each call from then on. Returns 1 where
 * the console draws the cursor, and 0 where the hardware shows it: on
 * the text screen, and on vgatext-fb.o before a framebuffer is attached,
 * which keeps the setting for the framebuffer it attaches. */
int print_drawn_cursor(int shown, int shape);

/* Colours beyond the 16, as a framebuffer shows them: a palette index
 * (0-15 the PRINT_COLOR_* colours, 16-231 xterm's 6x6x6 cube, 232-255
 * its greys), PRINT_DEFAULT_FOREGROUND or PRINT_DEFAULT_BACKGROUND (the
 * palette's default colours), or PRINT_RGB(red, green, blue), each of 8
 * bits, shown at the framebuffer's depth as its channels round it. */
#define PRINT_RGB(red, green, blue) \
    (0x1000000u | (uint32_t)(red) << 16 | (uint32_t)(green) << 8 | (uint32_t)(blue))
#define PRINT_DEFAULT_FOREGROUND 256u
#define PRINT_DEFAULT_BACKGROUND 257u

/* The pen's attributes: an underline (the glyph's last row of pixels),
 * a line through it (its middle row: row height / 2, counting the top
 * row 0), half the foreground's intensity,
 * and hidden (the cell shows its background alone). */
#define PRINT_UNDERLINE 1u
#define PRINT_STRIKE 2u
#define PRINT_DIM 4u
#define PRINT_HIDDEN 8u

/* The pen: the colours and attributes the cell operations store with
 * PRINT_PEN, read by each such operation, as `color` is. A glyph is
 * stored with all of them, a space that print_erase or a scroll stores
 * with its colours alone. A colour that is neither PRINT_RGB nor an
 * index is the default. At first, and after print_set_color, the
 * colours of `color`, no attribute (a kernel that sets `color` itself
 * sets this too). The terminal (vgaterm.h) sets both at each SGR: its
 * cells take the nearest of the 16 in `color`, which the text screen
 * shows and `buffer` holds. */
typedef struct PrintPen {
    uint32_t foreground, background;
    uint32_t attributes; /* PRINT_UNDERLINE and the others */
} PrintPen;
/* NOLINTNEXTLINE(bugprone-dynamic-static-initializers) */
extern PrintPen print_pen;

/* print_mirror with the pen the cells took: null until the kernel sets
 * it; where it is set, every operation calls it instead of print_mirror,
 * with the same bytes and colour, and `pen` null where the cells show
 * `color` alone (on the text screen always, and for the operations
 * without PRINT_PEN), or else the colours and attributes they show, as
 * print_pen names them. A pen whose colours are those of `color`, with
 * no attribute, may be given or null. The pen is the operation's, gone
 * once the call returns. vgaserial.h's log mode sets it. */
/* NOLINTNEXTLINE(bugprone-dynamic-static-initializers) */
extern void (*print_mirror_pen)(const char *text, size_t length, uint8_t color,
                                const PrintPen *pen);

/* Hands text to print_mirror_pen or print_mirror as print_erase with
 * these flags (PRINT_PEN) would its blanks, in the pen's colours alone,
 * storing nothing: for a layer whose moves stand for text in a log, as
 * the terminal's tabs and newlines do. */
void print_mirrored(const char *text, size_t length, unsigned flags);

/* The pen cell (row, col) shows, as print_pen names it: 1, and the pen
 * in *pen, where a framebuffer shows the cell in a pen's colours (as a
 * PRINT_PEN operation stored it, while it holds what that stored, a
 * blank's without attributes); 0, *pen unchanged, where it shows
 * `color`'s alone: on the text screen always, past the grid, and for a
 * pen of the cell's own two colours of the 16. vgaserial.h's screen mode
 * reads it. */
int print_cell_pen(size_t row, size_t col, PrintPen *pen);

/* The palette that colour indexes name: entries 0 to 255, and the
 * default foreground and background, PRINT_DEFAULT_FOREGROUND and
 * PRINT_DEFAULT_BACKGROUND. Sets an entry to rgb, 0xRRGGBB, or back to
 * its first colour with PRINT_PALETTE_RESET; returns 1, or 0 for an
 * index past them, when nothing changes. At first: the 16 text-mode
 * colours, xterm's cube and greys, light grey on black. On a framebuffer
 * the cells that show an entry that changes are drawn again, and no
 * other: before the call returns, or with PRINT_HELD in flags as the
 * cell operations draw. The palette stays through every attach. The
 * text screen shows its own 16: the call changes nothing there but the
 * palette a framebuffer attached later shows. */
#define PRINT_PALETTE_RESET 0x1000000u
int print_set_palette(unsigned index, uint32_t rgb, unsigned flags);

/* The 16 colours, indexed by PRINT_COLOR_*, and the default foreground
 * and background, at once: as print_set_palette of each, drawn once. */
void print_set_colors(const uint32_t colors[16], uint32_t foreground, uint32_t background);

#ifdef __cplusplus
}
#endif
