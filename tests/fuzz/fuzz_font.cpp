// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a font, laid to end where an
// inaccessible page begins, so that any read past the size given faults.
// It is given to print_set_font on a grid attached to a guarded
// framebuffer: the result must be one the header names; a font that is
// set draws text; nothing beside the framebuffer and the grid's memory
// may change.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framebuffer.h"
#include "screen.h"

namespace {

const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};

void fail(const char *why)
{
    std::fprintf(stderr, "operation 0: %s\n", why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GuardedFramebuffer fb(LAYOUT);
    static GridMemory memory{PRINT_GRID_BYTES_OF(800, 600, 1, 4, 6)};
    static GuardedPage page;
    static bool attached = false;
    if (size > 4096)
        return 0;
    if (!attached) {
        const PrintFramebuffer d = fb.description();
        if (print_attach_grid(&d, 1, memory.at(), memory.bytes()) != PRINT_FRAMEBUFFER_ATTACHED)
            fail("the grid was refused");
        attached = true;
    }
    uint8_t *font = reinterpret_cast<uint8_t *>(page.end()) - size;
    std::memcpy(font, data, size);
    const int result = print_set_font(font, size);
    if (result < PRINT_FONT_SET || result > PRINT_FONT_MEMORY)
        fail("print_set_font said a result the header does not name");
    if (result == PRINT_FONT_SET) {
        print_str("text in the font \xC4\xB3\x01\n");
        if (print_set_font(nullptr, 0) != PRINT_FONT_SET)
            fail("the built-in glyphs were refused");
    }
    if (!fb.intact() || !memory.intact())
        fail("a byte beside the framebuffer's pixels or the grid's memory changed");
    return 0;
}
