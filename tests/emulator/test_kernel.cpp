// SPDX-License-Identifier: MIT
// The emulator test kernel: runs the scenarios on the VGA adapter's own
// memory, sends every screen to the host over the debug port, and exits
// QEMU with a pass or fail code. Everything the scenarios print is
// mirrored to COM1 through the serial companion, for the host to compare
// too; where there is no UART the kernel says so and goes on. Then it
// moves, hides and shows the hardware cursor through the cursor
// companion, and reads its registers back from the CRT controller.
//
// Built with VGATEXT_FB, on the framebuffer console: it runs the scenarios
// on cells in memory (a UEFI machine has no text screen), then prints
// early text on the text screen, attaches the framebuffer GRUB gave it,
// which must show that text, draws on it, describes the framebuffer on
// the debug port and waits, halted, for the host to take its screendump.
// With the command line "grid", it then attaches a grid as large as fits
// and draws on that before it waits; with "font", the same, and then sets
// the 16x32 font GRUB loaded as its module and draws in it. Its cursor, through the cursor
// companion, is a block the framebuffer draws where the scenes leave it.

#include "../../demo/io.h"
#include "scenarios.h"
#include "screen-stream.h"
#include "vgacursor.h"
#include "vgaserial.h"
#ifdef VGATEXT_FB
#include "multiboot2.h"
#include "vgatext-fb.h"
#endif

namespace {

[[maybe_unused]] constexpr uint32_t EXIT_PASS = 0x10; // QEMU exits with 33
constexpr uint32_t EXIT_FAIL = 0x11;                  // QEMU exits with 35

constinit Drive drive{}; // static: the model is too big for the boot stack

#ifdef VGATEXT_FB
Char cells[scenario::CELLS_WITH_SLACK];
// A grid of the framebuffer's cells at scale 1, up to 1920x1200, when the
// command line is "grid".
constinit scenario::GridDrive grid_drive{};
uint64_t grid_memory[PRINT_GRID_BYTES(1920, 1200, 1) / sizeof(uint64_t)];

void emit_number(uint32_t value)
{
    char digits[11];
    size_t n = 0;
    do
        digits[n++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0);
    char text[13] = " ";
    for (size_t i = 0; i < n; ++i)
        text[1 + i] = digits[n - 1 - i];
    text[1 + n] = '\0';
    debug_write(text);
}

// "framebuffer WIDTH HEIGHT PITCH BITS RED_AT RED_BITS GREEN_AT ... \n"
void emit_framebuffer(const PrintFramebuffer &fb)
{
    debug_write("framebuffer");
    const uint32_t fields[] = {fb.width,         fb.height,   fb.pitch,          fb.bits_per_pixel,
                               fb.red_position,  fb.red_size, fb.green_position, fb.green_size,
                               fb.blue_position, fb.blue_size};
    for (uint32_t f : fields)
        emit_number(f);
    debug_write("\n");
}
#endif

// The serial screen mode on COM2: a random stream through the terminal
// layer and the console, held, then the screen for the host to compare
// with what a terminal reading COM2 shows; then the cells as they were,
// and the hold's end, which finds nothing to draw.
Char kept[80 * 25];
void serial_screen()
{
    if (print_serial_attach_screen(0x2F8, 0, 0) != PRINT_SERIAL_ATTACHED) {
        debug_write("serial screen: no UART\n");
        return;
    }
    debug_write("serial screen: attached\n");
    for (size_t i = 0; i < 80 * 25; ++i)
        kept[i] = buffer[i];
    const size_t kept_row = row, kept_col = col;
    const uint8_t kept_color = color;
    print_hold();
    screen_stream::Random random{0x5EED0F5C4EE7};
    screen_stream::run(random, 4000);
    scenario::emit_screen(debug_write, "serial_screen");
    print_serial_detach();
    print_term_reset();
    print_term_str("\x1b[r");
    print_term_reset();
    print_cursor_shape(PRINT_CURSOR_UNDERLINE); // and hidden, as a framebuffer's is at first
    print_cursor_hide();
    for (size_t i = 0; i < 80 * 25; ++i)
        buffer[i] = kept[i];
    row = kept_row;
    col = kept_col;
    color = kept_color;
    print_show();
}

#ifndef VGATEXT_FB
uint8_t crtc_read(uint8_t reg)
{
    outb(0x3D4, reg);
    return inb(0x3D5);
}

// Each cursor the companion sets, read back: its cell, and whether the
// cursor start register hides it.
int check_cursor()
{
    struct Case {
        size_t row, col, cell;
        const char *what;
    };
    static const Case cases[] = {
        {0, 0, 0, "FAIL cursor at row 0 col 0"},
        {12, 40, 1000, "FAIL cursor at row 12 col 40"},
        {24, 79, 1999, "FAIL cursor at row 24 col 79"},
        {3, 80, 319, "FAIL cursor on a full row 3: its last cell"},
        {24, 80, 1999, "FAIL cursor on a full bottom row: its last cell"},
        {30, 90, 1999, "FAIL cursor out of bounds: the nearest cell"},
    };
    int failures = 0;
    for (const Case &c : cases) {
        row = c.row;
        col = c.col;
        print_cursor_move();
        const size_t cell = static_cast<size_t>(crtc_read(0x0E)) << 8 | crtc_read(0x0F);
        if (cell != c.cell) {
            debug_write(c.what);
            debug_write(": the CRT controller says another cell\n");
            ++failures;
        }
    }
    print_cursor_hide();
    if ((crtc_read(0x0A) & 0x20) == 0) {
        debug_write("FAIL cursor hidden: the cursor start register does not hide it\n");
        ++failures;
    }
    print_cursor_show();
    if (crtc_read(0x0A) != 14 || (crtc_read(0x0B) & 0x1F) != 15) {
        debug_write("FAIL cursor shown: not an underline on scan lines 14 and 15\n");
        ++failures;
    }
    row = 0;
    col = 0;
    return failures;
}
#endif

} // namespace

