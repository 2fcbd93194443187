// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary bytes through the terminal layer, cut into
// calls where the input's first bytes say. No store may pass the screen
// (guard pages, and the bytes around it), the cursor must stay within the
// grid, and after any input, ESC c and a word show that word at the top
// left of a blank screen. Built with VGATEXT_FB on the framebuffer
// console, 80x25 on a guarded framebuffer, whose pixels must then show the
// cells (checked for one input in eight).

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "screen.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"
#include "vgatext-fb.h"
#endif

extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "operation 0: %s\n", what);
    std::abort();
}

void ignore_reply(const char *, size_t) {}

#ifdef VGATEXT_FB
const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
GuardedFramebuffer &framebuffer()
{
    static GuardedFramebuffer *fb = [] {
        auto *made = new GuardedFramebuffer(LAYOUT);
        const PrintFramebuffer d = made->description();
        if (print_attach_framebuffer(&d) != PRINT_FRAMEBUFFER_ATTACHED)
            fail("the framebuffer was refused");
        return made;
    }();
    return *fb;
}
#else
GuardedScreen &screen()
{
    static GuardedScreen *s = [] {
        auto *made = new GuardedScreen(false);
        buffer = made->cells();
        return made;
    }();
    return *s;
}
#endif

bool intact()
{
#ifdef VGATEXT_FB
    return framebuffer().intact();
#else
    return screen().intact();
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    intact();
    print_term_reply = ignore_reply;
    print_term_str("\x1b"
                   "c");
    // The first byte: the length of each call, 1 to 64 bytes, or all at once.
    const size_t cut = size == 0 ? 0 : data[0] % 65;
    const char *bytes = reinterpret_cast<const char *>(data + (size != 0));
    size_t left = size - (size != 0);
    while (left != 0) {
        const size_t n = cut == 0 || cut > left ? left : cut;
        print_term(bytes, n);
        bytes += n;
        left -= n;
        if (row >= print_rows || col > print_columns)
            fail("the cursor left the grid");
    }
    if (!intact())
        fail("a byte beside the screen changed");
    print_term_str("\x1b"
                   "cok");
    if (buffer[0].character != 'o' || buffer[1].character != 'k' || row != 0 || col != 2)
        fail("ESC c and text do not show the text at the top left");
    for (size_t i = 2; i < print_columns * print_rows; ++i)
        if (buffer[i].character != ' ' || buffer[i].color != 0x07)
            fail("ESC c left a cell that is not blank");
#ifdef VGATEXT_FB
    // The pixels for one input in 8: a whole framebuffer's comparison
    // costs more than the rest of the run.
    if (size % 8 == 0 && !reference::difference(LAYOUT, framebuffer().pixels(),
                                                reinterpret_cast<const uint8_t *>(buffer))
                              .empty())
        fail("the framebuffer does not show the cells");
#endif
    return 0;
}
