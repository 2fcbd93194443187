// SPDX-License-Identifier: MIT
// Formatted output for kernels. Freestanding like the console: no library
// routine, no floating point, and at most 320 bytes of stack, since a
// kernel stack is small and this is what its fault handlers call.

#include "print_format.h"

#include <stddef.h>
#include <stdint.h>

#include "vgatext.h"

namespace {

constexpr int INT_LIMIT = 0x7FFFFFFF; // widths and precisions saturate here

enum Flag : unsigned {
    LEFT = 1,  // '-'
    PLUS = 2,  // '+'
    SPACE = 4, // ' '
    ALT = 8,   // '#'
    ZERO = 16, // '0'
};

// The length modifiers, hh and ll folded into one letter each.
enum Length : char {
    NONE = 0,
    CHAR = 'H', // hh
    SHORT = 'h',
    LONG = 'l',
    LONG_LONG = 'L', // ll
    SIZE = 'z',
    INTMAX = 'j',
    PTRDIFF = 't',
};

struct Spec {
    unsigned flags;
    int width;
    int precision; // -1: none given
};

struct Out {
    print_sink sink;
    void *context;
};

void put(const Out &out, char c)
{
    out.sink(c, out.context);
}

void repeat(const Out &out, char c, long n)
{
    for (; n > 0; --n)
        put(out, c);
}

bool has(const Spec &spec, Flag flag)
{
    return (spec.flags & flag) != 0;
}

// The sign a signed conversion shows: '-', or '+' or ' ' as the flags ask.
char sign_for(bool negative, const Spec &spec)
{
    if (negative)
        return '-';
    if (has(spec, PLUS))
        return '+';
    if (has(spec, SPACE))
        return ' ';
    return '\0';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

unsigned flag_of(char c)
{
    switch (c) {
    case '-':
        return LEFT;
    case '+':
        return PLUS;
    case ' ':
        return SPACE;
    case '#':
        return ALT;
    case '0':
        return ZERO;
    default:
        return 0;
    }
}

// Whether the letter, after that length modifier, is one this formatter
// has: not the wide %lc and %ls, for one.
bool is_conversion(char letter, Length length)
{
    switch (letter) {
    case 'c':
    case 's':
        return length != LONG;
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o':
    case 'p':
    case '%':
        return true;
    default:
        return false;
    }
}

// Digits of a width or precision, saturating rather than overflowing.
int read_number(const char *&p)
{
    long n = 0;
    for (; is_digit(*p); ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT_LIMIT)
            n = INT_LIMIT;
    }
    return static_cast<int>(n);
}

// text() and number() are inlined into the formatter: frames of their own
// would stand on the stack beside its frame.

// Text padded to the width: characters, strings and "(nil)".
[[gnu::always_inline]] inline void text(const Out &out, const Spec &spec, const char *s,
                                        long length)
{
    const long pad = spec.width - length;
    if (!has(spec, LEFT))
        repeat(out, ' ', pad);
    for (long i = 0; i < length; ++i)
        put(out, s[i]);
    if (has(spec, LEFT))
        repeat(out, ' ', pad);
}

// An integer as the C library lays it out: padding, sign, prefix, the
// precision's zeros, digits. magnitude is the absolute value.
[[gnu::always_inline]] inline void number(const Out &out, Spec spec, uint64_t magnitude, char sign,
                                          const char *prefix, unsigned base, bool upper)
{
    const char *const digit_chars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[22]; // 2^64 in octal
    long count = 0;
    for (uint64_t v = magnitude; v != 0; v /= base)
        digits[sizeof digits - ++count] = digit_chars[v % base];
    const bool precision_given = spec.precision >= 0;
    long precision = precision_given ? spec.precision : 1;
    // '#' with octal: the first digit is a 0, even of no digits at all.
    if (has(spec, ALT) && base == 8 && precision <= count)
        precision = count + 1;
    long zeros = precision > count ? precision - count : 0;
    long prefix_length = 0;
    while (prefix[prefix_length] != '\0')
        ++prefix_length;
    const long body = (sign != 0) + prefix_length + zeros + count;
    long pad = spec.width - body;
    if (has(spec, ZERO) && !has(spec, LEFT) && !precision_given && pad > 0) {
        zeros += pad;
        pad = 0;
    }
    if (!has(spec, LEFT))
        repeat(out, ' ', pad);
    if (sign != 0)
        put(out, sign);
    for (long i = 0; i < prefix_length; ++i)
        put(out, prefix[i]);
    repeat(out, '0', zeros);
    for (size_t i = sizeof digits - count; i < sizeof digits; ++i)
        put(out, digits[i]);
    if (has(spec, LEFT))
        repeat(out, ' ', pad);
}

// Text for the console, gathered into chunks that reach it through
// print_text, so that it is stored four cells to an access as print_str's
// is, and not a character at a time. print_text, unlike print_str, writes
// a NUL, which %c of 0 gives, as a glyph.
constexpr size_t CHUNK = 32;

struct Chunk {
    size_t used;
    char text[CHUNK];
};

void to_chunk(char character, void *context)
{
    Chunk &chunk = *static_cast<Chunk *>(context);
    chunk.text[chunk.used++] = character;
    if (chunk.used == CHUNK) {
        print_text(chunk.text, CHUNK);
        chunk.used = 0;
    }
}

} // namespace