extern "C" void kernel_main(uint32_t magic, uint32_t info)
{
#ifdef VGATEXT_FB
    // The boot loader gives physical addresses, mapped at their own.
    const void *boot_information =
        reinterpret_cast<const void *>( // NOLINT(performance-no-int-to-ptr)
            static_cast<uintptr_t>(info));
    PrintFramebuffer fb;
    if (magic != MULTIBOOT2_MAGIC || !multiboot2_framebuffer(boot_information, fb)) {
        debug_write("FAIL the boot loader gave no framebuffer\nend: fail\n");
        qemu_exit(EXIT_FAIL);
    }
    Char *const text_screen = buffer; // as loaded: 0xB8000
    int failures = scenario::run_all(drive, debug_write, cells);
    emit_framebuffer(fb);
    failures += scenario::framebuffer(drive, debug_write, print_attach_multiboot2, boot_information,
                                      text_screen);
    serial_screen();
    // The cursor the framebuffer draws, from here on: a block where the
    // scenes leave the cursor, in the screendump.
    print_cursor_shape(PRINT_CURSOR_BLOCK);
    print_cursor_show();
    if (multiboot2_command_line_is(boot_information, "grid"))
        failures += scenario::full_grid(
            drive, grid_drive, debug_write, print_attach_multiboot2_grid, boot_information,
            fb.width / 8, fb.height / 16, grid_memory, sizeof grid_memory);
    const uint8_t *font = nullptr;
    size_t font_bytes = 0;
    if (multiboot2_command_line_is(boot_information, "font")) {
        if (multiboot2_module(boot_information, font, font_bytes))
            failures += scenario::font_grid(
                drive, grid_drive, debug_write, print_attach_multiboot2_grid, boot_information,
                fb.width, fb.height, grid_memory, sizeof grid_memory, font, font_bytes, 16, 32);
        else
            failures += (debug_write("FAIL no font module\n"), 1);
    }
    debug_write(failures == 0 ? "end: pass\n" : "end: fail\n");
    for (;;)
        asm volatile("cli; hlt");
#else
    (void)magic;
    (void)info;
    const bool serial = print_serial_attach(0x3F8) == PRINT_SERIAL_ATTACHED; // COM1
    debug_write(serial ? "serial: attached\n" : "serial: no UART\n");
    int failures = scenario::run_all(drive, debug_write, buffer);
    print_serial_detach();
    serial_screen();
    failures += check_cursor();
    debug_write(failures == 0 ? "end: pass\n" : "end: fail\n");
    qemu_exit(failures == 0 ? EXIT_PASS : EXIT_FAIL);
#endif
}
