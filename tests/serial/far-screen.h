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

#include "cp437.h"

namespace far_screen {

// A terminal colour as a VGA colour, 0-15, or -1 for the terminal's
// default or a colour outside the 16: the palette's order is ANSI's, red
// first, VGA's blue first.
inline int vga_color(const VTermColor &c)
{
    static const int vga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (!VTERM_COLOR_IS_INDEXED(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) ||
        VTERM_COLOR_IS_DEFAULT_BG(&c) || c.indexed.idx > 15)
        return -1;
    return vga[c.indexed.idx & 7] | (c.indexed.idx & 8);
}

// The first cell where the terminal and the cells (`columns` by `rows`,
// of two bytes each: glyph and attribute) differ, or "". The terminal
// shows the grid's top left; past the grid it shows blanks.
inline std::string differs(VTerm *vt, const uint8_t *cells, int columns, int rows)
{
    int far_rows = 0, far_columns = 0;
    vterm_get_size(vt, &far_rows, &far_columns);
    VTermScreen *vs = vterm_obtain_screen(vt);
    for (int r = 0; r < far_rows; ++r)
        for (int c = 0; c < far_columns; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
            const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            const int fg = vga_color(cell.fg), bg = vga_color(cell.bg);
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
            if (shown == want && fg == (attribute & 0xF) && bg == attribute >> 4)
                continue;
            std::snprintf(why, sizeof why,
                          "(row %d, col %d): the terminal shows U+%04X in %d on %d, the screen "
                          "byte %02x (U+%04X) in %d on %d",
                          r, c, static_cast<unsigned>(shown), fg, bg, glyph,
                          static_cast<unsigned>(want), attribute & 0xF, attribute >> 4);
            return why;
        }
    return "";
}

// True for a parameter SGR may carry in the screen mode: the 16 colours,
// and 0.
inline bool our_sgr(unsigned p)
{
    return p == 0 || (p >= 30 && p <= 37) || (p >= 90 && p <= 97) || (p >= 40 && p <= 47) ||
           (p >= 100 && p <= 107);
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
            for (unsigned k = 0; k < count; ++k)
                ours = ours && our_sgr(params[k]);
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
