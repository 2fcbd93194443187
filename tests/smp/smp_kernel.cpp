// SPDX-License-Identifier: MIT
// The several-CPU test kernel: starts every processor through its local
// APIC and has them all print at once, every operation, while each one's
// APIC timer interrupts it and prints from the handler. Before the storm
// it fills patterns past the screen and into guard pages on each side of
// the console's data; after it, it checks the patterns, the cursor, and
// that every cell holds a glyph and a colour that was printed, and reports
// over the serial port: "ok ..." and "FAIL ..." lines, "figure ..." lines
// with each processor's counts, and "end". QEMU then exits with 33 on a
// pass and 35 on a failure.
//
// The command line (QEMU's -append) sets the storm's size:
//   rounds=R       rounds of every operation on each processor
//   interrupts=I   timer interrupts each processor's handler prints in
//   period=P       APIC timer ticks between them
//
// Built with VGATEXT_FB, it sets the adapter to an 800x600 linear
// framebuffer, attaches the framebuffer console to it first, and guards
// the framebuffer's margins around the grid and the video memory past it.
// With "grid" on its command line the grid is a full one, 100x37, in
// memory of the kernel's between guards of its own.

#include "../../demo/io.h"
#include "print_format.h"
#include "vgaterm.h"
#include "vgacursor.h"
#include "vgaserial.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "../../demo/vbe.h"
#include "vgatext-fb.h"
#endif

extern "C" {
extern const char ap_trampoline[], ap_trampoline_end[];
extern uint8_t console_guard_before_data[], console_guard_after_data[];
extern uint8_t console_guard_before_bss[], console_guard_after_bss[];
[[noreturn]] void ap_main(uint32_t number);
void timer_interrupt();
[[noreturn]] void fault(uint64_t vector, const uint64_t *frame);
void timer_entry();
void spurious_entry();
}

