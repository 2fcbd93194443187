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

/* GCC, and Clang from version 19, check the arguments of a literal format
 * as printf's (%b and %B as C23's binary, with every length modifier): a
 * %d given a string warns. Clang 15 and earlier do not know %b, and Clang
 * 16 warns of %lb and the other lengths with it, so under Clang before 19
 * nothing is checked: such a format would warn, and mislead the check of
 * the arguments after it. GCC's calls go through the macros below, which
 * keep -pedantic quiet about %b in C before C23; that needs variadic
 * macros (C99, C++11): under C89 and C++98 GCC checks nothing. */
#if defined(__clang__)
#if __clang_major__ >= 19
#define PRINT_FORMAT_CHECKED(string, first) __attribute__((__format__(__printf__, string, first)))
#endif
#elif defined(__GNUC__) &&                         \
    (defined(__cplusplus) ? __cplusplus >= 201103L \
                          : defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define PRINT_FORMAT_EXTENSION 1
#define PRINT_FORMAT_CHECKED(string, first) __attribute__((__format__(__printf__, string, first)))
#endif
#ifndef PRINT_FORMAT_CHECKED
#define PRINT_FORMAT_CHECKED(string, first)
#endif

/* The prefixed names (see vgatext.h). Under GCC, print_format and its
 * kin are called through the macros at the end, which name the prefixed
 * functions themselves. */
#ifdef VGATEXT_PREFIXED
#define print_vformat_to vgatext_print_vformat_to
#ifndef PRINT_FORMAT_EXTENSION
#define print_format vgatext_print_format
#define print_vformat vgatext_print_vformat
#define print_snformat vgatext_print_snformat
#define print_vsnformat vgatext_print_vsnformat
#endif
#define PRINT_FORMAT_NAME(name) vgatext_##name
#else
#define PRINT_FORMAT_NAME(name) name
#endif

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
 * the chunk.
 *
 * Every function here uses at most 384 bytes of stack, the console's or
 * the sink's own not counted: the frame of the call, the 32-character
 * chunk, and the one formatter all of them share. */
int PRINT_FORMAT_NAME(print_format)(const char *format, ...) PRINT_FORMAT_CHECKED(1, 2);
int PRINT_FORMAT_NAME(print_vformat)(const char *format, va_list args) PRINT_FORMAT_CHECKED(1, 0);

/* Formats into dest as snprintf does: at most size - 1 characters and a
 * NUL; with a size of 0 nothing is written, and dest may be null. A null
 * format writes an empty string and returns 0. */
int PRINT_FORMAT_NAME(print_snformat)(char *dest, size_t size, const char *format, ...)
    PRINT_FORMAT_CHECKED(3, 4);
int PRINT_FORMAT_NAME(print_vsnformat)(char *dest, size_t size, const char *format, va_list args)
    PRINT_FORMAT_CHECKED(3, 0);

#if defined(PRINT_FORMAT_EXTENSION)
/* Calls under __extension__, so that -pedantic does not hold %b and %B
 * against C before C23; the functions' addresses are as before. */
#define print_format(...) (__extension__ PRINT_FORMAT_NAME(print_format)(__VA_ARGS__))
#define print_vformat(...) (__extension__ PRINT_FORMAT_NAME(print_vformat)(__VA_ARGS__))
#define print_snformat(...) (__extension__ PRINT_FORMAT_NAME(print_snformat)(__VA_ARGS__))
#define print_vsnformat(...) (__extension__ PRINT_FORMAT_NAME(print_vsnformat)(__VA_ARGS__))
#endif

#ifdef __cplusplus
}
#endif
