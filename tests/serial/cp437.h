// SPDX-License-Identifier: MIT
// Code page 437 as the standard's chart shows it, for the tests to check
// the serial companion's UTF-8 against: written here, not taken from the
// companion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace cp437 {

// Code page 437, a row of the chart a string: each byte's glyph, 0x00 as a
// space and 0xFF as the no-break space.
inline const char *const CHART[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",      "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",      "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",      "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",      "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσ\u00B5τΦΘΩδ∞φε∩", // U+00B5, the micro sign
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

inline size_t utf8_length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The UTF-8 bytes the chart gives a byte.
inline std::string glyph(uint8_t byte)
{
    const char *at = CHART[byte / 16];
    for (int i = 0; i < byte % 16; ++i)
        at += utf8_length(static_cast<unsigned char>(*at));
    return std::string(at, utf8_length(static_cast<unsigned char>(*at)));
}

// The Unicode character the chart gives a byte.
inline char32_t code_point(uint8_t byte)
{
    const std::string s = glyph(byte);
    const auto b = [&](size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
    };
    switch (s.size()) {
    case 1:
        return b(0);
    case 2:
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    default:
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    }
}

} // namespace cp437
