// SPDX-License-Identifier: MIT
// Linked into the console's own host tests to run them on the framebuffer
// console with a framebuffer attached: every cell they store is drawn as
// well, on a framebuffer with guard pages around it, which no drawing may
// pass.

#include <gtest/gtest.h>

#include "framebuffer.h"
#include "screen.h"

namespace {

const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};

class Attached : public testing::Environment {
public:
    void SetUp() override
    {
        fb_ = new GuardedFramebuffer(LAYOUT);
        screen_ = new GuardedScreen(false);
        Char *const loaded = buffer;
        buffer = screen_->cells();
        const PrintFramebuffer d = fb_->description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
        buffer = loaded; // as the tests found it, and their own screens from then on
    }
    void TearDown() override
    {
        EXPECT_TRUE(fb_->intact()) << "a byte beside the framebuffer's pixels changed";
    }

private:
    GuardedFramebuffer *fb_ = nullptr;
    GuardedScreen *screen_ = nullptr;
};

const testing::Environment *const attached = testing::AddGlobalTestEnvironment(new Attached);

} // namespace
