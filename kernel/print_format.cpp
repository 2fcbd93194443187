// SPDX-License-Identifier: MIT
// Formatted output for kernels. Freestanding like the console: no library
// routine, no floating point, and at most 320 bytes of stack, since a
// kernel stack is small and this is what its fault handlers call.
//
// One formatter, print_vformat_to, serves every destination through a
// sink. It works a directive at a time, in three steps: read the directive
// into a record, take its arguments, convert them.

#include "print_format.h"

#include <stddef.h>
#include <stdint.h>

#include "vgatext.h"

namespace {

constexpr int INT_LIMIT = 0x7FFFFFFF; // widths, precisions and counts saturate here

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

// What a conversion takes and shows.
enum Kind : char {
    BAD,       // not a conversion this formatter has: printed as written
    PERCENT,   // %%
    CHARACTER, // %c
    STRING,    // %s
    POINTER,   // %p
    SIGNED,    // %d %i
    UNSIGNED,  // %u %x %X %o
};

// A directive as read from the format, before any argument is taken.
struct Directive {
    unsigned flags;
    int width;
    int precision;       // -1: none given
    bool width_star;     // the width is an argument
    bool precision_star; // the precision is an argument
    Length length;
    char conversion; // '\0' where the format ends inside the directive
    Kind kind;
};

// The argument a conversion shows: a number's magnitude and sign, or a
// character, string or pointer.
struct Value {
    uint64_t magnitude;
    bool negative;
    const char *text;
};

// Where the characters go, and how many have gone.
struct Out {
    print_sink sink;
    void *context;
    size_t count;
};

void put(Out &out, char c)
{
    out.sink(c, out.context);
    ++out.count;
}

void repeat(Out &out, char c, long n)
{
    for (; n > 0; --n)
        put(out, c);
}

bool has(const Directive &d, Flag flag)
{
    return (d.flags & flag) != 0;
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

// The kind of the conversion letter after that length modifier: BAD for
// one this formatter does not have, the wide %lc and %ls among them.
Kind kind_of(char conversion, Length length)
{
    switch (conversion) {
    case 'c':
        return length == LONG ? BAD : CHARACTER;
    case 's':
        return length == LONG ? BAD : STRING;
    case 'd':
    case 'i':
        return SIGNED;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return UNSIGNED;
    case 'p':
        return POINTER;
    case '%':
        return PERCENT;
    default:
        return BAD;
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

Length read_length(const char *&p)
{
    switch (*p) {
    case 'h':
    case 'l':
        if (p[1] == *p) {
            const Length doubled = *p == 'h' ? CHAR : LONG_LONG;
            p += 2;
            return doubled;
        }
        return static_cast<Length>(*p++);
    case 'z':
    case 'j':
    case 't':
        return static_cast<Length>(*p++);
    default:
        return NONE;
    }
}

// The steps are inlined into the formatter: frames of their own would
// stand on the stack beside its frame.

// Step 1: reads the directive that starts at the '%' at p; returns where
// it ends, past its conversion or at the format's end.
[[gnu::always_inline]] inline const char *read_directive(const char *p, Directive &d)
{
    d = Directive{0, 0, -1, false, false, NONE, '\0', BAD};
    ++p;
    for (unsigned flag; (flag = flag_of(*p)) != 0; ++p)
        d.flags |= flag;
    d.width_star = *p == '*';
    if (d.width_star)
        ++p;
    else
        d.width = read_number(p);
    if (*p == '.') {
        ++p;
        d.precision_star = *p == '*';
        if (d.precision_star)
            ++p;
        else
            d.precision = read_number(p);
    }
    d.length = read_length(p);
    d.conversion = *p;
    d.kind = kind_of(*p, d.length);
    return *p == '\0' ? p : p + 1;
}

// Step 2: takes the directive's arguments: a width and a precision given
// as *, then the value. (A va_list is passed on as a pointer on x86-64, so
// what is taken here is taken for the caller too.)
[[gnu::always_inline]] inline Value take_arguments(Directive &d, va_list args)
{
    if (d.width_star) {
        const int w = va_arg(args, int);
        if (w < 0)
            d.flags |= LEFT;
        d.width = w < 0 ? (w == -INT_LIMIT - 1 ? INT_LIMIT : -w) : w;
    }
    if (d.precision_star) {
        const int v = va_arg(args, int);
        d.precision = v < 0 ? -1 : v;
    }
    Value v{0, false, nullptr};
    switch (d.kind) {
    case CHARACTER:
        v.magnitude = static_cast<unsigned char>(va_arg(args, int));
        break;
    case STRING:
        v.text = va_arg(args, const char *);
        break;
    case POINTER:
        v.magnitude = reinterpret_cast<uintptr_t>(va_arg(args, const void *));
        break;
    case SIGNED: {
        int64_t n;
        switch (d.length) {
        case CHAR: // hh: the value is a signed char
            // NOLINTNEXTLINE(bugprone-signed-char-misuse,cert-str34-c)
            n = static_cast<signed char>(va_arg(args, int));
            break;
        case SHORT:
            n = static_cast<short>(va_arg(args, int));
            break;
        case LONG:
        case SIZE: // z: the signed type of size_t's width
            static_assert(sizeof(size_t) == sizeof(long));
            n = va_arg(args, long);
            break;
        case LONG_LONG:
            n = va_arg(args, long long);
            break;
        // NOLINTNEXTLINE(bugprone-branch-clone): one type on x86-64, not in C
        case INTMAX:
            n = va_arg(args, intmax_t);
            break;
        case PTRDIFF:
            n = va_arg(args, ptrdiff_t);
            break;
        default:
            n = va_arg(args, int);
            break;
        }
        v.negative = n < 0;
        v.magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : n;
        break;
    }
    default: // UNSIGNED
        switch (d.length) {
        case CHAR:
            v.magnitude = static_cast<unsigned char>(va_arg(args, unsigned));
            break;
        case SHORT:
            v.magnitude = static_cast<unsigned short>(va_arg(args, unsigned));
            break;
        case LONG:
        case SIZE:
            static_assert(sizeof(size_t) == sizeof(unsigned long));
            v.magnitude = va_arg(args, unsigned long);
            break;
        case LONG_LONG:
            v.magnitude = va_arg(args, unsigned long long);
            break;
        case INTMAX:
            v.magnitude = va_arg(args, uintmax_t);
            break;
        case PTRDIFF: // the unsigned type of ptrdiff_t's width
            v.magnitude = static_cast<size_t>(va_arg(args, ptrdiff_t));
            break;
        default:
            v.magnitude = va_arg(args, unsigned);
            break;
        }
        break;
    }
    return v;
}

// Text padded to the width: characters, strings and "(nil)".
[[gnu::always_inline]] inline void text(Out &out, const Directive &d, const char *s, long length)
{
    const long pad = d.width - length;
    if (!has(d, LEFT))
        repeat(out, ' ', pad);
    for (long i = 0; i < length; ++i)
        put(out, s[i]);
    if (has(d, LEFT))
        repeat(out, ' ', pad);
}

// An integer as the C library lays it out: padding, sign, prefix, the
// precision's zeros, digits.
[[gnu::always_inline]] inline void number(Out &out, const Directive &d, uint64_t magnitude,
                                          char sign, const char *prefix, unsigned base, bool upper)
{
    const char *const digit_chars = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[22]; // 2^64 in octal
    long count = 0;
    for (uint64_t v = magnitude; v != 0; v /= base)
        digits[sizeof digits - ++count] = digit_chars[v % base];
    const bool precision_given = d.precision >= 0;
    long precision = precision_given ? d.precision : 1;
    // '#' with octal: the first digit is a 0, even of no digits at all.
    if (has(d, ALT) && base == 8 && precision <= count)
        precision = count + 1;
    long zeros = precision > count ? precision - count : 0;
    long prefix_length = 0;
    while (prefix[prefix_length] != '\0')
        ++prefix_length;
    const long body = (sign != 0) + prefix_length + zeros + count;
    long pad = d.width - body;
    if (has(d, ZERO) && !has(d, LEFT) && !precision_given && pad > 0) {
        zeros += pad;
        pad = 0;
    }
    if (!has(d, LEFT))
        repeat(out, ' ', pad);
    if (sign != 0)
        put(out, sign);
    for (long i = 0; i < prefix_length; ++i)
        put(out, prefix[i]);
    repeat(out, '0', zeros);
    for (size_t i = sizeof digits - count; i < sizeof digits; ++i)
        put(out, digits[i]);
    if (has(d, LEFT))
        repeat(out, ' ', pad);
}

// The sign a signed conversion shows: '-', or '+' or ' ' as the flags ask.
char sign_for(bool negative, const Directive &d)
{
    if (negative)
        return '-';
    if (has(d, PLUS))
        return '+';
    if (has(d, SPACE))
        return ' ';
    return '\0';
}

// Step 3: converts the value as the directive asks.
[[gnu::always_inline]] inline void convert(Out &out, const Directive &d, const Value &v)
{
    switch (d.kind) {
    case CHARACTER: {
        const auto c = static_cast<char>(v.magnitude);
        text(out, d, &c, 1);
        break;
    }
    case STRING: {
        const char *s = v.text;
        if (s == nullptr)
            s = d.precision < 0 || d.precision >= 6 ? "(null)" : "";
        long n = 0;
        while ((d.precision < 0 || n < d.precision) && s[n] != '\0')
            ++n;
        text(out, d, s, n);
        break;
    }
    case POINTER:
        if (v.magnitude == 0)
            text(out, d, "(nil)", 5);
        else
            number(out, d, v.magnitude, sign_for(false, d), "0x", 16, false);
        break;
    case SIGNED:
        number(out, d, v.magnitude, sign_for(v.negative, d), "", 10, false);
        break;
    default: { // UNSIGNED
        const bool hex = d.conversion == 'x' || d.conversion == 'X';
        const char *prefix = "";
        if (hex && has(d, ALT) && v.magnitude != 0)
            prefix = d.conversion == 'x' ? "0x" : "0X";
        number(out, d, v.magnitude, 0, prefix,
               hex                   ? 16
               : d.conversion == 'o' ? 8
                                     : 10,
               d.conversion == 'X');
        break;
    }
    }
}

int saturated(size_t count)
{
    return count > static_cast<size_t>(INT_LIMIT) ? INT_LIMIT : static_cast<int>(count);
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

// A caller's string of size bytes: the characters that fit before its last
// byte, which is kept for the NUL.
struct Destination {
    char *dest;
    size_t size;
    size_t used;
};

void to_string(char character, void *context)
{
    Destination &d = *static_cast<Destination *>(context);
    if (d.used + 1 < d.size)
        d.dest[d.used++] = character;
}

} // namespace

extern "C" {

int print_vformat_to(print_sink sink, void *context, const char *format, va_list args)
{
    if (format == nullptr)
        return 0;
    Out out{sink, context, 0};
    for (const char *p = format; *p != '\0';) {
        if (*p != '%') {
            put(out, *p++);
            continue;
        }
        // The whole directive is read before any argument is taken, so
        // that one that turns out bad takes none.
        Directive d;
        const char *const end = read_directive(p, d);
        if (d.kind == BAD) {
            // As written, up to the end of the format if it ends here.
            for (; p < end; ++p)
                put(out, *p);
            continue;
        }
        p = end;
        if (d.kind == PERCENT) {
            put(out, '%');
            continue;
        }
        const Value v = take_arguments(d, args);
        convert(out, d, v);
    }
    return saturated(out.count);
}

int print_vformat(const char *format, va_list args)
{
    Chunk chunk; // not Chunk{}: zeroing the text would be a memset call
    chunk.used = 0;
    const int count = print_vformat_to(to_chunk, &chunk, format, args);
    print_text(chunk.text, chunk.used);
    return count;
}

int print_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = print_vformat(format, args);
    va_end(args);
    return count;
}

int print_vsnformat(char *dest, size_t size, const char *format, va_list args)
{
    Destination d{dest, size, 0};
    const int count = print_vformat_to(to_string, &d, format, args);
    if (size > 0)
        dest[d.used] = '\0';
    return count;
}

int print_snformat(char *dest, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = print_vsnformat(dest, size, format, args);
    va_end(args);
    return count;
}

} // extern "C"