namespace {

constexpr uint32_t EXIT_PASS = 0x10; // QEMU exits with 33
constexpr uint32_t EXIT_FAIL = 0x11; // and 35
constexpr uint32_t CPUS = 4;         // as the suite runs QEMU: -smp 4
constexpr size_t GUARD_SIZE = 4096;
constexpr size_t WIDTH = 80, HEIGHT = 25;

// -- The serial port, COM1 --------------------------------------------------

constexpr uint16_t COM1 = 0x3F8;
volatile bool serial_busy;

void serial_init()
{
    outb(COM1 + 1, 0x00); // no interrupts
    outb(COM1 + 3, 0x80); // divisor follows
    outb(COM1 + 0, 0x01); // 115200 baud
    outb(COM1 + 1, 0x00);
    outb(COM1 + 3, 0x03); // 8N1
    outb(COM1 + 2, 0xC7); // FIFO on, cleared
}

// One line at a time, whichever processor sends it.
void report(const char *format, ...) __attribute__((format(printf, 1, 2)));
void report(const char *format, ...)
{
    char line[256];
    va_list args;
    va_start(args, format);
    print_vsnformat(line, sizeof line, format, args);
    va_end(args);
    while (__atomic_test_and_set(&serial_busy, __ATOMIC_ACQUIRE))
        asm volatile("pause");
    for (const char *p = line; *p != '\0'; ++p) {
        while ((inb(COM1 + 5) & 0x20) == 0) // until the transmitter has room
            ;
        outb(COM1, static_cast<uint8_t>(*p));
    }
    __atomic_clear(&serial_busy, __ATOMIC_RELEASE);
}

// -- The local APIC -----------------------------------------------------------

constexpr uintptr_t LAPIC = 0xFEE00000; // identity-mapped by the boot code
constexpr uint32_t LAPIC_ID = 0x20, LAPIC_EOI = 0xB0, LAPIC_SPURIOUS = 0xF0, LAPIC_ICR_LOW = 0x300,
                   LAPIC_ICR_HIGH = 0x310, LAPIC_TIMER = 0x320, LAPIC_TIMER_INITIAL = 0x380,
                   LAPIC_TIMER_DIVIDE = 0x3E0;
constexpr uint32_t APIC_ENABLE = 0x100, TIMER_PERIODIC = 1u << 17, LVT_MASKED = 1u << 16;
constexpr uint32_t ICR_ALL_BUT_SELF = 3u << 18, ICR_INIT = 5u << 8, ICR_STARTUP = 6u << 8,
                   ICR_ASSERT = 1u << 14, ICR_LEVEL = 1u << 15, ICR_PENDING = 1u << 12;
constexpr uint8_t TIMER_VECTOR = 0x40, SPURIOUS_VECTOR = 0xFF;
constexpr uintptr_t TRAMPOLINE = 0x8000; // the boot code's AP_TRAMPOLINE

volatile uint32_t &lapic(uint32_t reg)
{
    return *reinterpret_cast<volatile uint32_t *>(LAPIC + reg); // NOLINT(performance-no-int-to-ptr)
}

uint32_t cpu_id()
{
    return lapic(LAPIC_ID) >> 24;
}

uint64_t tsc()
{
    uint32_t low, high;
    asm volatile("rdtsc" : "=a"(low), "=d"(high));
    return static_cast<uint64_t>(high) << 32 | low;
}

// Waits about `cycles` time-stamp-counter cycles.
void delay(uint64_t cycles)
{
    const uint64_t until = tsc() + cycles;
    while (tsc() < until)
        asm volatile("pause");
}

void send_ipi(uint32_t command)
{
    lapic(LAPIC_ICR_HIGH) = 0;
    lapic(LAPIC_ICR_LOW) = command;
    while ((lapic(LAPIC_ICR_LOW) & ICR_PENDING) != 0)
        asm volatile("pause");
}

// -- Interrupts ---------------------------------------------------------------

struct [[gnu::packed]] Gate {
    uint16_t offset_low, selector;
    uint8_t ist, type;
    uint16_t offset_middle;
    uint32_t offset_high, reserved;
};
Gate idt[256];
struct [[gnu::packed]] {
    uint16_t limit;
    uint64_t base;
} idt_pointer;

constexpr uint16_t KERNEL_CODE = 0x08;
constexpr uint8_t INTERRUPT_GATE = 0x8E; // present, ring 0, interrupts off

void set_gate(uint8_t vector, void (*entry)())
{
    const auto at = reinterpret_cast<uint64_t>(entry);
    idt[vector] = Gate{static_cast<uint16_t>(at),
                       KERNEL_CODE,
                       0,
                       INTERRUPT_GATE,
                       static_cast<uint16_t>(at >> 16),
                       static_cast<uint32_t>(at >> 32),
                       0};
}

// -- The storm ----------------------------------------------------------------

struct Options {
    uint32_t rounds = 300;
    uint32_t interrupts = 400;
    uint32_t period = 40000;
    bool grid = false;   // a full grid, on the framebuffer
    bool held = false;   // drawing held all through, shown from processor 0's ticks
    bool screen = false; // COM2 in the serial screen mode, not the log
    bool cursor = false; // the cursor shown, its shape changed from the handlers
} options;

// What each processor did, and what it saw.
struct alignas(64) PerCpu {
    volatile uint32_t calls;       // console calls made by the storm
    volatile uint32_t interrupts;  // timer interrupts, each of which printed
    volatile uint32_t inside;      // of them, those that came inside a call
    volatile uint32_t bad_samples; // row or col out of bounds when sampled
    volatile uint32_t samples;
    volatile size_t bad_row, bad_col;
    volatile bool in_call, done;
};
PerCpu cpus[CPUS];
volatile uint32_t started = 1; // the boot processor is running
volatile bool go;

PerCpu *this_cpu()
{
    const uint32_t id = cpu_id();
    return id < CPUS ? &cpus[id] : nullptr;
}

void sample(PerCpu &me)
{
    const size_t r = *static_cast<volatile size_t *>(&row);
    const size_t c = *static_cast<volatile size_t *>(&col);
    me.samples = me.samples + 1;
    if (r >= print_rows || c > print_columns) {
        me.bad_samples = me.bad_samples + 1;
        me.bad_row = r;
        me.bad_col = c;
    }
}

// Everything printed is made of these, and of digits and blanks, in these
// colours.
constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char *HANDLER_TEXT = "<tick>";
constexpr char HANDLER_GLYPH = '*';
constexpr const char *LINE_FORMAT = "cpu %u round %u %s\n";
constexpr const char *LINE_TEXT = "cpu round "; // what it prints but numbers and letters
constexpr const char *HANDLER_FORMAT = "[%u.%u]";
constexpr const char *HANDLER_FORMAT_TEXT = "[.]";
constexpr uint8_t COLORS[] = {0x0F, 0x1F, 0x2E, 0x4F, 0x5E, 0x3A, 0x70, 0x0C};
// The terminal's stream: colours of the set above, a move, a box glyph,
// an erase, a scroll region scrolled, and the colour left as 0x0F; the
// handler's, a colour and its text.
constexpr const char *TERM_STREAM = "\x1b[97;44mterm\x1b[12;30H\xE2\x94\x80\x1b[93;42mTERM\x1b[K"
                                    "\x1b[3;9r\x1b[9;1H\nLETTERS\x1b[r\x1b[97;40m";
constexpr const char *TERM_TEXT = "termTERMLETRS";
constexpr char TERM_GLYPH = static_cast<char>(0xC4); // the box glyph
constexpr const char *HANDLER_TERM = "\x1b[97;41m<t>\x1b[97;40m";
constexpr size_t COLOR_COUNT = sizeof COLORS;

// A row's worth of letters, and a run that wraps, each starting with the
// processor's own letter.
constexpr size_t RUN = 100;
char row_run[CPUS][WIDTH + 1];
char long_run[CPUS][RUN];

void make_texts()
{
    for (uint32_t c = 0; c < CPUS; ++c) {
        for (size_t i = 0; i < WIDTH; ++i)
            row_run[c][i] = LETTERS[(c + i) % 26];
        row_run[c][WIDTH] = '\0';
        for (size_t i = 0; i < RUN; ++i)
            long_run[c][i] = LETTERS[(c * 7 + i) % 26];
    }
}

// Every operation, once a round, in this order.
enum Operation {
    SET_COLOR,
    CHAR,
    ROW_RUN,
    COUNTED_RUN,
    NEWLINE_CHAR,
    FORMAT_LINE,
    NEWLINE,
    CLEAR_ROW,
    TERM,
    CLEAR, // once in 16 rounds
    OPERATIONS
};

void call(PerCpu &me, uint32_t cpu, uint32_t round, int operation)
{
    me.in_call = true;
    asm volatile("" ::: "memory");
    switch (operation) {
    case SET_COLOR: {
        const uint8_t c = COLORS[(cpu + round) % COLOR_COUNT];
        print_set_color(c & 0x0F, c >> 4);
        break;
    }
    case CHAR:
        print_char(LETTERS[(cpu + round) % 26]);
        break;
    case ROW_RUN:
        print_str(row_run[cpu]);
        break;
    case COUNTED_RUN:
        print_text(long_run[cpu], RUN - round % 40);
        break;
    case NEWLINE_CHAR:
        print_char('\n');
        break;
    case FORMAT_LINE:
        print_format(LINE_FORMAT, cpu, round, row_run[cpu] + round % WIDTH);
        break;
    case NEWLINE:
        print_newline();
        break;
    case CLEAR_ROW:
        clear_row(round % (HEIGHT + 5)); // 25 and up write nothing
        break;
    case TERM:
        print_term_str(TERM_STREAM);
        break;
    case CLEAR:
        print_clear();
        break;
    default:
        break;
    }
    asm volatile("" ::: "memory");
    me.in_call = false;
    me.calls = me.calls + 1;
    sample(me);
}

void start_timer()
{
    lapic(LAPIC_TIMER_DIVIDE) = 0xB; // divide by 1
    lapic(LAPIC_TIMER) = TIMER_VECTOR | TIMER_PERIODIC;
    lapic(LAPIC_TIMER_INITIAL) = options.period;
}

// Each processor, the boot processor too: the storm, then its handler's
// last interrupts, for as long as a slow host may take to give them. How
// many came is a figure, not a check: a loaded host drops timer ticks.
void storm(uint32_t cpu)
{
    PerCpu &me = cpus[cpu];
    while (!go)
        asm volatile("pause");
    start_timer();
    asm volatile("sti");
    for (uint32_t round = 0; round < options.rounds; ++round)
        for (int op = 0; op < OPERATIONS; ++op)
            if (op != CLEAR || round % 16 == 15)
                call(me, cpu, round, op);
    const uint64_t until = tsc() + 60'000'000'000u;
    while (me.interrupts < options.interrupts && tsc() < until)
        asm volatile("pause");
    asm volatile("cli");
    lapic(LAPIC_TIMER) = LVT_MASKED;
    me.done = true;
}

uint32_t calls_per_cpu()
{
    return options.rounds * (OPERATIONS - 1) + options.rounds / 16;
}

// -- The checks ---------------------------------------------------------------

// Patterns go in and are checked a word at a time: every size and address
// here is a multiple of 8.
uint64_t pattern(size_t i)
{
    return (i + 1) * 0x9E3779B97F4A7C15u;
}

void fill(uint8_t *at, size_t size)
{
    auto *words = reinterpret_cast<volatile uint64_t *>(at);
    for (size_t i = 0; i < size / 8; ++i)
        words[i] = pattern(i);
}

// The offset of the first word of at[0..size) that lost its pattern, or
// size.
size_t first_changed(const uint8_t *at, size_t size)
{
    const auto *words = reinterpret_cast<const volatile uint64_t *>(at);
    for (size_t i = 0; i < size / 8; ++i)
        if (words[i] != pattern(i))
            return i * 8;
    return size;
}

int failures;

void check(bool passed, const char *what)
{
    report("%s %s\n", passed ? "ok" : "FAIL", what);
    failures += passed ? 0 : 1;
}

void check_untouched(const char *what, uint8_t *at, size_t size)
{
    const size_t i = first_changed(at, size);
    if (i == size) {
        report("ok %s untouched\n", what);
        return;
    }
    report("FAIL %s: the word at byte %zu of %zu (at %p) changed\n", what, i, size,
           static_cast<void *>(at + i));
    ++failures;
}

bool between(const void *p, const uint8_t *before, const uint8_t *after)
{
    const auto *b = static_cast<const uint8_t *>(p);
    return b >= before + GUARD_SIZE && b < after;
}

// Is every piece of the console's data between the guard pages?
bool guarded(const void *p)
{
    return between(p, console_guard_before_data, console_guard_after_data) ||
           between(p, console_guard_before_bss, console_guard_after_bss);
}

bool glyphs[256];
bool colors[256];

void allow(const char *text)
{
    for (; *text != '\0'; ++text)
        glyphs[static_cast<uint8_t>(*text)] = true;
}

void check_cells()
{
    allow(LETTERS);
    allow(HANDLER_TEXT);
    allow(LINE_TEXT);
    allow(HANDLER_FORMAT_TEXT);
    allow(TERM_TEXT);
    glyphs[static_cast<uint8_t>(TERM_GLYPH)] = true;
    allow("0123456789 "); // numbers, and the blanks of a clear
    glyphs[static_cast<uint8_t>(HANDLER_GLYPH)] = true;
    for (uint8_t c : COLORS)
        colors[c] = true;
    const Char *cells = buffer;
    const size_t count = print_columns * print_rows;
    size_t wrong = 0, first = count;
    for (size_t i = 0; i < count; ++i) {
        const volatile Char &cell = cells[i];
        if (!glyphs[cell.character] || !colors[cell.color]) {
            ++wrong;
            if (first == count)
                first = i;
        }
    }
    if (wrong == 0) {
        report("ok every cell holds a glyph and a colour that were printed\n");
        return;
    }
    const Char cell = cells[first];
    report("FAIL %zu cells hold what was never printed; the first, row %zu col %zu: glyph 0x%02x "
           "colour 0x%02x\n",
           wrong, first / print_columns, first % print_columns, cell.character, cell.color);
    ++failures;
}

void check_counts()
{
    bool all_calls = true, all_interrupts = true, samples = true;
    uint32_t inside = 0;
    for (uint32_t c = 0; c < CPUS; ++c) {
        const PerCpu &p = cpus[c];
        report("figure cpu %u: %u calls, %u of %u interrupts (%u inside a call), %u samples of the "
               "cursor\n",
               c, p.calls, p.interrupts, options.interrupts, p.inside, p.samples);
        all_calls = all_calls && p.calls == calls_per_cpu();
        all_interrupts = all_interrupts && p.interrupts != 0;
        inside += p.inside;
        if (p.bad_samples != 0) {
            report("FAIL cpu %u saw the cursor out of bounds %u times; the last, row %zu col %zu\n",
                   c, p.bad_samples, p.bad_row, p.bad_col);
            samples = false;
            ++failures;
        }
    }
    if (samples)
        report("ok row and col within bounds in every sample\n");
    char what[96];
    print_snformat(what, sizeof what, "every processor made its %u calls", calls_per_cpu());
    check(all_calls, what);
    check(all_interrupts, "every processor's handler printed from its timer interrupts");
    check(inside > 0, "interrupts came inside calls");
}

#ifdef VGATEXT_FB
constexpr uint32_t FB_WIDTH = 800, FB_HEIGHT = 600, FB_PITCH = FB_WIDTH * 4;
constexpr size_t PAST_FRAMEBUFFER = 64 << 10;
constexpr size_t GRID_BYTES = PRINT_GRID_BYTES(FB_WIDTH, FB_HEIGHT, 1);
uint8_t *pixels;
// The full grid's memory, between guards.
alignas(8) uint8_t grid_area[GUARD_SIZE + GRID_BYTES + GUARD_SIZE];

// Each row of pixels beside the grid, centred at scale 1: fill or check
// its margins.
template <class Visit> void margins(Visit visit)
{
    const uint32_t width = static_cast<uint32_t>(8 * print_columns);
    const uint32_t height = static_cast<uint32_t>(16 * print_rows);
    const uint32_t x = (FB_WIDTH - width) / 2, top = (FB_HEIGHT - height) / 2;
    for (uint32_t y = 0; y < FB_HEIGHT; ++y) {
        uint8_t *line = pixels + static_cast<size_t>(y) * FB_PITCH;
        if (y < top || y >= top + height) {
            visit(line, FB_PITCH);
            continue;
        }
        visit(line, x * 4);
        visit(line + (x + width) * 4, (FB_WIDTH - x - width) * 4);
    }
}

bool set_up_framebuffer()
{
    vbe::set_mode(FB_WIDTH, FB_HEIGHT);
    pixels = vbe::framebuffer();
    const PrintFramebuffer fb = {pixels, FB_WIDTH, FB_HEIGHT, FB_PITCH, 32, 16, 8, 8, 8, 0, 8};
    const int result = options.grid ? print_attach_grid(&fb, 1, grid_area + GUARD_SIZE, GRID_BYTES)
                                    : print_attach_framebuffer(&fb);
    if (result != PRINT_FRAMEBUFFER_ATTACHED || (options.grid && print_columns != 100)) {
        report("FAIL the framebuffer did not attach\n");
        return false;
    }
    fill(grid_area, GUARD_SIZE);
    fill(grid_area + GUARD_SIZE + GRID_BYTES, GUARD_SIZE);
    margins(fill);
    fill(pixels + FB_PITCH * FB_HEIGHT, PAST_FRAMEBUFFER);
    return true;
}

// After the storm: the pixels are what the cells say, as attaching the
// framebuffer again draws every cell from them, with the cursor, where
// it is shown, on the cursor's cell, as showing it again draws it there.
alignas(8) uint8_t shown_pixels[FB_PITCH * FB_HEIGHT];

// The grid's size in pixels, and its top left, centred at scale 1.
struct GridPixels {
    size_t width, height, x, top;
};
GridPixels grid_pixels()
{
    const size_t width = 8 * print_columns, height = 16 * print_rows;
    return GridPixels{width, height, (FB_WIDTH - width) / 2, (FB_HEIGHT - height) / 2};
}

void check_drawn(const char *after)
{
    const auto *from = reinterpret_cast<const volatile uint64_t *>(pixels);
    auto *kept = reinterpret_cast<volatile uint64_t *>(shown_pixels);
    for (size_t i = 0; i < sizeof shown_pixels / 8; ++i)
        kept[i] = from[i];
    const PrintFramebuffer fb = {pixels, FB_WIDTH, FB_HEIGHT, FB_PITCH, 32, 16, 8, 8, 8, 0, 8};
    if ((options.grid ? print_attach_grid(&fb, 1, grid_area + GUARD_SIZE, GRID_BYTES)
                      : print_attach_framebuffer(&fb)) != PRINT_FRAMEBUFFER_ATTACHED) {
        report("FAIL the framebuffer did not attach again\n");
        ++failures;
        return;
    }
    if (options.cursor)
        print_cursor_show();
    // The grid's pixels; attaching paints the margins.
    const GridPixels g = grid_pixels();
    size_t differ = 0;
    for (size_t y = g.top; y < g.top + g.height; ++y)
        for (size_t i = (y * FB_PITCH + g.x * 4) / 8; i < (y * FB_PITCH + (g.x + g.width) * 4) / 8;
             ++i)
            differ += kept[i] != from[i] ? 1 : 0;
    char what[120];
    print_snformat(what, sizeof what, "%s: the pixels are what the cells say (%zu words differ)",
                   after, differ);
    check(differ == 0, what);
}

// Held, print_show draws what the cells say, and calls draw again.
void check_shown()
{
    print_show();
    check_drawn("held, then shown");
    const auto *from = reinterpret_cast<const volatile uint64_t *>(pixels);
    const GridPixels g = grid_pixels();
    // And calls draw again: a glyph the storm never printed, on a
    // background it never used (brown), at the top left cell, changes
    // its first pixels.
    const size_t first = (g.top * FB_PITCH + g.x * 4) / 8;
    const uint64_t before = from[first];
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BROWN);
    row = 0;
    col = 0;
    print_char('#');
    check(from[first] != before, "after the show, a call draws as it returns");
}

