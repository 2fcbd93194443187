// SPDX-License-Identifier: MIT
// The framebuffer bench kernel: sets the emulated VGA adapter (QEMU's
// standard VGA, through its Bochs VBE registers) to a linear framebuffer
// at 32 bits a pixel, and times each framebuffer operation by the
// time-stamp counter on the framebuffer console and on the baseline, as
// the text bench kernel does: "OPERATION@SCALE CYCLES BASELINE_CYCLES
// RAM_CYCLES RAM_BASELINE_CYCLES", the last two on a framebuffer in
// ordinary memory.

#include "operations-fb.h"
#include "timing.h"
#include "../demo/vbe.h"

namespace {

using namespace bench; // the timing of timing.h

void set_mode(size_t scale)
{
    vbe::set_mode(static_cast<uint16_t>(bench_fb::WIDTH[scale]),
                  static_cast<uint16_t>(bench_fb::HEIGHT[scale]));
}

// "1", "2", or "grid" for the full grid.
const char *scale_name(size_t scale)
{
    return scale == 1 ? "1" : scale == 2 ? "2" : "grid";
}

// The median cycles of a call of each console on the framebuffer at
// pixels, from a screen of text; set up again for every call where the
// call leaves it otherwise.
// On the full grid, which the baseline has not, only ours: theirs is 0.
void time_both(const bench_fb::Operation &op, uint8_t *pixels, size_t scale, uint64_t &ours,
               uint64_t &theirs)
{
    uint64_t a[REPEATS], b[REPEATS];
    for (size_t i = 0; i < REPEATS; ++i) {
        if (i == 0 || op.again)
            bench_fb::set_up(op, pixels, scale);
        uint64_t start = cycles();
        op.console();
        a[i] = cycles() - start;
        b[i] = 0;
        if (scale == bench_fb::GRID)
            continue;
        start = cycles();
        op.base();
        b[i] = cycles() - start;
    }
    ours = median(a, REPEATS);
    theirs = median(b, REPEATS);
}

// The rows the full grid is timed for: its bounds in make bench.
bool on_the_grid(const bench_fb::Operation &op)
{
    const char *const names[] = {"log_text", "scroll", "scroll_same"};
    for (const char *name : names) {
        size_t i = 0;
        while (name[i] != '\0' && name[i] == op.name[i])
            ++i;
        if (name[i] == '\0' && op.name[i] == '\0')
            return true;
    }
    return false;
}

alignas(4096) uint8_t ram_framebuffer[1920 * 1080 * 4];

} // namespace

extern "C" void kernel_main(uint32_t, uint32_t)
{
    uint8_t *const adapter = vbe::framebuffer();
    for (size_t scale = 1; scale <= bench_fb::GRID; ++scale) {
        set_mode(scale);
        for (const bench_fb::Operation &op : bench_fb::OPERATIONS) {
            if (scale == bench_fb::GRID && !on_the_grid(op))
                continue;
            uint64_t ours, theirs, ours_ram, theirs_ram;
            time_both(op, adapter, scale, ours, theirs);
            time_both(op, ram_framebuffer, scale, ours_ram, theirs_ram);
            report("%s@%s %llu %llu %llu %llu\n", op.name, scale_name(scale),
                   static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs),
                   static_cast<unsigned long long>(ours_ram),
                   static_cast<unsigned long long>(theirs_ram));
        }
    }
    report("end\n");
    qemu_exit(EXIT_DONE);
}
