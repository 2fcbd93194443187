/* SPDX-License-Identifier: MIT */
/* The blinking hardware cursor of the VGA colour text screen, beside the
 * console: the console never touches it, and it stays where the BIOS left
 * it unless the kernel moves it with these calls. Each is a few writes to
 * the CRT controller's ports, 0x3D4 and 0x3D5; the kernel must let them
 * through (ring 0 does). On a framebuffer there is no such cursor, and
 * the calls do nothing anyone sees. */
#pragma once

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_cursor_move vgatext_print_cursor_move
#define print_cursor_show vgatext_print_cursor_show
#define print_cursor_hide vgatext_print_cursor_hide
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Moves the cursor to the console's row and col: the cell where the next
 * character goes, or, on a full row (col 80), that row's last cell. Values
 * out of bounds are taken as the nearest cell of the screen. */
void print_cursor_move(void);

/* Shows the cursor as an underline, scan lines 14 and 15 of the cell. */
void print_cursor_show(void);

/* Hides the cursor; print_cursor_show shows it again. */
void print_cursor_hide(void);

#ifdef __cplusplus
}
#endif
