// SPDX-License-Identifier: MIT
// Reads what the test kernel sent to a serial port as an 80x25 UTF-8
// terminal does (libvterm), and compares every cell the terminal shows,
// character and colour, with a screen the kernel read back from the
// console at the end of the run: each glyph as its code page 437
// character, each attribute as the SGR colours 0-15. With "screen", the
// port was in the serial screen mode, and no byte of it may start a
// control the companion does not write itself.
//   terminal-check SERIAL_LOG GUEST_LOG SCREEN_NAME [screen]

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "far-screen.h"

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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4 && !(argc == 5 && std::string(argv[4]) == "screen")) {
        std::fprintf(stderr, "usage: %s SERIAL_LOG GUEST_LOG SCREEN_NAME [screen]\n", argv[0]);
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
    if (argc == 5) {
        const std::string why = far_screen::foreign(sent);
        if (why.empty())
            std::printf("ok the %zu bytes of the screen mode hold no control but the "
                        "companion's own\n",
                        sent.size());
        else
            std::printf("FAIL the screen mode sent a control the companion does not write, %s\n",
                        why.c_str());
    }

    VTerm *vt = vterm_new(ROWS, COLS);
    vterm_set_utf8(vt, 1);
    vterm_screen_reset(vterm_obtain_screen(vt), 1);
    vterm_input_write(vt, sent.data(), sent.size());
    const std::string differs =
        far_screen::differs(vt, reinterpret_cast<const uint8_t *>(screen.data()), COLS, ROWS);
    vterm_free(vt);
    if (differs.empty())
        std::printf("ok the terminal reading %s shows screen %s: all %d cells, character and "
                    "colour\n",
                    argv[1], argv[3], ROWS * COLS);
    else
        std::printf("FAIL the terminal reading %s differs from screen %s, first at %s\n", argv[1],
                    argv[3], differs.c_str());
    return 0;
}
