// SPDX-License-Identifier: MIT
// A fuzz target with a planted fault, for the runner's own test: an input
// that starts with "bug" fails the way the console target fails, naming
// the operation. Each matching byte is a new branch, so libFuzzer finds it
// within a second.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= 1 && data[0] == 'b')
        if (size >= 2 && data[1] == 'u')
            if (size >= 3 && data[2] == 'g') {
                std::fprintf(stderr, "operation 2: the planted fault\n");
                std::abort();
            }
    return 0;
}
