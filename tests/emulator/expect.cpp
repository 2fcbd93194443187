// SPDX-License-Identifier: MIT
// The host run of the emulator scenarios, on the same console object:
// prints the dump the emulator's must match, and, where SERIAL_EXPECT
// names a file, writes there the bytes the kernel's serial mirror must
// send for them: each colour change as an SGR sequence, '\n' as CR LF, and
// every other byte as its code page 437 glyph in UTF-8.
//
// Built with VGATEXT_FB, on the framebuffer console, it also runs the
// framebuffer scene, on a framebuffer in memory, and given the guest's
// framebuffer (the numbers of its "framebuffer" line) and a file name,
// writes there, as a PPM image, what that framebuffer should show. With
// FULL_GRID=1, it runs the full grid scene after it on a framebuffer of
// the guest's shape, and the image shows that grid; with FONT=1, the font
// scene, in the built-in 16x32 font.
//   qemu-expect
//   [FULL_GRID=1 | FONT=1] qemu-fb-expect [WIDTH HEIGHT PITCH BITS RED_AT RED_BITS GREEN_AT
//   GREEN_BITS BLUE_AT BLUE_BITS PPM]

#include <cstdio>
#include <cstdlib>

#include "cp437.h"
#include "scenarios.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"
#endif

namespace {

Drive drive;
Char screen[scenario::CELLS_WITH_SLACK];
#ifdef VGATEXT_FB
scenario::GridDrive grid_drive;

int attach_grid_description(const void *description, unsigned scale, void *memory, size_t bytes)
{
    return print_attach_grid(static_cast<const PrintFramebuffer *>(description), scale, memory,
                             bytes);
}
#endif

// What a serial terminal is sent for the console's output, written here
// from the description of the mirror, not from its code.
FILE *serial;
unsigned last_color = 0x100; // none yet

void to_serial(const char *text, size_t length, uint8_t color)
{
    static const unsigned ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // VGA order to ANSI's
    for (size_t i = 0; i < length; ++i) {
        if (color != last_color) {
            const unsigned fg = color & 0xF, bg = color >> 4;
            std::fprintf(serial, "\x1b[%u;%um", (fg > 7 ? 90 : 30) + ansi[fg & 7],
                         (bg > 7 ? 100 : 40) + ansi[bg & 7]);
            last_color = color;
        }
        if (text[i] == '\n')
            std::fputs("\r\n", serial);
        else
            std::fputs(cp437::glyph(static_cast<uint8_t>(text[i])).c_str(), serial);
    }
}

void put(const char *s)
{
    std::fputs(s, stdout);
}

#ifdef VGATEXT_FB
// A channel of size bits widened to 8, as the screendump widens it: its
// bits repeated from the top (5-bit 10101 is 10101101).
unsigned widened(uint64_t value, unsigned size)
{
    uint64_t bits = 0;
    unsigned filled = 0;
    for (; filled < 8; filled += size)
        bits = bits << size | value;
    return static_cast<unsigned>(bits >> (filled - 8));
}

// The reference drawing of the model's screen on the layout, as the
// emulator's screendump gives it: each pixel's channels at the
// framebuffer's widths, widened to 8-bit RGB.
bool write_ppm(const Layout &l, const Shape &shape, const uint8_t *cells, const char *path)
{
    FILE *f = std::fopen(path, "wb");
    if (f == nullptr)
        return false;
    std::fprintf(f, "P6\n%u %u\n255\n", l.width, l.height);
    for (size_t y = 0; y < l.height; ++y)
        for (size_t x = 0; x < l.width; ++x) {
            const uint32_t rgb = reference::shown_rgb(l, shape, cells, x, y);
            const unsigned sizes[3] = {l.red_size, l.green_size, l.blue_size};
            unsigned char bytes[3];
            for (int c = 0; c < 3; ++c)
                bytes[c] = static_cast<unsigned char>(
                    widened(reference::at_width(rgb >> (16 - 8 * c) & 0xFF, sizes[c]), sizes[c]));
            std::fwrite(bytes, 1, 3, f);
        }
    return std::fclose(f) == 0;
}
#endif

} // namespace

