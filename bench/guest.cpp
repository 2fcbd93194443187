// SPDX-License-Identifier: MIT
// The bench kernel: times each console operation by the time-stamp
// counter, on this console and on the baseline linked beside it, and sends
// the figures to the host over the debug port, a line an operation:
// "OPERATION CYCLES BASELINE_CYCLES RAM_CYCLES RAM_BASELINE_CYCLES", each
// the median of REPEATS calls, the two consoles' calls taken in turn. The
// first two are on the VGA adapter's memory; the last two on a screen in
// ordinary memory, which tells the frame buffer's part of the time from the
// instructions' part.

#include "operations.h"
#include "timing.h"

namespace {

using namespace bench; // the timing of timing.h
constexpr uintptr_t FRAME_BUFFER = 0xB8000;

uint64_t time_call(void (*call)())
{
    const uint64_t start = cycles();
    call();
    return cycles() - start;
}

// The median cycles of a call of each console, on the screen at cells.
void time_both(const bench::Operation &op, uint8_t *cells, uint64_t &ours, uint64_t &theirs)
{
    bench::use_screen(op, cells);
    op.console(); // the first calls warm the caches
    op.base();
    uint64_t a[REPEATS], b[REPEATS];
    for (size_t i = 0; i < REPEATS; ++i) {
        a[i] = time_call(op.console);
        b[i] = time_call(op.base);
    }
    ours = median(a, REPEATS);
    theirs = median(b, REPEATS);
}

alignas(4096) uint8_t ram_screen[80 * 25 * sizeof(Char) + 1];

} // namespace

extern "C" void kernel_main(uint32_t, uint32_t)
{
    auto *const frame_buffer =
        reinterpret_cast<uint8_t *>(FRAME_BUFFER); // NOLINT(performance-no-int-to-ptr)
    for (const bench::Operation &op : bench::CONSOLE_OPERATIONS) {
        uint64_t ours, theirs, ours_ram, theirs_ram;
        time_both(op, frame_buffer, ours, theirs);
        time_both(op, ram_screen, ours_ram, theirs_ram);
        report("%s %llu %llu %llu %llu\n", op.name, static_cast<unsigned long long>(ours),
               static_cast<unsigned long long>(theirs), static_cast<unsigned long long>(ours_ram),
               static_cast<unsigned long long>(theirs_ram));
    }
    report("end\n");
    qemu_exit(EXIT_DONE);
}
