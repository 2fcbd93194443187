// SPDX-License-Identifier: MIT
// Formatted output for kernels. Freestanding like the console: no library
// routine, no floating point, at most 384 bytes of stack, since a kernel
// stack is small and this is what its fault handlers call, and little
// code, since those calls come from cold paths, where each miss of the
// instruction cache costs.
//
// One formatter body serves every destination: a caller's sink, a string,
// the console. The public functions only set the destination up. It hands
// its destination runs, not characters: the literal text between
// directives, a string's characters, a number's digits, padding. It works
// a directive at a time, in three steps: read the directive into a record,
// take its arguments, convert them.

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

// The length modifiers, numbered densely so that a switch on one is a
// short table.
enum Length : char {
    NONE,
    CHAR,      // hh
    SHORT,     // h
    LONG,      // l
    LONG_LONG, // ll
    SIZE,      // z
    INTMAX,    // j
    PTRDIFF,   // t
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

// Where the formatter's characters go. Every destination is a room of
// characters, from start to end, filled at `at`: a caller's string is its
// own room; the console's is a chunk on the stack. A run that does not fit
// is the destination's to take (spill, below), and the characters that
// went out other than through the room are counted in spilled.
enum Destination : char {
    TO_STRING,  // the room is the string: what does not fit is counted, not kept
    TO_CONSOLE, // the room is a chunk, emptied through print_text when full
    TO_SINK,    // no room: each character goes to the caller's sink
};

struct Out {
    char *at;
    char *end;
    char *start;
    size_t spilled;
    Destination destination;
    char filler; // the character of a run of one that spills
};

// The console's chunk: short runs are gathered here and reach the console
// through print_text, so that they are stored four cells to an access as
// print_str's are; a run longer than the chunk goes to print_text from
// where it is. print_text, unlike print_str, writes a NUL, which %c of 0
// gives, as a glyph.
constexpr size_t CHUNK = 32;
struct ConsoleOut : Out {
    char text[CHUNK];
};

struct SinkOut : Out {
    print_sink sink;
    void *context;
};

// How many characters have gone, and how many are in the room.
size_t count_of(const Out &out)
{
    return out.spilled + static_cast<size_t>(out.at - out.start);
}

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

// Puts n characters at `at`, where there is room for them: those of s,
// or, with s null, n copies of c.
[[gnu::always_inline]] inline void put(Out &out, const char *s, char c, size_t n)
{
    if (s != nullptr)
        copy(out.at, s, n);
    else
        for (size_t i = 0; i < n; ++i)
            out.at[i] = c;
    out.at += n;
}

// Sends what the console's chunk holds to the console.
void flush(Out &out)
{
    const auto n = static_cast<size_t>(out.at - out.start);
    if (n == 0)
        return;
    out.spilled += n;
    out.at = out.start;
    print_text(out.start, n);
}

// A run that does not fit in the room: those of s, or, with s null, n
// copies of the filler. (The filler is kept in out, not passed, so that
// fewer values live across the calls below, and the frame is smaller.)
[[gnu::noinline]] void spill(Out &out, const char *s, size_t n)
{
    if (out.destination == TO_SINK) {
        const SinkOut &to = static_cast<const SinkOut &>(out);
        out.spilled += n;
        for (; n > 0; --n)
            to.sink(s != nullptr ? *s++ : to.filler, to.context);
        return;
    }
    if (out.destination == TO_STRING) {
        // What fits, and the rest counted.
        const auto fit = static_cast<size_t>(out.end - out.at);
        out.spilled += n - fit;
        n = fit;
    } else {
        // The console: the chunk goes out, then the run, from where it is
        // or in chunks.
        flush(out);
        if (s != nullptr && n > CHUNK) {
            out.spilled += n;
            print_text(s, n);
            return;
        }
        // A long run of one character: the chunk full of it, sent as
        // many times as it takes.
        if (n > CHUNK) {
            put(out, nullptr, out.filler, CHUNK);
            out.at = out.start;
            for (; n > CHUNK; n -= CHUNK) {
                out.spilled += CHUNK;
                print_text(out.start, CHUNK);
            }
        }
    }
    put(out, s, out.filler, n);
}

// A run of characters, and a run of one character.
[[gnu::always_inline]] inline void write(Out &out, const char *s, size_t n)
{
    if (n <= static_cast<size_t>(out.end - out.at)) {
        copy(out.at, s, n);
        out.at += n;
    } else
        spill(out, s, n);
}

[[gnu::always_inline]] inline void fill(Out &out, char c, long n)
{
    if (n <= 0)
        return;
    if (n <= out.end - out.at) {
        put(out, nullptr, c, static_cast<size_t>(n));
    } else {
        out.filler = c;
        spill(out, nullptr, static_cast<size_t>(n));
    }
}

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
    const char c = *p++;
    switch (c) {
    case 'h':
    case 'l':
        if (*p != c)
            return c == 'h' ? SHORT : LONG;
        ++p;
        return c == 'h' ? CHAR : LONG_LONG;
    case 'z':
        return SIZE;
    case 'j':
        return INTMAX;
    default: // 't', the one letter left
        return PTRDIFF;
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

// The formatter's buffer for a number: the digits, last first, end at
// its end, with the head just before them.
constexpr size_t DIGITS = 24; // 2^64 - 1 in octal, 22; "+0x" and 16 hex digits

// Step 3: converts the value as the directive asks, laid out as the C
// library lays it out: padding, a head (a sign, a prefix or both), the
// precision's zeros, the body (a number's digits, or text).
[[gnu::always_inline]] inline void convert(Out &out, const Directive &d, Value v,
                                           char (&digits)[DIGITS])
{
    const char c = d.conversion;
    const bool is_number =
        d.kind == SIGNED || d.kind == UNSIGNED || (d.kind == POINTER && v.magnitude != 0);
    long head_length = 0;
    long zeros = 0;
    const char *body = nullptr;
    long count = 0;
    const uint64_t magnitude = v.magnitude;
    unsigned base = 10;
    if (is_number) {
        const char *prefix = "";
        if (d.kind == POINTER)
            base = 16, prefix = "0x";
        else if (c == 'x' || c == 'X' || c == 'b' || c == 'B') {
            base = c == 'x' || c == 'X' ? 16 : 2;
            // '#' puts 0x, 0X, 0b or 0B before a value that is not 0.
            if (has(d, ALT) && magnitude != 0)
                prefix = c == 'x' ? "0x" : c == 'X' ? "0X" : c == 'b' ? "0b" : "0B";
        } else if (c == 'o')
            base = 8;
        // Binary's 64 digits would take a buffer that the stack bound has
        // no room for, so they are counted here and made first first, a
        // buffer at a time, as they go out.
        if (base == 2)
            count = magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
        else if (base == 10)
            count = decimal(digits + sizeof digits, magnitude);
        else if (base == 16) {
            count = magnitude == 0 ? 0 : (67 - __builtin_clzll(magnitude)) / 4;
            hex8(digits + sizeof digits - 8, magnitude, c == 'X');
            if (count > 8)
                hex8(digits + sizeof digits - 16, magnitude >> 32, c == 'X');
        } else
            for (uint64_t rest = magnitude; rest != 0; rest >>= 3)
                digits[sizeof digits - ++count] = static_cast<char>('0' + (rest & 7));
        char *const at = digits + sizeof digits - (base == 2 ? 0 : count);
        body = at;
        // A sign for %d and %i, and for %p under '+' or ' '; then the prefix.
        const char sign = d.kind == UNSIGNED ? '\0' : sign_for(v.negative, d);
        head_length = (sign != '\0') + (prefix[0] != '\0' ? 2 : 0);
        char *head = at - head_length;
        if (sign != '\0')
            *head++ = sign;
        if (prefix[0] != '\0')
            head[0] = prefix[0], head[1] = prefix[1];
        long precision = d.precision >= 0 ? d.precision : 1;
        // '#' with octal: the first digit is a 0, even of no digits at all.
        if (has(d, ALT) && base == 8 && precision <= count)
            precision = count + 1;
        zeros = precision > count ? precision - count : 0;
    } else if (d.kind == STRING) {
        body = v.text;
        if (body == nullptr)
            body = d.precision < 0 || d.precision >= 6 ? "(null)" : "";
        if (d.precision < 0)
            count = length(body);
        else
            while (count < d.precision && body[count] != '\0')
                ++count;
    } else if (d.kind == POINTER)
        body = "(nil)", count = 5;
    else // CHARACTER: the one byte, in the digits
        digits[0] = static_cast<char>(magnitude), body = digits, count = 1;
    long pad = d.width - (head_length + zeros + count);
    // '0' pads a number with zeros, where no precision is given.
    if (is_number && has(d, ZERO) && !has(d, LEFT) && d.precision < 0 && pad > 0)
        zeros += pad, pad = 0;
    if (!has(d, LEFT))
        fill(out, ' ', pad);
    // The head and the body in one run, unless zeros come between.
    const char *run = body - head_length;
    if (zeros > 0 || base == 2) {
        write(out, run, static_cast<size_t>(head_length));
        fill(out, '0', zeros);
        run = body;
        head_length = 0;
    }
    if (base != 2)
        write(out, run, static_cast<size_t>(head_length + count));
    else
        for (long left = count; left > 0;) {
            const long n =
                left < static_cast<long>(sizeof digits) ? left : static_cast<long>(sizeof digits);
            for (long i = 0; i < n; ++i)
                digits[i] = static_cast<char>('0' + ((magnitude >> (left - 1 - i)) & 1));
            write(out, digits, static_cast<size_t>(n));
            left -= n;
        }
    if (has(d, LEFT))
        fill(out, ' ', pad);
}

int saturated(size_t count)
{
    return count > static_cast<size_t>(INT_LIMIT) ? INT_LIMIT : static_cast<int>(count);
}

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

// The formatter, the one body every destination shares: the format from
// p on, into out. The steps are inlined into it.
[[gnu::noinline]] void format(Out &out, const char *p, va_list args)
{
    if (p == nullptr)
        return;
    char digits[DIGITS];
    while (*p != '\0') {
        if (*p != '%') {
            // Literal text, up to the next directive or the end, as one run.
            const char *q = literal_end(p);
            write(out, p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        // The commonest directive, a plain %s: the string as it is.
        if (p[1] == 's') {
            const char *string = string_argument(args);
            write(out, string, static_cast<size_t>(length(string)));
            p += 2;
            continue;
        }
        // And a plain %d: the sign and the digits, as one run.
        if (p[1] == 'd') {
            const int n = va_arg(args, int);
            char *const end = digits + sizeof digits;
            long count =
                decimal(end, n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n));
            if (count == 0)
                end[-++count] = '0';
            if (n < 0)
                end[-++count] = '-';
            write(out, end - count, static_cast<size_t>(count));
            p += 2;
            continue;
        }
        // The whole directive is read before any argument is taken, so
        // that one that turns out bad takes none.
        Directive d;
        const char *const end = read_directive(p, d);
        if (d.kind == BAD || d.kind == PERCENT) {
            // A bad one as written, up to the end of the format if it ends
            // here; %% as its '%'.
            const char *from = d.kind == BAD ? p : end - 1;
            write(out, from, static_cast<size_t>(end - from));
            p = end;
            continue;
        }
        p = end;
        const Value v = take_arguments(d, args);
        convert(out, d, v, digits);
    }
}

// On the console, a format that is literal text alone, or "%s" alone (the
// safe way to print a string that is not a literal), goes to print_text
// before the formatter sets anything up.
[[gnu::always_inline]] inline int one_run(const char *s, size_t n)
{
    if (n != 0)
        print_text(s, n);
    return saturated(n);
}

[[gnu::always_inline]] inline int on_console(const char *format_string, va_list args)
{
    const char *p = format_string;
    if (p == nullptr)
        return 0;
    if (*p == '%') {
        if (p[1] == 's' && p[2] == '\0') {
            const char *string = string_argument(args);
            return one_run(string, static_cast<size_t>(length(string)));
        }
    } else if (*p != '\0') {
        const char *rest = literal_end(p);
        if (*rest == '\0')
            return one_run(p, static_cast<size_t>(rest - p));
    }
    // Any other format, through the formatter and the chunk.
    ConsoleOut out; // not ConsoleOut{}: zeroing the text would be a memset call
    out.at = out.start = out.text;
    out.end = out.text + CHUNK;
    out.spilled = 0;
    out.destination = TO_CONSOLE;
    format(out, p, args);
    flush(out);
    return saturated(out.spilled); // all of it: the chunk is empty now
}

[[gnu::always_inline]] inline int into_string(char *dest, size_t size, const char *format_string,
                                              va_list args)
{
    // The room is the string less the byte kept for the NUL.
    Out out{dest, size > 0 ? dest + size - 1 : dest, dest, 0, TO_STRING, ' '};
    format(out, format_string, args);
    if (size > 0)
        *out.at = '\0';
    return saturated(count_of(out));
}

} // namespace

// The names in parentheses: the header may make them macros for callers.
extern "C" {

int print_vformat_to(print_sink sink, void *context, const char *format_string, va_list args)
{
    SinkOut out;
    out.at = out.end = out.start = nullptr;
    out.spilled = 0;
    out.destination = TO_SINK;
    out.sink = sink;
    out.context = context;
    format(out, format_string, args);
    return saturated(out.spilled); // all of it: a sink has no room
}

int(print_vformat)(const char *format_string, va_list args)
{
    return on_console(format_string, args);
}

int(print_format)(const char *format_string, ...)
{
    va_list args;
    va_start(args, format_string);
    const int count = on_console(format_string, args);
    va_end(args);
    return count;
}

int(print_vsnformat)(char *dest, size_t size, const char *format_string, va_list args)
{
    return into_string(dest, size, format_string, args);
}

int(print_snformat)(char *dest, size_t size, const char *format_string, ...)
{
    va_list args;
    va_start(args, format_string);
    const int count = into_string(dest, size, format_string, args);
    va_end(args);
    return count;
}

} // extern "C"
