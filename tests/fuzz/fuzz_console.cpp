// SPDX-License-Identifier: MIT
// libFuzzer target: the input is a stream of console operations (see
// decode_op), run through the console and the model with the checks of the
// differential test after every operation. A disagreement, a write outside
// the screens or a sanitizer report stops the fuzzer with the input saved.

#include <cstdio>
#include <cstdlib>

#include "harness.h"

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