void check_framebuffer()
{
    size_t changed = 0;
    margins([&](uint8_t *at, size_t size) { changed += first_changed(at, size) != size ? 1 : 0; });
    char what[80];
    print_snformat(what, sizeof what,
                   "the framebuffer's margins around the grid untouched (%zu spans changed)",
                   changed);
    check(changed == 0, what);
    check_untouched("the video memory past the framebuffer", pixels + FB_PITCH * FB_HEIGHT,
                    PAST_FRAMEBUFFER);
    check_untouched("the guard before the grid's memory", grid_area, GUARD_SIZE);
    check_untouched("the guard after the grid's memory", grid_area + GUARD_SIZE + GRID_BYTES,
                    GUARD_SIZE);
}
#else
// The text frame buffer's video memory past the 2000 cells.
uint8_t *const past_screen =
    reinterpret_cast<uint8_t *>(0xB8FA0); // NOLINT(performance-no-int-to-ptr)
constexpr size_t PAST_SCREEN = 0xC0000 - 0xB8FA0;
#endif

uint32_t parse_number(const char *&p)
{
    uint32_t n = 0;
    while (*p >= '0' && *p <= '9')
        n = n * 10 + static_cast<uint32_t>(*p++ - '0');
    return n;
}

bool starts(const char *p, const char *word)
{
    for (; *word != '\0'; ++p, ++word)
        if (*p != *word)
            return false;
    return true;
}

