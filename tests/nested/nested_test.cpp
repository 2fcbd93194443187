// SPDX-License-Identifier: MIT
// A call made while another is in progress, as from an interrupt or fault
// handler, must never write outside the screen, and must leave the cursor
// within its bounds. Each row of the table runs an outer call under the
// trap flag, so that SIGTRAP arrives after every instruction. At each one
// the handler forks: the child makes the nested call from the handler,
// clears the trap flag in the context it returns to, lets the outer call
// finish, checks the screen's surroundings and the cursor and exits with
// its verdict; the parent waits for it and steps on. Right after the
// nested call, before the outer call goes on, the child also checks that
// the nested call did what it does alone from the state it found: a
// handler that never returns keeps its text. Rows run in parallel, one
// process each; the FILTERs keep the rows whose names contain all of them.
//
// Built with VGATEXT_FB, on the framebuffer console with a framebuffer
// attached, beside the screen: nothing may be drawn outside the grid or
// beside the framebuffer either. Drawing takes hundreds of instructions a
// cell, and a single step costs microseconds, so there the rows are fewer
// (no outer print_clear, which draws 2000 cells; the nested calls that end
// in each kind of cursor; the aligned screen, as the rules are the text
// console's) and each is interrupted at every STRIDE-th instruction.
//   nested-test [JOBS [FILTER...]]

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "print_format.h"
#include "scenarios.h"
#include "screen.h"
#include "vgatext.h"
#ifdef VGATEXT_FB
#include "framebuffer.h"
#endif

// Calls fn with the trap flag set, and clears it on the way back. The traps
// that arrive from traced_return on are the stub's own, not the call's.
extern "C" void traced_call(void (*fn)());
extern "C" const char traced_return[], traced_end[];
asm(R"(
    .text
    .globl traced_call, traced_return, traced_end
traced_call:
    push %rbx
    pushfq
    orq $0x100, (%rsp)
    popfq
    call *%rdi
traced_return:
    pushfq
    andq $~0x100, (%rsp)
    popfq
    pop %rbx
    ret
traced_end:
)");

namespace {

constexpr unsigned long TRAP_FLAG = 0x100;

struct Outer {
    const char *name;
    size_t row, col; // the cursor before the call
    void (*call)();
};

const char LONG_LINE[] = "An outer line of ninety characters that wraps on the bottom row, "
                         "scrolls, and goes on.";
static_assert(sizeof LONG_LINE - 1 == 86);

#define ROW_OF_80 "================================================================================"
#define NEWLINES_24 "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
static_assert(sizeof ROW_OF_80 - 1 == 80 && sizeof NEWLINES_24 - 1 == 24);

// clang-format off
const Outer OUTERS[] = {
    {"print_str wrapping and scrolling from the bottom row", 24, 40, [] { print_str(LONG_LINE); }},
    {"print_newline on the bottom row", 24, 7, [] { print_newline(); }},
    {"print_char in the middle of the bottom row", 24, 40, [] { print_char('x'); }},
    {"print_char on a full bottom row", 24, 80, [] { print_char('x'); }},
    {"print_char on a full middle row", 12, 80, [] { print_char('x'); }},
    {"print_clear", 12, 34, [] { print_clear(); }},
    {"clear_row(24)", 24, 3, [] { clear_row(24); }},
    {"print_str filling row 12 from column 0", 12, 0, [] { print_str(ROW_OF_80); }},
    {"print_format of a line with a number and a string", 24, 50,
     [] { print_format("[%5u] %s: %d\n", 42u, "outer", -7); }},
};
// clang-format on

// The mirror every outer call runs with: it keeps a count of the bytes
// it is given, so that an interruption may land inside it too.
size_t mirrored_bytes;
void count_mirrored(const char *, size_t length, uint8_t)
{
    mirrored_bytes += length;
}

// Each nested call, on the console and the model at once. The last three
// leave the cursor where an interrupted call that looks at it again goes
// wrong: on a full row, where a store lands one cell past the row, and on
// the bottom row, where one more row is off the screen. From any cursor,
// 24 newlines reach the bottom row.
struct Nested {
    const char *name;
    void (*call)(Drive &);
    bool every_cell; // it stores every cell of the screen
};

// clang-format off
const Nested NESTEDS[] = {
    {"a line ending in a newline", [](Drive &d) { d.str("nested: tick\n"); }, false},
    {"30 newlines", [](Drive &d) { for (int i = 0; i < 30; ++i) d.newline(); }, true},
    {"print_clear", [](Drive &d) { d.clear(); }, true},
    {"81 characters", [](Drive &d) { for (int i = 0; i < 81; ++i) d.ch('#'); }, false},
    {"print_set_color and a character",
     [](Drive &d) { d.set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_RED); d.ch('!'); }, false},
    {"a full bottom row", [](Drive &d) { d.str(NEWLINES_24 ROW_OF_80); }, false},
    {"a full row 12, the cursor moved there by hand",
     [](Drive &d) { row = d.model.row = 12; col = d.model.col = 0; d.str(ROW_OF_80); }, false},
    {"column 0 of the bottom row after a scroll",
     [](Drive &d) { d.str(NEWLINES_24 ROW_OF_80 "\n"); }, false},
    {"the mirror cleared, a line, the mirror set again",
     [](Drive &d) { print_mirror = nullptr; d.str("unmirrored\n"); print_mirror = count_mirrored; }, false},
};
// clang-format on

