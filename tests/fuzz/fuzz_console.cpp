// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a stream of console operations (see
// decode_op), run through the console and the model with the checks of the
// differential test after every operation. A disagreement, a write outside
// the screens or a sanitizer report stops the fuzzer with the input saved.
// Built with VGATEXT_FB, on the framebuffer console with a framebuffer
// attached, which no drawing may pass.

#include <cstdio>
#include <cstdlib>

#include "harness.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"

namespace {

const GuardedFramebuffer &attached()
{
    static const Layout layout = {"800x600x24", 800, 600, 2400, 24, 16, 8, 8, 8, 0, 8};
    static GuardedFramebuffer fb(layout);
    static GuardedScreen screen(false);
    static const bool done = [] {
        Char *const loaded = buffer;
        buffer = screen.cells();
        const PrintFramebuffer d = fb.description();
        const bool ok = print_attach_framebuffer(&d) == PRINT_FRAMEBUFFER_ATTACHED;
        buffer = loaded;
        return ok;
    }();
    if (!done)
        std::abort();
    return fb;
}

} // namespace
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#ifdef VGATEXT_FB
    const GuardedFramebuffer &fb = attached();
#endif
    static Harness harness;
    harness.start(static_cast<uint32_t>(size));
    ByteReader in{data, size};
    for (size_t step = 0; !in.empty(); ++step) {
        const std::string why = harness.step(decode_op(in));
        if (!why.empty()) {
            std::fprintf(stderr, "operation %zu: %s\n", step, why.c_str());
            std::abort();
        }
    }
#ifdef VGATEXT_FB
    if (!fb.intact()) {
        std::fprintf(stderr, "a byte beside the framebuffer's pixels changed\n");
        std::abort();
    }
#endif
    return 0;
}
