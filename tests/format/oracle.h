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

// What a formatter produced, and the count it returned.
struct Output {
    std::string text;
    int count;
    bool operator==(const Output &) const = default;
};

inline Output ours(const char *format, ...)
{
    Output out{"", 0};
    va_list args;
    va_start(args, format);
    out.count = print_vformat_to(append_to_string, &out.text, format, args);
    va_end(args);
    return out;
}

inline Output libc(const char *format, ...)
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
    return {n < 0 ? "(vsnprintf failed)" : out, n};
}

// Into a string of each size that matters for a text of length bytes (none,
// one, half, the text without its NUL, the text and its NUL), as snprintf does:
// for each, the count and every byte of the buffer and of a guard after it.
// format_into(dest, size) formats and returns the count.
template <typename F> std::string into_sizes(size_t length, F format_into)
{
    constexpr size_t GUARD = 4;
    std::string all;
    for (const size_t size : {size_t{0}, size_t{1}, length / 2, length, length + 1}) {
        std::string bytes(length + 1 + GUARD, '\xA5');
        const int n = format_into(bytes.data(), size);
        all += "size " + std::to_string(size) + ": " + std::to_string(n) + " [" + bytes + "]\n";
    }
    return all;
}

// print_snformat into strings of each size for a text of length bytes.
template <typename... Args> std::string ours_sized(size_t length, const char *format, Args... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return into_sizes(length, [&](char *dest, size_t size) {
        return print_snformat(dest, size, format, args...);
    });
#pragma GCC diagnostic pop
}

// The C library's snprintf into the same strings.
template <typename... Args> std::string libc_sized(size_t length, const char *format, Args... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    return into_sizes(length, [&](char *dest, size_t size) {
        return std::snprintf(dest, size, format, args...);
    });
#pragma GCC diagnostic pop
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