constexpr const char *SCREENS[] = {"aligned screen", "odd screen"};

// What a child found wrong, for the parent to report; empty when nothing.
struct Verdict {
    char why[160];
};

#ifdef VGATEXT_FB
constexpr size_t STRIDE = 127;

bool drawn_row(const Outer &outer, const Nested &nested, const char *screen)
{
    const std::string o = outer.name, n = nested.name;
    return o != "print_clear" && screen == std::string("aligned screen") &&
           (n == "a line ending in a newline" || n == "print_clear" || n == "81 characters" ||
            n == "a full bottom row");
}
// Scale 1 with a margin of four pixels around the grid.
const Layout LAYOUT = {"648x408x32", 648, 408, 2592, 32, 16, 8, 8, 8, 0, 8};
const GuardedFramebuffer *attached_framebuffer; // in the row's process

// The first cell the nested call stored that the framebuffer does not
// show, or "": those that changed, or every cell of a call that stores
// them all, over whatever the interrupted call had stored.
std::string nested_text_undrawn(const Model &before, const Model &after, bool every_cell)
{
    const uint8_t *cells = after.bytes();
    for (size_t i = 0; i < 80 * 25; ++i)
        if (every_cell || std::memcmp(before.bytes() + 2 * i, cells + 2 * i, 2) != 0) {
            const std::string d =
                reference::cell_difference(LAYOUT, attached_framebuffer->pixels(), cells, i);
            if (!d.empty())
                return d;
        }
    return "";
}
#endif

// The row a process is stepping through, and what it has found.
struct Stepping {
    const Nested *nested;
    Verdict *shared; // a page shared with the children
    bool in_child;
    size_t stride; // an interruption point every stride instructions
    size_t steps;
    size_t failures;
    size_t first_failure; // the step, or SIZE_MAX
    char why[200];
};
Stepping stepping;
Drive drive; // in a child: the nested call, and what it should leave