extern "C" {

void print_vformat_to(print_sink sink, void *context, const char *format, va_list args)
{
    if (format == nullptr)
        return;
    const Out out{sink, context};
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            put(out, *p);
            continue;
        }
        // The whole directive is read before any argument is taken, so
        // that one that turns out bad takes none.
        const char *const start = p++;
        Spec spec{0, 0, -1};
        for (unsigned flag; (flag = flag_of(*p)) != 0; ++p)
            spec.flags |= flag;
        const bool width_argument = *p == '*';
        if (width_argument)
            ++p;
        else
            spec.width = read_number(p);
        bool precision_argument = false;
        if (*p == '.') {
            ++p;
            precision_argument = *p == '*';
            if (precision_argument)
                ++p;
            else
                spec.precision = read_number(p);
        }
        Length length = NONE;
        switch (*p) {
        case 'h':
        case 'l':
            length = static_cast<Length>(*p);
            if (p[1] == *p) {
                length = *p == 'h' ? CHAR : LONG_LONG;
                ++p;
            }
            ++p;
            break;
        case 'z':
        case 'j':
        case 't':
            length = static_cast<Length>(*p++);
            break;
        default:
            break;
        }
        const char conversion = *p;
        if (!is_conversion(conversion, length)) {
            // As written, up to the end of the format if it ends here.
            const char *end = conversion == '\0' ? p : p + 1;
            for (const char *c = start; c < end; ++c)
                put(out, *c);
            if (conversion == '\0')
                break;
            continue;
        }
        if (conversion == '%') {
            put(out, '%');
            continue;
        }
        if (width_argument) {
            const int w = va_arg(args, int);
            if (w < 0)
                spec.flags |= LEFT;
            spec.width = w < 0 ? (w == -INT_LIMIT - 1 ? INT_LIMIT : -w) : w;
        }
        if (precision_argument) {
            const int v = va_arg(args, int);
            spec.precision = v < 0 ? -1 : v;
        }

        switch (conversion) {
        case 'c': {
            const auto c = static_cast<char>(va_arg(args, int));
            text(out, spec, &c, 1);
            break;
        }
        case 's': {
            const char *s = va_arg(args, const char *);
            if (s == nullptr)
                s = spec.precision < 0 || spec.precision >= 6 ? "(null)" : "";
            long n = 0;
            while ((spec.precision < 0 || n < spec.precision) && s[n] != '\0')
                ++n;
            text(out, spec, s, n);
            break;
        }
        case 'p': {
            const void *pointer = va_arg(args, const void *);
            if (pointer == nullptr) {
                text(out, spec, "(nil)", 5);
                break;
            }
            number(out, spec, reinterpret_cast<uintptr_t>(pointer), sign_for(false, spec), "0x", 16,
                   false);
            break;
        }
        case 'd':
        case 'i': {
            int64_t v;
            switch (length) {
            case CHAR: // hh: the value is a signed char
                // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c)
                v = static_cast<signed char>(va_arg(args, int));
                break;
            case SHORT:
                v = static_cast<short>(va_arg(args, int));
                break;
            case LONG:
            case SIZE: // z: the signed type of size_t's width
                static_assert(sizeof(size_t) == sizeof(long));
                v = va_arg(args, long);
                break;
            case LONG_LONG:
                v = va_arg(args, long long);
                break;
            // NOLINTNEXTLINE(bugprone-branch-clone): one type on x86-64, not in C
            case INTMAX:
                v = va_arg(args, intmax_t);
                break;
            case PTRDIFF:
                v = va_arg(args, ptrdiff_t);
                break;
            default:
                v = va_arg(args, int);
                break;
            }
            const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : v;
            number(out, spec, magnitude, sign_for(v < 0, spec), "", 10, false);
            break;
        }
        default: { // u x X o
            uint64_t v;
            switch (length) {
            case CHAR:
                v = static_cast<unsigned char>(va_arg(args, unsigned));
                break;
            case SHORT:
                v = static_cast<unsigned short>(va_arg(args, unsigned));
                break;
            case LONG:
            case SIZE:
                static_assert(sizeof(size_t) == sizeof(unsigned long));
                v = va_arg(args, unsigned long);
                break;
            case LONG_LONG:
                v = va_arg(args, unsigned long long);
                break;
            case INTMAX:
                v = va_arg(args, uintmax_t);
                break;
            case PTRDIFF: // the unsigned type of ptrdiff_t's width
                v = static_cast<size_t>(va_arg(args, ptrdiff_t));
                break;
            default:
                v = va_arg(args, unsigned);
                break;
            }
            const bool hex = conversion == 'x' || conversion == 'X';
            const char *prefix = "";
            if (hex && has(spec, ALT) && v != 0)
                prefix = conversion == 'x' ? "0x" : "0X";
            number(out, spec, v, 0, prefix,
                   hex                 ? 16
                   : conversion == 'o' ? 8
                                       : 10,
                   conversion == 'X');
            break;
        }
        }
    }
}

void print_vformat(const char *format, va_list args)
{
    Chunk chunk; // not Chunk{}: zeroing the text would be a memset call
    chunk.used = 0;
    print_vformat_to(to_chunk, &chunk, format, args);
    print_text(chunk.text, chunk.used);
}

void print_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    print_vformat(format, args);
    va_end(args);
}

} // extern "C"
