/* SPDX-License-Identifier: MIT */
/* A 16550 serial port as a second screen, beside the console: once
 * attached, every byte the console prints goes out on the port as well,
 * as the screen shows it: '\n' as CR LF, printable ASCII as itself, and
 * every other byte as its code page 437 glyph in UTF-8 (0x1B as U+2190,
 * 0xC4 as U+2500; 0x00 as a space, 0xFF as U+00A0), so that no printed
 * byte reaches the terminal as a control. Each change of colour goes out
 * as one ANSI SGR sequence before the next byte (30-37 and 40-47, 90-97
 * and 100-107 for the bright colours). On one CPU, a byte, its colour
 * check and any SGR before it go out with interrupts held off, so that a
 * handler that prints comes before or after them, never between. It sets
 * the console's print_mirror; the kernel must let port I/O through (ring 0
 * does). Every wait for the transmitter is bounded: a UART that stops
 * answering loses bytes, and never hangs the kernel. There is no lock:
 * calls on several CPUs may interleave their bytes. */
#pragma once

#include <stdint.h>

#ifdef VGATEXT_PREFIXED /* see vgatext.h */
#define print_serial_attach vgatext_print_serial_attach
#define print_serial_detach vgatext_print_serial_detach
#define print_serial_result_name vgatext_print_serial_result_name
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* What print_serial_attach says. */
enum {
    PRINT_SERIAL_ATTACHED = 0,
    PRINT_SERIAL_NO_UART = 1 /* nothing answers at the port: nothing is set */
};

/* Checks that a UART answers at port (0x3F8 is COM1) through its scratch
 * register, sets it to 115200 baud, 8 data bits, no parity, 1 stop bit,
 * with its FIFOs on, and mirrors the console to it. */
int print_serial_attach(uint16_t port);

/* Stops the mirror: print_mirror is null again. */
void print_serial_detach(void);

/* What a result of print_serial_attach says, as a constant string:
 * "attached", "no UART"; "unknown result" for any other value. */
const char *print_serial_result_name(int result);

#ifdef __cplusplus
}
#endif
