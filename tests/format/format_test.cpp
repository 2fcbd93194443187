// SPDX-License-Identifier: MIT
// The formatter object against the host C library's snprintf, a table of
// formats and arguments; what it does with bad input; and print_format on
// the real console, beside print_str of the same text.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "oracle.h"
#include "screen.h"
#include "vgatext.h"

extern "C" const char *c_format_check(void);

namespace {

struct Case {
    std::string name, got, want;
};

// What a formatter gives for a call: the text and count of the sink
// formatter or vsnprintf, then the count and bytes of the string formatter
// or snprintf into strings of each size that matters.
std::string described(const Output &whole, const std::string &sized)
{
    return shown(whole.text) + " (" + std::to_string(whole.count) + ")\n" + shown(sized);
}

// The table's own calls: formats as data, null strings among the
// arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wformat-overflow"
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif

// The screen's bytes, cells and colours, as a string to compare.
std::string cells_of(const GuardedScreen &screen)
{
    return {reinterpret_cast<const char *>(screen.bytes()), GuardedScreen::BYTES};
}

// print_format on the console, from a cursor that wraps and scrolls
// within the text, against print_text of the C library's text from the
// same cursor on another screen: the cells, the cursor and the count.
template <typename... Args> std::string on_console(const std::string &want, Args... args)
{
    std::string shown_screen;
    for (const bool ours : {false, true}) {
        GuardedScreen screen(ours);
        screen.fill_pattern(5);
        reset_console(screen);
        row = 24;
        col = 75;
        const int count =
            ours ? print_format(args...)
                 : (print_text(want.data(), want.size()), static_cast<int>(want.size()));
        shown_screen += std::to_string(count) + " at " + std::to_string(row) + "," +
                        std::to_string(col) + ": " + cells_of(screen) +
                        (screen.intact() ? "" : " (a byte outside the screen changed)") + "\n";
    }
    return shown_screen;
}

// A row: the formatter's output and the C library's, for the same call,
// into a sink, into strings of each size, and on the console.
template <typename... Args> Case compare(const char *name, const char *format, Args... args)
{
    const Output want = libc(format, args...);
    const size_t length = want.text.size();
    const std::string screens = on_console(want.text, format, args...);
    const std::string libc_screen = screens.substr(0, screens.size() / 2);
    const std::string our_screen = screens.substr(screens.size() / 2);
    return {name,
            described(ours(format, args...), ours_sized(length, format, args...)) +
                shown(our_screen),
            described(want, libc_sized(length, format, args...)) + shown(libc_screen)};
}
#pragma GCC diagnostic pop

int dummy;

TEST(Format, MatchesTheCLibrary)
{
    const std::vector<Case> table = {
        compare("plain text", "kernel: ready"),
        compare("a string alone", "%s", "vostel"),
        compare("a null string alone", "%s", nullptr),
        compare("an empty string alone", "%s", ""),
        compare("percent", "100%% done"),
        compare("decimal", "%d %i %d", 0, 42, -42),
        compare("INT_MIN and INT_MAX", "%d %d", INT_MIN, INT_MAX),
        compare("LLONG_MIN", "%lld", LLONG_MIN),
        compare("LLONG_MAX and ULLONG_MAX", "%lld %llu", LLONG_MAX, ULLONG_MAX),
        compare("unsigned of a negative int", "%u", -1),
        compare("hex and octal", "%x %X %o", 0xBEEFu, 0xBEEFu, 0755u),
        compare("hex of 8, 9 and 16 digits, every letter", "%lx %lx %lx %lX %lx %lX", 0x89ABCDEFUL,
                0x100000000UL, 0x123456789UL, 0xFEDCBA9876543210UL, 0xFEDCBA9876543210UL, 0xFUL),
        compare("hh and h cut the value", "%hhd %hhu %hd %hu %hhx", 300, 511, 70000, 70000, 0x1FF),
        compare("l, z, j, t", "%ld %lu %zu %zd %jd %ju %td %tu", -5L, 5UL, SIZE_MAX, SIZE_MAX,
                INTMAX_MIN, UINTMAX_MAX, static_cast<ptrdiff_t>(-7), static_cast<ptrdiff_t>(-7)),
        compare("%.0d of 0 has no digits", "[%.0d] [%5.0d] [%-3.0d]", 0, 0, 0),
        compare("%.0x and %.0o of 0", "[%.0x] [%.0o] [%#.0x] [%#.0o]", 0, 0, 0, 0),
        compare("%#x and %#o of 0", "[%#x] [%#o] [%#X]", 0, 0, 0),
        compare("%#x, %#X, %#o", "%#x %#X %#o %#.3o %#.5o", 255, 255, 8, 8, 8),
        compare("width and justification", "[%5d] [%-5d] [%05d] [%-08d] [%-05x]", 42, 42, -42, 42,
                0xAB),
        compare("zero flag with a precision", "[%08.3d] [%08.3x] [%-08.3d]", 42, 42, -42),
        compare("sign flags", "[%+d] [% d] [%+ d] [% +d] [%+d] [% d]", 42, 42, 42, 42, -42, -42),
        compare("sign and zeros", "[%+05d] [% 05d] [%+.3d]", 42, -42, 7),
        compare("zero padding after the prefix", "[%#010x] [%#-10x] [%#10X]", 0xAB, 0xAB, 0xAB),
        compare("precision wider than width", "[%3.6d] [%-3.6x]", -42, 42),
        compare("star width and precision", "[%*d] [%.*d] [%*.*x]", 6, 42, 4, 42, 8, 3, 0xA),
        compare("negative star width justifies left", "[%*d] [%0*d]", -6, 42, -6, 42),
        compare("negative star precision is none", "[%.*d] [%.*s] [%0*.*d]", -3, 42, -1, "abc", 6,
                -2, 42),
        compare("characters", "[%c] [%3c] [%-3c] [%03c]", 'k', 'k', 'k', 'k'),
        compare("strings", "[%s] [%8s] [%-8s] [%.2s] [%8.2s] [%.0s]", "vostel", "vostel", "vostel",
                "vostel", "vostel", "vostel"),
        compare("null string", "[%s] [%10s] [%-8s] [%.6s] [%.5s] [%.0s]", nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr),
        compare("pointers", "[%p] [%20p] [%-20p] [%.12p] [%020p] [%+p]", &dummy, &dummy, &dummy,
                &dummy, &dummy, &dummy),
        compare("null pointer", "[%p] [%8p] [%-8p] [%.2p]", nullptr, nullptr, nullptr, nullptr),
        compare("flags a conversion ignores", "[%+u] [% x] [%#d] [%+s] [%#c] [%05s]", 7u, 7u, 7,
                "s", 'c', "s"),
        compare("repeated flags", "[%--5d] [%00+5d] [%##x]", 1, 2, 3),
        compare("a width past the text", "[%100d]", 1),
        compare("binary", "%b %B %b %b", 5u, 5u, 0u, 0xFFFFFFFFu),
        compare("binary flags", "[%#b] [%#B] [%#b] [%010b] [%-10b|] [%#010b] [%#-8B|]", 5u, 5u, 0u,
                5u, 5u, 5u, 6u),
        compare("binary precision", "[%.8b] [%.0b] [%#.0b] [%#.3b] [%5.3b] [%.*b]", 5u, 0u, 0u, 1u,
                2u, 10, 3u),
        compare("binary lengths", "%hhb %hb %lb %llb %zb %jb %tb", 300, 70000, ULONG_MAX,
                0x8000000000000001ULL, SIZE_MAX, UINTMAX_MAX, static_cast<ptrdiff_t>(-2)),
        compare("binary flags it ignores", "[%+b] [% B] [%08.3b]", 3u, 3u, 3u),
        compare(
            "a literal run past the console's chunk",
            "a run of literal text longer than any chunk of the console, %s and %d then more of it",
            "with", 42),
    };
    for (const Case &c : table)
        EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(Format, IntoAStringOfSizeZeroWritesNothing)
{
    EXPECT_EQ(print_snformat(nullptr, 0, "%s %d", "nothing", 42), 10);
    char dest[4] = "abc";
    EXPECT_EQ(print_snformat(dest, 0, "%d", 12345), 5);
    EXPECT_STREQ(dest, "abc");
}

TEST(Format, ANullFormatGivesAnEmptyStringAndNoCount)
{
    char dest[4] = "abc";
    EXPECT_EQ(print_snformat(dest, sizeof dest, nullptr), 0);
    EXPECT_STREQ(dest, "");
    EXPECT_EQ(ours(nullptr), (Output{"", 0})) << "a null format prints nothing";

    GuardedScreen screen(true);
    screen.fill_pattern(5);
    reset_console(screen);
    const std::string before = cells_of(screen);
    const char *const no_format = nullptr;
    EXPECT_EQ(print_format(no_format), 0);
    EXPECT_EQ(cells_of(screen), before) << "a null format leaves the console as it was";
    EXPECT_EQ(row, 0U);
    EXPECT_EQ(col, 0U);
}

struct Expected {
    const char *name;
    std::string got, want;
};

// A row: the output of bad input, and its count, the length of what is
// printed.
template <typename... Args>
Expected expect(const char *name, const char *want, const char *format, Args... args)
{
    const Output got = ours(format, args...);
    return {name, got.text + " (" + std::to_string(got.count) + ")",
            std::string(want) + " (" + std::to_string(std::strlen(want)) + ")"};
}

TEST(Format, BadInputIsPrintedAsWrittenAndTakesNoArgument)
{
    int target = 17;
    const std::vector<Expected> table = {
        expect("%n is printed, not written through", "[%n]", "[%n]", &target),
        expect("%n takes no argument", "[%n] 5", "[%n] %d", 5),
        expect("%hhn and %lln too", "%hhn%lln 6", "%hhn%lln %d", 6),
        expect("floating point", "%f %e %g %a %.2f 7", "%f %e %g %a %.2f %d", 7),
        expect("unknown conversion, with its flags and width", "%-08.3y|%Lx|%qd 8",
               "%-08.3y|%Lx|%qd %d", 8),
        expect("a bad directive takes no star argument", "%*y 9", "%*y %d", 9),
        expect("wide characters and strings", "%lc %ls 1", "%lc %ls %d", 1),
        expect("a lone % at the end", "50%", "50%"),
        expect("a directive cut short", "x%-08.", "x%-08."),
        expect("a length with no conversion", "%ll", "%ll"),
    };
    for (const Expected &e : table)
        EXPECT_EQ(shown(e.got), shown(e.want)) << e.name;
    EXPECT_EQ(target, 17);
}

TEST(Format, FromC)
{
    EXPECT_STREQ(c_format_check(), "c -7 0xff    ke| 9 c - 15");
}

// A string that ends against an inaccessible page: reading one byte past
// its NUL, or past a precision that stops short of its end, faults.
TEST(Format, ReadsNothingPastTheStringOrThePrecision)
{
    const GuardedPage memory;
    char *const terminated = memory.end() - 4;
    std::memcpy(terminated, "abc", 4);
    EXPECT_EQ(ours("[%s]", terminated).text, "[abc]");
    EXPECT_EQ(ours("[%5s]", terminated).text, "[  abc]");
    char *const unterminated = memory.end() - 3;
    std::memcpy(unterminated, "xyz", 3);
    EXPECT_EQ(ours("[%.3s]", unterminated).text, "[xyz]");
    EXPECT_EQ(ours("[%-6.2s]", unterminated).text, "[xy    ]");
    char *const lone_percent = memory.end() - 4;
    std::memcpy(lone_percent, "ab%", 4);
    EXPECT_EQ(ours(lone_percent).text, "ab%");
    char *const cut_short = memory.end() - 8;
    std::memcpy(cut_short, "x%-08.l", 8);
    EXPECT_EQ(ours(cut_short).text, "x%-08.l");
}

// print_vformat, as a kernel's own printf-like function calls it.
int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int console_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int count = print_vformat(format, args);
    va_end(args);
    return count;
}

// print_format and print_vformat on the console, from near the bottom row,
// against print_str of the C library's text for the same call on another
// screen; their counts against the C library's. The text is longer than
// the formatter's chunk of the console, and has a NUL from %c.
TEST(Format, OnTheConsoleWrapsAndScrollsAsPrintStr)
{
    const char *const format = "%-12s|%08x|%+6d|%c|%5.1s|%p\n%*s<%lu>%c.";
#define ARGUMENTS "irq 14", 0xDEADu, -3, '@', "xyz", &dummy, 70, "right-aligned", 123456789UL, 0
    char text[512];
    const int length = std::snprintf(text, sizeof text, format, ARGUMENTS);
    ASSERT_GT(length, 100);
    const int through[] = {0, 1};
    for (const int vformat : through) {
        SCOPED_TRACE(vformat ? "print_vformat" : "print_format");
        GuardedScreen expected(false), actual(true);
        expected.fill_pattern(3);
        reset_console(expected);
        print_set_color(PRINT_COLOR_LIGHT_CYAN, PRINT_COLOR_BLUE);
        row = 23;
        col = 50;
        print_text(text, static_cast<size_t>(length));
        const size_t want_row = row, want_col = col;

        actual.fill_pattern(3);
        reset_console(actual);
        print_set_color(PRINT_COLOR_LIGHT_CYAN, PRINT_COLOR_BLUE);
        row = 23;
        col = 50;
        const int count =
            vformat ? console_printf(format, ARGUMENTS) : print_format(format, ARGUMENTS);

        EXPECT_EQ(count, length);
        EXPECT_EQ(std::memcmp(actual.bytes(), expected.bytes(), GuardedScreen::BYTES), 0);
        EXPECT_EQ(row, want_row);
        EXPECT_EQ(col, want_col);
        EXPECT_TRUE(actual.intact() && expected.intact()) << "a byte outside the screens changed";
    }
#undef ARGUMENTS
}

} // namespace
