// SPDX-License-Identifier: MIT
// PSF fonts, as Linux's console loads them: PSF1 (256 or 512 glyphs 8
// pixels wide, a table of UCS-2 code points) and PSF2 (any size, a table
// of UTF-8), read in place from the bytes given, never past their size.
// A font's Unicode table lists, glyph after glyph, the characters each
// shows, each list ended by a terminator (0xFFFF, or the byte 0xFF); a
// separator (0xFFFE, or 0xFE) starts the sequences of several code points
// that show as the glyph, which are not read here. Private to the
// framebuffer console and its tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vgatext-fb.h"

// NOLINTBEGIN(cert-dcl59-cpp,misc-definitions-in-headers)
namespace {
namespace psf {

constexpr size_t MIN_WIDTH = 4, MAX_WIDTH = 32, MIN_HEIGHT = 6, MAX_HEIGHT = 64;
constexpr size_t MAX_GLYPHS = 65536;
constexpr uint32_t NO_GLYPH = 0xFFFFFFFF;

// A font read and checked: its glyphs (each `height` rows of `stride`
// bytes, the leftmost pixel a row's high bit), and its Unicode table, if
// it has one, whose `count` lists all end within it.
struct Font {
    const uint8_t *glyphs;
    size_t count, width, height, stride;
    const uint8_t *table; // null for a font without one
    size_t table_bytes;
    bool wide_table; // PSF1's: 2-byte code points
};

inline uint32_t le32(const uint8_t *at)
{
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

inline uint32_t le16(const uint8_t *at)
{
    return uint32_t{at[0]} | uint32_t{at[1]} << 8;
}

constexpr uint8_t PSF1_MAGIC[2] = {0x36, 0x04};
constexpr uint32_t PSF2_MAGIC = 0x864AB572;
constexpr uint8_t PSF1_512 = 1, PSF1_TABLE = 2, PSF1_SEQUENCES = 4;
constexpr uint32_t PSF2_TABLE = 1;
constexpr size_t PSF1_HEADER = 4, PSF2_HEADER = 32;

// Walks one glyph's list in a table from `at`, calling `each` with every
// code point before its separator, and returns where the next list
// starts, or `end` with `ok` false when the list runs past it. UTF-8 that
// is not well formed names no character and is passed over.
template <class Each>
const uint8_t *walk_list(const uint8_t *at, const uint8_t *end, bool wide, bool &ok, Each each)
{
    bool sequences = false;
    if (wide) {
        for (; end - at >= 2; at += 2) {
            const uint32_t code = le16(at);
            if (code == 0xFFFF)
                return at + 2;
            if (code == 0xFFFE)
                sequences = true;
            else if (!sequences)
                each(code);
        }
        ok = false;
        return end;
    }
    while (at < end) {
        const uint8_t lead = *at++;
        if (lead == 0xFF)
            return at;
        if (lead == 0xFE) {
            sequences = true;
            continue;
        }
        size_t more = 0;
        uint32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07u;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            continue; // a continuation or a byte UTF-8 never has
        }
        size_t taken = 0;
        for (; taken < more && at < end && (*at & 0xC0) == 0x80; ++taken)
            code = code << 6 | (*at++ & 0x3Fu);
        if (taken < more)
            continue;
        const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        if (!sequences && !overlong && !surrogate && code <= 0x10FFFF)
            each(code);
    }
    ok = false;
    return end;
}

// Walks the lists of `count` glyphs from `table` on, calling
// each(glyph, code) for every character of each, until it returns true
// after a glyph's list: that glyph, or `count` when it never does, or
// NO_GLYPH when a list runs past `end`.
template <class Each>
uint32_t walk_table(const uint8_t *table, const uint8_t *end, size_t count, bool wide, Each each)
{
    bool ok = true, stop = false;
    for (size_t g = 0; g < count; ++g) {
        table =
            walk_list(table, end, wide, ok, [&](uint32_t code) { stop = each(g, code) || stop; });
        if (!ok)
            return NO_GLYPH;
        if (stop)
            return static_cast<uint32_t>(g);
    }
    return static_cast<uint32_t>(count);
}

// Reads the font of `size` bytes at `data` into `font`: PRINT_FONT_SET,
// or why it is refused, `font` then unchanged.
inline int read(const void *data, size_t size, Font &font)
{
    const auto *const bytes = static_cast<const uint8_t *>(data);
    if (bytes == nullptr)
        return PRINT_FONT_NOT_PSF;
    Font f{};
    const uint8_t *end = bytes + size;
    if (size >= 2 && bytes[0] == PSF1_MAGIC[0] && bytes[1] == PSF1_MAGIC[1]) {
        if (size < PSF1_HEADER)
            return PRINT_FONT_TRUNCATED;
        const uint8_t mode = bytes[2];
        if ((mode & ~(PSF1_512 | PSF1_TABLE | PSF1_SEQUENCES)) != 0)
            return PRINT_FONT_HEADER;
        f.count = (mode & PSF1_512) != 0 ? 512 : 256;
        f.width = 8;
        f.height = bytes[3];
        f.stride = 1;
        f.wide_table = true;
        f.glyphs = bytes + PSF1_HEADER;
        if (f.height < MIN_HEIGHT || f.height > MAX_HEIGHT)
            return PRINT_FONT_GLYPH_SIZE;
        if (size - PSF1_HEADER < f.count * f.height)
            return PRINT_FONT_TRUNCATED;
        if ((mode & (PSF1_TABLE | PSF1_SEQUENCES)) != 0)
            f.table = f.glyphs + f.count * f.height;
    } else if (size >= 4 && le32(bytes) == PSF2_MAGIC) {
        if (size < PSF2_HEADER)
            return PRINT_FONT_TRUNCATED;
        const uint32_t version = le32(bytes + 4), header = le32(bytes + 8),
                       flags = le32(bytes + 12), count = le32(bytes + 16),
                       glyph_bytes = le32(bytes + 20), height = le32(bytes + 24),
                       width = le32(bytes + 28);
        if (version != 0 || header < PSF2_HEADER || (flags & ~PSF2_TABLE) != 0 || count == 0 ||
            count > MAX_GLYPHS)
            return PRINT_FONT_HEADER;
        if (width < MIN_WIDTH || width > MAX_WIDTH || height < MIN_HEIGHT || height > MAX_HEIGHT)
            return PRINT_FONT_GLYPH_SIZE;
        f.count = count;
        f.width = width;
        f.height = height;
        f.stride = (width + 7) / 8;
        if (glyph_bytes != f.stride * f.height)
            return PRINT_FONT_HEADER;
        // At most 2^32 + 2^16 * 256: no product here overflows.
        if (header > size || size - header < uint64_t{count} * glyph_bytes)
            return PRINT_FONT_TRUNCATED;
        f.glyphs = bytes + header;
        if ((flags & PSF2_TABLE) != 0)
            f.table = f.glyphs + f.count * glyph_bytes;
    } else {
        return PRINT_FONT_NOT_PSF;
    }
    if (f.table != nullptr) {
        f.table_bytes = static_cast<size_t>(end - f.table);
        if (walk_table(f.table, end, f.count, f.wide_table,
                       [](size_t, uint32_t) { return false; }) == NO_GLYPH)
            return PRINT_FONT_TRUNCATED;
    }
    font = f;
    return PRINT_FONT_SET;
}

// Calls each(glyph, code) for every character the table lists, in its
// order; nothing for a font without one.
template <class Each> void each_character(const Font &font, Each each)
{
    if (font.table != nullptr)
        walk_table(font.table, font.table + font.table_bytes, font.count, font.wide_table,
                   [&](size_t g, uint32_t code) {
                       each(g, code);
                       return false;
                   });
}

// The first glyph the table lists for `code`, or NO_GLYPH: a walk of
// the table up to it.
inline uint32_t glyph_of(const Font &font, uint32_t code)
{
    if (font.table == nullptr)
        return NO_GLYPH;
    const uint32_t g =
        walk_table(font.table, font.table + font.table_bytes, font.count, font.wide_table,
                   [code](size_t, uint32_t c) { return c == code; });
    return g < font.count ? g : NO_GLYPH;
}

} // namespace psf
} // namespace
// NOLINTEND(cert-dcl59-cpp,misc-definitions-in-headers)