// In the screen mode, the storm's bytes went out whole, whichever
// processor made them, which the host checks; then the terminal is drawn
// afresh, and the screen is sent for the host to compare with what a
// terminal reading COM2 shows: "screen final", its state, and a row of
// cells in hex a line.
void report_screen()
{
    print_serial_redraw();
    const auto *cells = reinterpret_cast<const uint8_t *>(buffer);
    report("screen final row %02zx col %02zx color %02x\n", row, col, color);
    for (size_t r = 0; r < HEIGHT; ++r)
        for (size_t half = 0; half < 2; ++half) { // report()'s lines are shorter than a row
            char hex[2 * WIDTH + 1];
            for (size_t i = 0; i < WIDTH; ++i)
                print_snformat(hex + 2 * i, 3, "%02x", cells[(r * 2 + half) * WIDTH + i]);
            report(half == 0 ? "%s" : "%s\n", hex);
        }
}

// The Multiboot 1 command line: "rounds=R interrupts=I period=P".
void parse_options(uint32_t magic, uint32_t info)
{
    constexpr uint32_t MULTIBOOT1 = 0x2BADB002, HAS_COMMAND_LINE = 1u << 2;
    const auto *words = reinterpret_cast<const uint32_t *>(static_cast<uintptr_t>(info)); // NOLINT
    if (magic != MULTIBOOT1 || (words[0] & HAS_COMMAND_LINE) == 0)
        return;
    const char *p = reinterpret_cast<const char *>(static_cast<uintptr_t>(words[4])); // NOLINT
    while (*p != '\0') {
        if (starts(p, "rounds="))
            p += 7, options.rounds = parse_number(p);
        else if (starts(p, "interrupts="))
            p += 11, options.interrupts = parse_number(p);
        else if (starts(p, "period="))
            p += 7, options.period = parse_number(p);
        else if (starts(p, "grid"))
            p += 4, options.grid = true;
        else if (starts(p, "held"))
            p += 4, options.held = true;
        else if (starts(p, "screen"))
            p += 6, options.screen = true;
        else if (starts(p, "cursor"))
            p += 6, options.cursor = true;
        else
            ++p;
    }
}

