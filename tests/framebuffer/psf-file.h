// SPDX-License-Identifier: MIT
// A PSF font file read plainly, for the tests to draw what the console
// should show: its glyphs' pixels, and which glyph each character has by
// its Unicode table (the first glyph that lists it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cp437-unicode.h"

struct TestFont {
    std::vector<uint8_t> bytes; // the whole file
    size_t width = 0, height = 0, count = 0;
    size_t row_bytes = 0, glyphs_at = 0;
    bool has_table = false;
    std::map<uint32_t, size_t> glyph_for; // a character's glyph, where the table lists it

    bool ink(size_t glyph, size_t x, size_t y) const
    {
        const size_t at = glyphs_at + (glyph * height + y) * row_bytes + x / 8;
        return (bytes.at(at) >> (7 - x % 8) & 1) != 0;
    }

    // The glyph shown for what the font lacks: its U+FFFD, its U+25A0,
    // or its first.
    size_t replacement() const
    {
        if (!has_table)
            return count > 0xFE ? 0xFE : 0;
        for (uint32_t c : {0xFFFDu, 0x25A0u})
            if (auto it = glyph_for.find(c); it != glyph_for.end())
                return it->second;
        return 0;
    }

    // The glyph a console byte shows: its code page 437 character's.
    size_t for_byte(uint8_t b) const
    {
        if (!has_table)
            return b < count ? b : replacement();
        const uint32_t c = b < 0x20   ? cp437::LOW_GLYPHS[b]
                           : b < 0x7F ? b
                                      : cp437::HIGH_GLYPHS[b - 0x7F];
        const auto it = glyph_for.find(c);
        return it != glyph_for.end() ? it->second : replacement();
    }
};

inline uint32_t file_le32(const std::vector<uint8_t> &b, size_t at)
{
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t{b.at(at + 3)} << 24;
}

// The characters of one glyph's entry in a PSF2 table, UTF-8 up to 0xFE
// or 0xFF; `at` is left past its 0xFF.
inline std::vector<uint32_t> utf8_entry(const std::vector<uint8_t> &b, size_t &at)
{
    std::vector<uint32_t> out;
    bool in_sequences = false;
    while (b.at(at) != 0xFF) {
        const uint8_t lead = b[at];
        if (lead == 0xFE) {
            in_sequences = true;
            ++at;
            continue;
        }
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t c = n == 1 ? lead : lead & (0x7F >> n);
        for (size_t k = 1; k < n; ++k)
            c = c << 6 | (b.at(at + k) & 0x3F);
        at += n;
        if (!in_sequences)
            out.push_back(c);
    }
    ++at;
    return out;
}

inline TestFont read_test_font(const std::vector<uint8_t> &bytes)
{
    TestFont f;
    f.bytes = bytes;
    size_t table = 0;
    if (bytes.size() > 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
        f.width = 8;
        f.height = bytes[3];
        f.count = (bytes[2] & 1) != 0 ? 512 : 256;
        f.row_bytes = 1;
        f.glyphs_at = 4;
        f.has_table = (bytes[2] & 6) != 0;
        table = 4 + f.count * f.height;
        for (size_t g = 0; f.has_table && g < f.count; ++g) {
            bool in_sequences = false;
            for (;; table += 2) {
                const uint32_t c = bytes.at(table) | bytes.at(table + 1) << 8;
                if (c == 0xFFFF)
                    break;
                if (c == 0xFFFE)
                    in_sequences = true;
                else if (!in_sequences)
                    f.glyph_for.emplace(c, g);
            }
            table += 2;
        }
        return f;
    }
    if (bytes.size() < 32 || file_le32(bytes, 0) != 0x864AB572)
        throw std::runtime_error("not a PSF font");
    f.glyphs_at = file_le32(bytes, 8);
    f.has_table = (file_le32(bytes, 12) & 1) != 0;
    f.count = file_le32(bytes, 16);
    f.height = file_le32(bytes, 24);
    f.width = file_le32(bytes, 28);
    f.row_bytes = (f.width + 7) / 8;
    table = f.glyphs_at + f.count * file_le32(bytes, 20);
    for (size_t g = 0; f.has_table && g < f.count; ++g)
        for (uint32_t c : utf8_entry(bytes, table))
            f.glyph_for.emplace(c, g);
    return f;
}

inline std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
