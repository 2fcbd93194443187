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

namespace {

using namespace bench; // the timing of timing.h

// Bochs VBE: an index port and a data port, a register each for the mode.
constexpr uint16_t VBE_INDEX = 0x01CE, VBE_DATA = 0x01CF;
constexpr uint16_t VBE_XRES = 1, VBE_YRES = 2, VBE_BPP = 3, VBE_ENABLE = 4;
constexpr uint16_t VBE_ENABLED = 0x01, VBE_LINEAR = 0x40;

void vbe(uint16_t reg, uint16_t value)
{
    outw(VBE_INDEX, reg);
    outw(VBE_DATA, value);
}

// The adapter's framebuffer: BAR 0 of the VGA device, slot 2 of QEMU's pc
// machine, read from PCI configuration space.
uint8_t *adapter_framebuffer()
{
    constexpr uint16_t CONFIG_ADDRESS = 0xCF8, CONFIG_DATA = 0xCFC;
    outl(CONFIG_ADDRESS, 0x80000000u | 2u << 11 | 0x10);
    const uintptr_t bar = inl(CONFIG_DATA) & ~0xFu;
    return reinterpret_cast<uint8_t *>(bar); // NOLINT(performance-no-int-to-ptr)
}

void set_mode(size_t scale)
{
    vbe(VBE_ENABLE, 0);
    vbe(VBE_XRES, static_cast<uint16_t>(bench_fb::WIDTH[scale]));
    vbe(VBE_YRES, static_cast<uint16_t>(bench_fb::HEIGHT[scale]));
    vbe(VBE_BPP, 32);
    vbe(VBE_ENABLE, VBE_ENABLED | VBE_LINEAR);
}

// The median cycles of a call of each console on the framebuffer at
// pixels, from a screen of text; one of the same rows is set up again for
// every call, as its first scroll leaves it different.
void time_both(const bench_fb::Operation &op, uint8_t *pixels, size_t scale, uint64_t &ours,
               uint64_t &theirs)
{
    uint64_t a[REPEATS], b[REPEATS];
    for (size_t i = 0; i < REPEATS; ++i) {
        if (i == 0 || op.same_rows)
            bench_fb::set_up(op, pixels, scale);
        uint64_t start = cycles();
        op.console();
        a[i] = cycles() - start;
        start = cycles();
        op.base();
        b[i] = cycles() - start;
    }
    ours = median(a, REPEATS);
    theirs = median(b, REPEATS);
}

alignas(4096) uint8_t ram_framebuffer[1280 * 800 * 4];

} // namespace

extern "C" void kernel_main(uint32_t, uint32_t)
{
    uint8_t *const adapter = adapter_framebuffer();
    for (size_t scale = 1; scale <= 2; ++scale) {
        set_mode(scale);
        for (const bench_fb::Operation &op : bench_fb::OPERATIONS) {
            uint64_t ours, theirs, ours_ram, theirs_ram;
            time_both(op, adapter, scale, ours, theirs);
            time_both(op, ram_framebuffer, scale, ours_ram, theirs_ram);
            report("%s@%zu %llu %llu %llu %llu\n", op.name, scale,
                   static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs),
                   static_cast<unsigned long long>(ours_ram),
                   static_cast<unsigned long long>(theirs_ram));
        }
    }
    report("end\n");
    qemu_exit(EXIT_DONE);
}
