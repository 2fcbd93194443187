// SPDX-License-Identifier: MIT
// Formatted output for kernels. Freestanding like the console: no library
// routine, no floating point, and at most 320 bytes of stack, since a
// kernel stack is small and this is what its fault handlers call.
//
// One formatter serves every destination, built once for each: a caller's
// sink, a string, the console. It hands its destination runs, not
// characters: the literal text between directives, a string's characters,
// a number's digits, padding. It works a directive at a time, in three
// steps: read the directive into a record, take its arguments, convert
// them.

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
    UNSIGNED,  // %u %x %X %o %b %B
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

// The destinations, and the byte tables below: plain records whose
// members are theirs to use.
// NOLINTBEGIN(misc-non-private-member-variables-in-classes)

// The destinations. Each takes a run of characters (write) and a run of
// one character (fill); the formatter counts them.

// A caller's sink, a character at a time.
struct SinkOut {
    print_sink sink;
    void *context;
    [[gnu::always_inline]] void write(const char *s, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            sink(s[i], context);
    }
    [[gnu::always_inline]] void write_lasting(const char *s, size_t n) { write(s, n); }
    [[gnu::always_inline]] void fill(char c, size_t n)
    {
        for (; n > 0; --n)
            sink(c, context);
    }
};

// Copies n bytes, eight at a time while it can (a fixed-size copy is a
// load and a store, not a call).
[[gnu::always_inline]] inline void copy(char *to, const char *from, size_t n)
{
    for (; n >= 8; n -= 8, to += 8, from += 8)
        __builtin_memcpy(to, from, 8);
    if (n & 4)
        __builtin_memcpy(to, from, 4), to += 4, from += 4;
    if (n & 2)
        __builtin_memcpy(to, from, 2), to += 2, from += 2;
    if (n & 1)
        *to = *from;
}

// A caller's string: the characters that fit in room, its size less the
// byte kept for the NUL.
struct StringOut {
    char *dest;
    size_t room;
    size_t used;
    [[gnu::always_inline]] void write(const char *s, size_t n)
    {
        if (n > room - used)
            n = room - used;
        copy(dest + used, s, n);
        used += n;
    }
    [[gnu::always_inline]] void write_lasting(const char *s, size_t n) { write(s, n); }
    [[gnu::always_inline]] void fill(char c, size_t n)
    {
        if (n > room - used)
            n = room - used;
        for (char *to = dest + used; n > 0; --n)
            *to++ = c, ++used;
    }
};

// The console: short runs are gathered into a chunk that reaches it
// through print_text, so that it is stored four cells to an access as
// print_str's is; a run that does not fit goes to print_text itself, from
// where it is. print_text, unlike print_str, writes a NUL, which %c of 0
// gives, as a glyph.
constexpr size_t CHUNK = 32;

struct ConsoleOut {
    // A lasting run not yet copied: the whole output, if nothing follows.
    const char *pending;
    size_t pending_length;
    size_t used;
    char text[CHUNK];
    [[gnu::always_inline]] void flush()
    {
        if (pending_length != 0)
            print_text(pending, pending_length);
        else if (used != 0)
            print_text(text, used);
        pending_length = used = 0;
    }
    // What is pending goes into the chunk, or out, before anything else.
    [[gnu::always_inline]] void settle()
    {
        if (pending_length == 0)
            return;
        const size_t n = pending_length;
        pending_length = 0;
        put(pending, n);
    }
    [[gnu::always_inline]] void put(const char *s, size_t n)
    {
        if (n > CHUNK - used) {
            flush();
            print_text(s, n);
            return;
        }
        copy(text + used, s, n);
        used += n;
    }
    [[gnu::always_inline]] void write(const char *s, size_t n)
    {
        settle();
        put(s, n);
    }
    [[gnu::always_inline]] void write_lasting(const char *s, size_t n)
    {
        if (used == 0 && pending_length == 0) {
            pending = s;
            pending_length = n;
            return;
        }
        write(s, n);
    }
    [[gnu::always_inline]] void fill(char c, size_t n)
    {
        settle();
        while (n > 0) {
            if (used == CHUNK)
                flush();
            for (; n > 0 && used < CHUNK; --n)
                text[used++] = c;
        }
    }
};

