// SPDX-License-Identifier: MIT
// The serial companion on the host: its source built with the port and the
// interrupt flag given to the stand-ins below (serial-stand-in.h), mirroring the
// console object. What goes out for every byte, against code page 437 as
// its chart shows it, written here; colour changes; a handler that prints
// at every point of a call; a UART that stops answering.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cp437.h"
#include "vgaserial.h"
#include "vgatext.h"

namespace {

constexpr uint16_t COM1 = 0x3F8;
constexpr uint64_t INTERRUPT_FLAG = 0x200;

std::string hex(const std::string &bytes)
{
    std::string out;
    for (const char c : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02x ", static_cast<unsigned char>(c));
        out += two;
    }
    return out;
}

// A 16550 at COM1 as the companion sees it, and an interrupt line: the
// handler runs once, at the first point from `interrupt_at` on where
// interrupts are on (each port access, and each time the flag is restored
// to on, is a point).
struct Uart {
    bool present = true;
    bool ready = true;
    uint8_t scratch = 0;
    uint8_t line_control = 0;
    std::string sent;
    long line_status_reads = 0;
    bool interrupts = true;
    long points = 0;
    long interrupt_at = -1;
    void (*handler)() = nullptr;
};
Uart uart;

void point()
{
    ++uart.points;
    if (uart.interrupts && uart.interrupt_at >= 0 && uart.points > uart.interrupt_at) {
        uart.interrupt_at = -1;
        uart.handler();
    }
}

} // namespace

void stand_in_write(uint16_t port, uint8_t value)
{
    point();
    switch (port - COM1) {
    case 0:
        if ((uart.line_control & 0x80) == 0)
            uart.sent += static_cast<char>(value);
        break;
    case 3:
        uart.line_control = value;
        break;
    case 7:
        uart.scratch = value;
        break;
    default:
        break;
    }
}

uint8_t stand_in_read(uint16_t port)
{
    point();
    if (!uart.present || port - COM1 >= 8)
        return 0xFF;
    if (port - COM1 == 5) {
        ++uart.line_status_reads;
        return uart.ready ? 0x60 : 0x00; // transmitter empty, or busy
    }
    return port - COM1 == 7 ? uart.scratch : 0;
}

uint64_t stand_in_interrupts_off()
{
    point();
    const uint64_t flags = uart.interrupts ? INTERRUPT_FLAG : 0;
    uart.interrupts = false;
    return flags;
}

void stand_in_interrupts_restore(uint64_t flags)
{
    uart.interrupts = (flags & INTERRUPT_FLAG) != 0;
    point();
}

namespace {

Char screen[80 * 25];

// A fresh console and a UART attached to it, interrupts on.
class Serial : public ::testing::Test {
protected:
    void SetUp() override
    {
        uart = Uart{};
        buffer = screen;
        row = 0;
        col = 0;
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        ASSERT_EQ(print_serial_attach(COM1), PRINT_SERIAL_ATTACHED);
        uart.sent.clear();
    }
    void TearDown() override { print_serial_detach(); }
};

struct Glyph {
    std::string bytes; // one character's UTF-8, or "\n" for CR LF
    uint8_t color;
};

// Splits what was sent into characters, each in the colour of the SGR
// before it; what is neither an SGR of the companion's form, CR LF, nor a
// character whose UTF-8 is whole, is an error.
std::string decode(const std::string &sent, std::vector<Glyph> &out)
{
    static const unsigned vga[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // ANSI order to VGA's
    unsigned current = 0x100;
    for (size_t i = 0; i < sent.size();) {
        const auto c = static_cast<unsigned char>(sent[i]);
        unsigned fg = 0, bg = 0;
        int used = 0;
        if (c == 0x1B) {
            if (std::sscanf(sent.c_str() + i, "\x1b[%u;%um%n", &fg, &bg, &used) != 2 || used == 0)
                return "a control sequence other than an SGR at byte " + std::to_string(i);
            const bool bright_fg = fg >= 90, bright_bg = bg >= 100;
            current = vga[(fg - (bright_fg ? 90 : 30)) & 7] + (bright_fg ? 8 : 0) +
                      16 * (vga[(bg - (bright_bg ? 100 : 40)) & 7] + (bright_bg ? 8 : 0));
            i += used;
            continue;
        }
        if (current == 0x100)
            return "a character before any SGR";
        if (c == '\r') {
            if (i + 1 >= sent.size() || sent[i + 1] != '\n')
                return "CR without LF at byte " + std::to_string(i);
            out.push_back({"\n", static_cast<uint8_t>(current)});
            i += 2;
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            return "control byte " + hex(std::string(1, static_cast<char>(c))) + "at byte " +
                   std::to_string(i);
        const size_t n = cp437::utf8_length(c);
        if ((c >= 0x80 && c < 0xC2) || i + n > sent.size())
            return "broken UTF-8 at byte " + std::to_string(i);
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(sent[i + k]) & 0xC0) != 0x80)
                return "broken UTF-8 at byte " + std::to_string(i);
        out.push_back({sent.substr(i, n), static_cast<uint8_t>(current)});
        i += n;
    }
    return "";
}

TEST_F(Serial, EveryByteGoesOutAsItsGlyphInUtf8)
{
    print_char('x'); // the colour's SGR, sent once
    for (int b = 0; b < 256; ++b) {
        uart.sent.clear();
        print_char(static_cast<char>(b));
        const std::string want = b == '\n' ? "\r\n" : cp437::glyph(static_cast<uint8_t>(b));
        EXPECT_EQ(hex(uart.sent), hex(want)) << "byte 0x" << std::hex << b;
    }
}

TEST_F(Serial, ColourChangesAreOneSgrBeforeTheNextByte)
{
    print_set_color(PRINT_COLOR_LIGHT_GREEN, PRINT_COLOR_BLUE);
    print_str("ab");
    print_set_color(PRINT_COLOR_RED, PRINT_COLOR_LIGHT_GRAY);
    print_str("cd");
    print_char('e'); // the same colour: no SGR
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_YELLOW);
    print_text("f\n\xc4", 3);
    print_newline();
    EXPECT_EQ(uart.sent, "\x1b[92;44mab\x1b[31;47mcde\x1b[97;103mf\r\n\xe2\x94\x80\r\n");
}

