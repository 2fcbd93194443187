// SPDX-License-Identifier: MIT
// The formatter beside its oracle, the host C library's vsnprintf: each
// formats the same format and arguments into a string. Shared by the
// table test and the fuzzer.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "print_format.h"

inline void append_to_string(char character, void *context)
{
    static_cast<std::string *>(context)->push_back(character);
}

inline std::string ours(const char *format, ...)
{
    std::string out;
    va_list args;
    va_start(args, format);
    print_vformat_to(append_to_string, &out, format, args);
    va_end(args);
    return out;
}

inline std::string libc(const char *format, ...)
{
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::vsnprintf(nullptr, 0, format, args);
    std::string out(n < 0 ? 0 : n, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), n + 1, format, again);
#pragma GCC diagnostic pop
    va_end(again);
    va_end(args);
    return n < 0 ? "(vsnprintf failed)" : out;
}

// The string with every byte outside printable ASCII as \xNN, for messages.
inline std::string shown(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}
