/* SPDX-License-Identifier: MIT */
/* The cursor, beside the console. On the VGA colour text screen it is
 * the blinking hardware cursor: the console never touches it, and it
 * stays where the BIOS left it unless the kernel moves it with these
 * calls. Each is a few writes to the CRT controller's ports, 0x3D4 and
 * 0x3D5; the kernel must let them through (ring 0 does).
 *
 * On a framebuffer (vgatext-fb.o with one attached) the console draws the
 * cursor itself, steady, hidden until print_cursor_show: the cell under
 * it keeps its glyph and colours, drawn inverted for a block, or with an
 * underline (its last two glyph rows) or a bar (its first pixel column)
 * in its foreground colour. Once shown it follows row and col: each call
 * that moves them draws it where the call leaves them, redrawing the cell
 * it left and the one it is on and no other, within the one draw of the
 * call; a full row's pending wrap shows it on the row's last cell. While
 * print_hold holds drawing, print_show draws it. Calls nested from
 * handlers or made on several CPUs never draw it outside the grid, and
 * once the outermost call returns it stands on the cursor. */
#pragma once

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_cursor_move vgatext_print_cursor_move
#define print_cursor_show vgatext_print_cursor_show
#define print_cursor_hide vgatext_print_cursor_hide
#define print_cursor_shape vgatext_print_cursor_shape
#endif

/* The cursor's shapes, as DECSCUSR numbers its steady ones. */
#define PRINT_CURSOR_BLOCK 2
#define PRINT_CURSOR_UNDERLINE 4
#define PRINT_CURSOR_BAR 6

#ifdef __cplusplus
extern "C" {
#endif

/* Moves the cursor to the console's row and col: the cell where the next
 * character goes, or, on a full row (col 80), that row's last cell. Values
 * out of bounds are taken as the nearest cell of the screen. On a
 * framebuffer, draws it there now, if it is shown. */
void print_cursor_move(void);

/* Shows the cursor, in its shape: at first an underline, on the text
 * screen scan lines 14 and 15 of the cell. */
void print_cursor_show(void);

/* Hides the cursor; print_cursor_show shows it again. */
void print_cursor_hide(void);

/* Sets the cursor's shape: PRINT_CURSOR_BLOCK, PRINT_CURSOR_UNDERLINE or
 * PRINT_CURSOR_BAR; any other value is an underline. The text screen has
 * no bar: there it is an underline. A hidden cursor stays hidden. */
void print_cursor_shape(int shape);

#ifdef __cplusplus
}
#endif