// What each byte of a format is to the formatter: the bits of a flag
// character, STOPS for the two bytes that end a run of literal text, and
// LENGTH for the letters that start a length modifier.
constexpr unsigned char STOPS = 0x80, LENGTH = 0x40;
struct ByteClasses {
    unsigned char of[256];
    constexpr ByteClasses() : of{}
    {
        of[0] = STOPS;
        of[static_cast<unsigned char>('%')] = STOPS;
        of[static_cast<unsigned char>('-')] = LEFT;
        of[static_cast<unsigned char>('+')] = PLUS;
        of[static_cast<unsigned char>(' ')] = SPACE;
        of[static_cast<unsigned char>('#')] = ALT;
        of[static_cast<unsigned char>('0')] = ZERO;
        for (const char *c = "hlzjt"; *c != '\0'; ++c)
            of[static_cast<unsigned char>(*c)] = LENGTH;
    }
};
constexpr ByteClasses CLASS;

unsigned char class_of(char c)
{
    return CLASS.of[static_cast<unsigned char>(c)];
}

bool has(const Directive &d, Flag flag)
{
    return (d.flags & flag) != 0;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The kind of the conversion letter after that length modifier: BAD for
// one this formatter does not have, the wide %lc and %ls among them.
struct ConversionKinds {
    Kind of[256];
    constexpr ConversionKinds() : of{}
    {
        of[static_cast<unsigned char>('c')] = CHARACTER;
        of[static_cast<unsigned char>('s')] = STRING;
        of[static_cast<unsigned char>('p')] = POINTER;
        of[static_cast<unsigned char>('%')] = PERCENT;
        for (const char *c = "di"; *c != '\0'; ++c)
            of[static_cast<unsigned char>(*c)] = SIGNED;
        for (const char *c = "uxXobB"; *c != '\0'; ++c)
            of[static_cast<unsigned char>(*c)] = UNSIGNED;
    }
};
constexpr ConversionKinds KINDS;
// NOLINTEND(misc-non-private-member-variables-in-classes)

[[gnu::always_inline]] inline Kind kind_of(char conversion, Length length)
{
    const Kind kind = KINDS.of[static_cast<unsigned char>(conversion)];
    // The wide %lc and %ls are not this formatter's.
    return length == LONG && (kind == CHARACTER || kind == STRING) ? BAD : kind;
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
    for (unsigned flag; (flag = class_of(*p) & ~(STOPS | LENGTH)) != 0; ++p)
        d.flags |= flag;
    d.width_star = *p == '*';
    if (d.width_star)
        ++p;
    else if (is_digit(*p))
        d.width = read_number(p);
    if (*p == '.') {
        ++p;
        d.precision_star = *p == '*';
        if (d.precision_star)
            ++p;
        else
            d.precision = read_number(p);
    }
    if ((class_of(*p) & LENGTH) != 0)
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

// Where the formatter's characters go, and how many have gone.
// NOLINTBEGIN(misc-non-private-member-variables-in-classes)
template <class Dest> struct Out {
    Dest &dest;
    size_t count;
    [[gnu::always_inline]] void write(const char *s, size_t n)
    {
        dest.write(s, n);
        count += n;
    }
    // A run that stays where it is until the call returns: the format's
    // own text, a string argument.
    [[gnu::always_inline]] void write_lasting(const char *s, size_t n)
    {
        dest.write_lasting(s, n);
        count += n;
    }
    [[gnu::always_inline]] void fill(char c, long n)
    {
        if (n <= 0)
            return;
        dest.fill(c, static_cast<size_t>(n));
        count += static_cast<size_t>(n);
    }
};
// NOLINTEND(misc-non-private-member-variables-in-classes)

// Text padded to the width: characters, strings and "(nil)".
// A lasting text (a string argument, not a copy on the stack) may reach
// the console from where it is.
template <class Dest>
[[gnu::always_inline]] inline void text(Out<Dest> &out, const Directive &d, const char *s,
                                        long length, bool lasting = false)
{
    const long pad = d.width - length;
    if (!has(d, LEFT))
        out.fill(' ', pad);
    if (lasting)
        out.write_lasting(s, static_cast<size_t>(length));
    else
        out.write(s, static_cast<size_t>(length));
    if (has(d, LEFT))
        out.fill(' ', pad);
}

// Writes the decimal digits of v, if any, to end at end, two at a time;
// returns how many.
[[gnu::always_inline]] inline long decimal(char *end, uint64_t v)
{
    static constexpr char PAIRS[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    char *p = end;
    for (; v >= 10; v /= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100);
        p -= 2;
        __builtin_memcpy(p, PAIRS + 2 * static_cast<size_t>(pair), 2);
        if (v < 100) // v had two digits, the pair both of them
            return end - p;
    }
    if (v != 0)
        *--p = static_cast<char>('0' + v);
    return end - p;
}

// Writes the 8 hex digits of the low 32 bits of v, first first, at to,
// with no branch: each nibble is spread to a byte of its own, and each
// byte made a digit, 'a' to 'f' (or 'A' to 'F') for those from 10.
[[gnu::always_inline]] inline void hex8(char *to, uint64_t v, bool upper)
{
    v &= 0xFFFFFFFF;
    v = (v | v << 16) & 0x0000FFFF0000FFFF;
    v = (v | v << 8) & 0x00FF00FF00FF00FF;
    v = (v | v << 4) & 0x0F0F0F0F0F0F0F0F;
    // 1 in each byte whose nibble is 10 or more: n + 6 then has bit 4 set.
    const uint64_t letters = ((v + 0x0606060606060606) >> 4) & 0x0101010101010101;
    const uint64_t past_nine = upper ? 'A' - '9' - 1 : 'a' - '9' - 1;
    v += 0x3030303030303030 + letters * past_nine;
    // The first digit is in the top byte, which goes first.
    v = __builtin_bswap64(v);
    __builtin_memcpy(to, &v, 8);
}

// An integer as the C library lays it out: padding, sign, prefix, the
// precision's zeros, digits.
template <class Dest>
[[gnu::always_inline]] inline void number(Out<Dest> &out, const Directive &d, uint64_t magnitude,
                                          char sign, const char *prefix, unsigned base, bool upper)
{
    // The digits, last first; but binary's 64 would take a buffer that
    // the stack bound has no room for, so they are counted here and made
    // first first, a buffer at a time, as they go out.
    char digits[24]; // 2^64 - 1 in octal, 22
    long count = 0;
    if (base == 2)
        count = magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
    else if (base == 10)
        count = decimal(digits + sizeof digits, magnitude);
    else if (base == 16) {
        count = magnitude == 0 ? 0 : (67 - __builtin_clzll(magnitude)) / 4;
        hex8(digits + sizeof digits - 8, magnitude, upper);
        if (count > 8)
            hex8(digits + sizeof digits - 16, magnitude >> 32, upper);
    } else
        for (uint64_t v = magnitude; v != 0; v >>= 3)
            digits[sizeof digits - ++count] = static_cast<char>('0' + (v & 7));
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
        out.fill(' ', pad);
    if (sign != 0)
        out.write(&sign, 1);
    out.write(prefix, static_cast<size_t>(prefix_length));
    out.fill('0', zeros);
    if (base != 2)
        out.write(digits + sizeof digits - count, static_cast<size_t>(count));
    for (long left = base == 2 ? count : 0; left > 0;) {
        const long n =
            left < static_cast<long>(sizeof digits) ? left : static_cast<long>(sizeof digits);
        for (long i = 0; i < n; ++i)
            digits[i] = static_cast<char>('0' + ((magnitude >> (left - 1 - i)) & 1));
        out.write(digits, static_cast<size_t>(n));
        left -= n;
    }
    if (has(d, LEFT))
        out.fill(' ', pad);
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

// The length of a string, read four bytes a round, none past its NUL.
[[gnu::always_inline]] inline long length(const char *s)
{
    long n = 0;
    for (;; n += 4) {
        if (s[n] == '\0')
            return n;
        if (s[n + 1] == '\0')
            return n + 1;
        if (s[n + 2] == '\0')
            return n + 2;
        if (s[n + 3] == '\0')
            return n + 3;
    }
}

// Step 3: converts the value as the directive asks.
template <class Dest>
[[gnu::always_inline]] inline void convert(Out<Dest> &out, const Directive &d, const Value &v)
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
        if (d.precision < 0)
            n = length(s);
        else
            while (n < d.precision && s[n] != '\0')
                ++n;
        text(out, d, s, n, true);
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
        const char c = d.conversion;
        const bool hex = c == 'x' || c == 'X', binary = c == 'b' || c == 'B';
        // '#' puts 0x, 0X, 0b or 0B before a value that is not 0.
        const char *prefix = "";
        if ((hex || binary) && has(d, ALT) && v.magnitude != 0)
            prefix = c == 'x' ? "0x" : c == 'X' ? "0X" : c == 'b' ? "0b" : "0B";
        number(out, d, v.magnitude, 0, prefix, hex ? 16 : binary ? 2 : c == 'o' ? 8 : 10, c == 'X');
        break;
    }
    }
}

