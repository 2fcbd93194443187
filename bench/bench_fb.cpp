// SPDX-License-Identifier: MIT
// Runs one framebuffer console operation N times on a framebuffer in
// ordinary memory, at 32 bits a pixel, for bench/run.sh to measure: the
// framebuffer's bytes read and written (valgrind's DHAT, the framebuffer
// being a heap block) and the instructions (lackey), less a run with N 0
// for the set-up (attaching, a screen of text); and, with "accesses", the
// framebuffer's reads and writes counted here, one fault an access, with
// the framebuffer inaccessible but for one page for one instruction.
//   bench-fb vgatext|baseline OPERATION@SCALE N [accesses]

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "operations-fb.h"
#include "plain-store.h"
#include "print_format.h"
#include "terminal.h"
#include "vgacursor.h"

namespace {

// 1920x1080 at 32 bits, or 3840x2160 for the 16x32 font's 4K grid.
size_t FB_BYTES = 1920 * 1080 * 4;
uint8_t *pixels;

// The accesses to the framebuffer: each faults, and is counted as a read
// or a write by the fault's error code. A plain store (mov of a register
// or an immediate) is then made by the handler, through a second mapping
// of the same memory, and the instruction skipped; any other access goes
// through with the framebuffer open for one instruction, after which the
// trap flag closes it again. Either way, one access an instruction.
size_t reads, writes;
uint8_t *alias;     // the framebuffer's memory, mapped writable
uint8_t *open_page; // the page, and the next, open for one instruction

void protect(void *from, size_t bytes, int how)
{
    if (mprotect(from, bytes, how) != 0)
        std::abort();
}

void on_fault(int, siginfo_t *info, void *context)
{
    auto *uc = static_cast<ucontext_t *>(context);
    auto *at = static_cast<uint8_t *>(info->si_addr);
    if (at < pixels || at >= pixels + FB_BYTES)
        std::abort();
    const bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    ++(write ? writes : reads);
    if (write && at + 8 <= pixels + FB_BYTES)
        if (const size_t length = plain_store::make(uc, alias + (at - pixels)); length != 0) {
            uc->uc_mcontext.gregs[REG_RIP] += static_cast<greg_t>(length);
            return;
        }
    open_page = pixels + (at - pixels) / 4096 * 4096;
    protect(open_page, open_page + 8192 <= pixels + FB_BYTES ? 8192 : 4096, PROT_READ | PROT_WRITE);
    uc->uc_mcontext.gregs[REG_EFL] |= 0x100;
}

void on_step(int, siginfo_t *, void *context)
{
    protect(open_page, open_page + 8192 <= pixels + FB_BYTES ? 8192 : 4096, PROT_NONE);
    static_cast<ucontext_t *>(context)->uc_mcontext.gregs[REG_EFL] &= ~0x100ul;
}

void count_accesses()
{
    struct sigaction a = {};
    a.sa_flags = SA_SIGINFO;
    a.sa_sigaction = on_fault;
    sigaction(SIGSEGV, &a, nullptr);
    a.sa_sigaction = on_step;
    sigaction(SIGTRAP, &a, nullptr);
    protect(pixels, FB_BYTES, PROT_NONE);
}

// The framebuffer's memory, mapped twice: at `pixels`, which the console
// draws on, and at `alias`, which stays writable.
bool map_framebuffer()
{
    const int fd = memfd_create("framebuffer", 0);
    if (fd < 0 || ftruncate(fd, FB_BYTES) != 0)
        return false;
    pixels =
        static_cast<uint8_t *>(mmap(nullptr, FB_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    alias =
        static_cast<uint8_t *>(mmap(nullptr, FB_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    close(fd);
    return pixels != MAP_FAILED && alias != MAP_FAILED;
}

// The terminal's workloads at 80x25: each as one print_term call
// ("vgatext"), beside the same screen made with the console's own calls
// ("baseline"), from a full screen of rows that differ.
struct TermOperation {
    const char *name;
    void (*stream)(); // makes the print_term call's bytes
    void (*calls)();  // the console's own calls
    bool from_bottom; // the cursor starts on the bottom row
};
// clang-format off
const TermOperation TERM_OPERATIONS[] = {
    {"term:boot_log", [] { bench_term::boot_log_stream(bench_fb::log); },
     [] { bench_term::boot_log_calls(bench_fb::log); }, true},
    {"term:clear", bench_term::clear_stream, bench_term::clear_calls, false},
    {"term:redraw", [] { bench_term::redraw_stream(); }, bench_term::redraw_calls, false},
    {"term:update", bench_term::update_stream, bench_term::update_calls, false},
    {"term:box", [] { bench_term::box_stream(); }, bench_term::box_calls, false},
};
// clang-format on

// The same in colour: each one print_term call in 24-bit colour
// ("vgatext"), beside the same call in the 16 colours ("baseline"); and a
// boot log of 1000 lines, each with a status in 24-bit green, from row 0
// of 80x25 (976 scrolls), beside the same in the 16.
struct ColourOperation {
    const char *name;
    void (*stream)(bool rgb); // makes the call's bytes, in 24 bits or the 16
    bool from_bottom;
};
char long_log[1000 * 80 + 1];
void make_long_log()
{
    static const char *const TEXTS[] = {
        "Started the journal service.", "Mounted /boot, ext4, 512 MiB.",
        "Reached target the local file systems.",
        "Listening on the D-Bus system message bus socket.",
        "Finished the loading of the kernel's modules for the USB."};
    size_t at = 0;
    for (unsigned i = 0; i < 1000; ++i) {
        const char *const message = TEXTS[i % 5];
        for (size_t k = 0; k < 9; ++k) // the status, replaced
            long_log[at++] = '.';
        for (const char *p = message; *p != '\0'; ++p)
            long_log[at++] = *p;
        at += static_cast<size_t>(
            print_snformat(long_log + at, sizeof long_log - at, " %u", i * 7919 % 100000));
        long_log[at++] = '\n';
    }
    long_log[at] = '\0';
}
// clang-format off
const ColourOperation COLOUR_OPERATIONS[] = {
    {"colour:boot_log", [](bool rgb) { bench_term::boot_log_stream(bench_fb::log, rgb); }, true},
    {"colour:redraw", bench_term::redraw_stream, false},
    {"colour:box", [](bool rgb) { bench_term::box_stream(rgb ? 24 : 16); }, false},
    {"colour:log1000", [](bool rgb) { bench_term::boot_log_stream(long_log, rgb); }, false},
};
// clang-format on

// A log of a call a line with drawing held: LINES lines of 60 characters,
// each one print_format, from the bottom row of a full screen, shown
// once at the end ("vgatext"), or every SHOWN lines; beside the same
// bytes in one print_term call ("baseline").
constexpr unsigned LINES = 1000;
constexpr const char *LINE = "[%5u.%06u] %s\n"; // 15 characters and 45: 60, and a newline
const char *const MESSAGES[] = {"usb 1-1: new high-speed USB device number 3: ",
                                "EXT4-fs (sda2): mounted filesystem, ordered. ",
                                "systemd[1]: Started the journal service, now ",
                                "e1000e 0000:00:19.0 eth0: link up, 1000 Mbps.",
                                "audit: type=1130 audit(17.204:42): pid=1 ok. "};
constexpr size_t MESSAGE_COUNT = sizeof MESSAGES / sizeof MESSAGES[0];
char held_stream[LINES * 61 + 1];
static_assert(sizeof "usb 1-1: new high-speed USB device number 3: " - 1 == 45);
size_t held_length;

void make_held_stream()
{
    held_length = 0;
    for (unsigned i = 0; i < LINES; ++i)
        held_length += static_cast<size_t>(
            print_snformat(held_stream + held_length, sizeof held_stream - held_length, LINE, i / 7,
                           i * 7919 % 1000000, MESSAGES[i % MESSAGE_COUNT]));
}

void held_log(unsigned shown_every)
{
    print_hold();
    for (unsigned i = 0; i < LINES; ++i) {
        print_format(LINE, i / 7, i * 7919 % 1000000, MESSAGES[i % MESSAGE_COUNT]);
        if (shown_every != 0 && (i + 1) % shown_every == 0 && i + 1 < LINES) {
            print_show();
            print_hold();
        }
    }
    print_show();
}

struct HeldOperation {
    const char *name;
    unsigned shown_every; // 0: once, at the end
};
const HeldOperation HELD_OPERATIONS[] = {{"held:log", 0}, {"held:log25", 25}};

// The cursor the framebuffer draws: each call with it shown ("vgatext"),
// beside the same call with it hidden ("baseline"), from a full screen.
struct CursorOperation {
    const char *name;
    void (*call)();
};
const CursorOperation CURSOR_OPERATIONS[] = {
    {"cursor:char", [] { print_char('x'); }},
    {"cursor:line", [] { print_str("a line of the log, and the cursor after it\n"); }},
    {"cursor:still", [] { print_glyphs(3, 10, "a status", 8, 0); }},
};

// Runs call n times, its framebuffer accesses counted and printed where
// asked.
template <class Call> int run(long n, bool accesses, Call call)
{
    if (accesses)
        count_accesses();
    for (long i = 0; i < n; ++i)
        call();
    if (accesses) {
        protect(pixels, FB_BYTES, PROT_READ | PROT_WRITE);
        std::printf("%zu %zu\n", reads, writes);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string spec = argc >= 4 ? argv[2] : "";
    const size_t at = spec.find('@');
    const std::string at_scale = at == std::string::npos ? "" : spec.substr(at + 1);
    const size_t scale = at_scale == "grid"     ? bench_fb::GRID
                         : at_scale == "font"   ? bench_fb::FONT
                         : at_scale == "font4k" ? bench_fb::FONT_4K
                                                : std::strtoul(at_scale.c_str(), nullptr, 10);
    const bool accesses = argc == 5 && std::strcmp(argv[4], "accesses") == 0;
    if ((argc != 4 && !accesses) || scale == 0 || scale > bench_fb::FONT_4K) {
        std::fprintf(stderr,
                     "usage: %s vgatext|baseline OPERATION@1|2|grid|font|font4k N [accesses]\n",
                     argv[0]);
        return 2;
    }
    if (scale == bench_fb::FONT_4K)
        FB_BYTES = size_t{3840} * 2160 * 4;
    if (accesses ? !map_framebuffer()
                 : (pixels = static_cast<uint8_t *>(std::aligned_alloc(4096, FB_BYTES))) == nullptr)
        return 1;
    const bool base = std::strcmp(argv[1], "baseline") == 0;
    const long n = std::atol(argv[3]);
    // A full screen of rows that differ, the stream made, the layer as it
    // starts, the cursor on the first row or the bottom one.
    const auto terminal_set_up = [&](const char *name, auto make, bool from_bottom) {
        const bench_fb::Operation screen = {name, bench_fb::ROWS_DIFFER, true, nullptr, nullptr};
        if (!bench_fb::set_up(screen, pixels, scale))
            return false;
        make();
        print_term_reset();
        print_set_color(PRINT_COLOR_LIGHT_GRAY, PRINT_COLOR_BLACK);
        row = from_bottom ? print_rows - 1 : 0;
        col = 0;
        return true;
    };
    for (const TermOperation &op : TERM_OPERATIONS) {
        if (spec.compare(0, at, op.name) != 0)
            continue;
        if (!terminal_set_up(op.name, op.stream, op.from_bottom))
            return 1;
        return run(n, accesses, base ? op.calls : bench_term::term_stream);
    }
    for (const ColourOperation &op : COLOUR_OPERATIONS) {
        if (spec.compare(0, at, op.name) != 0)
            continue;
        // The 16-colour call's bytes kept aside, then the 24-bit call's.
        static char sixteen[bench_term::MOST];
        size_t sixteen_length = 0;
        make_long_log();
        const auto both = [&] {
            op.stream(false);
            sixteen_length = bench_term::length;
            std::memcpy(sixteen, bench_term::stream, sixteen_length);
            op.stream(true);
        };
        if (!terminal_set_up(op.name, both, op.from_bottom))
            return 1;
        return run(n, accesses, [&] {
            if (base)
                print_term(sixteen, sixteen_length);
            else
                bench_term::term_stream();
        });
    }
    for (const HeldOperation &op : HELD_OPERATIONS) {
        if (spec.compare(0, at, op.name) != 0)
            continue;
        const bench_fb::Operation screen = {op.name, bench_fb::ROWS_DIFFER, true, nullptr, nullptr};
        if (!bench_fb::set_up(screen, pixels, scale))
            return 1;
        make_held_stream();
        print_term_reset();
        row = print_rows - 1;
        col = 0;
        return run(n, accesses, [&] {
            if (base)
                print_term(held_stream, held_length);
            else
                held_log(op.shown_every);
        });
    }
    for (const CursorOperation &op : CURSOR_OPERATIONS) {
        if (spec.compare(0, at, op.name) != 0)
            continue;
        const bench_fb::Operation screen = {op.name, bench_fb::ROWS_DIFFER, true, nullptr, nullptr};
        if (!bench_fb::set_up(screen, pixels, scale))
            return 1;
        print_drawn_cursor(base ? 0 : 1, PRINT_CURSOR_UNDERLINE);
        return run(n, accesses, op.call);
    }
    for (const bench_fb::Operation &op : bench_fb::OPERATIONS) {
        if (spec.compare(0, at, op.name) != 0)
            continue;
        if (!bench_fb::set_up(op, pixels, scale))
            return 1;
        return run(n, accesses, base ? op.base : op.console);
    }
    std::fprintf(stderr, "%s: unknown operation %s\n", argv[0], argv[2]);
    return 2;
}
