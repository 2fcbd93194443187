// SPDX-License-Identifier: MIT
// The serial companion's mirror on a 16550 UART, over four calls its
// includer defines first: write_at and read_at (a register at the port
// and the seven after it) and interrupts_off and interrupts_restore.
// vgaserial.cpp gives them as the instructions; the host tests and the
// benchmark give stand-ins. Private to them.
#pragma once

#include "console.h"
#include "cp437-unicode.h"
#include "vgaserial.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)

namespace {

// Register offsets from the port; with the divisor latch open (LCR bit 7)
// the first two are the divisor's low and high bytes.
constexpr uint16_t DATA = 0, INTERRUPTS = 1, FIFO_CONTROL = 2, LINE_CONTROL = 3, MODEM_CONTROL = 4,
                   LINE_STATUS = 5, SCRATCH = 7;
constexpr uint8_t DIVISOR_LATCH = 0x80, EIGHT_N_ONE = 0x03;
constexpr uint8_t FIFOS_ON_CLEARED = 0xC7; // 14-byte trigger, both cleared
constexpr uint8_t DTR_RTS_OUT2 = 0x0B;
constexpr uint8_t TRANSMITTER_EMPTY = 0x20; // LSR: room for a byte
constexpr uint16_t DIVISOR_115200 = 1;      // of the 1.8432 MHz clock / 16
// Polls of the line status before a byte is given up: far longer than a
// byte takes at 115200 baud, short enough that a dead UART costs little.
constexpr unsigned WAIT_POLLS = 100000;
constexpr uint16_t NO_COLOR = 0x100; // before the first byte

uint16_t port_base;
uint16_t sent_color = NO_COLOR;
// Set when the transmitter did not become ready in time: from then on,
// each byte looks once, and is dropped unless there is room.
bool stalled;

void write_register(uint16_t reg, uint8_t value)
{
    write_at(port_base, reg, value);
}

uint8_t read_register(uint16_t reg)
{
    return read_at(port_base, reg);
}

// Waits, a bounded time, for room in the transmitter; false if none came.
bool room()
{
    const unsigned polls = __atomic_load_n(&stalled, __ATOMIC_RELAXED) ? 1 : WAIT_POLLS;
    for (unsigned i = 0; i < polls; ++i)
        if ((read_register(LINE_STATUS) & TRANSMITTER_EMPTY) != 0) {
            __atomic_store_n(&stalled, false, __ATOMIC_RELAXED);
            return true;
        }
    __atomic_store_n(&stalled, true, __ATOMIC_RELAXED);
    return false;
}

void send(uint8_t byte)
{
    if (room())
        write_register(DATA, byte);
}

// "ESC [ fg ; bg m" for an attribute, into out_text; returns its length.
size_t sgr(uint8_t attribute, char *out_text)
{
    const uint8_t fg = attribute & 0xF, bg = attribute >> 4;
    const unsigned fg_code = (fg & 8 ? 90 : 30) + ANSI_ORDER[fg & 7];
    const unsigned bg_code = (bg & 8 ? 100 : 40) + ANSI_ORDER[bg & 7];
    size_t n = 0;
    out_text[n++] = '\x1b';
    out_text[n++] = '[';
    n += decimal(fg_code, out_text + n);
    out_text[n++] = ';';
    n += decimal(bg_code, out_text + n);
    out_text[n++] = 'm';
    return n;
}

// A byte other than printable ASCII and '\n', as its glyph in UTF-8: two
// bytes below U+0800, three from there.
void send_glyph(uint8_t byte)
{
    const unsigned code =
        byte < 0x7F ? cp437::LOW_GLYPHS[byte & 0x1F] : cp437::HIGH_GLYPHS[byte - 0x7F];
    if (code < 0x80) {
        send(static_cast<uint8_t>(code));
    } else if (code < 0x800) {
        send(static_cast<uint8_t>(0xC0 | code >> 6));
        send(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    } else {
        send(static_cast<uint8_t>(0xE0 | code >> 12));
        send(static_cast<uint8_t>(0x80 | (code >> 6 & 0x3F)));
        send(static_cast<uint8_t>(0x80 | (code & 0x3F)));
    }
}

// The SGR of a colour other than the last one sent, whole.
[[gnu::noinline]] void send_color(uint8_t attribute)
{
    char text[12];
    const size_t n = sgr(attribute, text);
    for (size_t i = 0; i < n; ++i)
        send(static_cast<uint8_t>(text[i]));
    __atomic_store_n(&sent_color, attribute, __ATOMIC_RELAXED);
}

// Each byte goes out with interrupts held off, from the check of the
// colour last sent to the byte's last UTF-8 byte: a handler that prints
// comes before that check or after the byte, so that neither its bytes nor
// its colour land between a byte and the SGR it is sent in.
void mirror(const char *text, size_t length, uint8_t attribute)
{
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const uint64_t flags = interrupts_off();
        if (__atomic_load_n(&sent_color, __ATOMIC_RELAXED) != attribute)
            send_color(attribute);
        if (printable(byte)) [[likely]] {
            send(byte);
        } else if (byte == '\n') {
            send('\r');
            send('\n');
        } else {
            send_glyph(byte);
        }
        interrupts_restore(flags);
    }
}

} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers,bugprone-dynamic-static-initializers)

// Defined here, in the one object that includes the mirror.
// NOLINTBEGIN(misc-definitions-in-headers)
extern "C" {

int print_serial_attach(uint16_t port)
{
    // A UART keeps what is written to its scratch register; an empty port
    // reads back 0xFF. A port that fails leaves a mirror set before as it
    // was.
    write_at(port, SCRATCH, 0x5A);
    const bool first = read_at(port, SCRATCH) == 0x5A;
    write_at(port, SCRATCH, 0xA5);
    if (!first || read_at(port, SCRATCH) != 0xA5)
        return PRINT_SERIAL_NO_UART;
    print_mirror = nullptr; // while the port changes
    port_base = port;
    write_register(INTERRUPTS, 0);
    write_register(LINE_CONTROL, DIVISOR_LATCH);
    write_register(DATA, DIVISOR_115200 & 0xFF);
    write_register(INTERRUPTS, DIVISOR_115200 >> 8);
    write_register(LINE_CONTROL, EIGHT_N_ONE);
    write_register(FIFO_CONTROL, FIFOS_ON_CLEARED);
    write_register(MODEM_CONTROL, DTR_RTS_OUT2);
    sent_color = NO_COLOR;
    stalled = false;
    print_mirror = mirror;
    return PRINT_SERIAL_ATTACHED;
}

void print_serial_detach(void)
{
    print_mirror = nullptr;
}

const char *print_serial_result_name(int result)
{
    switch (result) {
    case PRINT_SERIAL_ATTACHED:
        return "attached";
    case PRINT_SERIAL_NO_UART:
        return "no UART";
    default:
        return "unknown result";
    }
}

} // extern "C"
// NOLINTEND(misc-definitions-in-headers)
