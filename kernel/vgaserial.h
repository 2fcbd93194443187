/* SPDX-License-Identifier: MIT */
/* A 16550 serial port as a second screen, beside the console: once
 * attached, every byte the console prints goes out on the port as well,
 * as the screen shows it: '\n' as CR LF, printable ASCII as itself, and
 * every other byte as its code page 437 glyph in UTF-8 (0x1B as U+2190,
 * 0xC4 as U+2500; 0x00 as a space, 0xFF as U+00A0), so that no printed
 * byte reaches the terminal as a control. Each change of colour goes out
 * as one ANSI SGR sequence before the next byte (30-37 and 40-47, 90-97
 * and 100-107 for the bright colours). Text whose cells a framebuffer
 * shows in a pen's own colours (vgatext.h's print_pen, as the terminal
 * layer gives it) goes out in them, as one SGR: 0; its attributes, in
 * this order, 4 (underline), 9 (a line through), 2 (dim), 8 (hidden); 7
 * where the foreground is the default background or the background the
 * default foreground, the two colours then given the other way round;
 * the foreground, as 30-37 and 90-97, 38;5;n for xterm's 256, 38;2;r;g;b
 * for 24 bits, 39 for the default; and the background, as 40-47 and
 * 100-107, 48;5;n, 48;2;r;g;b, 49. A pen of the cell's own two colours
 * of the 16, with no attribute, goes out as the 16; the next SGR of the
 * 16 after a pen's starts with 0. On one CPU, a byte, its colour
 * check and any SGR before it go out with interrupts held off, so that a
 * handler that prints comes before or after them, never between. It sets
 * the console's print_mirror_pen; the kernel must let port I/O through
 * (ring 0 does). Every wait for the transmitter is bounded: a UART that stops
 * answering loses bytes, and never hangs the kernel. There is no lock:
 * calls on several CPUs may interleave their bytes.
 *
 * That is the log mode. In the screen mode (print_serial_attach_screen)
 * the port shows the screen instead, on a terminal that reads ECMA-48 as
 * xterm does: see there. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_serial_attach vgatext_print_serial_attach
#define print_serial_detach vgatext_print_serial_detach
#define print_serial_result_name vgatext_print_serial_result_name
#define print_serial_attach_screen vgatext_print_serial_attach_screen
#define print_serial_redraw vgatext_print_serial_redraw
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What print_serial_attach says. */
enum {
    PRINT_SERIAL_ATTACHED = 0,
    PRINT_SERIAL_NO_UART = 1, /* nothing answers at the port: nothing is set */
    PRINT_SERIAL_SIZE = 2     /* a size of 0 by n, or past PRINT_SERIAL_SIZE_MAX */
};

/* The largest terminal, in columns and in rows, for the screen mode. */
#define PRINT_SERIAL_SIZE_MAX 1000

/* Checks that a UART answers at port (0x3F8 is COM1) through its scratch
 * register, sets it to 115200 baud, 8 data bits, no parity, 1 stop bit,
 * with its FIFOs on, and mirrors the console to it. */
int print_serial_attach(uint16_t port);

/* The screen mode: sets the UART up as print_serial_attach does, and the
 * console's print_screen_mirror (vgatext.h) instead of print_mirror, so
 * that the terminal at the other end, of columns by rows cells (0 and 0
 * for the grid's size, followed as it changes), shows the screen: first
 * all of it, drawn afresh, and then each change, as the sequences that
 * make it there. The terminal layer's cursor moves, erases, edits,
 * scroll regions and colours (vgaterm.h), the console's own text with
 * its wraps and scrolls, and ?25 h and l go out as CUP, CUF, CR LF, ED,
 * EL, ECH, ICH, DCH, DECSTBM with SU and SD, SGR of the 16 colours
 * (30-37, 90-97, 40-47, 100-107, and 0 once, at a redraw), and of the
 * pens a framebuffer shows cells in (print_cell_pen, vgatext.h), as the
 * log mode sends them, and ?25 h and l;
 * each cell's byte as its code page 437 glyph in UTF-8, as in the log
 * mode. Every sequence is written here from the numbers of the call that
 * made the change, never copied from what was printed: no byte given to
 * the console or the terminal reaches the other end as a control. A
 * terminal larger than the grid shows it at its top left, and a smaller
 * one the grid's top left. Each call's bytes go out whole: with
 * interrupts held off on its CPU, and a lock another CPU waits a bounded
 * time for; one that cannot have it gives its bytes up, and the next
 * call redraws the terminal. A call nested in another's cells and its
 * report to the mirror may leave the terminal showing the two changes
 * in the other order; print_serial_redraw draws it afresh. */
int print_serial_attach_screen(uint16_t port, size_t columns, size_t rows);

/* In the screen mode, draws the whole screen afresh on the terminal;
 * nothing otherwise. */
void print_serial_redraw(void);

/* Stops the mirror: print_mirror, print_mirror_pen and print_screen_mirror
 * are null again. */
void print_serial_detach(void);

/* What a result of print_serial_attach says, as a constant string:
 * "attached", "no UART", "bad size"; "unknown result" for any other
 * value. */
const char *print_serial_result_name(int result);

#ifdef __cplusplus
}
#endif
