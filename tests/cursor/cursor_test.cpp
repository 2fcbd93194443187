// SPDX-License-Identifier: MIT
// The cursor companion on the host, its CRT controller writes recorded:
// on the text console, the hardware cursor's registers for each call; on
// the framebuffer console (VGATEXT_FB), the cursor it draws, checked on
// the pixels against a plain drawing of the cells with the cursor over
// one, through the companion's calls and the terminal's sequences, with
// what each call writes counted, drawing held, and calls nested at every
// store of another's drawing.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screen.h"
#include "vgacursor.h"
#include "vgaterm.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "access-counter.h"
#include "framebuffer.h"
#include "vgatext-fb.h"
#endif

namespace {

std::vector<std::pair<int, int>> crtc; // register, value

} // namespace

void stand_in_crtc_write(uint8_t reg, uint8_t value)
{
    crtc.emplace_back(reg, value);
}

namespace {

constexpr int START = 0x0A, END = 0x0B;
using Writes = std::vector<std::pair<int, int>>;

#ifndef VGATEXT_FB

constexpr int HIGH = 0x0E, LOW = 0x0F;

// Each call's writes, in order, from a cursor shown as an underline.
TEST(HardwareCursor, EachCallWritesItsRegisters)
{
    GuardedScreen screen{false};
    buffer = screen.cells();
    print_cursor_shape(PRINT_CURSOR_UNDERLINE);
    print_cursor_show();
    const struct {
        const char *what;
        void (*call)();
        Writes writes;
    } steps[] = {
        {"show", print_cursor_show, {{START, 14}, {END, 15}}},
        {"block", [] { print_cursor_shape(PRINT_CURSOR_BLOCK); }, {{START, 0}, {END, 15}}},
        {"show a block", print_cursor_show, {{START, 0}, {END, 15}}},
        {"a bar, which it has not",
         [] { print_cursor_shape(PRINT_CURSOR_BAR); },
         {{START, 14}, {END, 15}}},
        {"any other shape", [] { print_cursor_shape(99); }, {{START, 14}, {END, 15}}},
        {"hide", print_cursor_hide, {{START, 0x20}}},
        {"a shape while hidden", [] { print_cursor_shape(PRINT_CURSOR_BLOCK); }, {}},
        {"show it again, in that shape", print_cursor_show, {{START, 0}, {END, 15}}},
        {"move to row 12, col 40",
         [] {
             row = 12;
             col = 40;
             print_cursor_move();
         },
         {{HIGH, 1000 >> 8}, {LOW, 1000 & 0xFF}}},
        {"move on a full row",
         [] {
             row = 24;
             col = 80;
             print_cursor_move();
         },
         {{HIGH, 1999 >> 8}, {LOW, 1999 & 0xFF}}},
    };
    for (const auto &s : steps) {
        crtc.clear();
        s.call();
        EXPECT_EQ(crtc, s.writes) << s.what;
    }
    print_cursor_shape(PRINT_CURSOR_UNDERLINE);
}

#else

const Layout LAYOUT = {"800x600x32", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8};
constexpr size_t CELL_BYTES = 8 * 16 * 4; // at scale 1

// The framebuffer console on the text screen, then attached; the cursor
// hidden, an underline, at first.
class Drawn : public ::testing::Test {
protected:
    GuardedScreen screen{false};
    GuardedFramebuffer fb{LAYOUT, true};

    void SetUp() override
    {
        buffer = screen.cells();
        row = col = 0;
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLUE);
        print_cursor_hide();
        print_cursor_shape(PRINT_CURSOR_UNDERLINE);
        print_term_reset();
    }
    void TearDown() override
    {
        print_cursor_hide();
        print_cursor_shape(PRINT_CURSOR_UNDERLINE);
        reference::cursor_index = reference::NO_CURSOR;
        static GuardedFramebuffer parking(LAYOUT);
        const PrintFramebuffer park = parking.description();
        print_attach_framebuffer(&park);
    }
    void attach()
    {
        const PrintFramebuffer d = fb.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
    }
    // The pixels against the cells with the cursor where row and col are,
    // or none.
    std::string differs(bool shown, int shape)
    {
        const size_t r = row < 25 ? row : 24, c = col < 80 ? col : 79;
        reference::cursor_index = shown ? r * 80 + c : reference::NO_CURSOR;
        reference::cursor_shape = shape;
        return reference::difference(LAYOUT, fb.pixels(),
                                     reinterpret_cast<const uint8_t *>(buffer));
    }
};

