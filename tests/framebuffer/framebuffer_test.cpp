// SPDX-License-Identifier: MIT
// The framebuffer console's pixels, on framebuffers in host memory with
// guard pages around them, compared after each step with a plain drawing
// of the cells; what it refuses, before and after a first attach; text
// printed on the text screen before attaching; the Multiboot2 boot
// information; and that it never reads a pixel.

#include <gtest/gtest.h>
#include <signal.h>

#include <climits>
#include <cstdarg>
#include <set>
#include <string>
#include <ucontext.h>

#include "framebuffer.h"
#include "access-counter.h"
#include "model.h"
#include "ops.h"
#include "scenarios.h"
#include "screen.h"
#include "vgacursor.h"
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
    {"800x600x16, RGB 5-6-5 (VBE's)",      800,  600, 1600, 16, 11, 5,  5, 6,  0, 5},
    {"1366x768x15, RGB 5-5-5, off words", 1366,  768, 2736, 15, 10, 5,  5, 5,  0, 5},
    {"1280x800x16, BGR 5-6-5, scale 2",   1280,  800, 2560, 16,  0, 5,  5, 6, 11, 5},
};
// clang-format on

// Attached for the length of the program, between two tests' own
// framebuffers, so that no call draws on one a test has released.
GuardedFramebuffer parking(LAYOUTS[0]);

const uint8_t *cells_of(const Char *cells)
{
    return reinterpret_cast<const uint8_t *>(cells);
}

