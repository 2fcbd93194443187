// SPDX-License-Identifier: MIT
// What a terminal at the other end of the serial port shows in the screen
// mode, and what it was sent: libvterm's cells beside the console's, and
// a reader of the bytes that finds any control the companion does not
// write itself.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "cp437.h"
#include "vgatext.h"

namespace far_screen {

// A terminal colour as print_pen names it: a VGA colour 0-15 for the 16
// (the palette's order is ANSI's, red first, VGA's blue first), xterm's
// 16-255, PRINT_DEFAULT_* and PRINT_RGB.
inline uint32_t pen_color(const VTermColor &c)
{
    static const uint32_t vga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (VTERM_COLOR_IS_DEFAULT_FG(&c))
        return PRINT_DEFAULT_FOREGROUND;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c))
        return PRINT_DEFAULT_BACKGROUND;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return c.indexed.idx < 16 ? vga[c.indexed.idx & 7] | (c.indexed.idx & 8u) : c.indexed.idx;
    return PRINT_RGB(c.rgb.red, c.rgb.green, c.rgb.blue);
}

// One of the 16 for a colour of pen_color's: itself for the 16, light
// grey and black for the defaults, the nearest by each channel's square
// distance for the rest (xterm's cube and greys, 24 bits).
inline uint32_t nearest16(uint32_t color)
{
    static const uint32_t VGA[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    if (color < 16)
        return color;
    if (color == PRINT_DEFAULT_FOREGROUND || color == PRINT_DEFAULT_BACKGROUND)
        return color == PRINT_DEFAULT_FOREGROUND ? 7 : 0;
    uint32_t rgb = color & 0xFFFFFF;
    if (color < 232) {
        static const uint32_t level[6] = {0, 95, 135, 175, 215, 255};
        const uint32_t n = color - 16;
        rgb = level[n / 36] << 16 | level[n / 6 % 6] << 8 | level[n % 6];
    } else if (color < 256) {
        const uint32_t grey = 8 + 10 * (color - 232);
        rgb = grey << 16 | grey << 8 | grey;
    }
    uint32_t best = 0, best_distance = ~0u;
    for (uint32_t i = 0; i < 16; ++i) {
        const int dr = static_cast<int>(rgb >> 16) - static_cast<int>(VGA[i] >> 16),
                  dg = static_cast<int>(rgb >> 8 & 0xFF) - static_cast<int>(VGA[i] >> 8 & 0xFF),
                  db = static_cast<int>(rgb & 0xFF) - static_cast<int>(VGA[i] & 0xFF);
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

// The first cell where the terminal and the cells (`columns` by `rows`,
// of two bytes each: glyph and attribute) differ, or "". With pen_at
// (row, col, PrintPen &): each cell in the pen it says the cell shows,
// colours and underline and line through, or where it says none, in its
// attribute's 16, exactly. Without, where only the cells are known (a
// guest's screen read back): a colour outside the 16 as the nearest of
// them, a foreground under 8 also as its bright form, which bold gives
// the screen and not the terminal. The terminal shows the grid's top
// left; past the grid it shows blanks.
template <class PenAt>
std::string differs_in(VTerm *vt, const uint8_t *cells, int columns, int rows, PenAt pen_at,
                       bool exact)
{
    int far_rows = 0, far_columns = 0;
    vterm_get_size(vt, &far_rows, &far_columns);
    VTermScreen *vs = vterm_obtain_screen(vt);
    for (int r = 0; r < far_rows; ++r)
        for (int c = 0; c < far_columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
            const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            char why[200];
            if (r >= rows || c >= columns) {
                if (shown == U' ')
                    continue;
                std::snprintf(why, sizeof why, "(row %d, col %d), past the grid: U+%04X", r, c,
                              static_cast<unsigned>(shown));
                return why;
            }
            const uint8_t glyph = cells[2 * (r * columns + c)];
            const uint8_t attribute = cells[2 * (r * columns + c) + 1];
            const char32_t want = glyph == 0 ? U' ' : cp437::code_point(glyph);
            PrintPen pen{attribute & 0xFu, static_cast<uint32_t>(attribute >> 4), 0};
            if (exact)
                pen_at(static_cast<size_t>(r), static_cast<size_t>(c), pen);
            uint32_t far_fg = pen_color(cell.fg), far_bg = pen_color(cell.bg);
            if (cell.attrs.reverse != 0)
                std::swap(far_fg, far_bg);
            unsigned lines = (cell.attrs.underline != 0 ? PRINT_UNDERLINE : 0u) |
                             (cell.attrs.strike != 0 ? PRINT_STRIKE : 0u);
            bool same = far_fg == pen.foreground && far_bg == pen.background &&
                        lines == (pen.attributes & (PRINT_UNDERLINE | PRINT_STRIKE));
            if (!exact) {
                const uint32_t fg = nearest16(far_fg), bg = nearest16(far_bg);
                same =
                    (fg == pen.foreground || (fg < 8 && fg + 8 == pen.foreground && far_fg >= 16 &&
                                              far_fg != PRINT_DEFAULT_FOREGROUND)) &&
                    bg == pen.background;
                far_fg = fg;
                far_bg = bg;
                lines = 0;
            }
            if (shown == want && same)
                continue;
            std::snprintf(why, sizeof why,
                          "(row %d, col %d): the terminal shows U+%04X in %x on %x (lines %u), "
                          "the screen byte %02x (U+%04X) in %x on %x (attributes %u)",
                          r, c, static_cast<unsigned>(shown), far_fg, far_bg, lines, glyph,
                          static_cast<unsigned>(want), pen.foreground, pen.background,
                          pen.attributes);
            return why;
        }
    return "";
}

template <class PenAt>
std::string differs(VTerm *vt, const uint8_t *cells, int columns, int rows, PenAt pen_at)
{
    return differs_in(vt, cells, columns, rows, pen_at, true);
}

inline std::string differs(VTerm *vt, const uint8_t *cells, int columns, int rows)
{
    return differs_in(
        vt, cells, columns, rows, [](size_t, size_t, PrintPen &) {}, false);
}

// True for the parameters an SGR of the screen mode may carry: 0; the
// 16 colours, the defaults (39, 49), 38 and 48 with 5;n or 2;r;g;b, each
// under 256; the attributes 2, 4, 7, 8 and 9.
inline bool our_sgr(const unsigned *p, unsigned count)
{
    for (unsigned k = 0; k < count; ++k) {
        const unsigned v = p[k];
        if (v == 38 || v == 48) {
            const unsigned form = k + 1 < count ? p[k + 1] : 0;
            const unsigned n = form == 5 ? 1 : form == 2 ? 3 : 0;
            if (n == 0 || k + 1 + n >= count)
                return false;
            for (unsigned i = k + 2; i <= k + 1 + n; ++i)
                if (p[i] > 255)
                    return false;
            k += 1 + n;
            continue;
        }
        if (!(v == 0 || v == 2 || v == 4 || v == 7 || v == 8 || v == 9 || v == 39 || v == 49 ||
              (v >= 30 && v <= 37) || (v >= 90 && v <= 97) || (v >= 40 && v <= 47) ||
              (v >= 100 && v <= 107)))
            return false;
    }
    return true;
}

// The first byte of `bytes` that starts a control the screen mode does
// not write, as "at N: why", or "". What it writes: UTF-8 of code points
// from U+0020 on but U+007F-U+009F, CR, LF, and ESC [ with decimal
// parameters and one of the finals H C J K X @ P r S T m, or ?25 h and l.
inline std::string foreign(const std::string &bytes)
{
    char why[120];
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            ++i;
            continue;
        }
        if (b == '\r' || b == '\n') {
            ++i;
            continue;
        }
        if (b >= 0xC2 && b < 0xF5) {
            const size_t n = cp437::utf8_length(b);
            uint32_t code = b & (0x7F >> n);
            bool whole = i + n <= bytes.size();
            for (size_t k = 1; whole && k < n; ++k) {
                const auto next = static_cast<uint8_t>(bytes[i + k]);
                whole = (next & 0xC0) == 0x80;
                code = code << 6 | (next & 0x3F);
            }
            if (whole && code >= 0xA0) {
                i += n;
                continue;
            }
            std::snprintf(why, sizeof why, "at %zu: UTF-8 %s (U+%04X)", i,
                          whole ? "of a C1 control" : "cut short", code);
            return why;
        }
        if (b != 0x1B) {
            std::snprintf(why, sizeof why, "at %zu: byte %02x", i, b);
            return why;
        }
        if (bytes.compare(i, 6, "\x1b[?25h") == 0 || bytes.compare(i, 6, "\x1b[?25l") == 0) {
            i += 6;
            continue;
        }
        size_t j = i + 1;
        if (j == bytes.size() || bytes[j] != '[') {
            std::snprintf(why, sizeof why, "at %zu: ESC not followed by [", i);
            return why;
        }
        unsigned params[16] = {}, count = 1;
        for (++j;
             j < bytes.size() && (std::isdigit(static_cast<uint8_t>(bytes[j])) || bytes[j] == ';');
             ++j)
            if (bytes[j] == ';')
                count = count < 16 ? count + 1 : 16;
            else
                params[count - 1] = params[count - 1] * 10 + static_cast<unsigned>(bytes[j] - '0');
        const char final = j < bytes.size() ? bytes[j] : '\0';
        bool ours = std::string("HCJKX@PrSTm").find(final) != std::string::npos && final != '\0';
        if (final == 'm')
            ours = ours && our_sgr(params, count);
        if (!ours) {
            std::snprintf(why, sizeof why, "at %zu: the sequence %s", i,
                          bytes.substr(i + 1, j - i).c_str());
            return why;
        }
        i = j + 1;
    }
    return "";
}

} // namespace far_screen
