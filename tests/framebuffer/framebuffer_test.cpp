// SPDX-License-Identifier: MIT
// The framebuffer console's pixels, on framebuffers in host memory with
// guard pages around them, compared after each step with a plain drawing
// of the cells; what it refuses; and that it never reads a pixel.

#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include "framebuffer.h"
#include "model.h"
#include "ops.h"
#include "scenarios.h"
#include "screen.h"
#include "vgatext-fb.h"

namespace {

// clang-format off
const Layout LAYOUTS[] = {
    // name                              width height pitch bits  red    green   blue
    {"800x600x32, BGRX (GOP's usual)",     800,  600, 3200, 32, 16, 8,  8, 8,  0, 8},
    {"800x600x24, BGR (OVMF's via GRUB)",  800,  600, 2400, 24, 16, 8,  8, 8,  0, 8},
    {"1024x768x32, RGBX, pitch past row", 1024,  768, 4352, 32,  0, 8,  8, 8, 16, 8},
    {"1366x768x24, RGB, grid off words",  1366,  768, 4104, 24,  0, 8,  8, 8, 16, 8},
    {"1280x800x24, RGB, scale 2",         1280,  800, 3904, 24,  0, 8,  8, 8, 16, 8},
    {"1920x1080x32, scale 2, centred",    1920, 1080, 7680, 32, 16, 8,  8, 8,  0, 8},
    {"640x400x32, 10-bit channels",        640,  400, 2560, 32, 20, 10, 10, 10, 0, 10},
};
// clang-format on

// Attached for the length of the program, between two tests' own
// framebuffers, so that no call draws on one a test has released.
GuardedFramebuffer parking(LAYOUTS[0]);

const uint8_t *cells_of(const Char *cells)
{
    return reinterpret_cast<const uint8_t *>(cells);
}

class Framebuffer : public testing::TestWithParam<Layout> {
protected:
    GuardedScreen screen{false};
    GuardedFramebuffer fb{GetParam()};
    Drive drive; // the console and the model in step
    Model &model = drive.model;

    void SetUp() override
    {
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
        scenario::fill_glyph_sheet(screen.cells());
        reset_console(screen);
        print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
        row = 3;
        print_str("printed before the framebuffer was attached");
        model.load(screen.bytes(), row, col, color);
    }
    void TearDown() override
    {
        EXPECT_TRUE(fb.intact()) << "a byte beside the framebuffer's pixels changed";
        EXPECT_TRUE(screen.intact()) << "a byte beside the text screen changed";
    }