// The terminal's ?25 goes to the cursor companion, which the guest links
// and no scene uses.
extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

int main(int argc, char **argv)
{
    if (const char *path = std::getenv("SERIAL_EXPECT"); path != nullptr && *path != '\0') {
        serial = std::fopen(path, "wb");
        if (serial == nullptr) {
            std::perror(path);
            return 2;
        }
        print_mirror = to_serial;
    }
    int failures = scenario::run_all(drive, put, screen);
    print_mirror = nullptr;
    if (serial != nullptr && std::fclose(serial) != 0)
        return 2;
#ifdef VGATEXT_FB
    const Layout host = {"host", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
    GuardedFramebuffer fb(host);
    Char *const text_screen = map_text_screen();
    if (text_screen == nullptr)
        return 2;
    const PrintFramebuffer d = fb.description();
    failures += scenario::framebuffer(drive, put, attach_description, &d, text_screen);
    const char *grid = std::getenv("FULL_GRID");
    if (argc == 12) {
        uint32_t n[10];
        for (int i = 0; i < 10; ++i)
            n[i] = static_cast<uint32_t>(std::strtoul(argv[1 + i], nullptr, 10));
        const Layout guest = {"guest",
                              n[0],
                              n[1],
                              n[2],
                              static_cast<uint8_t>(n[3]),
                              static_cast<uint8_t>(n[4]),
                              static_cast<uint8_t>(n[5]),
                              static_cast<uint8_t>(n[6]),
                              static_cast<uint8_t>(n[7]),
                              static_cast<uint8_t>(n[8]),
                              static_cast<uint8_t>(n[9])};
        Shape shape = reference::text_shape(guest);
        const uint8_t *cells = drive.model.bytes();
        GuardedFramebuffer on_guests(guest);
        GridMemory memory(PRINT_GRID_BYTES(guest.width, guest.height, 1));
        if (grid != nullptr && std::string(grid) == "1") {
            const PrintFramebuffer g = on_guests.description();
            shape = reference::full_shape(guest, 1);
            failures += scenario::full_grid(drive, grid_drive, put, attach_grid_description, &g,
                                            shape.cols, shape.rows, memory.at(), memory.bytes());
            cells = grid_drive.model.bytes();
        }
        // The font scene, with the 16x32 font the guest loads as a module,
        // whose bytes are the built-in one's; drawn in the font as the
        // test reads it, each character of its own as its table says.
        static const TestFont font = read_test_font(
            std::vector<uint8_t>(print_font_16x32, print_font_16x32 + print_font_16x32_size));
        if (const char *f = std::getenv("FONT"); f != nullptr && std::string(f) == "1") {
            const PrintFramebuffer g = on_guests.description();
            failures += scenario::font_grid(drive, grid_drive, put, attach_grid_description, &g,
                                            guest.width, guest.height, memory.at(), memory.bytes(),
                                            print_font_16x32, print_font_16x32_size, 16, 32);
            reference::set_font(&font);
            shape = reference::full_shape(guest, 1);
            for (size_t i = 0; i < scenario::FONT_LINE_COUNT; ++i) {
                size_t c = 0;
                for (const char *p = scenario::FONT_LINES[i]; *p != '\0'; ++c)
                    if (const uint32_t code = scenario::next_code(p);
                        scenario::cp437_byte(code) < 0) {
                        const auto it = font.glyph_for.find(code);
                        reference::own_glyphs[(1 + i) * shape.cols + c] =
                            it != font.glyph_for.end() ? it->second : font.replacement();
                    }
            }
            cells = grid_drive.model.bytes();
        }
        // The guest's cursor, a block where the scenes leave it.
        reference::cursor_index = (row < shape.rows ? row : shape.rows - 1) * shape.cols +
                                  (col < shape.cols ? col : shape.cols - 1);
        reference::cursor_shape = 2;
        if (!write_ppm(guest, shape, cells, argv[11])) {
            std::perror(argv[11]);
            return 2;
        }
    }
#else
    (void)argc;
    (void)argv;
#endif
    std::puts(failures == 0 ? "end: pass" : "end: fail");
    return failures == 0 ? 0 : 1;
}
