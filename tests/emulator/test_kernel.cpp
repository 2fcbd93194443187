// SPDX-License-Identifier: MIT
// The emulator test kernel: runs the scenarios on the VGA adapter's own
// memory, sends every screen to the host over the debug port, and exits
// QEMU with a pass or fail code.

#include "../../demo/io.h"
#include "scenarios.h"

namespace {

constexpr uint32_t EXIT_PASS = 0x10; // QEMU exits with 33
constexpr uint32_t EXIT_FAIL = 0x11; // QEMU exits with 35

Drive drive; // in .bss: the model is too big for the boot stack

} // namespace

extern "C" void kernel_main(uint32_t, uint32_t)
{
    const int failures = scenario::run_all(drive, debug_write, buffer);
    debug_write(failures == 0 ? "end: pass\n" : "end: fail\n");
    qemu_exit(failures == 0 ? EXIT_PASS : EXIT_FAIL);
}
