// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a Multiboot2 boot information block,
// its total_size cut to the input's length (4 bytes at least), laid to end where an
// inaccessible page begins, so that any read past total_size faults.
// Wherever a framebuffer tag could start (a multiple of 8 bytes in), its
// address and size are set to those of a guarded framebuffer, so that an
// attach draws where drawing is allowed; its depth, colour type and
// channels stay the input's. The result must be one the header names, and
// nothing beside the framebuffer may change.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framebuffer.h"
#include "screen.h"

namespace {

const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};

void put32(uint8_t *at, uint32_t value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GuardedFramebuffer fb(LAYOUT);
    static GuardedPage page;
    if (size < 4 || size > 4096)
        return 0;
    uint32_t total;
    std::memcpy(&total, data, sizeof total);
    if (total > size)
        total = static_cast<uint32_t>(size);
    if (total < 4)
        total = 4; // room for total_size itself
    uint8_t *block = reinterpret_cast<uint8_t *>(page.end()) - total;
    std::memcpy(block, data, total);
    put32(block, total);
    for (size_t at = 8; at + 28 <= total; at += 8) {
        uint32_t type;
        std::memcpy(&type, block + at, sizeof type);
        if (type != 8)
            continue;
        const uint64_t address = reinterpret_cast<uintptr_t>(fb.pixels());
        std::memcpy(block + at + 8, &address, sizeof address);
        put32(block + at + 16, LAYOUT.pitch);
        put32(block + at + 20, LAYOUT.width);
        put32(block + at + 24, LAYOUT.height);
    }
    const int result = print_attach_multiboot2(block);
    if (result < PRINT_FRAMEBUFFER_ATTACHED || result > PRINT_FRAMEBUFFER_TRUNCATED) {
        std::fprintf(stderr, "operation 0: print_attach_multiboot2 said %d\n", result);
        std::abort();
    }
    if (!fb.intact()) {
        std::fprintf(stderr, "operation 0: a byte beside the framebuffer's pixels changed\n");
        std::abort();
    }
    return 0;
}
