/* SPDX-License-Identifier: MIT */
/* Formatted output for kernels, beside the text console: printf's integer,
 * character, string and pointer conversions, byte for byte as the C
 * library prints them, with no library beneath and no floating point.
 *
 * Conversions: %c %s %d %i %u %x %X %o %b %B %p %%, with the flags - 0 +
 * space #, a width and a precision (digits or *), and for the integer
 * conversions the length modifiers hh h l ll z j t. %b and %B are C23's
 * binary, as glibc prints them: '#' gives 0b or 0B before a value that is
 * not 0. A negative * width left-justifies; a negative * precision counts
 * as none. %s of a null pointer prints "(null)", or nothing under a
 * precision below 6; %p of one, "(nil)".
 *
 * Bad input is safe and visible: any other conversion (%n, which would
 * write through a pointer, the floating-point ones, wide %lc and %ls) is
 * printed as written and takes no argument, as is a directive cut short by
 * the end of the format; a null format prints nothing. Nothing is read
 * past a string's terminating NUL, or past a %s precision. */
#pragma once

#include <stdarg.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Each function returns the number of characters it produced, as printf
 * does: for print_snformat and print_vsnformat, all those the whole output
 * has, whether or not they fit. Past INT_MAX (C's printf fails there) the
 * count stays at INT_MAX, and the output is produced in full all the same. */

/* Where formatted characters go, one at a time, with the caller's context. */
typedef void (*print_sink)(char character, void *context);

/* Formats into sink: the one formatter the functions below share, for a
 * serial port, a string or any other destination. */
int print_vformat_to(print_sink sink, void *context, const char *format, va_list args);

/* Formats onto the console as print_char would write each character, so
 * that wrapping, newlines, scrolling and the current colour behave as for
 * print_str. The text reaches the console through print_text, to be
 * stored four cells to an access: literal text and strings too long for a
 * 32-character chunk straight from where they are, the rest gathered in
 * the chunk. The chunk lives on their stack, and is why they use up to
 * 320 bytes of it rather than 256. */
int print_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
int print_vformat(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

/* Formats into dest as snprintf does: at most size - 1 characters and a
 * NUL; with a size of 0 nothing is written, and dest may be null. A null
 * format writes an empty string and returns 0. */
int print_snformat(char *dest, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int print_vsnformat(char *dest, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

#ifdef __cplusplus
}
#endif