void set_up_cpu()
{
    asm volatile("lidt %0" : : "m"(idt_pointer));
    lapic(LAPIC_SPURIOUS) = APIC_ENABLE | SPURIOUS_VECTOR;
}

[[noreturn]] void finish()
{
    report("end: %s\n", failures == 0 ? "pass" : "fail");
    qemu_exit(failures == 0 ? EXIT_PASS : EXIT_FAIL);
}

} // namespace

// The entries the interrupt table points to. The timer's saves the
// registers a call may change; the processor has aligned the stack to 16
// bytes before its five words, so nine more leave it aligned for the call.
// A fault pushes its vector and reports, and the kernel exits.
#define FAULT_STUB(n) \
    ".globl fault_" #n "\nfault_" #n ":\n    mov $" #n ", %edi\n    jmp fault_common\n"
asm(R"(
    .text
    .globl timer_entry
timer_entry:
    push %rax
    push %rcx
    push %rdx
    push %rsi
    push %rdi
    push %r8
    push %r9
    push %r10
    push %r11
    cld
    call timer_interrupt
    pop %r11
    pop %r10
    pop %r9
    pop %r8
    pop %rdi
    pop %rsi
    pop %rdx
    pop %rcx
    pop %rax
    iretq
    .globl spurious_entry
spurious_entry:
    iretq
fault_common:
    mov %rsp, %rsi
    and $-16, %rsp
    call fault
)" FAULT_STUB(0) FAULT_STUB(1) FAULT_STUB(2) FAULT_STUB(3) FAULT_STUB(4) FAULT_STUB(5) FAULT_STUB(6)
        FAULT_STUB(7) FAULT_STUB(8) FAULT_STUB(9) FAULT_STUB(10) FAULT_STUB(11) FAULT_STUB(12)
            FAULT_STUB(13) FAULT_STUB(14) FAULT_STUB(15) FAULT_STUB(16) FAULT_STUB(17)
                FAULT_STUB(18) FAULT_STUB(19));
