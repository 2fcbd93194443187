// SPDX-License-Identifier: MIT
// Runs the serial companion's mirror on 1000 bytes of text N times, its
// port a stand-in (serial-stand-in.h), for bench/run.sh to count the
// instructions a byte: printable ASCII, or 0x80-0xFF, which go out as
// UTF-8. The baseline is the mirror as it was before it encoded: each byte
// sent as it is, in the same unit with interrupts held off.
//   bench-serial vgaserial|baseline ascii|high N

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "serial-stand-in.h"
#include "vgaserial.h"
#include "vgatext.h"

namespace {

constexpr size_t BYTES = 1000;
char text[BYTES];

namespace baseline {

uint16_t sent_color = 0x100;
bool stalled;

bool room()
{
    const unsigned polls = __atomic_load_n(&stalled, __ATOMIC_RELAXED) ? 1 : 100000;
    for (unsigned i = 0; i < polls; ++i)
        if ((read_at(0x3F8, 5) & 0x20) != 0) {
            __atomic_store_n(&stalled, false, __ATOMIC_RELAXED);
            return true;
        }
    __atomic_store_n(&stalled, true, __ATOMIC_RELAXED);
    return false;
}

void send(uint8_t byte)
{
    if (room())
        write_at(0x3F8, 0, byte);
}

[[gnu::noinline]] void send_color(uint8_t attribute)
{
    const char sgr[] = "\x1b[37;40m";
    for (size_t i = 0; sgr[i] != '\0'; ++i)
        send(static_cast<uint8_t>(sgr[i]));
    __atomic_store_n(&sent_color, attribute, __ATOMIC_RELAXED);
}

void mirror(const char *text, size_t length, uint8_t attribute)
{
    for (size_t i = 0; i < length; ++i) {
        const uint64_t flags = interrupts_off();
        if (__atomic_load_n(&sent_color, __ATOMIC_RELAXED) != attribute)
            send_color(attribute);
        if (text[i] == '\n')
            send('\r');
        send(static_cast<uint8_t>(text[i]));
        interrupts_restore(flags);
    }
}

} // namespace baseline

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "ascii") != 0 && std::strcmp(argv[2], "high") != 0)) {
        std::fprintf(stderr, "usage: %s vgaserial|baseline ascii|high N\n", argv[0]);
        return 2;
    }
    for (size_t i = 0; i < BYTES; ++i)
        text[i] = static_cast<char>(argv[2][0] == 'a' ? ' ' + i % 95 : 0x80 + i % 128);
    if (print_serial_attach(0x3F8) != PRINT_SERIAL_ATTACHED)
        return 1;
    auto *const to = std::strcmp(argv[1], "baseline") == 0 ? baseline::mirror : print_mirror;
    const long n = std::atol(argv[3]);
    for (long i = 0; i < n; ++i)
        to(text, BYTES, 0x07);
    return 0;
}
