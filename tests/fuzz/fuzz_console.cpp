// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a stream of console operations (see
// decode_op), run through the console and the model with the checks of the
// differential test after every operation. A disagreement, a write outside
// the screens or a sanitizer report stops the fuzzer with the input saved.
// Built with VGATEXT_FB, on the framebuffer console, where the stream also
// attaches: a grid on one of three framebuffers at a scale, in memory that
// fits it, falls one byte short or is the grid's own, or 80x25; the
// cells, the cursor, the size and what the attach says are checked after
// every step, and the pixels at the end. No drawing may pass a
// framebuffer, nor any store the grid's memory.

#include <cstdio>
#include <cstdlib>

#include "harness.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"

namespace {

// clang-format off
const Layout LAYOUTS[] = {
    {"800x600x24", 800, 600, 2400, 24, 16, 8, 8, 8, 0, 8},
    {"1024x768x16", 1024, 768, 2048, 16, 11, 5, 5, 6, 0, 5},
    {"1366x770x32, odd pitch", 1366, 770, 5467, 32, 16, 8, 8, 8, 0, 8},
};
// clang-format on
constexpr size_t MOST = PRINT_GRID_BYTES(1366, 770, 1);

struct Attached {
    GuardedFramebuffer *fbs[3];
    GridMemory *memories[2];
    size_t shown;              // which framebuffer
    Shape shape;               // the grid on it
    GridModel<170 * 48> model; // what the console holds
};

Attached &attached()
{
    static Attached a = [] {
        Attached made{};
        for (size_t i = 0; i < 3; ++i)
            made.fbs[i] = new GuardedFramebuffer(LAYOUTS[i]);
        made.memories[0] = new GridMemory(MOST);
        made.memories[1] = new GridMemory(MOST);
        return made;
    }();
    return a;
}

// Attaches as the input says, and the model with it; "" or what is wrong.
std::string attach(Attached &a, ByteReader &in)
{
    const size_t which = in.next() % 3, scale = in.next() % 3, memory = in.next() % 3;
    const PrintFramebuffer d = a.fbs[which]->description();
    static GridModel<170 * 48> before;
    before = a.model;
    if (memory == 2) {
        if (print_attach_framebuffer(&d) != PRINT_FRAMEBUFFER_ATTACHED)
            return "80x25 refused";
        lay_out(before, a.model, 80, 25);
        a.shape = reference::text_shape(LAYOUTS[which]);
    } else {
        GridMemory &m = *a.memories[memory];
        const bool short_one = in.next() % 4 == 0;
        const size_t need = print_grid_bytes(&d, static_cast<unsigned>(scale));
        const int result = print_attach_grid(&d, static_cast<unsigned>(scale), m.at(),
                                             short_one ? need - 1 : need);
        const int expected = need == 0   ? PRINT_FRAMEBUFFER_SCALE
                             : short_one ? PRINT_FRAMEBUFFER_MEMORY
                                         : PRINT_FRAMEBUFFER_ATTACHED;
        if (result != expected)
            return "the attach said " + std::to_string(result) + ", not " +
                   std::to_string(expected);
        if (result != PRINT_FRAMEBUFFER_ATTACHED)
            return "";
        const Shape s = reference::full_shape(LAYOUTS[which], scale);
        lay_out(before, a.model, s.cols, s.rows);
        a.shape = s;
    }
    a.shown = which;
    return "";
}

std::string differs(const Attached &a)
{
    if (print_columns != a.model.cols || print_rows != a.model.rows)
        return "the grid's size differs from the model's";
    if (a.model.mismatch(reinterpret_cast<const uint8_t *>(buffer)) >= 0)
        return "the cells differ from the model's";
    if (row != a.model.row || col != a.model.col)
        return "the cursor differs from the model's";
    for (const GuardedFramebuffer *fb : a.fbs)
        if (!fb->intact())
            return "a byte beside a framebuffer's pixels changed";
    for (const GridMemory *m : a.memories)
        if (!m->intact())
            return "a byte beside a grid's memory changed";
    return "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Attached &a = attached();
    // From 80x25 on the first framebuffer, with the cells it holds.
    const PrintFramebuffer first = a.fbs[0]->description();
    if (print_attach_framebuffer(&first) != PRINT_FRAMEBUFFER_ATTACHED)
        std::abort();
    a.shown = 0;
    a.shape = reference::text_shape(LAYOUTS[0]);
    a.model.cols = 80;
    a.model.rows = 25;
    a.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
    ByteReader in{data, size};
    for (size_t step = 0; !in.empty(); ++step) {
        std::string why;
        if (in.next() % 8 == 0) {
            why = attach(a, in);
        } else {
            const Op op = decode_op(in);
            if (op.kind != OP_MOVE_BUFFER)
                apply_op(op, a.model);
        }
        if (why.empty())
            why = differs(a);
        if (why.empty() && in.empty() &&
            !reference::same(LAYOUTS[a.shown], a.shape, a.fbs[a.shown]->pixels(), a.model.bytes()))
            why = reference::difference(LAYOUTS[a.shown], a.shape, a.fbs[a.shown]->pixels(),
                                        a.model.bytes());
        if (!why.empty()) {
            std::fprintf(stderr, "operation %zu: %s\n", step, why.c_str());
            std::abort();
        }
    }
    return 0;
}
#else

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
    return 0;
}
#endif