// In a child, at the interruption point: the nested call, checked against
// the same call on the model from the state it found, and, on the
// framebuffer, that every cell it changed is drawn: a handler that never
// returns leaves its text on the screen. A failure ends the child here,
// as a handler that never returns would.
void nested_call()
{
    char *why = stepping.shared->why;
    if (row > 24 || col > 80) {
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call found the cursor at row %zu, col %zu", row, col);
        _exit(1);
    }
    const Model &expected = drive.model;
    drive.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
#ifdef VGATEXT_FB
    const Model before = drive.model;
#endif
    stepping.nested->call(drive);
    const long cell = expected.mismatch(reinterpret_cast<const uint8_t *>(buffer));
    if (cell >= 0)
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call's text is lost: cell (row %ld, col %ld) is not what the "
                      "call alone writes",
                      cell / 80, cell % 80);
    else if (row != expected.row || col != expected.col || color != expected.color)
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call left the cursor at %zu,%zu colour %02x, alone it gives "
                      "%zu,%zu colour %02x",
                      row, col, color, expected.row, expected.col, expected.color);
#ifdef VGATEXT_FB
    else if (const std::string undrawn =
                 nested_text_undrawn(before, expected, stepping.nested->every_cell);
             !undrawn.empty())
        std::snprintf(why, sizeof stepping.shared->why, "the nested call's text is not drawn: %s",
                      undrawn.c_str());
#endif
    else
        return;
    _exit(1);
}

void on_trap(int, siginfo_t *, void *context)
{
    auto *uc = static_cast<ucontext_t *>(context);
    const auto *rip = reinterpret_cast<const char *>(uc->uc_mcontext.gregs[REG_RIP]);
    if (stepping.in_child || (rip >= traced_return && rip < traced_end))
        return;
    const size_t step = stepping.steps++;
    if (step % stepping.stride != 0)
        return;
    stepping.shared->why[0] = '\0';
    const pid_t pid = fork();
    if (pid < 0) {
        std::snprintf(stepping.why, sizeof stepping.why, "fork failed");
        stepping.first_failure = std::min(stepping.first_failure, step);
        ++stepping.failures;
        return;
    }
    if (pid == 0) {
        stepping.in_child = true;
        alarm(10); // a console that never returns fails too
        nested_call();
        uc->uc_mcontext.gregs[REG_EFL] &= ~TRAP_FLAG;
        return;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    if (stepping.failures++ != 0)
        return;
    stepping.first_failure = step;
    if (WIFSIGNALED(status))
        std::snprintf(stepping.why, sizeof stepping.why, "the child died of %s%s",
                      strsignal(WTERMSIG(status)),
                      WTERMSIG(status) == SIGSEGV ? ": an access hit a guard page" : "");
    else
        std::snprintf(stepping.why, sizeof stepping.why, "%s", stepping.shared->why);
}

// Steps one row; returns true when every interruption point held.
bool run_row(const Outer &outer, const Nested &nested, bool odd, std::string &line)
{
    GuardedScreen screen(odd);
#ifdef VGATEXT_FB
    GuardedFramebuffer fb(LAYOUT);
    attached_framebuffer = &fb;
#endif
    auto set_up = [&] {
        screen.fill_pattern(7);
        reset_console(screen);
#ifdef VGATEXT_FB
        // Rows alike, so that a scroll redraws the bottom row only.
        for (size_t i = 80; i < 2000; ++i)
            buffer[i] = buffer[i % 80];
        const PrintFramebuffer d = fb.description();
        if (print_attach_framebuffer(&d) != PRINT_FRAMEBUFFER_ATTACHED)
            std::abort();
        buffer = screen.cells();
#endif
        row = outer.row;
        col = outer.col;
        print_mirror = count_mirrored;
    };
    auto outside_changed = [&] {
#ifdef VGATEXT_FB
        return !screen.intact() || !fb.intact() || !fb.black_outside_grid();
#else
        return !screen.intact();
#endif
    };

    void *page =
        mmap(nullptr, sizeof(Verdict), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        std::abort();
    stepping = Stepping{&nested, static_cast<Verdict *>(page), false, 1, 0, 0, SIZE_MAX, ""};

    struct sigaction action = {};
    action.sa_sigaction = on_trap;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &action, nullptr);
#ifdef VGATEXT_FB
    stepping.stride = STRIDE;
#endif
    set_up();
    traced_call(outer.call);

    const bool outside = outside_changed();
    if (stepping.in_child) {
        if (outside)
            std::snprintf(stepping.shared->why, sizeof stepping.shared->why,
                          "a byte beside the screen or the grid changed (cursor %zu,%zu)", row,
                          col);
        else if (row > 24 || col > 80)
            std::snprintf(stepping.shared->why, sizeof stepping.shared->why,
                          "the cursor is at row %zu, col %zu", row, col);
        _exit(stepping.shared->why[0] != '\0' ? 1 : 0);
    }

    char text[400];
    const size_t points = (stepping.steps + stepping.stride - 1) / stepping.stride;
    if (stepping.steps == 0) {
        std::snprintf(text, sizeof text, "no instruction of the outer call was stepped");
        stepping.first_failure = 0;
    } else if (stepping.first_failure != SIZE_MAX) {
        std::snprintf(text, sizeof text,
                      "fails at %zu of %zu interruption points; the first, after %zu "
                      "instructions: %s",
                      stepping.failures, points, stepping.first_failure, stepping.why);
    } else if (outside || row > 24 || col > 80) {
        std::snprintf(text, sizeof text, "the outer call alone left cursor %zu,%zu%s", row, col,
                      outside ? " and wrote beside the screen" : "");
        stepping.first_failure = stepping.steps;
    } else if (stepping.stride > 1) {
        std::snprintf(text, sizeof text,
                      "%zu interruption points, one every %zu of %zu instructions", points,
                      stepping.stride, stepping.steps);
    } else {
        std::snprintf(text, sizeof text, "%zu interruption points", stepping.steps);
    }
    line = text;
    return stepping.first_failure == SIZE_MAX;
}

} // namespace

