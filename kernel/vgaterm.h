/* SPDX-License-Identifier: MIT */
/* A terminal on the console: the escape sequences and UTF-8 that programs
 * write (a shell, ls --color, a text UI), interpreted over vgatext.o or
 * vgatext-fb.o, on whatever grid is attached. The console itself still
 * takes every byte but '\n' as a glyph; this layer is what a kernel calls
 * instead, for the text it wants interpreted.
 *
 * The cursor is the console's row and col, a full row's pending wrap
 * included, and the colour its color: a kernel may mix print_term with
 * the console's own calls. A pending wrap ends at any move of the cursor
 * (CR, LF, BS, the CSI moves, ESC D, E and M) but ESC 8 and CSI u, which
 * restore the one saved; HT, the erases, the edits and SGR keep it, as
 * xterm's do. Every cell goes through the console's operations, never
 * through buffer; the mirror gets the text with its colours, a "\n"
 * for each newline and, for each HT, the spaces its move took, so that
 * a log shows the text at its stops; never the sequences. A screen
 * mirror (print_screen_mirror, vgatext.h) gets what the cell operations
 * did and, at the end of each call, the cursor and whether ?25l hides
 * it: the serial companion's screen mode shows the screen from them.
 *
 * What it does:
 * - C0: CR; LF, VT and FF as a newline (column 0 too, as a tty's output
 *   processing gives); BS, never erasing, never to the row above; HT, to
 *   the next multiple of 8, never past the last column; BEL, NUL and
 *   DEL ignored; CAN and SUB end a sequence in progress, and ESC starts
 *   another. Any other control inside a sequence acts, and the sequence
 *   goes on after it.
 * - ESC 7 and 8 (save and restore the cursor, a pending wrap included,
 *   its colours and character set), ESC c (reset and clear), ESC D, E and
 *   M (index, next line, reverse index), ESC ( 0 and ESC ( B (DEC line
 *   drawing, shown with code page 437's box glyphs, and back; ESC ( with
 *   any other final, a national set, is ASCII), ESC % @ and ESC % G
 *   (8-bit mode, in which bytes 0x80-0xFF are code page 437 glyphs, and
 *   back to UTF-8).
 * - ESC c resets the layer as print_term_reset does, clears the screen
 *   to the default colours (light grey on black on the text screen), sets
 *   the colour and the pen to them and homes the cursor.
 * - CSI: CUU CUD CUF CUB CNL CPL CHA HPA HPR VPA VPR CUP HVP (HPR and VPR
 *   move as CUF and CUD); ED and EL 0, 1, 2, ECH; ICH DCH IL DL; REP (the
 *   last character this layer showed, shown n times more, as text; none
 *   before the first or after a reset); SU SD and DECSTBM (a scroll
 *   region); DECSCUSR (CSI n SP q: 0 to 2 a block, 3 and 4 an
 *   underline, 5 and 6 a bar, through vgacursor.o's print_cursor_shape,
 *   steady, as a framebuffer draws it; the text screen's hardware has no
 *   bar, and shows an underline); DSR 5 and 6 and DA, answered through
 *   print_term_reply (the position counted from 1, a full row's pending
 *   wrap as its last column); the modes ?7 (autowrap; with it off, the
 *   glyphs past the row's end overwrite its last column) and ?25 (the
 *   cursor, through vgacursor.o: the text screen's hardware cursor, or
 *   the one a framebuffer draws; from ?25h on, until ?25l, each call, an
 *   empty one included, leaves it on the cursor); s and u, as
 *   ESC 7 and 8. A missing or zero parameter is the default; past the
 *   grid's edge is its edge. Erases, and the rows a scroll brings in,
 *   are spaces in the colours in force, with no attribute.
 * - The scroll region: DECSTBM sets it and homes the cursor; a top not
 *   above its bottom is refused, a bottom past the grid is its last row,
 *   and no parameter is the whole grid. LF, IND and a wrap on its bottom
 *   row scroll the region alone, as RI on its top row does down, and SU
 *   and SD scroll it wherever the cursor is; on a row below the region,
 *   LF goes down to the grid's last row and does not scroll. CUU
 *   and CPL stop at the region's top from any row at or below it, CUD,
 *   VPR and CNL at its bottom from any row at or above it. IL and DL
 *   act on the cursor's row and those below it to the region's end, and
 *   move the cursor to column 0; outside the region they do nothing.
 * - SGR 0; 1 and 22, bold; 7 and 27, reverse; 30-37, 90-97 and 39 (the
 *   default foreground), 40-47, 100-107 and 49 (the default background);
 *   38;5;n and 48;5;n (xterm's 256 colours), 38;2;r;g;b and 48;2;r;g;b.
 *   On a framebuffer each shows as itself, through print_pen (vgatext.h):
 *   the palette's colours, the defaults its default colours, 24-bit ones
 *   as the framebuffer's channels round them; bold brightens the 8 base
 *   colours alone (30-37, or 38;5 of 0-7), as xterm does; 4 and 21
 *   (underline), 24; 9 and 29 (a line through); 2 (half intensity) and 22;
 *   8 and 28 (hidden). On the text screen, and in `color` and `buffer`
 *   everywhere, the nearest of the 16, bold brightening any under 8 (the
 *   default foreground to white), as the Linux console shows it, and no
 *   attribute. ITU T.416's colon forms are read as xterm reads them: a
 *   colon joins sub-parameters to the parameter before them, so 38:5:n,
 *   38:2:r:g:b and 38:2:id:r:g:b (a colour space first) are the same
 *   colours, 4:0 ends an underline and 4:1 to 4:5 start one, and any
 *   other parameter's sub-parameters are ignored with it. 3 and 23
 *   (italic), 5, 6 and 25 (blink) are read and ignored, as are other SGR
 *   parameters.
 * - OSC 4;n;colour (palette entry n, as xterm numbers them, several pairs
 *   in one), OSC 104 (the entries given, or all, back to their first
 *   colours), OSC 10 and 11 (the default foreground and background; 11
 *   may follow 10's colour in one), OSC 110 and 111 (reset them), through
 *   print_set_palette: a colour as rgb:R/G/B or #RGB, 1 to 4 hex digits
 *   a channel, as X11 reads them. A name, a query (?) and a string past
 *   256 bytes change nothing. The cells that show an entry are drawn
 *   again with the call.
 * - Everything else is consumed and ignored, none of its bytes shown:
 *   other OSC, DCS, SOS, PM and APC strings up to ST or BEL (an ESC that
 *   is not ST ends the string and starts a sequence), unknown finals and
 *   private parameters. Parameters past the 16th are ignored, values past
 *   65535 taken as 65535, and a sequence or string longer than
 *   PRINT_TERM_SEQUENCE_MAX bytes ends there: what follows is text. A
 *   byte of 0x80 and up inside an escape or CSI sequence ends it, and
 *   neither it nor the rest of its UTF-8 character is shown, as in
 *   xterm.
 * - UTF-8: a character code page 437 has is shown as its glyph, any other
 *   as PRINT_TERM_REPLACEMENT; malformed input (an overlong form, a
 *   surrogate, a value past U+10FFFF, a lead byte without its
 *   continuation) shows one PRINT_TERM_REPLACEMENT for each maximal bad
 *   part, as Unicode recommends. C1 controls (U+0080-U+009F) are ignored.
 *   On a framebuffer whose font has a Unicode table (vgatext-fb.h's
 *   print_set_font), each character the table lists is shown as its
 *   glyph, and a replacement as the font's U+FFFD (print_glyph_code);
 *   the cells hold PRINT_TERM_REPLACEMENT for them.
 *
 * One draw a call: on a framebuffer, a print_term call draws once, when
 * it ends (through print_done), however many lines, colours and moves it
 * holds, each pixel at most once; while print_hold holds drawing, it
 * draws nothing, and print_show draws what it stored. To draw a group of
 * its own console calls once, a kernel makes them one print_term call
 * (SGR for print_set_color, CUP for setting row and col), holds them
 * with print_hold and ends with print_show, or passes PRINT_HELD to the
 * cell operations and ends with print_done (vgatext.h). The console's
 * other calls draw before they return, unless held, so that a handler's
 * text is shown.
 *
 * Calls nested in another (from a handler), or made on several CPUs at
 * once, never write outside the grid or this layer's and the console's
 * data, and leave row and col within their bounds; a handler's call
 * draws what it printed before it returns. Each call works on its own
 * copy of the layer's state and stores it when it ends, so a sequence
 * that another call interrupts may come out garbled, and nothing more.
 * A call uses at most 560 bytes of stack of its own, and the console's
 * beneath it (800 on a framebuffer): 1,360 in all. */