    void attach()
    {
        const PrintFramebuffer d = fb.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
    }
    std::string pixels_differ() const
    {
        return reference::difference(fb.layout(), fb.pixels(), &model.cell[0][0][0]);
    }
};

TEST_P(Framebuffer, AttachingDrawsTheCellsOnTheScreen)
{
    attach();
    EXPECT_NE(buffer, screen.cells()) << "the cells should have moved into the console";
    EXPECT_LT(model.mismatch(cells_of(buffer)), 0) << "the cells were not taken over whole";
    EXPECT_EQ(row, model.row);
    EXPECT_EQ(col, model.col);
    EXPECT_EQ(pixels_differ(), "");
}

// Every operation, from a seeded stream, on the console and the model; the
// pixels are compared after every one of the first steps and then after
// every tenth.
TEST_P(Framebuffer, EveryOperationDrawsWhatItStores)
{
    attach();
    static uint8_t bytes[20000];
    Rng rng{2024};
    rng.fill(bytes, sizeof bytes);
    ByteReader in{bytes, sizeof bytes};
    for (int step = 0; step < 400 && !in.empty(); ++step) {
        const Op op = decode_op(in);
        if (op.kind == OP_MOVE_BUFFER)
            continue;
        apply_op(op, model);
        ASSERT_LT(model.mismatch(cells_of(buffer)), 0) << "cells differ after step " << step;
        if (step < 60 || step % 10 == 0) {
            ASSERT_EQ(pixels_differ(), "") << "after step " << step << ", operation " << +op.kind;
        }
    }
    EXPECT_EQ(pixels_differ(), "");
}

// The edges a scroll and a wrap meet, with rows that keep their colours.
TEST_P(Framebuffer, ScrollsAndWrapsRedrawTheRowsThatMove)
{
    attach();
    Drive &d = drive;
    for (int line = 0; line < 30; ++line) {
        d.set_color(static_cast<uint8_t>(line % 16), static_cast<uint8_t>(15 - line % 16));
        d.str(line % 3 == 0 ? "same\n" : "a line that differs from the one above it\n");
    }
    EXPECT_EQ(pixels_differ(), "");
    for (int i = 0; i < 81; ++i)
        d.ch(static_cast<char>('A' + i % 26));
    EXPECT_EQ(pixels_differ(), "");
    d.set_color(PRINT_COLOR_WHITE, PRINT_COLOR_RED);
    d.clear_row_(24);
    d.clear();
    EXPECT_EQ(pixels_differ(), "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, Framebuffer, testing::ValuesIn(LAYOUTS),
                         [](const testing::TestParamInfo<Layout> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p && *p != ','; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// -- What is refused -------------------------------------------------------

struct Refusal {
    const char *name;
    void (*spoil)(PrintFramebuffer &);
    int result;
};

// clang-format off
const Refusal REFUSALS[] = {
    {"a null address", [](PrintFramebuffer &f) { f.address = nullptr; }, PRINT_FRAMEBUFFER_NO_ADDRESS},
    {"16 bits a pixel", [](PrintFramebuffer &f) { f.bits_per_pixel = 16; }, PRINT_FRAMEBUFFER_DEPTH},
    {"8 bits a pixel", [](PrintFramebuffer &f) { f.bits_per_pixel = 8; }, PRINT_FRAMEBUFFER_DEPTH},
    {"0 bits a pixel", [](PrintFramebuffer &f) { f.bits_per_pixel = 0; }, PRINT_FRAMEBUFFER_DEPTH},
    {"639 pixels wide", [](PrintFramebuffer &f) { f.width = 639; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"399 pixels high", [](PrintFramebuffer &f) { f.height = 399; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"a pitch one byte short of a row", [](PrintFramebuffer &f) { f.pitch = f.width * 4 - 1; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"a red channel of no bits", [](PrintFramebuffer &f) { f.red_size = 0; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a blue channel past the pixel", [](PrintFramebuffer &f) { f.blue_position = 25; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a 24-bit pixel with its red at bit 24", [](PrintFramebuffer &f) { f.bits_per_pixel = 24; f.pitch = f.width * 3; f.red_position = 24; }, PRINT_FRAMEBUFFER_CHANNELS},
};
// clang-format on

// A refused framebuffer is not touched, and the console goes on with the
// framebuffer it had.
TEST(Refused, LeavesTheFramebufferAndTheConsoleAsTheyWere)
{
    GuardedScreen screen{false};
    GuardedFramebuffer shown(LAYOUTS[0]);
    reset_console(screen);
    const PrintFramebuffer good = shown.description();
    ASSERT_EQ(print_attach_framebuffer(&good), PRINT_FRAMEBUFFER_ATTACHED);
    EXPECT_EQ(print_attach_framebuffer(nullptr), PRINT_FRAMEBUFFER_NO_ADDRESS);
    Char *const cells = buffer;
    Model model;
    for (const Refusal &r : REFUSALS) {
        SCOPED_TRACE(r.name);
        GuardedFramebuffer other(LAYOUTS[0]);
        PrintFramebuffer d = other.description();
        r.spoil(d);
        EXPECT_EQ(print_attach_framebuffer(&d), r.result);
        EXPECT_EQ(buffer, cells);
        const std::vector<uint8_t> untouched(LAYOUTS[0].bytes(), GuardedFramebuffer::SLACK);
        EXPECT_EQ(std::memcmp(other.pixels(), untouched.data(), untouched.size()), 0)
            << "a refused framebuffer was drawn on";
        model.load(cells_of(buffer), row, col, color);
        print_str(r.name);
        model.put_str(r.name);
        EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), &model.cell[0][0][0]), "");
    }
    EXPECT_TRUE(shown.intact());
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// -- No pixel is read --------------------------------------------------------

// Makes the framebuffer inaccessible and lets each access through one
// instruction at a time: a fault with the write bit in its error code is
// a store, any other a read, which is counted.
class ReadDetector {
public:
    explicit ReadDetector(const GuardedFramebuffer &fb)
    {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        begin_ = reinterpret_cast<uintptr_t>(fb.pixels()) & ~(page_ - 1);
        end_ = reinterpret_cast<uintptr_t>(fb.pixels()) + fb.layout().bytes();
        self = this;
        struct sigaction a = {};
        a.sa_sigaction = on_fault;
        a.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &a, &old_segv_);
        a.sa_sigaction = on_step;
        sigaction(SIGTRAP, &a, &old_trap_);
        protect(PROT_NONE);
    }
    ~ReadDetector()
    {
        protect(PROT_READ | PROT_WRITE);
        sigaction(SIGSEGV, &old_segv_, nullptr);
        sigaction(SIGTRAP, &old_trap_, nullptr);
    }
    size_t reads() const { return reads_; }
    size_t writes() const { return writes_; }

private:
    static constexpr unsigned long WRITE_FAULT = 0x2, TRAP_FLAG = 0x100;
    static inline ReadDetector *self;

    void protect(int how) const
    {
        if (mprotect(reinterpret_cast<void *>(begin_), end_ - begin_, how) != 0)
            std::abort();
    }
    static void on_fault(int, siginfo_t *info, void *context)
    {
        auto *uc = static_cast<ucontext_t *>(context);
        const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
        if (at < self->begin_ || at >= self->end_)
            std::abort(); // a fault of another kind
        ++((uc->uc_mcontext.gregs[REG_ERR] & WRITE_FAULT) != 0 ? self->writes_ : self->reads_);
        // The page, and the next for an access that straddles the two.
        self->open_ = at & ~(self->page_ - 1);
        mprotect(reinterpret_cast<void *>(self->open_), 2 * self->page_, PROT_READ | PROT_WRITE);
        uc->uc_mcontext.gregs[REG_EFL] |= TRAP_FLAG;
    }
    static void on_step(int, siginfo_t *, void *context)
    {
        auto *uc = static_cast<ucontext_t *>(context);
        mprotect(reinterpret_cast<void *>(self->open_), 2 * self->page_, PROT_NONE);
        uc->uc_mcontext.gregs[REG_EFL] &= ~TRAP_FLAG;
    }

    size_t page_;
    uintptr_t begin_, end_, open_ = 0;
    size_t reads_ = 0, writes_ = 0;
    struct sigaction old_segv_, old_trap_;
};

struct Unread {
    const char *name;
    void (*call)(Drive &);
};

// clang-format off
const Unread UNREAD[] = {
    {"a scroll", [](Drive &d) { d.newline(); }},
    {"a wrap that scrolls", [](Drive &d) { for (int i = 0; i < 81; ++i) d.ch('w'); }},
    {"print_str of a line", [](Drive &d) { d.str("eighty characters would fill the row; this is fewer\n"); }},
};
// clang-format on

TEST(Unread, NoOperationReadsThePixels)
{
    for (const Unread &u : UNREAD) {
        SCOPED_TRACE(u.name);
        GuardedScreen screen{false};
        GuardedFramebuffer fb(LAYOUTS[1]);
        reset_console(screen);
        // Rows that differ, in their first columns, so that a scroll moves
        // every one; a scroll that read the pixels would read them all.
        for (size_t i = 0; i < 2000; ++i)
            screen.cells()[i] =
                Char{static_cast<uint8_t>(i % 80 < 4 ? 'a' + i / 80 % 26 : '-'), 0x07};
        row = 24;
        const PrintFramebuffer d = fb.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
        Drive drive;
        drive.model.load(cells_of(buffer), row, col, color);
        {
            ReadDetector detector(fb);
            u.call(drive);
            EXPECT_EQ(detector.reads(), 0u) << "pixels read";
            EXPECT_GT(detector.writes(), 0u) << "nothing drawn";
        }
        EXPECT_EQ(reference::difference(fb.layout(), fb.pixels(), &drive.model.cell[0][0][0]), "");
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
    }
}

} // namespace