extern "C" void fault_0(), fault_1(), fault_2(), fault_3(), fault_4(), fault_5(), fault_6(),
    fault_7(), fault_8(), fault_9(), fault_10(), fault_11(), fault_12(), fault_13(), fault_14(),
    fault_15(), fault_16(), fault_17(), fault_18(), fault_19();

extern "C" void fault(uint64_t vector, const uint64_t *frame)
{
    // These push an error code before the return address.
    const bool code = vector == 8 || (vector >= 10 && vector <= 14) || vector == 17;
    uint64_t cr2;
    asm volatile("mov %%cr2, %0" : "=r"(cr2));
    report("FAIL cpu %u took exception %llu at %p (address %p)\n", cpu_id(),
           static_cast<unsigned long long>(vector), reinterpret_cast<void *>(frame[code ? 1 : 0]),
           reinterpret_cast<void *>(cr2));
    ++failures;
    finish();
}

// Prints, as a kernel's handler would, from wherever the interrupt landed.
extern "C" void timer_interrupt()
{
    PerCpu *me = this_cpu();
    if (me != nullptr && me->interrupts < options.interrupts) {
        const uint32_t n = me->interrupts + 1;
        if (me->in_call)
            me->inside = me->inside + 1;
        switch (n % 4) {
        case 0:
            print_char(HANDLER_GLYPH);
            break;
        case 3:
            print_term_str(HANDLER_TERM);
            break;
        case 1:
            print_str(HANDLER_TEXT);
            break;
        default:
            print_format(HANDLER_FORMAT, cpu_id(), n);
            break;
        }
        // Held, as a kernel that draws once a tick: the boot processor's
        // timer shows what every processor stored, and holds again.
        if (options.held && me == &cpus[0] && n % 8 == 0) {
            print_show();
            print_hold();
        }
        // The cursor's shape changed, and the cursor moved, while it is
        // drawn by the calls this one interrupted and by other CPUs'.
        if (options.cursor && n % 8 == 0) {
            constexpr int SHAPES[] = {PRINT_CURSOR_BAR, PRINT_CURSOR_UNDERLINE, PRINT_CURSOR_BLOCK};
            print_cursor_shape(SHAPES[n / 8 % 3]);
            print_cursor_move();
        }
        sample(*me);
        me->interrupts = n;
        if (n == options.interrupts)
            lapic(LAPIC_TIMER) = LVT_MASKED;
    }
    lapic(LAPIC_EOI) = 0;
}

