// SPDX-License-Identifier: MIT
// libFuzzer target: the input is decoded into a format of literal text and
// directives (flags, width, precision, length modifier, conversion), and
// into arguments of the types the directives take, and the formatter's
// output must equal the host C library's byte for byte. Every argument is
// passed in a 64-bit slot, as x86-64 passes int, long and pointers alike,
// so one call carries any mix of them.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "../console/ops.h"
#include "../format/oracle.h"

namespace {

constexpr size_t SLOTS = 16;

const char LONG_TEXT[] = "a string longer than any width the fuzzer makes: 0123456789"
                         "0123456789012345678901234567890123456789012345678901234567890123";
const char *const STRINGS[] = {
    nullptr, "", "x", "hello", "kernel panic: ", "\x7f\x80\xff high bytes", LONG_TEXT,
};

struct Decoded {
    std::string format;
    uint64_t slot[SLOTS] = {};
};

uint64_t next64(ByteReader &in)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | in.next();
    return v;
}

// A width or precision of digits: mostly small, sometimes past the text.
void digits(std::string &format, ByteReader &in)
{
    format += std::to_string(in.next() % 4 == 0 ? in.next() * 2 : in.next() % 40);
}

Decoded decode(ByteReader &in)
{
    Decoded d;
    size_t used = 0;
    auto take = [&](uint64_t value) { d.slot[used++] = value; };
    while (!in.empty() && used + 3 <= SLOTS) {
        if (in.next() % 4 == 0) {
            for (int n = in.next() % 8; n > 0; --n) {
                const char c = static_cast<char>(in.next());
                d.format += c == '%' || c == '\0' ? '.' : c;
            }
            continue;
        }
        const char conversion = "csdiuxXopbB%"[in.next() % 12];
        d.format += '%';
        if (conversion == '%') {
            d.format += '%';
            continue;
        }
        for (int n = in.next() % 4; n > 0; --n)
            d.format += "-+ #0"[in.next() % 5];
        switch (in.next() % 3) {
        case 1:
            digits(d.format, in);
            break;
        case 2:
            d.format += '*';
            take(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(in.next()) * 3)));
            break;
        }
        switch (in.next() % 4) {
        case 1:
            d.format += '.';
            digits(d.format, in);
            break;
        case 2:
            d.format += ".*";
            take(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(in.next()))));
            break;
        case 3:
            d.format += '.';
            break;
        }
        if (conversion == 'c') {
            take(in.next());
        } else if (conversion == 's') {
            take(reinterpret_cast<uintptr_t>(STRINGS[in.next() % std::size(STRINGS)]));
        } else if (conversion == 'p') {
            take(in.next() % 4 == 0 ? 0 : next64(in));
        } else {
            const char *const lengths[] = {"", "hh", "h", "l", "ll", "z", "j", "t"};
            d.format += lengths[in.next() % 8];
            take(next64(in));
        }
        d.format += conversion;
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in{data, size};
    const Decoded d = decode(in);
    const uint64_t *a = d.slot;
    const char *const format = d.format.c_str();
#define SLOTS_OF(a)                                                                                \
    a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14], \
        a[15]
    const Output got = ours(format, SLOTS_OF(a));
    const Output want = libc(format, SLOTS_OF(a));
    if (got != want) {
        std::fprintf(stderr,
                     "operation 0: format \"%s\" gives \"%s\" (%d), the C library \"%s\" (%d)\n",
                     shown(d.format).c_str(), shown(got.text).c_str(), got.count,
                     shown(want.text).c_str(), want.count);
        std::abort();
    }
    // Into strings of no size, of one byte, of half the text, of the text
    // without and with its NUL.
    const std::string got_sized = ours_sized(want.text.size(), format, SLOTS_OF(a));
    const std::string want_sized = libc_sized(want.text.size(), format, SLOTS_OF(a));
#undef SLOTS_OF
    if (got_sized != want_sized) {
        std::fprintf(stderr,
                     "operation 1: format \"%s\" into strings gives\n%s, the C library\n%s\n",
                     shown(d.format).c_str(), shown(got_sized).c_str(), shown(want_sized).c_str());
        std::abort();
    }
    return 0;
}
