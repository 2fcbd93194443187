// SPDX-License-Identifier: MIT
// Long random streams of operations through the console object and the
// model side by side: every byte value, every row and then some, any colour
// values, and the buffer moved between an aligned and an odd screen.

#include <gtest/gtest.h>

#include <vector>

#include "harness.h"

namespace {

TEST(Differential, RandomStreamsAgreeWithTheModel)
{
    constexpr uint32_t STREAMS = 40;
    constexpr size_t STREAM_BYTES = 60000;
    Harness harness;
    std::vector<uint8_t> bytes(STREAM_BYTES);
    for (uint32_t seed = 1; seed <= STREAMS; ++seed) {
        Rng rng{seed};
        rng.fill(bytes.data(), bytes.size());
        ByteReader in{bytes.data(), bytes.size()};
        harness.start(seed);
        for (size_t step = 0; !in.empty(); ++step) {
            const std::string why = harness.step(decode_op(in));
            ASSERT_EQ(why, "") << "stream " << seed << ", operation " << step;
        }
    }
}

} // namespace
