/* SPDX-License-Identifier: MIT */
/* The formatter through its header from plain C: a string sink, as a C
 * kernel would write one for its serial port. */

#include <stddef.h>

#include "print_format.h"

struct text {
    char bytes[64];
    size_t used;
};

static void into_text(char character, void *context)
{
    struct text *t = context;
    if (t->used + 1 < sizeof t->bytes)
        t->bytes[t->used++] = character;
    t->bytes[t->used] = '\0';
}

static int format_into(struct text *t, const char *format, ...)
{
    int n;
    va_list args;
    va_start(args, format);
    n = print_vformat_to(into_text, t, format, args);
    va_end(args);
    return n;
}

/* Into a string, through the va_list form, as a C kernel's own snprintf
 * would be written. */
static int cut_into(char *dest, size_t size, const char *format, ...)
{
    int n;
    va_list args;
    va_start(args, format);
    n = print_vsnformat(dest, size, format, args);
    va_end(args);
    return n;
}

/* Formats a line through a sink, then its count and a line cut short
 * into a string; returns the whole. */
const char *c_format_check(void)
{
    static struct text t;
    char cut[6];
    int n;
    t.used = 0;
    t.bytes[0] = '\0';
    n = format_into(&t, "%s %d %#x %5.2s|", "c", -7, 255u, "kernel");
    n = cut_into(cut, sizeof cut, "%d c %d %s", n - 7, -7, "and more");
    format_into(&t, " %s %d", cut, n);
    return t.bytes;
}