extern "C" void ap_main(uint32_t)
{
    set_up_cpu();
    __atomic_add_fetch(&started, 1, __ATOMIC_SEQ_CST);
    const uint32_t id = cpu_id();
    if (id < CPUS)
        storm(id);
    for (;;)
        asm volatile("cli; hlt");
}

extern "C" void kernel_main(uint32_t magic, uint32_t info)
{
    serial_init();
    parse_options(magic, info);
    // Every print of the storm mirrored to COM2, COM1 being the report's:
    // as a log, or in the screen mode.
    if ((options.screen ? print_serial_attach_screen(0x2F8, 0, 0) : print_serial_attach(0x2F8)) !=
        PRINT_SERIAL_ATTACHED) {
        report("FAIL no UART at COM2 for the console's mirror\n");
        ++failures;
    }
    report("storm: %u processors, %u rounds, %u interrupts each, %u ticks apart\n", CPUS,
           options.rounds, options.interrupts, options.period);

    void (*const faults[])() = {fault_0,  fault_1,  fault_2,  fault_3,  fault_4,
                                fault_5,  fault_6,  fault_7,  fault_8,  fault_9,
                                fault_10, fault_11, fault_12, fault_13, fault_14,
                                fault_15, fault_16, fault_17, fault_18, fault_19};
    for (uint8_t v = 0; v < sizeof faults / sizeof faults[0]; ++v)
        set_gate(v, faults[v]);
    set_gate(TIMER_VECTOR, timer_entry);
    set_gate(SPURIOUS_VECTOR, spurious_entry);
    idt_pointer.limit = sizeof idt - 1;
    idt_pointer.base = reinterpret_cast<uint64_t>(idt);
    outb(0x21, 0xFF); // the 8259s, which the BIOS left on vectors 8 to 15, masked
    outb(0xA1, 0xFF);
    set_up_cpu();
    if (cpu_id() != 0) {
        report("FAIL the boot processor's APIC id is %u, not 0\n", cpu_id());
        ++failures;
        finish();
    }

    // The console's data must lie between the guards for them to mean
    // anything: the link order puts it there.
    const void *data[] = {&buffer, &row, &col, &color};
    bool inside = true;
    for (const void *p : data)
        inside = inside && guarded(p);
    make_texts();
    print_set_color(PRINT_COLOR_WHITE, PRINT_COLOR_BLACK);
#ifdef VGATEXT_FB
    if (!set_up_framebuffer()) {
        ++failures;
        finish();
    }
    if (!options.grid)
        inside = inside && guarded(buffer) && guarded(buffer + WIDTH * HEIGHT - 1);
#else
    fill(past_screen, PAST_SCREEN);
#endif
    check(inside, "the console's data lies between the guard pages");
    fill(console_guard_before_data, GUARD_SIZE);
    fill(console_guard_after_data, GUARD_SIZE);
    fill(console_guard_before_bss, GUARD_SIZE);
    fill(console_guard_after_bss, GUARD_SIZE);
    print_clear();

    // INIT, then two start-up IPIs, to every other processor.
    const size_t size = static_cast<size_t>(ap_trampoline_end - ap_trampoline);
    for (size_t i = 0; i < size; ++i)
        reinterpret_cast<volatile char *>(TRAMPOLINE)[i] =
            ap_trampoline[i]; // NOLINT(performance-no-int-to-ptr)
    send_ipi(ICR_ALL_BUT_SELF | ICR_INIT | ICR_ASSERT | ICR_LEVEL);
    delay(20'000'000); // 10 ms at 2 GHz
    for (int i = 0; i < 2; ++i) {
        send_ipi(ICR_ALL_BUT_SELF | ICR_STARTUP | (TRAMPOLINE >> 12));
        delay(400'000); // 200 us
    }
    const uint64_t until = tsc() + 20'000'000'000u;
    while (started < CPUS && tsc() < until)
        asm volatile("pause");
    char what[64];
    print_snformat(what, sizeof what, "%u of %u processors started", started, CPUS);
    check(started == CPUS, what);
    if (started != CPUS)
        finish();

#ifdef VGATEXT_FB
    if (options.held)
        print_hold();
    if (options.cursor)
        print_cursor_show();
#endif
    go = true;
    storm(0);
    for (uint32_t c = 1; c < CPUS; ++c)
        while (!cpus[c].done)
            asm volatile("pause");

    check(row < print_rows && col <= print_columns, "row and col within bounds at the end");
    check_counts();
#ifdef VGATEXT_FB
    check_framebuffer();
#else
    check_untouched("the video memory past the screen", past_screen, PAST_SCREEN);
#endif
    check_untouched("the guard page before the console's .data", console_guard_before_data,
                    GUARD_SIZE);
    check_untouched("the guard page after the console's .data", console_guard_after_data,
                    GUARD_SIZE);
    check_untouched("the guard page before the console's .bss", console_guard_before_bss,
                    GUARD_SIZE);
    check_untouched("the guard page after the console's .bss", console_guard_after_bss, GUARD_SIZE);
    check_cells();
#ifdef VGATEXT_FB
    if (options.held)
        check_shown();
    // Once the last call returns, the cursor stands on the cursor's cell,
    // drawn nowhere else.
    if (options.cursor) {
        print_char(HANDLER_GLYPH);
        check_drawn("the cursor shown, after a last call");
    }
#endif
    if (options.screen)
        report_screen();
    finish();
}