// Before a framebuffer is attached the hardware's cursor is set; the
// framebuffer attached then shows the cursor so set, at once. First, as
// no framebuffer is attached before it in this program.
TEST_F(Drawn, BeforeAttachingTheHardwareShowsItAndTheAttachKeepsIt)
{
    crtc.clear();
    print_cursor_shape(PRINT_CURSOR_BLOCK);
    print_cursor_show();
    EXPECT_EQ(crtc, (Writes{{START, 0}, {END, 15}})) << "hidden, the shape; then shown in it";
    print_str("before");
    attach();
    EXPECT_EQ(differs(true, PRINT_CURSOR_BLOCK), "");
}

// Each step, and the pixels after it: the cursor where the step left row
// and col, in its shape, until hidden; the hardware's registers untouched.
TEST_F(Drawn, TheCursorIsDrawnWhereEachCallLeavesIt)
{
    attach();
    struct Step {
        const char *what;
        void (*call)();
        bool shown;
        int shape;
    };
    const Step steps[] = {
        {"hidden at first", [] {}, false, PRINT_CURSOR_UNDERLINE},
        {"shown", print_cursor_show, true, PRINT_CURSOR_UNDERLINE},
        {"text moves it", [] { print_str("some text"); }, true, PRINT_CURSOR_UNDERLINE},
        {"a glyph", [] { print_char('g'); }, true, PRINT_CURSOR_UNDERLINE},
        {"a newline", [] { print_char('\n'); }, true, PRINT_CURSOR_UNDERLINE},
        {"a block", [] { print_cursor_shape(PRINT_CURSOR_BLOCK); }, true, PRINT_CURSOR_BLOCK},
        {"the terminal's CUP", [] { print_term_str("\x1b[5;10H"); }, true, PRINT_CURSOR_BLOCK},
        {"a glyph under it, other colours", [] { print_term_str("\x1b[31;47mX\x1b[D"); }, true,
         PRINT_CURSOR_BLOCK},
        {"DECSCUSR's bar", [] { print_term_str("\x1b[6 q"); }, true, PRINT_CURSOR_BAR},
        {"a full row: on its last cell",
         [] {
             row = 7;
             col = 0;
             print_str("0123456789012345678901234567890123456789"
                       "0123456789012345678901234567890123456789");
         },
         true, PRINT_CURSOR_BAR},
        {"the wrap", [] { print_char('w'); }, true, PRINT_CURSOR_BAR},
        {"a blank row under it", [] { print_term_str("\x1b[2K\x1b[4 q"); }, true,
         PRINT_CURSOR_UNDERLINE},
        {"a scroll", [] { print_term_str("\x1b[25;1H\n\n"); }, true, PRINT_CURSOR_UNDERLINE},
        {"the cursor moved by hand",
         [] {
             row = 3;
             col = 3;
             print_cursor_move();
         },
         true, PRINT_CURSOR_UNDERLINE},
        {"?25l", [] { print_term_str("\x1b[?25l"); }, false, PRINT_CURSOR_UNDERLINE},
        {"moves while hidden", [] { print_str("hidden"); }, false, PRINT_CURSOR_UNDERLINE},
        {"?25h", [] { print_term_str("\x1b[?25h"); }, true, PRINT_CURSOR_UNDERLINE},
        {"ESC c: an underline again",
         [] {
             print_term_str("\x1b[2 q\x1b"
                            "c");
         },
         true, PRINT_CURSOR_UNDERLINE},
    };
    crtc.clear();
    for (const Step &s : steps) {
        s.call();
        ASSERT_EQ(differs(s.shown, s.shape), "") << "after: " << s.what;
    }
    EXPECT_TRUE(crtc.empty()) << "a drawn cursor writes no CRT controller register";
}

