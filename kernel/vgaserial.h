/* SPDX-License-Identifier: MIT */
/* A 16550 serial port as a second screen, beside the console: once
 * attached, every byte the console prints goes out on the port as well,
 * '\n' as CR LF, and each change of colour as one ANSI SGR sequence before
 * the next byte (30-37 and 40-47, 90-97 and 100-107 for the bright
 * colours), so that a terminal shows the screen's colours. It sets the
 * console's print_mirror; the kernel must let port I/O through (ring 0
 * does). Every wait for the transmitter is bounded: a UART that stops
 * answering loses bytes, and never hangs the kernel. There is no lock:
 * calls on several CPUs may interleave their bytes. */
#pragma once

#include <stdint.h>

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

#ifdef __cplusplus
}
#endif