// A timer handler as a kernel writes one: its own colour, its text, the
// colour put back.
void tick()
{
    const uint8_t was = color;
    print_set_color(PRINT_COLOR_BLACK, PRINT_COLOR_LIGHT_CYAN);
    print_str("[tick]");
    color = was;
}

TEST_F(Serial, AHandlerThatPrintsNeverSplitsAByteFromItsColour)
{
    constexpr uint8_t OUTER = PRINT_COLOR_LIGHT_GRAY, TICK = PRINT_COLOR_LIGHT_CYAN << 4;
    // ASCII, a glyph of two bytes and one of three, ESC, 0xFF, a newline.
    const char text[] = "br\xf1o\xc4\x1bwn\xff\n";
    std::string want_outer;
    for (const char c : std::string(text))
        want_outer += c == '\n' ? "\n" : cp437::glyph(static_cast<uint8_t>(c));
    long interrupted = 0;
    for (long at = 0;; ++at) {
        SetUp();
        print_set_color(PRINT_COLOR_BLACK, PRINT_COLOR_BLACK);
        print_char(' '); // another colour sent last: the call must send its own
        print_set_color(OUTER, PRINT_COLOR_BLACK);
        uart.sent.clear();
        uart.points = 0;
        uart.interrupt_at = at;
        uart.handler = tick;
        print_str(text);
        if (uart.interrupt_at >= 0)
            break; // the call ended before the point
        ++interrupted;
        std::vector<Glyph> glyphs;
        const std::string why = decode(uart.sent, glyphs);
        ASSERT_EQ(why, "") << "interrupted at point " << at << ": " << hex(uart.sent);
        std::string outer, ticked;
        size_t first_tick = glyphs.size(), last_tick = 0;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i].color == TICK) {
                ticked += glyphs[i].bytes;
                first_tick = std::min(first_tick, i);
                last_tick = i;
            } else {
                ASSERT_EQ(glyphs[i].color, OUTER)
                    << "interrupted at point " << at << ": character " << i << " ("
                    << glyphs[i].bytes << ") in colour " << std::hex << int{glyphs[i].color};
                outer += glyphs[i].bytes;
            }
        }
        ASSERT_EQ(ticked, "[tick]") << "interrupted at point " << at;
        ASSERT_EQ(last_tick - first_tick, 5u) << "the handler's text split at point " << at;
        ASSERT_EQ(hex(outer), hex(want_outer)) << "interrupted at point " << at;
    }
    EXPECT_GT(interrupted, 20);
}

TEST_F(Serial, AUartThatStopsAnsweringCostsBoundedWaits)
{
    uart.ready = false;
    print_str("ab");
    const long first = uart.line_status_reads;
    EXPECT_GT(first, 1000) << "the first byte waits for the transmitter a while";
    EXPECT_LT(first, 10000000) << "and not without bound";
    uart.line_status_reads = 0;
    print_str("cdefgh");
    EXPECT_LE(uart.line_status_reads, 6) << "once stalled, a byte looks once";
    EXPECT_EQ(uart.sent, "");
    uart.ready = true;
    print_char('i');
    EXPECT_NE(uart.sent.find('i'), std::string::npos) << "a UART that answers again gets bytes";
}

TEST_F(Serial, AnAttachThatFindsNoUartLeavesTheMirrorAsItWas)
{
    const auto before = print_mirror;
    uart.present = false;
    EXPECT_EQ(print_serial_attach(COM1), PRINT_SERIAL_NO_UART);
    EXPECT_EQ(print_mirror, before);
    print_serial_detach();
    EXPECT_EQ(print_mirror, nullptr);
}

TEST(SerialResultNames, EveryResultHasItsOwn)
{
    EXPECT_STREQ(print_serial_result_name(PRINT_SERIAL_ATTACHED), "attached");
    EXPECT_STRNE(print_serial_result_name(PRINT_SERIAL_NO_UART), "attached");
    EXPECT_STRNE(print_serial_result_name(PRINT_SERIAL_NO_UART), "unknown result");
    EXPECT_STRNE(print_serial_result_name(PRINT_SERIAL_NO_UART), "");
    EXPECT_STREQ(print_serial_result_name(PRINT_SERIAL_SIZE), "bad size");
    for (const int other : {-1, 3, 255})
        EXPECT_STREQ(print_serial_result_name(other), "unknown result") << other;
}

} // namespace
