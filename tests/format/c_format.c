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

static void format_into(struct text *t, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_vformat_to(into_text, t, format, args);
    va_end(args);
}

/* Formats a line; returns it. */
const char *c_format_check(void)
{
    static struct text t;
    t.used = 0;
    t.bytes[0] = '\0';
    format_into(&t, "%s %d %#x %5.2s|", "c", -7, 255u, "kernel");
    return t.bytes;
}