// Runs a seeded stream of operations on the console and on model, and
// checks the cells after every step and differs() after each of the
// first steps and then after every tenth.
template <class M, class Differs>
void run_stream(uint64_t seed, size_t bytes, int steps, int first, M &model, Differs differs)
{
    std::vector<uint8_t> stream(bytes);
    Rng rng{seed};
    rng.fill(stream.data(), stream.size());
    ByteReader in{stream.data(), stream.size()};
    for (int step = 0; step < steps && !in.empty(); ++step) {
        const Op op = decode_op(in);
        if (op.kind == OP_MOVE_BUFFER)
            continue;
        apply_op(op, model);
        ASSERT_LT(model.mismatch(cells_of(buffer)), 0) << "cells differ after step " << step;
        if (step < first || step % 10 == 0) {
            ASSERT_EQ(differs(), "") << "after step " << step << ", operation " << +op.kind;
        }
    }
    EXPECT_EQ(differs(), "");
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
        return reference::difference(fb.layout(), fb.pixels(), model.bytes());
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
    run_stream(2024, 20000, 400, 60, model, [this] { return pixels_differ(); });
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

// Held drawing. Under print_hold, a stream of every operation, scrolls
// and all, leaves every pixel as it was; print_show then draws what the
// cells say, and calls draw as they go again. Without a hold, a cell
// operation with PRINT_HELD draws nothing, and the next call made without
// it draws what the held ones stored as well as its own.
TEST_P(Framebuffer, HeldCallsDrawNothingUntilShown)
{
    attach();
    const std::vector<uint8_t> before(fb.pixels(), fb.pixels() + fb.layout().bytes());
    const auto unchanged = [&] {
        return std::memcmp(before.data(), fb.pixels(), before.size()) == 0;
    };
    print_hold();
    run_stream(53, 6000, 120, 120, model,
               [&] { return unchanged() ? std::string() : std::string("a held call drew"); });
    print_show();
    EXPECT_EQ(pixels_differ(), "") << "print_show draws what the held calls stored";
    drive.str("drawn at once, the hold over\n");
    EXPECT_EQ(pixels_differ(), "") << "after print_show, a call draws as it goes";

    const std::vector<uint8_t> shown(fb.pixels(), fb.pixels() + fb.layout().bytes());
    print_glyphs(2, 5, "held glyphs", 11, PRINT_HELD);
    model.glyphs(2, 5, "held glyphs", 11, false);
    print_erase(4, 10, 100, PRINT_HELD);
    model.erase(4, 10, 100);
    print_scroll_up(6, 20, 2, PRINT_HELD);
    model.scroll(6, 20, 2, true);
    EXPECT_EQ(std::memcmp(shown.data(), fb.pixels(), shown.size()), 0)
        << "a call with PRINT_HELD drew";
    drive.ch('x');
    EXPECT_EQ(pixels_differ(), "")
        << "the next call without PRINT_HELD draws what held calls stored";
}

// Attaching while drawing is held clears the framebuffer and draws no
// cell; the show that ends the hold draws them.
TEST_P(Framebuffer, AttachingWhileHeldClearsAndShowDraws)
{
    print_hold();
    attach();
    const Layout &l = fb.layout();
    bool black = true;
    for (size_t y = 0; y < l.height; ++y)
        for (size_t i = 0; i < l.width * l.pixel_bytes(); ++i)
            black = black && fb.pixels()[y * l.pitch + i] == 0;
    EXPECT_TRUE(black) << "attaching while held drew";
    print_show();
    EXPECT_EQ(pixels_differ(), "");
}

// Show draws the cells a hold left undrawn once: no pixel read, none
// written twice, however many times the held calls changed a cell.
TEST(Held, ShowWritesEachPixelOnceAndReadsNone)
{
    GuardedScreen screen{false};
    GuardedFramebuffer fb(LAYOUTS[1], true);
    reset_console(screen);
    const PrintFramebuffer d = fb.description();
    ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
    Drive drive;
    drive.model.load(cells_of(buffer), row, col, color);
    print_hold();
    for (int line = 0; line < 60; ++line) {
        drive.set_color(static_cast<uint8_t>(line % 15 + 1), PRINT_COLOR_BLACK);
        drive.str(line % 2 == 0 ? "a line of the log, scrolled away and back\n" : "another\n");
    }
    {
        AccessCounter counter(fb);
        print_show();
        EXPECT_EQ(counter.reads(), 0u) << "pixels read";
        EXPECT_GT(counter.writes(), 0u) << "nothing drawn";
        EXPECT_EQ(counter.pixels_written_twice(), 0u);
    }
    EXPECT_EQ(reference::difference(fb.layout(), fb.pixels(), drive.model.bytes()), "");
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// A call nested in another's drawing, as an interrupt handler's, before
// each of the outer call's stores in turn: the outer call draws two cells,
// the nested one changes one of them, at or behind the drawing, and draws
// it or holds it. Once the outer call returns, the pixels are what the
// cells say: the call that returns last draws whatever still differs. A
// console that records a cell drawn before it draws it leaves the outer
// call's stale glyph over the nested one's; one that makes a single pass
// leaves the held cell behind it undrawn.
struct Nesting {
    const char *name;
    size_t col;
    unsigned flags;
};
const Nesting NESTINGS[] = {
    {"the first cell, drawn", 0, 0},
    {"the first cell, held", 0, PRINT_HELD},
    {"the second cell, drawn", 1, 0},
    {"the second cell, held", 1, PRINT_HELD},
};
const Nesting *nesting;

void nested_call()
{
    const uint8_t was = color;
    print_set_color(PRINT_COLOR_LIGHT_GREEN, PRINT_COLOR_RED);
    print_glyphs(7, 30 + nesting->col, "W", 1, nesting->flags);
    color = was;
}

TEST(Nested, ACallInAnothersDrawingLeavesThePixelsTheCells)
{
    for (const Layout &layout : {LAYOUTS[0], LAYOUTS[7]})
        for (const Nesting &n : NESTINGS) {
            GuardedScreen screen{false};
            GuardedFramebuffer fb(layout, true);
            reset_console(screen);
            const PrintFramebuffer d = fb.description();
            ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
            nesting = &n;
            size_t stores = 0;
            for (size_t at = 1; at == 1 || at <= stores + 1; ++at) {
                print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLUE);
                print_glyphs(7, 30, "ab", 2, 0);
                print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_MAGENTA);
                {
                    AccessCounter counter(fb);
                    if (at > 1)
                        counter.interrupt_at(at - 1, nested_call);
                    print_glyphs(7, 30, "AB", 2, 0);
                    if (at == 1)
                        stores = counter.writes();
                }
                ASSERT_EQ(reference::difference(layout, fb.pixels(), cells_of(buffer)), "")
                    << layout.name << ", nested in " << n.name << " before store " << at - 1
                    << " of " << stores;
            }
            const PrintFramebuffer park = parking.description();
            ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
        }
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
    {"8 bits a pixel (indexed)", [](PrintFramebuffer &f) { f.bits_per_pixel = 8; }, PRINT_FRAMEBUFFER_DEPTH},
    {"12 bits a pixel", [](PrintFramebuffer &f) { f.bits_per_pixel = 12; }, PRINT_FRAMEBUFFER_DEPTH},
    {"0 bits a pixel", [](PrintFramebuffer &f) { f.bits_per_pixel = 0; }, PRINT_FRAMEBUFFER_DEPTH},
    {"639 pixels wide", [](PrintFramebuffer &f) { f.width = 639; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"399 pixels high", [](PrintFramebuffer &f) { f.height = 399; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"a pitch one byte short of a row", [](PrintFramebuffer &f) { f.pitch = f.width * 4 - 1; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"a red channel of no bits", [](PrintFramebuffer &f) { f.red_size = 0; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a blue channel past the pixel", [](PrintFramebuffer &f) { f.blue_position = 25; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a 24-bit pixel with its red at bit 24", [](PrintFramebuffer &f) { f.bits_per_pixel = 24; f.pitch = f.width * 3; f.red_position = 24; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a 16-bit pixel with a pitch short of a row", [](PrintFramebuffer &f) { f.bits_per_pixel = 16; f.pitch = f.width * 2 - 1; f.red_position = 11; f.red_size = 5; f.green_position = 5; f.green_size = 6; f.blue_size = 5; }, PRINT_FRAMEBUFFER_TOO_SMALL},
    {"a 16-bit pixel with its green past it", [](PrintFramebuffer &f) { f.bits_per_pixel = 16; f.pitch = f.width * 2; f.red_position = 0; f.red_size = 5; f.green_position = 11; f.green_size = 6; f.blue_size = 5; }, PRINT_FRAMEBUFFER_CHANNELS},
    {"a 15-bit pixel with its red at bit 11", [](PrintFramebuffer &f) { f.bits_per_pixel = 15; f.pitch = f.width * 2; f.red_position = 11; f.red_size = 5; f.green_position = 5; f.green_size = 5; f.blue_size = 5; }, PRINT_FRAMEBUFFER_CHANNELS},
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
        EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), model.bytes()), "");
    }
    EXPECT_TRUE(shown.intact());
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// -- In a process of its own ---------------------------------------------------

// A check in a process that has not yet attached a framebuffer: the test
// binary again, running one test, whose parts report on stderr.
class Fresh {
public:
    bool check(bool ok, const char *format, ...) __attribute__((format(printf, 3, 4)))
    {
        if (!ok) {
            std::va_list args;
            va_start(args, format);
            std::vfprintf(stderr, format, args);
            va_end(args);
            std::fputc('\n', stderr);
            held_ = false;
        }
        return ok;
    }
    [[noreturn]] void end() const { std::exit(held_ ? 0 : 1); }

private:
    bool held_ = true;
};

// Runs body in a process of its own that has not attached a framebuffer.
#define IN_A_FRESH_PROCESS(body)                             \
    do {                                                     \
        GTEST_FLAG_SET(death_test_style, "threadsafe");      \
        EXPECT_EXIT(body(), testing::ExitedWithCode(0), ""); \
    } while (false)

// Text printed while buffer is still the text screen: the screen shows
// it, as in text mode; on a machine without text mode, where that memory
// reads back as 0xFF, attaching shows the text just the same, and the
// console goes on from it.
[[noreturn]] void early_text_is_kept()
{
    Fresh fresh;
    Char *const text_screen = map_text_screen();
    if (!fresh.check(text_screen != nullptr && buffer == text_screen, "no text screen at 0xB8000"))
        fresh.end();
    Drive d;
    scenario::early_text(d);
    const long stored = d.model.mismatch(cells_of(text_screen));
    fresh.check(stored < 0, "the text screen differs at cell %ld from what was printed", stored);
    scenario::unreadable(text_screen);

    for (const Layout &layout : {LAYOUTS[0], LAYOUTS[7]}) {
        GuardedFramebuffer fb(layout);
        const PrintFramebuffer desc = fb.description();
        fresh.check(print_attach_framebuffer(&desc) == PRINT_FRAMEBUFFER_ATTACHED, "%s refused",
                    layout.name);
        const long kept = d.model.mismatch(cells_of(buffer));
        fresh.check(buffer != text_screen && kept < 0,
                    "%s: the cells attached differ from those printed at cell %ld", layout.name,
                    kept);
        fresh.check(row == d.model.row && col == d.model.col, "the cursor moved");
        const std::string drawn = reference::difference(layout, fb.pixels(), d.model.bytes());
        fresh.check(drawn.empty(), "%s", drawn.c_str());
        d.str("\nand after attaching, on ");
        d.str(layout.name);
        const std::string after = reference::difference(layout, fb.pixels(), d.model.bytes());
        fresh.check(after.empty(), "%s", after.c_str());
        fresh.check(fb.intact(), "%s: a byte beside the pixels changed", layout.name);
        const PrintFramebuffer park = parking.description();
        print_attach_framebuffer(&park);
    }
    fresh.end();
}

TEST(BeforeAttaching, TextOnTheTextScreenIsKept)
{
    IN_A_FRESH_PROCESS(early_text_is_kept);
}

// -- The Multiboot2 boot information ----------------------------------------

// A boot information block built tag by tag: each tag 8-byte aligned, and
// total_size what was built, or what a case says.
class Block {
public:
    Block() : bytes_(8, 0) {}

    Block &tag(uint32_t type, std::vector<uint8_t> body)
    {
        return tag_of_size(type, static_cast<uint32_t>(8 + body.size()), body);
    }
    // A tag whose size field says size, whatever its body.
    Block &tag_of_size(uint32_t type, uint32_t size, const std::vector<uint8_t> &body)
    {
        put32(type);
        put32(size);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        while (bytes_.size() % 8 != 0)
            bytes_.push_back(0);
        return *this;
    }
    Block &end() { return tag(0, {}); }
    // The block, total_size set, ending where a page no access reaches
    // begins: total bytes of it, from the front.
    const void *place(GuardedPage &page, size_t total)
    {
        const uint32_t t = static_cast<uint32_t>(total);
        std::memcpy(bytes_.data(), &t, 4);
        char *at = page.end() - total;
        std::memcpy(at, bytes_.data(), std::min(total, bytes_.size()));
        return at;
    }
    size_t size() const { return bytes_.size(); }

private:
    void put32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// The framebuffer tag's body after its type and size: address, pitch,
// width, height, depth, type, 2 reserved bytes; then, for direct RGB,
// each channel's position and size.
std::vector<uint8_t> framebuffer_body(const PrintFramebuffer &f, uint8_t type, size_t channels = 6)
{
    std::vector<uint8_t> b;
    auto put = [&b](uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(reinterpret_cast<uintptr_t>(f.address), 8);
    put(f.pitch, 4);
    put(f.width, 4);
    put(f.height, 4);
    put(f.bits_per_pixel, 1);
    put(type, 1);
    put(0, 2);
    const uint8_t colour[6] = {f.red_position, f.red_size,      f.green_position,
                               f.green_size,   f.blue_position, f.blue_size};
    b.insert(b.end(), colour, colour + channels);
    return b;
}

struct Boot {
    const char *name;
    // The block, placed on the page; the framebuffer its tag describes.
    const void *(*place)(GuardedPage &, const PrintFramebuffer &);
    int result;
};

constexpr uint32_t TAG_CMDLINE = 1, TAG_FRAMEBUFFER = 8;
const std::vector<uint8_t> CMDLINE = {'q', 'u', 'i', 'e', 't', 0}; // 14 bytes, not 8-aligned

// clang-format off
const Boot BOOTS[] = {
    {"no boot information", [](GuardedPage &, const PrintFramebuffer &) -> const void * { return nullptr; },
     PRINT_FRAMEBUFFER_NO_INFORMATION},
    {"the end tag alone", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_NO_TAG},
    {"a command line, no framebuffer tag", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.tag(TAG_CMDLINE, CMDLINE).end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_NO_TAG},
    {"no end tag, the block ending after a tag", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.tag(TAG_CMDLINE, CMDLINE); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_NO_TAG},
    {"a framebuffer tag after the end tag", [](GuardedPage &p, const PrintFramebuffer &f) {
         Block b; b.end().tag(TAG_FRAMEBUFFER, framebuffer_body(f, 1)); return b.place(p, b.size()); },
     PRINT_FRAMEBUFFER_NO_TAG},
    {"an indexed-colour framebuffer", [](GuardedPage &p, const PrintFramebuffer &f) {
         PrintFramebuffer g = f; g.bits_per_pixel = 8;
         std::vector<uint8_t> body = framebuffer_body(g, 0, 0);
         body.insert(body.end(), {2, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF}); // two palette entries
         Block b; b.tag(TAG_FRAMEBUFFER, body).end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_INDEXED},
    {"an EGA text framebuffer", [](GuardedPage &p, const PrintFramebuffer &) {
         PrintFramebuffer t = {reinterpret_cast<void *>(0xB8000), 80, 25, 160, 16, 0, 0, 0, 0, 0, 0};
         Block b; b.tag(TAG_FRAMEBUFFER, framebuffer_body(t, 2, 0)).end(); return b.place(p, b.size()); },
     PRINT_FRAMEBUFFER_TEXT},
    {"a framebuffer tag that runs past total_size", [](GuardedPage &p, const PrintFramebuffer &f) {
         Block b; b.tag(TAG_CMDLINE, CMDLINE).tag(TAG_FRAMEBUFFER, framebuffer_body(f, 1)).end();
         return b.place(p, 24 + 32); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"a tag's header cut by total_size", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.tag(TAG_CMDLINE, CMDLINE).end(); return b.place(p, 24 + 4); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"a tag of size 0", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.tag_of_size(TAG_CMDLINE, 0, {}).end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"a tag whose size passes total_size", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; b.tag_of_size(TAG_CMDLINE, 4096, {}).end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"an RGB tag short of its colour fields", [](GuardedPage &p, const PrintFramebuffer &f) {
         Block b; b.tag(TAG_FRAMEBUFFER, framebuffer_body(f, 1, 4)).end(); return b.place(p, b.size()); },
     PRINT_FRAMEBUFFER_TRUNCATED},
    {"a framebuffer tag short of its common fields", [](GuardedPage &p, const PrintFramebuffer &f) {
         std::vector<uint8_t> body = framebuffer_body(f, 1, 0); body.resize(20);
         Block b; b.tag(TAG_FRAMEBUFFER, body).end(); return b.place(p, b.size()); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"total_size short of the block's header", [](GuardedPage &p, const PrintFramebuffer &) {
         Block b; return b.place(p, 4); }, PRINT_FRAMEBUFFER_TRUNCATED},
    {"an RGB tag of 8 bits a pixel", [](GuardedPage &p, const PrintFramebuffer &f) {
         PrintFramebuffer g = f; g.bits_per_pixel = 8;
         Block b; b.tag(TAG_FRAMEBUFFER, framebuffer_body(g, 1)).end(); return b.place(p, b.size()); },
     PRINT_FRAMEBUFFER_DEPTH},
};
// clang-format on

// Every refusal, of a description and of boot information, on a console
// that has never attached, with buffer at the kernel's own screen: buffer,
// the cells and what is printed next are as before, and the framebuffer
// offered is not touched.
[[noreturn]] void refusals_change_nothing()
{
    Fresh fresh;
    GuardedScreen screen{false};
    reset_console(screen);
    print_str("the kernel's own screen");
    Model model;
    model.load(screen.bytes(), row, col, color);
    const std::vector<uint8_t> untouched(LAYOUTS[0].bytes(), GuardedFramebuffer::SLACK);
    auto as_before = [&](const char *name, int result, int expected, const GuardedFramebuffer &fb) {
        fresh.check(result == expected, "%s: %d, not %d", name, result, expected);
        fresh.check(buffer == screen.cells(), "%s: buffer moved", name);
        fresh.check(model.mismatch(screen.bytes()) < 0, "%s: the cells changed", name);
        fresh.check(std::memcmp(fb.pixels(), untouched.data(), untouched.size()) == 0,
                    "%s: the framebuffer was drawn on", name);
        print_str(name);
        model.put_str(name);
        fresh.check(model.mismatch(screen.bytes()) < 0 && row == model.row && col == model.col,
                    "%s: what is printed next is not stored as before", name);
    };
    for (const Refusal &r : REFUSALS) {
        GuardedFramebuffer fb(LAYOUTS[0]);
        PrintFramebuffer d = fb.description();
        r.spoil(d);
        as_before(r.name, print_attach_framebuffer(&d), r.result, fb);
    }
    as_before("no description", print_attach_framebuffer(nullptr), PRINT_FRAMEBUFFER_NO_ADDRESS,
              parking);
    for (const Boot &b : BOOTS) {
        GuardedFramebuffer fb(LAYOUTS[0]);
        GuardedPage page;
        as_before(b.name, print_attach_multiboot2(b.place(page, fb.description())), b.result, fb);
        const std::string mapped = std::string(b.name) + ", mapped elsewhere";
        as_before(mapped.c_str(),
                  print_attach_multiboot2_mapped(b.place(page, fb.description()), fb.pixels()),
                  b.result, fb);
    }
    {
        GuardedFramebuffer fb(LAYOUTS[0]);
        GuardedPage page;
        Block b;
        b.tag(TAG_FRAMEBUFFER, framebuffer_body(fb.description(), 1)).end();
        as_before("a null mapping of a good tag",
                  print_attach_multiboot2_mapped(b.place(page, b.size()), nullptr),
                  PRINT_FRAMEBUFFER_NO_ADDRESS, fb);
    }
    fresh.check(screen.intact(), "a byte beside the screen changed");
    fresh.end();
}

TEST(Refused, BeforeAnyAttachChangesNothing)
{
    IN_A_FRESH_PROCESS(refusals_change_nothing);
}

// Attached from the boot information: its framebuffer tag, found past a
// tag of a length that is not a multiple of 8, at each depth GRUB gives.
TEST(Multiboot2, AttachesTheFramebufferTag)
{
    for (const Layout &layout : {LAYOUTS[0], LAYOUTS[1], LAYOUTS[7], LAYOUTS[8]}) {
        SCOPED_TRACE(layout.name);
        GuardedScreen screen{false};
        GuardedFramebuffer fb(layout);
        reset_console(screen);
        scenario::fill_glyph_sheet(screen.cells());
        Block b;
        b.tag(TAG_CMDLINE, CMDLINE)
            .tag(TAG_FRAMEBUFFER, framebuffer_body(fb.description(), 1))
            .end();
        GuardedPage page;
        ASSERT_EQ(print_attach_multiboot2(b.place(page, b.size())), PRINT_FRAMEBUFFER_ATTACHED);
        EXPECT_EQ(reference::difference(layout, fb.pixels(), cells_of(screen.cells())), "");
        EXPECT_TRUE(fb.intact());
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
    }
}

// -- No pixel is read --------------------------------------------------------

struct Unread {
    const char *name;
    void (*call)(Drive &);
};

// clang-format off
const Unread UNREAD[] = {
    {"a scroll", [](Drive &d) { d.newline(); }},
    {"a wrap that scrolls", [](Drive &d) { for (int i = 0; i < 81; ++i) d.ch('w'); }},
    {"print_str of a line", [](Drive &d) { d.str("eighty characters would fill the row; this is fewer\n"); }},
    {"print_clear", [](Drive &d) { d.clear(); }},
};
// clang-format on

TEST(Unread, NoOperationReadsThePixels)
{
    for (const Layout &layout : {LAYOUTS[1], LAYOUTS[7]})
        for (const Unread &u : UNREAD) {
            SCOPED_TRACE(std::string(layout.name) + ": " + u.name);
            GuardedScreen screen{false};
            GuardedFramebuffer fb(layout, true);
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
                AccessCounter detector(fb);
                u.call(drive);
                EXPECT_EQ(detector.reads(), 0u) << "pixels read";
                EXPECT_GT(detector.writes(), 0u) << "nothing drawn";
            }
            EXPECT_EQ(reference::difference(fb.layout(), fb.pixels(), drive.model.bytes()), "");
            const PrintFramebuffer park = parking.description();
            ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
        }
}

// -- Grids as large as fit ---------------------------------------------------

// A grid's model: as many cells as the largest framebuffer here holds.
using Grid = GridModel<480 * 135>;

struct Full {
    Layout layout;
    unsigned scale;
    size_t cols, rows;          // what fits, written out
    const char *font = nullptr; // a font of Debian's console-setup-linux, else the built-in
};

// A PSF2 font of 256 glyphs of width x height and no table, each row's
// bits random, the padding past the width too, glyph 0x20 blank: sizes
// no font of Debian's has, the ends of the range among them.
std::vector<uint8_t> synthetic_font(uint32_t width, uint32_t height)
{
    const uint32_t stride = (width + 7) / 8;
    std::vector<uint8_t> bytes(32 + 256 * stride * height);
    const uint32_t header[8] = {0x864AB572, 0, 32, 0, 256, stride * height, height, width};
    std::memcpy(bytes.data(), header, sizeof header);
    Rng rng{width * 100 + height};
    rng.fill(bytes.data() + 32, bytes.size() - 32);
    std::memset(bytes.data() + 32 + 0x20 * stride * height, 0, stride * height);
    return bytes;
}

// A font of Debian's, uncompressed by the build, the built-in 16x32 one
// ("built-in 16x32") or a synthetic one ("WxH"), and as the test reads it.
struct LoadedFont {
    std::vector<uint8_t> bytes;
    TestFont font;
};
const LoadedFont &loaded_font(const std::string &name)
{
    static std::map<std::string, LoadedFont> fonts;
    auto it = fonts.find(name);
    if (it == fonts.end()) {
        unsigned w = 0, h = 0;
        std::vector<uint8_t> bytes =
            name == "built-in 16x32"
                ? std::vector<uint8_t>(print_font_16x32, print_font_16x32 + print_font_16x32_size)
            : std::sscanf(name.c_str(), "%ux%u", &w, &h) == 2
                ? synthetic_font(w, h)
                : read_file(FONT_DIR "/" + name + ".psf");
        TestFont font = read_test_font(bytes);
        it = fonts.emplace(name, LoadedFont{std::move(bytes), std::move(font)}).first;
    }
    return it->second;
}

// clang-format off
const Full FULLS[] = {
    {{"1024x768x32", 1024, 768, 4096, 32, 16, 8, 8, 8, 0, 8}, 1, 128, 48},
    {{"1366x768x16, leftover pixels across", 1366, 768, 2732, 16, 11, 5, 5, 6, 0, 5}, 1, 170, 48},
    {{"1030x770x24, odd pitch, leftover both ways", 1030, 770, 3093, 24, 0, 8, 8, 8, 16, 8}, 1, 128, 48},
    {{"1920x1080x32 at scale 1", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 1, 240, 67},
    {{"1920x1080x32 at scale 2", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 2, 120, 33},
    {{"3840x2160x32 at scale 2", 3840, 2160, 15360, 32, 16, 8, 8, 8, 0, 8}, 2, 240, 67},
    // Fonts of other cells: 16x32 (PSF2, 512 glyphs and 256), 8x16 of a
    // PSF1 font, 6x12 and 14x28, at each depth, and at scale 2.
    {{"1920x1080x32 Uni2-Terminus32x16", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 1, 120, 33, "Uni2-Terminus32x16"},
    {{"1920x1080x24 Uni2-Terminus32x16", 1920, 1080, 5760, 24, 16, 8, 8, 8, 0, 8}, 1, 120, 33, "Uni2-Terminus32x16"},
    {{"1280x800x32 Lat15-Terminus32x16, 80x25 exactly", 1280, 800, 5120, 32, 0, 8, 8, 8, 16, 8}, 1, 80, 25, "Lat15-Terminus32x16"},
    {{"1366x768x16 Uni2-Terminus16, PSF1", 1366, 768, 2732, 16, 11, 5, 5, 6, 0, 5}, 1, 170, 48, "Uni2-Terminus16"},
    {{"1030x770x24 Uni2-Terminus12x6, odd pitch", 1030, 770, 3093, 24, 0, 8, 8, 8, 16, 8}, 1, 171, 64, "Uni2-Terminus12x6"},
    {{"1366x768x15 Uni2-Terminus12x6", 1366, 768, 2736, 15, 10, 5, 5, 5, 0, 5}, 1, 227, 64, "Uni2-Terminus12x6"},
    {{"1920x1080x15 Uni2-Terminus28x14", 1920, 1080, 3840, 15, 10, 5, 5, 5, 0, 5}, 1, 137, 38, "Uni2-Terminus28x14"},
    {{"1920x1080x16 Uni2-Terminus28x14", 1920, 1080, 3840, 16, 11, 5, 5, 6, 0, 5}, 1, 137, 38, "Uni2-Terminus28x14"},
    {{"3840x2160x32 Uni2-Terminus32x16 at scale 2", 3840, 2160, 15360, 32, 16, 8, 8, 8, 0, 8}, 2, 120, 33, "Uni2-Terminus32x16"},
    {{"1920x1080x32 Uni2-Terminus12x6 at scale 2", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 2, 160, 45, "Uni2-Terminus12x6"},
    {{"1920x1080x32 the built-in 16x32", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 1, 120, 33, "built-in 16x32"},
    {{"1920x1080x32 Uni2-Terminus28x14", 1920, 1080, 7680, 32, 16, 8, 8, 8, 0, 8}, 1, 137, 38, "Uni2-Terminus28x14"},
    {{"2560x1600x32 a synthetic 32x64, 80x25", 2560, 1600, 10240, 32, 16, 8, 8, 8, 0, 8}, 1, 80, 25, "32x64"},
    {{"1280x800x24 a synthetic 16x32", 1280, 800, 3840, 24, 16, 8, 8, 8, 0, 8}, 1, 80, 25, "16x32"},
    {{"800x600x32 a synthetic 4x6", 800, 600, 3200, 32, 16, 8, 8, 8, 0, 8}, 1, 200, 100, "4x6"},
    {{"800x600x16 a synthetic 4x6 at scale 2", 800, 600, 1600, 16, 11, 5, 5, 6, 0, 5}, 2, 100, 50, "4x6"},
    {{"1030x770x15 a synthetic 12x24", 1030, 770, 2060, 15, 10, 5, 5, 5, 0, 5}, 1, 85, 32, "12x24"},
    {{"2560x1440x16 the built-in 16x32", 2560, 1440, 5120, 16, 11, 5, 5, 6, 0, 5}, 1, 160, 45, "built-in 16x32"},
};
// clang-format on

// The console and a grid's model, driven in step.
using GridDrive = BasicDrive<Grid>;

// The sizes published, the cells, the cursor and the pixels, against the
// model on the layout at the scale.
std::string grid_differs(const Grid &m, const GuardedFramebuffer &fb, size_t scale)
{
    char why[160];
    if (print_columns != m.cols || print_rows != m.rows) {
        std::snprintf(why, sizeof why, "the grid is %zux%zu, should be %zux%zu", print_columns,
                      print_rows, m.cols, m.rows);
        return why;
    }
    if (const long cell = m.mismatch(cells_of(buffer)); cell >= 0) {
        std::snprintf(why, sizeof why, "cell (row %zu, col %zu) differs", cell / m.cols,
                      cell % m.cols);
        return why;
    }
    if (row != m.row || col != m.col) {
        std::snprintf(why, sizeof why, "the cursor is at %zu,%zu, should be %zu,%zu", row, col,
                      m.row, m.col);
        return why;
    }
    return reference::difference(fb.layout(), Shape{m.cols, m.rows, scale}, fb.pixels(), m.bytes());
}

// The bytes a grid of the layout needs at the scale, with the font's
// cells: PRINT_GRID_BYTES_OF.
size_t bytes_for(const Full &f)
{
    const TestFont *const font = f.font != nullptr ? &loaded_font(f.font).font : nullptr;
    return PRINT_GRID_BYTES_OF(f.layout.width, f.layout.height, f.scale,
                               font != nullptr ? font->width : 8,
                               font != nullptr ? font->height : 16);
}

class FullGrid : public testing::TestWithParam<Full> {
protected:
    GuardedScreen screen{false};
    GuardedFramebuffer fb{GetParam().layout};
    // Room for the built-in glyphs' grid too, which a font's replaces.
    GridMemory memory{std::max(
        bytes_for(GetParam()),
        PRINT_GRID_BYTES(GetParam().layout.width, GetParam().layout.height, GetParam().scale))};
    GridDrive drive;

    void SetUp() override
    {
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
        scenario::fill_glyph_sheet(screen.cells());
        reset_console(screen);
        print_set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_BLUE);
        row = 24;
        col = 70;
        print_str("printed on 80x25");
        Model shown;
        shown.load(screen.bytes(), row, col, color);
        lay_out(shown, drive.model, GetParam().cols, GetParam().rows);
    }
    void TearDown() override
    {
        // The built-in glyphs again: on the grid where they fit it,
        // else after the 80x25 it attached the font on.
        if (print_set_font(nullptr, 0) != PRINT_FONT_SET) {
            const PrintFramebuffer park = parking.description();
            EXPECT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
            EXPECT_EQ(print_set_font(nullptr, 0), PRINT_FONT_SET);
        }
        reference::set_font(nullptr);
        reference::own_glyphs.clear();
        reference::looks.clear();
        reference::cursor_index = reference::NO_CURSOR;
        print_drawn_cursor(0, -1);
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
        EXPECT_TRUE(fb.intact()) << "a byte beside the framebuffer's pixels changed";
        EXPECT_TRUE(screen.intact()) << "a byte beside the text screen changed";
    }
    // The grid attached, with the built-in glyphs; then, for a font, the
    // font set on it, which lays it out again. Where 80x25 of the
    // built-in glyphs do not fit at the scale, the font is set on the
    // 80x25 grid first, and the grid attached in it.
    void attach()
    {
        const Full &p = GetParam();
        const PrintFramebuffer d = fb.description();
        const size_t built_in = print_grid_bytes(&d, p.scale);
        const LoadedFont *const f = p.font != nullptr ? &loaded_font(p.font) : nullptr;
        if (built_in == 0 && f != nullptr) {
            ASSERT_EQ(print_set_font(f->bytes.data(), f->bytes.size()), PRINT_FONT_SET);
        } else {
            ASSERT_EQ(built_in, PRINT_GRID_BYTES(p.layout.width, p.layout.height, p.scale));
        }
        ASSERT_EQ(print_attach_grid(&d, p.scale, memory.at(), memory.bytes()),
                  PRINT_FRAMEBUFFER_ATTACHED);
        if (f == nullptr)
            return;
        if (built_in != 0) {
            ASSERT_EQ(print_set_font(f->bytes.data(), f->bytes.size()), PRINT_FONT_SET);
        }
        reference::set_font(&f->font);
        ASSERT_EQ(print_grid_bytes(&d, p.scale), bytes_for(p));
    }
    std::string differs() const { return grid_differs(drive.model, fb, GetParam().scale); }
};

TEST_P(FullGrid, HoldsAsManyCellsAsFitWithTheTextAtItsTopLeft)
{
    attach();
    EXPECT_EQ(print_columns, GetParam().cols);
    EXPECT_EQ(print_rows, GetParam().rows);
    EXPECT_EQ(differs(), "");
    EXPECT_TRUE(fb.black_outside_grid(Shape{GetParam().cols, GetParam().rows, GetParam().scale}));
    // Less than a cell of margin on each side.
    const Shape shape{GetParam().cols, GetParam().rows, GetParam().scale};
    EXPECT_LT(reference::left_of(fb.layout(), shape), reference::glyph_w() * GetParam().scale);
    EXPECT_LT(reference::top_of(fb.layout(), shape), reference::glyph_h() * GetParam().scale);
}

// Each byte, in rows of every colour: the glyph of its code page 437
// character, as the font's table lists it, or the font's replacement.
TEST_P(FullGrid, EachByteShowsItsCharactersGlyph)
{
    attach();
    const size_t cols = GetParam().cols;
    for (size_t b = 0; b < 256 * 3; b += cols) {
        const size_t r = b / cols;
        drive.op(Op{OP_SET_COLOR,
                    static_cast<uint8_t>(15 - r % 16),
                    static_cast<uint8_t>(r % 8),
                    0,
                    0,
                    {},
                    0,
                    0,
                    0,
                    0});
        Op glyphs{OP_GLYPHS, 0, 0, r, cols, {}, 0, 0, 0, 0};
        for (size_t c = 0; c < cols; ++c)
            glyphs.text[c % Op::TEXT_MAX] = static_cast<char>((b + c) % 256);
        glyphs.length = std::min(cols, Op::TEXT_MAX);
        drive.op(glyphs);
    }
    EXPECT_EQ(differs(), "");
}

// Every operation, from a seeded stream, with the pixels compared after
// each of the first steps and then after every tenth.
TEST_P(FullGrid, EveryOperationDrawsWhatItStores)
{
    attach();
    run_stream(2026, 40000, 300, 20, drive.model, [this] { return differs(); });
}

// The wrap comes at the grid's last column and the scroll at its last
// row, with rows that keep their colours; clear_row takes every row of
// the grid and ignores the one past it.
TEST_P(FullGrid, WrapsAtItsWidthAndScrollsOverItsHeight)
{
    attach();
    const size_t cols = GetParam().cols, rows = GetParam().rows;
    row = drive.model.row = 0;
    col = drive.model.col = 0;
    std::string line(cols, '=');
    drive.str(line.c_str());
    EXPECT_EQ(col, cols) << "a full row leaves the cursor on it";
    EXPECT_EQ(row, 0u);
    drive.str("w");
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(col, 1u);
    for (size_t i = 0; i < rows + 3; ++i) {
        drive.op(Op{OP_SET_COLOR,
                    static_cast<uint8_t>(i % 16),
                    static_cast<uint8_t>(i % 7),
                    0,
                    0,
                    {},
                    0,
                    0,
                    0,
                    0});
        const std::string text = "line " + std::to_string(i) + "\n";
        drive.str(text.c_str());
    }
    EXPECT_EQ(row, rows - 1);
    EXPECT_EQ(differs(), "");
    for (const size_t r : {size_t{0}, rows - 1, rows, rows + 1, size_t{200}}) {
        Op op{OP_CLEAR_ROW, 0, 0, r, 0, {}, 0, 0, 0, 0};
        drive.op(op);
    }
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_RED);
    drive.model.set_color(PRINT_COLOR_WHITE, PRINT_COLOR_RED);
    drive.op(Op{OP_CLEAR, 0, 0, 0, 0, {}, 0, 0, 0, 0});
    EXPECT_EQ(differs(), "");
}

// In each font as in the built-in glyphs: a pen's colours, an underline
// on the glyph's last row and a line through its middle one, and the
// drawn cursor in each shape over a glyph (a block inverts it, an
// underline inks its last two rows, a bar its first column), hidden
// again after.
TEST_P(FullGrid, LooksAndTheCursorInEachFont)
{
    attach();
    Grid &m = drive.model;
    const size_t cols = m.cols;
    print_pen = PrintPen{PRINT_RGB(0xF0, 0x80, 0x10), PRINT_RGB(0x10, 0x20, 0x30),
                         PRINT_UNDERLINE | PRINT_STRIKE};
    const char text[] = "Ab\xC4 ";
    ASSERT_EQ(print_glyphs(1, 2, text, 4, PRINT_PEN), 4u);
    for (size_t c = 0; c < 4; ++c) {
        m.at(1, 2 + c)[0] = static_cast<uint8_t>(text[c]);
        m.at(1, 2 + c)[1] = color;
        // A space takes a glyph's attributes too: its lines.
        reference::looks[cols + 2 + c] =
            reference::Look{0xF08010, 0x102030, PRINT_UNDERLINE | PRINT_STRIKE};
    }
    EXPECT_EQ(differs(), "");
    for (const int shape : {PRINT_CURSOR_BLOCK, PRINT_CURSOR_UNDERLINE, PRINT_CURSOR_BAR}) {
        row = m.row = 1;
        col = m.col = 3;
        ASSERT_EQ(print_drawn_cursor(1, shape), 1);
        reference::cursor_index = cols + 3;
        reference::cursor_shape = shape;
        EXPECT_EQ(differs(), "") << "the cursor's shape " << shape;
    }
    ASSERT_EQ(print_drawn_cursor(0, -1), 1);
    reference::cursor_index = reference::NO_CURSOR;
    EXPECT_EQ(differs(), "");
}

// Each character of the font's table, stored with print_glyph_code as
// the replacement's byte, shows its glyph, and one the table lacks the
// font's replacement glyph; buffer holds the byte. The glyphs move with
// their cells: a scroll, and a move along a row. Without a font, or one
// with no table, each shows the byte's glyph.
TEST_P(FullGrid, EachCharacterOfTheTableShowsItsGlyph)
{
    attach();
    const TestFont *const font = reference::font;
    std::vector<uint32_t> codes;
    if (font != nullptr)
        for (const auto &[code, glyph] : font->glyph_for)
            codes.push_back(code);
    for (const uint32_t lacking : {0x4E00u, 0x1F600u, 0x10FFFFu, 0xFFFFu, 0xFFFEu})
        codes.push_back(lacking);
    Grid &m = drive.model;
    const size_t cols = m.cols, rows = m.rows;
    ASSERT_LE(codes.size(), cols * (rows - 1)) << "the grid holds them all";
    print_set_color(PRINT_COLOR_LIGHT_CYAN, PRINT_COLOR_BLUE);
    m.set_color(PRINT_COLOR_LIGHT_CYAN, PRINT_COLOR_BLUE);
    for (size_t k = 0; k < codes.size(); ++k) {
        ASSERT_EQ(print_glyph_code(k / cols, k % cols, static_cast<char>(0xFE), codes[k], 0), 1u);
        m.at(k / cols, k % cols)[0] = 0xFE;
        m.at(k / cols, k % cols)[1] = color;
        if (font != nullptr && font->has_table) {
            const auto it = font->glyph_for.find(codes[k]);
            reference::own_glyphs[k] =
                it != font->glyph_for.end() ? it->second : font->replacement();
        }
    }
    EXPECT_EQ(print_glyph_code(rows, 0, 'x', 0x41, 0), 0u) << "past the grid";
    EXPECT_EQ(print_glyph_code(0, cols, 'x', 0x41, 0), 0u) << "past the grid";
    EXPECT_EQ(differs(), "");
    // Up a row, its top row lost: each glyph a row up.
    print_scroll_up(0, rows, 1, 0);
    m.scroll(0, rows, 1, true);
    std::map<size_t, size_t> moved;
    for (const auto &[index, glyph] : reference::own_glyphs)
        if (index >= cols)
            moved[index - cols] = glyph;
    reference::own_glyphs = moved;
    EXPECT_EQ(differs(), "");
    // Along the first row: the cells from 3 on two to the left.
    print_move(0, 1, 3, cols - 3, 0);
    m.move(0, 1, 3, cols - 3);
    moved.clear();
    for (const auto &[index, glyph] : reference::own_glyphs)
        if (index >= cols || index < 1 || index > cols - 3)
            moved[index] = glyph; // not overwritten
    for (size_t c = 3; c < cols; ++c)
        if (const auto it = reference::own_glyphs.find(c); it != reference::own_glyphs.end())
            moved[c - 2] = it->second;
    reference::own_glyphs = moved;
    EXPECT_EQ(differs(), "");
    // Another store in a cell ends its glyph.
    drive.op(Op{OP_GLYPHS, 0, 0, 1, 4, {'\xFE', '\xFE', 'a', 'b'}, 0, 0, 0, 0});
    for (size_t c = 0; c < 4; ++c)
        reference::own_glyphs.erase(cols + c);
    EXPECT_EQ(differs(), "");
    // And with a pen's look: four a step, and one at a time.
    print_pen = PrintPen{PRINT_RGB(0x12, 0x34, 0x56), PRINT_RGB(0xEE, 0xDD, 0xCC), 0};
    ASSERT_EQ(print_glyphs(2, 0, "\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE", 8, PRINT_PEN), 8u);
    for (size_t c = 0; c < 8; ++c) {
        m.at(2, c)[0] = 0xFE;
        m.at(2, c)[1] = color;
        reference::own_glyphs.erase(2 * cols + c);
        reference::looks[2 * cols + c] = reference::Look{0x123456, 0xEEDDCC, 0};
    }
    ASSERT_EQ(print_glyphs(3, 1, "\xFE", 1, PRINT_PEN), 1u);
    m.at(3, 1)[0] = 0xFE;
    m.at(3, 1)[1] = color;
    reference::own_glyphs.erase(3 * cols + 1);
    reference::looks[3 * cols + 1] = reference::Look{0x123456, 0xEEDDCC, 0};
    EXPECT_EQ(differs(), "");
}

INSTANTIATE_TEST_SUITE_P(Grids, FullGrid, testing::ValuesIn(FULLS),
                         [](const testing::TestParamInfo<Full> &info) {
                             std::string name;
                             for (const char *p = info.param.layout.name; *p && *p != ','; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Attaching again with another size: the last rows up to the cursor's
// that fit, columns cut, the cursor on the same line; from one grid's
// memory to another's, in the same memory, and back to 80x25.
TEST(Reattach, KeepsTheLastRowsAndTheCursorsLine)
{
    GuardedScreen screen{false};
    GuardedFramebuffer big(FULLS[3].layout), small(FULLS[0].layout);
    GridMemory one{PRINT_GRID_BYTES(1920, 1080, 1)}, other{PRINT_GRID_BYTES(1920, 1080, 1)};
    reset_console(screen);
    GridDrive d;
    {
        Model start;
        start.load(screen.bytes(), 0, 0, color);
        lay_out(start, d.model, 240, 67);
    }
    const PrintFramebuffer on_big = big.description(), on_small = small.description();
    ASSERT_EQ(print_attach_grid(&on_big, 1, one.at(), one.bytes()), PRINT_FRAMEBUFFER_ATTACHED);
    for (int line = 0; line < 90; ++line) {
        std::string text = "line " + std::to_string(line) + ": ";
        text += std::string(static_cast<size_t>(100 + line), static_cast<char>('a' + line % 26));
        d.str((text + "\n").c_str());
    }
    d.str("the cursor's line");
    ASSERT_EQ(grid_differs(d.model, big, 1), "");

    struct Step {
        const char *name;
        const GuardedFramebuffer &fb;
        unsigned scale;
        void *memory;
        size_t cols, rows;
    };
    const Step steps[] = {
        {"to 128x48 elsewhere", small, 1, other.at(), 128, 48},
        {"to 240x67 in the same memory", big, 1, other.at(), 240, 67},
        {"to 120x33 in the same memory", big, 2, other.at(), 120, 33},
        {"to 240x67 elsewhere, the cursor on row 10", big, 1, one.at(), 240, 67},
        {"to 128x48 in the same memory, the cursor on row 10", small, 1, one.at(), 128, 48},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        if (s.cols == 240 && s.memory == one.at()) {
            row = d.model.row = 10;
            col = d.model.col = 5;
        }
        lay_out(Grid(d.model), d.model, s.cols, s.rows);
        const PrintFramebuffer desc = s.fb.description();
        ASSERT_EQ(print_attach_grid(&desc, s.scale, s.memory, one.bytes()),
                  PRINT_FRAMEBUFFER_ATTACHED);
        EXPECT_EQ(grid_differs(d.model, s.fb, s.scale), "");
        d.str("\nprinted after attaching, long enough to wrap on the narrowest of these grids, "
              "which is one hundred and twenty cells wide\n");
        EXPECT_EQ(grid_differs(d.model, s.fb, s.scale), "");
    }

    // Back to 80x25, inside the object.
    lay_out(Grid(d.model), d.model, 80, 25);
    ASSERT_EQ(print_attach_framebuffer(&on_small), PRINT_FRAMEBUFFER_ATTACHED);
    EXPECT_EQ(grid_differs(d.model, small, reference::scale_of(small.layout())), "");
    d.str("and on 80x25 again\n");
    EXPECT_EQ(grid_differs(d.model, small, reference::scale_of(small.layout())), "");
    EXPECT_TRUE(big.intact() && small.intact());
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// What print_grid_bytes says, and what the grid calls refuse: the memory
// must hold the grid, to the byte, and nothing changes when it does not.
TEST(GridRefused, MemoryAndScaleThatDoNotFitChangeNothing)
{
    GuardedScreen screen{false};
    GuardedFramebuffer shown(LAYOUTS[0]), offered(FULLS[0].layout);
    reset_console(screen);
    const PrintFramebuffer good = shown.description(), d = offered.description();
    ASSERT_EQ(print_attach_framebuffer(&good), PRINT_FRAMEBUFFER_ATTACHED);
    print_str("on 80x25");

    // 26 bytes a cell, and 24.
    const size_t need = 128 * 48 * 26 + 24;
    EXPECT_EQ(print_grid_bytes(&d, 1), need);
    EXPECT_EQ(PRINT_GRID_BYTES(1024, 768, 1), need);
    EXPECT_EQ(print_grid_bytes(&d, 2), 0u) << "80x25 does not fit 1024x768 at scale 2";
    EXPECT_EQ(print_grid_bytes(&d, 0), 0u);
    EXPECT_EQ(print_grid_bytes(nullptr, 1), 0u);
    GuardedFramebuffer wide(FULLS[5].layout);
    const PrintFramebuffer w = wide.description();
    EXPECT_EQ(print_grid_bytes(&w, 4), size_t{120} * 33 * 26 + 24);
    EXPECT_EQ(print_grid_bytes(&w, 5), size_t{96} * 27 * 26 + 24);
    EXPECT_EQ(print_grid_bytes(&w, 6), 0u) << "3840x2160 at scale 6 is 640x360";

    GridMemory memory{need};
    GridMemory short_one{need - 1};
    alignas(8) static uint8_t misaligned[128 * 48 * 26 + 32];
    struct Case {
        const char *name;
        const PrintFramebuffer *fb;
        unsigned scale;
        void *memory;
        size_t bytes;
        int result;
    };
    const Case cases[] = {
        {"memory one byte short", &d, 1, short_one.at(), need - 1, PRINT_FRAMEBUFFER_MEMORY},
        {"a count one byte short", &d, 1, memory.at(), need - 1, PRINT_FRAMEBUFFER_MEMORY},
        {"no memory", &d, 1, nullptr, need, PRINT_FRAMEBUFFER_MEMORY},
        {"memory not 8-byte aligned", &d, 1, misaligned + 4, need, PRINT_FRAMEBUFFER_MEMORY},
        {"memory over the cells in use", &d, 1, reinterpret_cast<uint8_t *>(buffer) + 8, need,
         PRINT_FRAMEBUFFER_MEMORY},
        {"scale 0", &d, 0, memory.at(), need, PRINT_FRAMEBUFFER_SCALE},
        {"a scale at which 80x25 does not fit", &d, 2, memory.at(), need, PRINT_FRAMEBUFFER_SCALE},
        {"no framebuffer", nullptr, 1, memory.at(), need, PRINT_FRAMEBUFFER_NO_ADDRESS},
    };
    Model model;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Char *const cells = buffer;
        model.load(cells_of(cells), row, col, color);
        EXPECT_EQ(print_attach_grid(c.fb, c.scale, c.memory, c.bytes), c.result);
        EXPECT_EQ(buffer, cells);
        EXPECT_EQ(print_columns, 80u);
        EXPECT_EQ(print_rows, 25u);
        const std::vector<uint8_t> untouched(FULLS[0].layout.bytes(), GuardedFramebuffer::SLACK);
        EXPECT_EQ(std::memcmp(offered.pixels(), untouched.data(), untouched.size()), 0)
            << "a refused framebuffer was drawn on";
        print_str(c.name);
        model.put_str(c.name);
        EXPECT_EQ(model.mismatch(cells_of(buffer)), -1);
        EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), model.bytes()), "");
    }
    // Exactly enough is taken.
    EXPECT_EQ(print_attach_grid(&d, 1, short_one.at(), need - 1), PRINT_FRAMEBUFFER_MEMORY);
    GridMemory exact{need};
    EXPECT_EQ(print_attach_grid(&d, 1, exact.at(), need), PRINT_FRAMEBUFFER_ATTACHED);
    EXPECT_TRUE(offered.intact());
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// From the boot information, the grid on the tag's framebuffer.
TEST(Multiboot2, AttachesAGridOnTheFramebufferTag)
{
    GuardedScreen screen{false};
    const Layout &layout = FULLS[1].layout;
    GuardedFramebuffer fb(layout);
    GridMemory memory{PRINT_GRID_BYTES(1366, 768, 1)};
    reset_console(screen);
    print_str("before");
    Model start;
    start.load(screen.bytes(), row, col, color);
    Grid model;
    lay_out(start, model, 170, 48);
    Block b;
    b.tag(TAG_CMDLINE, CMDLINE).tag(TAG_FRAMEBUFFER, framebuffer_body(fb.description(), 1)).end();
    GuardedPage page;
    const void *info = b.place(page, b.size());
    EXPECT_EQ(print_attach_multiboot2_grid(info, 1, memory.at(), memory.bytes() - 1),
              PRINT_FRAMEBUFFER_MEMORY);
    EXPECT_EQ(print_attach_multiboot2_grid(nullptr, 1, memory.at(), memory.bytes()),
              PRINT_FRAMEBUFFER_NO_INFORMATION);
    ASSERT_EQ(print_attach_multiboot2_grid(info, 1, memory.at(), memory.bytes()),
              PRINT_FRAMEBUFFER_ATTACHED);
    EXPECT_EQ(grid_differs(model, fb, 1), "");
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// A higher-half kernel's attach: the tag gives a physical address that
// is not mapped here (any access faults), and the kernel's mapping of the
// framebuffer is drawn on instead, at 80x25 and as a grid.
[[noreturn]] void mapped_elsewhere()
{
    Fresh fresh;
    GuardedScreen screen{false};
    reset_console(screen);
    print_str("higher half");
    Model start;
    start.load(screen.bytes(), row, col, color);
    for (const bool grid : {false, true}) {
        const Layout &layout = FULLS[1].layout;
        GuardedFramebuffer fb(layout);
        void *const physical =
            mmap(nullptr, layout.bytes(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (!fresh.check(physical != MAP_FAILED, "no address space for the physical address"))
            fresh.end();
        PrintFramebuffer tag = fb.description();
        tag.address = physical;
        Block b;
        b.tag(TAG_CMDLINE, CMDLINE).tag(TAG_FRAMEBUFFER, framebuffer_body(tag, 1)).end();
        GuardedPage page;
        const void *info = b.place(page, b.size());
        GridMemory memory{PRINT_GRID_BYTES(1366, 768, 1)};
        const int result = grid ? print_attach_multiboot2_grid_mapped(info, fb.pixels(), 1,
                                                                      memory.at(), memory.bytes())
                                : print_attach_multiboot2_mapped(info, fb.pixels());
        fresh.check(result == PRINT_FRAMEBUFFER_ATTACHED, "%s: refused with %d",
                    grid ? "the grid" : "80x25", result);
        std::string drawn;
        if (grid) {
            static Grid model;
            lay_out(start, model, 170, 48);
            drawn = grid_differs(model, fb, 1);
        } else {
            drawn = reference::difference(layout, fb.pixels(), start.bytes());
        }
        fresh.check(drawn.empty(), "%s: %s", grid ? "the grid" : "80x25", drawn.c_str());
        fresh.check(fb.intact(), "a byte beside the pixels changed");
        const PrintFramebuffer park = parking.description();
        if (!fresh.check(print_attach_framebuffer(&park) == PRINT_FRAMEBUFFER_ATTACHED, "parking"))
            fresh.end();
        munmap(physical, layout.bytes());
    }
    fresh.end();
}

TEST(Multiboot2, AHigherHalfKernelGivesWhereItMappedTheFramebuffer)
{
    IN_A_FRESH_PROCESS(mapped_elsewhere);
}

// Every result has a name of its own; any other value, "unknown result".
TEST(ResultNames, EveryResultHasItsOwn)
{
    EXPECT_STREQ(print_framebuffer_result_name(PRINT_FRAMEBUFFER_ATTACHED), "attached");
    EXPECT_STREQ(print_framebuffer_result_name(PRINT_FRAMEBUFFER_NO_TAG), "no framebuffer tag");
    std::set<std::string> names;
    for (int result = PRINT_FRAMEBUFFER_ATTACHED; result <= PRINT_FRAMEBUFFER_MEMORY; ++result) {
        const char *name = print_framebuffer_result_name(result);
        ASSERT_NE(name, nullptr) << result;
        EXPECT_NE(std::string(name), "") << result;
        EXPECT_NE(std::string(name), "unknown result") << result;
        EXPECT_TRUE(names.insert(name).second) << result << " shares its name: " << name;
    }
    for (const int other : {-1, PRINT_FRAMEBUFFER_MEMORY + 1, 1000, INT_MIN})
        EXPECT_STREQ(print_framebuffer_result_name(other), "unknown result") << other;
}

// -- Fonts ---------------------------------------------------------------------

void put_le32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (size_t k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A font that is not one, or is cut short by the size given, or that
// the grid cannot take: each refused with its result and a name of its
// own, the cells, the cursor, the grid's size and every pixel as they
// were; then the text printed after it drawn in the built-in glyphs.
TEST(FontRefused, EachChangesNothing)
{
    GuardedScreen screen{false};
    GuardedFramebuffer shown(FULLS[3].layout);
    const size_t need = PRINT_GRID_BYTES(1920, 1080, 1);
    GridMemory memory{need};
    reset_console(screen);
    const PrintFramebuffer d = shown.description();
    ASSERT_EQ(print_attach_grid(&d, 1, memory.at(), memory.bytes()), PRINT_FRAMEBUFFER_ATTACHED);
    print_str("on 240x67, with the built-in glyphs");

    const std::vector<uint8_t> two = loaded_font("Uni2-Terminus32x16").bytes;
    const std::vector<uint8_t> one = loaded_font("Uni2-Terminus16").bytes;
    const size_t glyphs2 = 32 + 512 * 64, glyphs1 = 4 + 512 * 16;
    const auto with = [](std::vector<uint8_t> b, size_t at, uint32_t v, bool word = true) {
        if (word)
            put_le32(b, at, v);
        else
            b[at] = static_cast<uint8_t>(v);
        return b;
    };
    // A font of one glyph of 32x64, of which 80x25 need 2560x1600.
    std::vector<uint8_t> huge(32 + 4 * 64, 0);
    for (const auto &[at, v] :
         {std::pair{0, 0x864AB572u}, {8, 32u}, {16, 1u}, {20, 256u}, {24, 64u}, {28, 32u}})
        put_le32(huge, at, v);
    struct Case {
        const char *name;
        std::vector<uint8_t> font;
        size_t size; // of the bytes given
        int result;
    };
    const Case cases[] = {
        {"no magic", with(two, 0, 0x864AB573), two.size(), PRINT_FONT_NOT_PSF},
        {"no bytes", two, 0, PRINT_FONT_NOT_PSF},
        {"PSF2 version 1", with(two, 4, 1), two.size(), PRINT_FONT_HEADER},
        {"PSF2 header of 31 bytes", with(two, 8, 31), two.size(), PRINT_FONT_HEADER},
        {"PSF2 flag 2", with(two, 12, 3), two.size(), PRINT_FONT_HEADER},
        {"no glyph", with(two, 16, 0), two.size(), PRINT_FONT_HEADER},
        {"65537 glyphs", with(two, 16, 65537), two.size(), PRINT_FONT_HEADER},
        {"a glyph's bytes not its rows'", with(two, 20, 65), two.size(), PRINT_FONT_HEADER},
        {"3 pixels wide", with(with(two, 28, 3), 20, 32), two.size(), PRINT_FONT_GLYPH_SIZE},
        {"33 pixels wide", with(with(two, 28, 33), 20, 160), two.size(), PRINT_FONT_GLYPH_SIZE},
        {"5 pixels high", with(with(two, 24, 5), 20, 10), two.size(), PRINT_FONT_GLYPH_SIZE},
        {"65 pixels high", with(with(two, 24, 65), 20, 130), two.size(), PRINT_FONT_GLYPH_SIZE},
        {"PSF2 header cut short", two, 31, PRINT_FONT_TRUNCATED},
        {"PSF2 header past the size", with(two, 8, static_cast<uint32_t>(two.size()) + 1),
         two.size(), PRINT_FONT_TRUNCATED},
        {"PSF2 glyphs cut short", two, glyphs2 - 1, PRINT_FONT_TRUNCATED},
        {"PSF2 table cut short", two, two.size() - 1, PRINT_FONT_TRUNCATED},
        {"PSF2 table of no list", two, glyphs2, PRINT_FONT_TRUNCATED},
        {"PSF1 mode 8", with(one, 2, 0x0B, false), one.size(), PRINT_FONT_HEADER},
        {"PSF1 5 pixels high", with(one, 3, 5, false), one.size(), PRINT_FONT_GLYPH_SIZE},
        {"PSF1 header cut short", one, 3, PRINT_FONT_TRUNCATED},
        {"PSF1 glyphs cut short", one, glyphs1 - 1, PRINT_FONT_TRUNCATED},
        {"PSF1 table cut short", one, one.size() - 1, PRINT_FONT_TRUNCATED},
        {"80x25 of 32x64 on 1920x1080", huge, huge.size(), PRINT_FONT_DOES_NOT_FIT},
        {"6x12 cells in memory for 8x16", loaded_font("Uni2-Terminus12x6").bytes,
         loaded_font("Uni2-Terminus12x6").bytes.size(), PRINT_FONT_MEMORY},
    };
    std::set<std::string> names;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Char *const cells = buffer;
        const size_t r = row, k = col;
        const std::vector<uint8_t> before(shown.pixels(), shown.pixels() + shown.layout().bytes());
        std::vector<uint8_t> cells_before(cells_of(cells), cells_of(cells) + 240 * 67 * 2);
        EXPECT_EQ(print_set_font(c.font.data(), c.size), c.result);
        EXPECT_EQ(buffer, cells);
        EXPECT_EQ(print_columns, 240u);
        EXPECT_EQ(print_rows, 67u);
        EXPECT_EQ(row, r);
        EXPECT_EQ(col, k);
        EXPECT_EQ(std::memcmp(cells_of(buffer), cells_before.data(), cells_before.size()), 0);
        EXPECT_EQ(std::memcmp(shown.pixels(), before.data(), before.size()), 0)
            << "a refused font changed the pixels";
        names.insert(print_font_result_name(c.result));
        EXPECT_STRNE(print_font_result_name(c.result), "unknown result");
    }
    EXPECT_EQ(print_set_font(nullptr, 16), PRINT_FONT_NOT_PSF);
    EXPECT_EQ(names.size(), 6u) << "each refusal its own name";
    EXPECT_STREQ(print_font_result_name(PRINT_FONT_SET), "font set");
    EXPECT_STREQ(print_font_result_name(PRINT_FONT_MEMORY + 1), "unknown result");
    EXPECT_STREQ(print_font_result_name(-1), "unknown result");
    // The built-in glyphs still: what is printed next is drawn in them.
    Grid grid;
    grid.cols = 240;
    grid.rows = 67;
    grid.load(cells_of(buffer), row, col, color);
    print_str(" and after");
    grid.put_str(" and after");
    EXPECT_EQ(grid_differs(grid, shown, 1), "");
    EXPECT_TRUE(shown.intact() && memory.intact());
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
}

// In a font as in the built-in glyphs, a call writes each pixel at most
// once and reads none, however often it scrolls: at 32 bits a pixel, the
// common case's drawing, and at 24, the general one.
TEST(Fonts, ACallWritesEachPixelOnceAndReadsNone)
{
    const Layout layouts[] = {{"1280x800x32", 1280, 800, 5120, 32, 16, 8, 8, 8, 0, 8},
                              {"1280x800x24", 1280, 800, 3840, 24, 16, 8, 8, 8, 0, 8}};
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        GuardedScreen screen{false};
        GuardedFramebuffer fb(l, true);
        reset_console(screen);
        const PrintFramebuffer d = fb.description();
        ASSERT_EQ(print_attach_framebuffer(&d), PRINT_FRAMEBUFFER_ATTACHED);
        ASSERT_EQ(print_set_font(print_font_16x32, print_font_16x32_size), PRINT_FONT_SET);
        const TestFont font = read_test_font(
            std::vector<uint8_t>(print_font_16x32, print_font_16x32 + print_font_16x32_size));
        reference::set_font(&font);
        Drive drive;
        drive.model.load(cells_of(buffer), row, col, color);
        std::string log;
        for (int line = 0; line < 40; ++line)
            log += line % 2 == 0 ? "a line of the log, scrolled away \xC4\xCD and back\n"
                                 : "another\n";
        {
            AccessCounter counter(fb);
            drive.str(log.c_str());
            EXPECT_EQ(counter.reads(), 0u) << "pixels read";
            EXPECT_GT(counter.writes(), 0u) << "nothing drawn";
            EXPECT_EQ(counter.pixels_written_twice(), 0u);
        }
        EXPECT_EQ(reference::difference(l, fb.pixels(), drive.model.bytes()), "");
        ASSERT_EQ(print_set_font(nullptr, 0), PRINT_FONT_SET);
        reference::set_font(nullptr);
        const PrintFramebuffer park = parking.description();
        ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
    }
}

// On the 80x25 grid in the object, a font lays it out at the largest
// scale its cells fit, centred, the text and the cursor kept; the
// built-in glyphs again, the same; a font set before any framebuffer is
// the next attach's, whose refusals count its cells.
TEST(Fonts, TheObjectsGridAndTheNextAttach)
{
    GuardedScreen screen{false};
    GuardedFramebuffer shown(FULLS[3].layout), small(LAYOUTS[0]);
    reset_console(screen);
    Drive d;
    d.model.load(screen.bytes(), 0, 0, color);
    const PrintFramebuffer on_big = shown.description(), on_small = small.description();
    ASSERT_EQ(print_attach_framebuffer(&on_big), PRINT_FRAMEBUFFER_ATTACHED);
    for (int line = 0; line < 30; ++line)
        d.str(("line " + std::to_string(line) + " \xC4\xCD\xB3\x01 of the log\n").c_str());
    const LoadedFont &big = loaded_font("Uni2-Terminus32x16");
    ASSERT_EQ(print_set_font(big.bytes.data(), big.bytes.size()), PRINT_FONT_SET);
    reference::set_font(&big.font);
    EXPECT_EQ(reference::scale_of(shown.layout()), 1u);
    EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), d.model.bytes()), "");
    d.str("printed in the font");
    EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), d.model.bytes()), "");
    EXPECT_TRUE(shown.black_outside_grid());
    // 80x25 of 16x32 do not fit 800x600: refused, and nothing changes.
    EXPECT_EQ(print_attach_framebuffer(&on_small), PRINT_FRAMEBUFFER_TOO_SMALL);
    EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), d.model.bytes()), "");
    ASSERT_EQ(print_set_font(nullptr, 0), PRINT_FONT_SET);
    reference::set_font(nullptr);
    EXPECT_EQ(reference::difference(shown.layout(), shown.pixels(), d.model.bytes()), "");
    const PrintFramebuffer park = parking.description();
    ASSERT_EQ(print_attach_framebuffer(&park), PRINT_FRAMEBUFFER_ATTACHED);
    EXPECT_TRUE(shown.intact() && small.intact());
}

// Text printed on the text screen before any attach, laid at a grid's
// top left by the first attach.
[[noreturn]] void early_text_on_a_grid()
{
    Fresh fresh;
    Char *const text_screen = map_text_screen();
    if (!fresh.check(text_screen != nullptr && buffer == text_screen, "no text screen at 0xB8000"))
        fresh.end();
    Drive d;
    scenario::early_text(d);
    scenario::unreadable(text_screen);
    GuardedFramebuffer fb(FULLS[3].layout);
    GridMemory memory{PRINT_GRID_BYTES(1920, 1080, 1)};
    static Grid model;
    lay_out(d.model, model, 240, 67);
    const PrintFramebuffer desc = fb.description();
    fresh.check(print_attach_grid(&desc, 1, memory.at(), memory.bytes()) ==
                    PRINT_FRAMEBUFFER_ATTACHED,
                "the grid was refused");
    const std::string drawn = grid_differs(model, fb, 1);
    fresh.check(drawn.empty(), "%s", drawn.c_str());
    fresh.check(fb.intact(), "a byte beside the pixels changed");
    fresh.end();
}

TEST(BeforeAttaching, TextOnTheTextScreenIsLaidOnAGrid)
{
    IN_A_FRESH_PROCESS(early_text_on_a_grid);
}

// The checks every suite relies on find one changed bit of any pixel:
// the drawing's on every layout, and black outside the grid's where the
// pixel is outside it. Bits 0 and 7 of a pixel's first and last byte, at
// the framebuffer's corners, either side of the grid and within it.
TEST(Checks, FindOneChangedBitOfAPixel)
{
    for (const Layout &l : LAYOUTS) {
        GuardedFramebuffer fb(l);
        const Shape s = reference::text_shape(l);
        std::vector<uint8_t> cells(2 * s.cols * s.rows);
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i] = static_cast<uint8_t>(i * 7 + i / 160);
        const std::vector<uint8_t> drawn = reference::draw(l, s, cells.data());
        std::memcpy(fb.pixels(), drawn.data(), drawn.size());
        ASSERT_TRUE(reference::same(l, s, fb.pixels(), cells.data())) << l.name;
        ASSERT_TRUE(fb.black_outside_grid(s)) << l.name;
        const size_t left = reference::left_of(l, s), top = reference::top_of(l, s);
        const size_t right = left + s.cols * reference::glyph_w() * s.scale;
        const size_t bottom = top + s.rows * reference::glyph_h() * s.scale, middle = l.height / 2;
        const size_t places[][2] = {{0, 0},
                                    {l.width - 1u, l.height - 1u},
                                    {left > 0 ? left - 1 : 0, middle},
                                    {left, middle},
                                    {right - 1, middle},
                                    {right < l.width ? right : l.width - 1u, middle},
                                    {left, top > 0 ? top - 1 : 0},
                                    {left, bottom < l.height ? bottom : l.height - 1u}};
        for (const auto &[x, y] : places)
            for (const size_t byte : {size_t{0}, l.pixel_bytes() - 1})
                for (const unsigned bit : {0u, 7u}) {
                    uint8_t &b = fb.pixels()[y * l.pitch + x * l.pixel_bytes() + byte];
                    b ^= static_cast<uint8_t>(1u << bit);
                    const bool inside = x >= left && x < right && y >= top && y < bottom;
                    EXPECT_FALSE(reference::same(l, s, fb.pixels(), cells.data()))
                        << l.name << ": pixel (" << x << ", " << y << "), byte " << byte << ", bit "
                        << bit;
                    EXPECT_EQ(fb.black_outside_grid(s), inside)
                        << l.name << ": pixel (" << x << ", " << y << "), byte " << byte << ", bit "
                        << bit;
                    b ^= static_cast<uint8_t>(1u << bit);
                }
    }
}

} // namespace