int main(int argc, char **argv)
{
    constexpr size_t ROWS = std::size(OUTERS) * std::size(NESTEDS) * std::size(SCREENS);
    const long jobs = argc > 1 ? std::atol(argv[1]) : sysconf(_SC_NPROCESSORS_ONLN);
    // Keeps a row whose name contains every filter.
    auto wanted = [&](const std::string &name) {
        for (int i = 2; i < argc; ++i)
            if (name.find(argv[i]) == std::string::npos)
                return false;
        return true;
    };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    pid_t workers[ROWS] = {};
    std::string names[ROWS];
    long running = 0;
    int failed = 0;
    // Reaps one worker; one that died without its line fails its row.
    auto reap = [&] {
        int status;
        const pid_t pid = wait(&status);
        --running;
        for (size_t i = 0; i < ROWS; ++i)
            if (workers[i] == pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ++failed;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
                    std::printf("FAIL %s: the row's process died (status %d)\n", names[i].c_str(),
                                status);
            }
    };
    size_t n = 0;
    for (const Outer &outer : OUTERS)
        for (const Nested &nested : NESTEDS)
            for (const char *screen : SCREENS) {
                names[n] =
                    std::string(outer.name) + ", interrupted by " + nested.name + ", " + screen;
                if (!wanted(names[n]))
                    continue;
#ifdef VGATEXT_FB
                if (!drawn_row(outer, nested, screen))
                    continue;
#endif
                if (running == jobs)
                    reap();
                workers[n] = fork();
                if (workers[n] == 0) {
                    std::string line;
                    const bool ok = run_row(outer, nested, screen == SCREENS[1], line);
                    std::printf("%s %s: %s\n", ok ? "ok" : "FAIL", names[n].c_str(), line.c_str());
                    std::fflush(stdout);
                    _exit(ok ? 0 : 1);
                }
                ++running;
                ++n;
            }
    while (running > 0)
        reap();
    if (n == 0)
        std::printf("FAIL no row's name contains every filter\n");
    return failed == 0 && n > 0 ? 0 : 1;
}