// Each shape over a glyph in the 16 colours, over one in 24-bit colours
// with an underline, and over a blank, at the other depths and in BGR:
// the pixels as the cells and the cursor say, each channel rounded.
TEST_F(Drawn, EachShapeAtEveryDepth)
{
    attach();
    print_term_str("\x1b[2;1H\x1b[31;47mA\x1b[38;2;18;52;86;48;2;200;100;50;4mB\x1b[m C");
    reference::looks[80 + 1] = reference::Look{0x123456, 0xC86432, PRINT_UNDERLINE};
    print_cursor_show();
    for (const Layout &l : OTHER_DEPTHS) {
        GuardedFramebuffer other(l, true);
        const PrintFramebuffer d = other.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
        for (const int shape : {PRINT_CURSOR_UNDERLINE, PRINT_CURSOR_BLOCK, PRINT_CURSOR_BAR})
            for (size_t at = 0; at < 4; ++at) {
                print_cursor_shape(shape);
                row = 1;
                col = at;
                print_cursor_move();
                reference::cursor_index = 80 + at;
                reference::cursor_shape = shape;
                EXPECT_EQ(reference::difference(l, other.pixels(),
                                                reinterpret_cast<const uint8_t *>(buffer)),
                          "")
                    << l.name << ", shape " << shape << ", column " << at;
            }
        EXPECT_TRUE(other.intact()) << l.name;
        attach(); // before the framebuffer goes
    }
    reference::looks.clear();
}

// What a call writes with the cursor shown, beside the same call with it
// hidden, from the same screen: at most two cells more where it moves
// the cursor, none where it does not; never a pixel twice, none read.
TEST_F(Drawn, TheCursorCostsTheCellItLeftAndTheOneItIsOn)
{
    attach();
    const struct {
        const char *what;
        void (*call)();
        bool moves;
    } calls[] = {
        {"print_char", [] { print_char('x'); }, true},
        {"print_str", [] { print_str("hello, world"); }, true},
        {"a CUP far away", [] { print_term_str("\x1b[20;70H"); }, true},
        {"a newline at the bottom",
         [] {
             row = 24;
             print_char('\n');
         },
         true},
        {"glyphs elsewhere", [] { print_glyphs(15, 20, "elsewhere", 9, 0); }, false},
        {"an erase elsewhere", [] { print_erase(16, 0, 200, 0); }, false},
        {"an empty terminal call", [] { print_term("", 0); }, false},
    };
    for (const auto &c : calls) {
        size_t written[2];
        for (const bool shown : {false, true}) {
            print_cursor_hide();
            print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLUE);
            print_clear();
            row = 5;
            col = 0;
            print_str("the screen before the call");
            if (shown)
                print_cursor_show();
            AccessCounter counter(fb);
            c.call();
            written[shown] = counter.bytes_written();
            EXPECT_EQ(counter.reads(), 0u) << c.what;
            EXPECT_EQ(counter.pixels_written_twice(), 0u) << c.what;
        }
        ASSERT_EQ(differs(true, PRINT_CURSOR_UNDERLINE), "") << c.what;
        EXPECT_LE(written[1], written[0] + (c.moves ? 2 : 0) * CELL_BYTES)
            << c.what << ": " << written[0] << " bytes hidden, " << written[1] << " shown";
    }
}

// Held, nothing is drawn, the cursor neither; the show draws it where the
// held calls left it.
TEST_F(Drawn, HeldItWaitsForTheShow)
{
    attach();
    print_cursor_show();
    const std::vector<uint8_t> before(fb.pixels(), fb.pixels() + LAYOUT.bytes());
    print_hold();
    print_str("held\nheld again");
    print_cursor_shape(PRINT_CURSOR_BLOCK);
    print_term_str("\x1b[10;30Hthere");
    EXPECT_EQ(std::memcmp(before.data(), fb.pixels(), before.size()), 0) << "a held call drew";
    print_show();
    EXPECT_EQ(differs(true, PRINT_CURSOR_BLOCK), "");
}

// A call nested before each store of another's drawing, as a handler's,
// moving the cursor: once the outer call returns, the cursor stands where
// row and col are, and the pixels are the cells'.
void nested_print()
{
    print_char('W');
}

TEST_F(Drawn, ACallNestedInTheDrawingLeavesItOnTheCursor)
{
    attach();
    print_cursor_show();
    size_t stores = 0;
    for (size_t at = 0; at == 0 || at <= stores; ++at) {
        row = 9;
        col = 10;
        print_str("..");
        {
            AccessCounter counter(fb);
            if (at > 0)
                counter.interrupt_at(at, nested_print);
            print_str("AB\nCD");
            if (at == 0)
                stores = counter.writes();
        }
        ASSERT_EQ(differs(true, PRINT_CURSOR_UNDERLINE), "")
            << "nested before store " << at << " of " << stores;
    }
}

#endif

} // namespace
