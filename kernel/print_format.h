// SPDX-License-Identifier: MIT
// Formatted output for kernels, beside the text console: printf's integer,
// character, string and pointer conversions, byte for byte as the C
// library prints them, with no library beneath and no floating point.
//
// Conversions: %c %s %d %i %u %x %X %o %p %%, with the flags - 0 + space #,
// a width and a precision (digits or *), and for the integer conversions
// the length modifiers hh h l ll z j t. A negative * width left-justifies;
// a negative * precision counts as none. %s of a null pointer prints
// "(null)", or nothing under a precision below 6; %p of one, "(nil)".
//
// Bad input is safe and visible: any other conversion (%n, which would
// write through a pointer, the floating-point ones, wide %lc and %ls) is
// printed as written and takes no argument, as is a directive cut short by
// the end of the format; a null format prints nothing. Nothing is read
// past a string's terminating NUL, or past a %s precision.
#pragma once

#include <stdarg.h>

#ifdef __cplusplus
extern "C" {
#endif

// Where formatted characters go, one at a time, with the caller's context.
typedef void (*print_sink)(char character, void *context);

// Formats into sink: the one formatter the functions below share, for a
// serial port, a string or any other destination.
void print_vformat_to(print_sink sink, void *context, const char *format, va_list args);

// Formats onto the console as print_char would write each character, so
// that wrapping, newlines, scrolling and the current colour behave as for
// print_str. The text reaches the console 32 characters at a time, through
// print_text, to be stored four cells to an access. The chunk lives on
// their stack, and is why they use up to 320 bytes of it rather than 256.
void print_format(const char *format, ...) __attribute__((format(printf, 1, 2)));
void print_vformat(const char *format, va_list args) __attribute__((format(printf, 1, 0)));

#ifdef __cplusplus
}
#endif