#pragma once

#include <stddef.h>

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_term vgatext_print_term
#define print_term_str vgatext_print_term_str
#define print_term_reset vgatext_print_term_reset
#define print_term_reply vgatext_print_term_reply
#endif

/* The glyph shown for a character code page 437 lacks and for malformed
 * UTF-8: 0xFE, a black square (U+25A0). */
#define PRINT_TERM_REPLACEMENT 0xFE
/* The longest escape sequence or string, in bytes, ESC included. */
#define PRINT_TERM_SEQUENCE_MAX 4096

#ifdef __cplusplus
extern "C" {
#endif

/* Interprets and prints the length bytes; a sequence or a UTF-8
 * character may end in a later call. */
void print_term(const char *bytes, size_t length);

/* The same for a NUL-terminated string, which is only read. */
void print_term_str(const char *text);

/* Back to the layer's initial state: text, UTF-8, ASCII, the default
 * colours for the next SGR, autowrap on, no scroll region, nothing saved,
 * no character for REP, and the cursor shown again where ?25l hid it and
 * an underline again where DECSCUSR shaped it (through vgacursor.o), as
 * xterm's reset shows its cursor. The
 * screen, the cursor and the colour are left as they are (see ESC c). */
void print_term_reset(void);

/* Where the answers to DSR and DA go (ESC [ row ; col R, ESC [ 0 n,
 * ESC [ ? 6 c): null at first, and then they are dropped. It is called
 * from inside print_term, read once for each answer. */
/* NOLINTNEXTLINE(bugprone-dynamic-static-initializers): see vgatext.h */
extern void (*print_term_reply)(const char *bytes, size_t length);

#ifdef __cplusplus
}
#endif