int saturated(size_t count)
{
    return count > static_cast<size_t>(INT_LIMIT) ? INT_LIMIT : static_cast<int>(count);
}

// A directive with no flags, width, precision or length.
constexpr Directive PLAIN = {0, 0, -1, false, false, NONE, '\0', BAD};

// Where the literal text that starts at p, a byte that is not '%' or
// NUL, ends: at the next directive or the format's end. Four bytes a
// round; each is read only once the one before it turned out not to end
// the format.
[[gnu::always_inline]] inline const char *literal_end(const char *p)
{
    const char *q = p + 1;
    for (;; q += 4) {
        if ((class_of(q[0]) & STOPS) != 0)
            return q;
        if ((class_of(q[1]) & STOPS) != 0)
            return q + 1;
        if ((class_of(q[2]) & STOPS) != 0)
            return q + 2;
        if ((class_of(q[3]) & STOPS) != 0)
            return q + 3;
    }
}

// A plain %s's argument, "(null)" for a null pointer.
[[gnu::always_inline]] inline const char *string_argument(va_list args)
{
    const char *string = va_arg(args, const char *);
    return string == nullptr ? "(null)" : string;
}

// The formatter, for one destination, from format on, with already
// characters gone before it; inlined into each public function, as the
// steps are into it.
template <class Dest>
[[gnu::always_inline]] inline int format_to(Dest &dest, const char *format, va_list args,
                                            size_t already = 0)
{
    if (format == nullptr)
        return 0;
    Out<Dest> out{dest, already};
    for (const char *p = format; *p != '\0';) {
        if (*p != '%') {
            // Literal text, up to the next directive or the end, as one run.
            const char *q = literal_end(p);
            out.write_lasting(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        // The commonest directive, a plain %s: the string as it is.
        if (p[1] == 's') {
            const char *string = string_argument(args);
            out.write_lasting(string, static_cast<size_t>(length(string)));
            p += 2;
            continue;
        }
        // And a plain %d: the number, with no flags, width or precision
        // to weigh.
        if (p[1] == 'd') {
            const int n = va_arg(args, int);
            const uint64_t magnitude =
                n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
            number(out, PLAIN, magnitude, n < 0 ? '-' : '\0', "", 10, false);
            p += 2;
            continue;
        }
        // The whole directive is read before any argument is taken, so
        // that one that turns out bad takes none.
        Directive d;
        const char *const end = read_directive(p, d);
        if (d.kind == BAD) {
            // As written, up to the end of the format if it ends here.
            out.write_lasting(p, static_cast<size_t>(end - p));
            p = end;
            continue;
        }
        p = end;
        if (d.kind == PERCENT) {
            out.write("%", 1);
            continue;
        }
        const Value v = take_arguments(d, args);
        convert(out, d, v);
    }
    return saturated(out.count);
}

// The console's and a string's formatters, each inlined into both its
// callers: print_format's frame and print_vformat's would otherwise stand
// on the stack one above the other.
//
// On the console, a format that is literal text alone, or "%s" alone (the
// safe way to print a string that is not a literal), goes to print_text
// before the formatter sets anything up. Any other format carries its
// leading literal text on into the formatter, pending.
[[gnu::always_inline]] inline int one_run(const char *s, size_t n)
{
    if (n != 0)
        print_text(s, n);
    return saturated(n);
}

[[gnu::always_inline]] inline int on_console(const char *format, va_list args)
{
    if (format == nullptr)
        return 0;
    const char *rest = format;
    if (*format == '%') {
        if (format[1] == 's' && format[2] == '\0') {
            const char *string = string_argument(args);
            return one_run(string, static_cast<size_t>(length(string)));
        }
    } else {
        if (*format != '\0')
            rest = literal_end(format);
        if (*rest == '\0')
            return one_run(format, static_cast<size_t>(rest - format));
    }
    ConsoleOut out; // not ConsoleOut{}: zeroing the text would be a memset call
    out.pending = format;
    out.pending_length = static_cast<size_t>(rest - format);
    out.used = 0;
    const int count = format_to(out, rest, args, out.pending_length);
    out.flush();
    return count;
}

[[gnu::always_inline]] inline int into_string(char *dest, size_t size, const char *format,
                                              va_list args)
{
    StringOut out{dest, size > 0 ? size - 1 : 0, 0};
    const int count = format_to(out, format, args);
    if (size > 0)
        dest[out.used] = '\0';
    return count;
}

} // namespace

// The names in parentheses: the header may make them macros for callers.
extern "C" {

int print_vformat_to(print_sink sink, void *context, const char *format, va_list args)
{
    SinkOut out{sink, context};
    return format_to(out, format, args);
}

int(print_vformat)(const char *format, va_list args)
{
    return on_console(format, args);
}

int(print_format)(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = on_console(format, args);
    va_end(args);
    return count;
}

int(print_vsnformat)(char *dest, size_t size, const char *format, va_list args)
{
    return into_string(dest, size, format, args);
}

int(print_snformat)(char *dest, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = into_string(dest, size, format, args);
    va_end(args);
    return count;
}

} // extern "C"
