// SPDX-License-Identifier: MIT
// Reads what the test kernel sent to its serial port as an 80x25 UTF-8
// terminal does (libvterm), and compares every cell the terminal shows,
// character and colour, with a screen the kernel read back from the VGA
// adapter at the end of the run: each glyph as its code page 437
// character, each attribute as the SGR colours 0-15.
//   terminal-check SERIAL_LOG GUEST_LOG SCREEN_NAME

#include <vterm.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cp437.h"

namespace {

constexpr int ROWS = 25, COLS = 80;

// The 4000 bytes of the screen the guest log calls `name`, or "".
std::string screen_from_log(const char *path, const std::string &name)
{
    std::ifstream in(path);
    std::string line, bytes;
    while (std::getline(in, line))
        if (line.rfind("screen " + name + " ", 0) == 0)
            break;
    for (int r = 0; r < ROWS && std::getline(in, line); ++r)
        for (size_t i = 0; i + 1 < line.size() && i < 4 * COLS; i += 2)
            bytes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
    return bytes.size() == 2 * ROWS * COLS ? bytes : "";
}

// A terminal colour as a VGA colour, 0-15, or -1 for the terminal's
// default or a colour outside the 16: the palette's order is ANSI's, red
// first, VGA's blue first.
int vga_color(const VTermColor &c)
{
    static const int vga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (!VTERM_COLOR_IS_INDEXED(&c) || VTERM_COLOR_IS_DEFAULT_FG(&c) ||
        VTERM_COLOR_IS_DEFAULT_BG(&c) || c.indexed.idx > 15)
        return -1;
    return vga[c.indexed.idx & 7] | (c.indexed.idx & 8);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SERIAL_LOG GUEST_LOG SCREEN_NAME\n", argv[0]);
        return 2;
    }
    std::ifstream serial(argv[1], std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(serial)), {});
    const std::string screen = screen_from_log(argv[2], argv[3]);
    if (sent.empty() || screen.empty()) {
        std::printf("FAIL no serial bytes in %s, or no screen %s in %s\n", argv[1], argv[3],
                    argv[2]);
        return 0;
    }

    VTerm *vt = vterm_new(ROWS, COLS);
    vterm_set_utf8(vt, 1);
    VTermScreen *vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
    vterm_input_write(vt, sent.data(), sent.size());

    int differ = 0;
    std::ostringstream first;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(vs, VTermPos{r, c}, &cell);
            const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            const auto glyph = static_cast<uint8_t>(screen[2 * (r * COLS + c)]);
            const auto attribute = static_cast<uint8_t>(screen[2 * (r * COLS + c) + 1]);
            const char32_t want = glyph == 0 ? U' ' : cp437::code_point(glyph);
            const int fg = vga_color(cell.fg), bg = vga_color(cell.bg);
            if (shown == want && fg == (attribute & 0xF) && bg == attribute >> 4)
                continue;
            if (++differ <= 5) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "\n    (row %d, col %d): the terminal shows U+%04X in %d on %d, the "
                              "screen byte %02x (U+%04X) in %d on %d",
                              r, c, static_cast<unsigned>(shown), fg, bg, glyph,
                              static_cast<unsigned>(want), attribute & 0xF, attribute >> 4);
                first << what;
            }
        }
    vterm_free(vt);
    if (differ == 0)
        std::printf("ok the terminal reading COM1 shows screen %s: all %d cells, character and "
                    "colour\n",
                    argv[3], ROWS * COLS);
    else
        std::printf("FAIL the terminal reading COM1 differs from screen %s in %d of %d cells:%s\n",
                    argv[3], differ, ROWS * COLS, first.str().c_str());
    return 0;
}
