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
// beside the framebuffer either, and once the outer call has returned
// every cell is drawn as it now is. The rows run on the 80x25 grid and on
// a full grid of 91x27 cells, whose rows end in a group of three; one
// nested call attaches a grid of another size on another framebuffer.
// Drawing takes hundreds of instructions a cell, and a single step costs
// microseconds, so there the rows are fewer (no outer print_clear, which
// draws 2000 cells; the nested calls that end in each kind of cursor; the
// aligned screen, as the rules are the text console's) and each is
// interrupted at every STRIDE-th instruction.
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
#include "vgacursor.h"
#include "vgaterm.h"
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

// The terminal's ?25 goes to the cursor companion, which is not linked.
extern "C" void print_cursor_show(void) {}
extern "C" void print_cursor_hide(void) {}
extern "C" void print_cursor_move(void) {}
extern "C" void print_cursor_shape(int) {}

namespace {

constexpr unsigned long TRAP_FLAG = 0x100;

struct Outer {
    const char *name;
    size_t row,
        col; // the cursor before the call: BOTTOM is the last row, FULL past the last column
    void (*call)();
};
constexpr size_t BOTTOM = SIZE_MAX, FULL = SIZE_MAX;

// A row of '=' as wide as the grid, and the newlines that take any
// cursor to its bottom row: made for each row before its outer call.
char full_row[256];
char to_bottom[256];

void make_texts()
{
    std::memset(full_row, '=', print_columns);
    full_row[print_columns] = '\0';
    std::memset(to_bottom, '\n', print_rows - 1);
    to_bottom[print_rows - 1] = '\0';
}

const char LONG_LINE[] = "An outer line of ninety characters that wraps on the bottom row, "
                         "scrolls, and goes on.";
static_assert(sizeof LONG_LINE - 1 == 86);

// The terminal's stream: colours, moves, a box line in UTF-8, an erase,
// an insert, a scroll region and a newline on its bottom row that
// scrolls it, a line that wraps there, and a sequence left open at the
// end, with the colours back to the defaults.
const char TERM_STREAM[] = "\x1b[31;1mout\x1b[m\x1b[2;3H\xE2\x94\x8C\x1b[K\x1b[2@"
                           "\x1b[3;5r\x1b[5;76H\x1b[44mwraps\n\x1b[r\x1b[m\x1b[";

// clang-format off
const Outer OUTERS[] = {
    {"print_str wrapping and scrolling from the bottom row", BOTTOM, 40, [] { print_str(LONG_LINE); }},
    {"print_newline on the bottom row", BOTTOM, 7, [] { print_newline(); }},
    {"print_char in the middle of the bottom row", BOTTOM, 40, [] { print_char('x'); }},
    {"print_char on a full bottom row", BOTTOM, FULL, [] { print_char('x'); }},
    {"print_char on a full middle row", 12, FULL, [] { print_char('x'); }},
    {"print_clear", 12, 34, [] { print_clear(); }},
    {"clear_row of the bottom row", BOTTOM, 3, [] { clear_row(print_rows - 1); }},
    {"print_str filling row 12 from column 0", 12, 0, [] { print_str(full_row); }},
    {"print_format of a line with a number and a string", BOTTOM, 50,
     [] { print_format("[%5u] %s: %d\n", 42u, "outer", -7); }},
    {"print_term of sequences, UTF-8 and a scroll region", 12, 40,
     [] { print_term_reset(); print_term_str(TERM_STREAM); }},
    // Past the 80x25 grid's last row and column, on the full grid: the
    // text alone, as the call's quick path writes it, and a CUP there
    // and text, through the states.
    {"print_term of text from column 84 of the bottom row", BOTTOM, 84,
     [] { print_term_str("xyz"); }},
    {"print_term of a CUP to row 27, column 85, and text", 12, 40,
     [] { print_term_reset(); print_term_str("\x1b[27;85Hxyz"); }},
#ifdef VGATEXT_FB
    // With drawing held from before the call (HELD, the name's start):
    // neither it nor a nested call draws, and print_show, once it has
    // returned, draws what the cells say.
    {"held: print_str wrapping and scrolling from the bottom row", BOTTOM, 40, [] { print_str(LONG_LINE); }},
    {"held: print_term of sequences, UTF-8 and a scroll region", 12, 40,
     [] { print_term_reset(); print_term_str(TERM_STREAM); }},
    // A hold and a show interrupted by the other: once either is made
    // again, drawing goes on (checked by a show and a line after the call).
    {"held: print_show", 12, 40, [] { print_show(); }},
    {"hold: print_hold", 12, 40, [] { print_hold(); }},
    // With the cursor shown, a block (CURSOR, the name's start): after
    // the outermost call it stands on the cursor's cell, and nowhere else.
    {"cursor: print_char in the middle of the bottom row", BOTTOM, 40, [] { print_char('x'); }},
    {"cursor: print_char on a full bottom row", BOTTOM, FULL, [] { print_char('x'); }},
    {"cursor: print_term of a CUP and text", 12, 40, [] { print_term_str("\x1b[5;10Hab"); }},
#endif
};
// clang-format on

// The mirror every outer call runs with: it keeps a count of the bytes
// it is given, so that an interruption may land inside it too.
size_t mirrored_bytes;
void count_mirrored(const char *, size_t length, uint8_t)
{
    mirrored_bytes += length;
}

#ifdef VGATEXT_FB
using TestDrive = BasicDrive<GridModel<91 * 27>>;
void attach_another_size(TestDrive &d);
#else
using TestDrive = Drive;
#endif

// Each nested call, on the console and the model at once. Those with a
// full row leave the cursor where an interrupted call that looks at it
// again goes wrong: on a full row, where a store lands one cell past the
// row, and on the bottom row, where one more row is off the screen.
struct Nested {
    const char *name;
    void (*call)(TestDrive &);
    bool every_cell; // it stores every cell of the screen
};

// clang-format off
const Nested NESTEDS[] = {
    {"a line ending in a newline", [](TestDrive &d) { d.str("nested: tick\n"); }, false},
    {"30 newlines", [](TestDrive &d) { for (int i = 0; i < 30; ++i) d.newline(); }, true},
    {"print_clear", [](TestDrive &d) { d.clear(); }, true},
    {"81 characters", [](TestDrive &d) { for (int i = 0; i < 81; ++i) d.ch('#'); }, false},
    {"print_set_color and a character",
     [](TestDrive &d) { d.set_color(PRINT_COLOR_YELLOW, PRINT_COLOR_RED); d.ch('!'); }, false},
    {"a full bottom row", [](TestDrive &d) { d.str(to_bottom); d.str(full_row); }, false},
    {"a full row 12, the cursor moved there by hand",
     [](TestDrive &d) { row = d.model.row = 12; col = d.model.col = 0; d.str(full_row); }, false},
    {"column 0 of the bottom row after a scroll",
     [](TestDrive &d) { d.str(to_bottom); d.str(full_row); d.str("\n"); }, false},
    {"the mirror cleared, a line, the mirror set again",
     [](TestDrive &d) { print_mirror = nullptr; d.str("unmirrored\n"); print_mirror = count_mirrored; }, false},
    // As print_serial_detach does: the interrupted call must not read the
    // hook again and call address 0.
    {"the mirror detached, left null", [](TestDrive &) { print_mirror = nullptr; }, false},
    // From the layer's state as the interrupted call found it: text, no
    // region, the default colours for an SGR.
    {"print_term of a coloured line",
     [](TestDrive &d) {
         print_term_str("\x1b[33mnested\x1b[m tick\n");
         d.model.color = PRINT_COLOR_BROWN;
         d.model.put_str("nested");
         d.model.color = PRINT_COLOR_LIGHT_GRAY;
         d.model.put_str(" tick\n");
     }, false},
#ifdef VGATEXT_FB
    {"attaching a grid of another size", attach_another_size, true},
    // A panic path's: what the calls stored is drawn at once, a hold
    // ended.
    {"print_show", [](TestDrive &) { print_show(); }, false},
    {"print_hold", [](TestDrive &) { print_hold(); }, false},
    // Cell 41 of the bottom row, where the cursor rows' print_char moves
    // the cursor, given 24-bit colours and the glyph and attribute it
    // holds: the cells keep their values, and the framebuffer must show
    // the colours once the outer call returns, however far it had drawn
    // the cell.
    {"a cell's colours changed, its glyph kept",
     [](TestDrive &) {
         const size_t r = print_rows - 1, c = 41;
         const Char kept = buffer[r * print_columns + c];
         const uint8_t saved_color = color;
         const PrintPen saved_pen = print_pen;
         color = kept.color;
         print_pen = PrintPen{PRINT_RGB(0x12, 0x34, 0x56), PRINT_RGB(0x65, 0x43, 0x21), 0};
         print_glyphs(r, c, reinterpret_cast<const char *>(&kept.character), 1, PRINT_PEN);
         color = saved_color;
         print_pen = saved_pen;
         reference::looks[r * print_columns + c] = reference::Look{0x123456, 0x654321, 0};
     }, false},
#endif
};
// clang-format on

// The outer calls that leave the cursor past the 80x25 grid: on the full
// grid, interrupted by the attach of a grid of 80x25 at every
// instruction, as the window where the cursor they leave would be stale
// is a few instructions wide. They check the cursor and what lies beside
// the grids; the drawing, which costs most, the other rows check.
bool past_80x25(const Outer &outer)
{
    const std::string o = outer.name;
    return o == "print_term of text from column 84 of the bottom row" ||
           o == "print_term of a CUP to row 27, column 85, and text";
}

// The terminal's calls store through the console's operations, whose
// rows are the rest: the terminal's outer call on the aligned screen,
// interrupted by the nested calls that leave each kind of cursor and
// state, and its nested call on the aligned screen and the full grid.
bool terminal_row(const Outer &outer, const Nested &nested, const char *screen)
{
    const std::string o = outer.name, n = nested.name, on = screen;
    if (past_80x25(outer))
        return on == "full grid" && n == "attaching a grid of another size";
    // The terminal's nested call stores through the console's operations:
    // one screen, and the outer calls that scroll, fill a row, format and
    // interpret.
    if (n == "print_term of a coloured line")
        return on != "odd screen" &&
               (o == "print_str wrapping and scrolling from the bottom row" ||
                o == "print_str filling row 12 from column 0" || o.rfind("print_format", 0) == 0 ||
                o.rfind("print_term", 0) == 0);
    if (o.rfind("print_term", 0) != 0)
        return true;
    return on == "aligned screen" &&
           (n == "a line ending in a newline" || n == "30 newlines" || n == "a full bottom row" ||
            n == "a full row 12, the cursor moved there by hand" ||
            n == "print_term of a coloured line" || n == "the mirror detached, left null" ||
            n == "attaching a grid of another size" || n == "print_show");
}

#ifdef VGATEXT_FB
constexpr const char *SCREENS[] = {"aligned screen", "odd screen", "full grid"};
#else
constexpr const char *SCREENS[] = {"aligned screen", "odd screen"};
#endif

// What a child found wrong, for the parent to report; empty when nothing.
struct Verdict {
    char why[160];
};

#ifdef VGATEXT_FB
constexpr size_t STRIDE = 127;

bool cursor_outer(const Outer &outer)
{
    return std::strncmp(outer.name, "cursor: ", 8) == 0;
}

// Where a shown cursor is drawn: on the cursor's cell, a full row's on
// its last.
void expect_cursor(bool shown)
{
    reference::cursor_index = shown ? (row < print_rows ? row : print_rows - 1) * print_columns +
                                          (col < print_columns ? col : print_columns - 1)
                                    : reference::NO_CURSOR;
    reference::cursor_shape = PRINT_CURSOR_BLOCK;
}

bool held_outer(const Outer &outer)
{
    return std::strncmp(outer.name, "held: ", 6) == 0;
}

// The rows of a hold or a show itself, interrupted by the other: which
// draws, and when, is theirs; a show and a line after the call must draw.
bool hold_row(const Outer &outer)
{
    return std::strcmp(outer.name, "held: print_show") == 0 ||
           std::strncmp(outer.name, "hold: ", 6) == 0;
}

// The row's cursor is shown.
bool cursor_row = false;

// What the framebuffer showed when a held row's outer call began: all a
// nested call may leave there but print_show.
std::string held_pixels;

// On the 80x25 grid, the nested calls that end in each kind of cursor and
// the attach; on the full grid, whose rules are the same, the calls from
// and to its bottom row, and the attach.
bool drawn_row(const Outer &outer, const Nested &nested, const char *screen)
{
    const std::string o = outer.name, n = nested.name, on = screen;
    if (past_80x25(outer))
        return true; // as terminal_row keeps them
    if (hold_row(outer))
        return on == "aligned screen" &&
               (o == "held: print_show" ? n == "print_hold" || n == "a line ending in a newline"
                                        : n == "print_show" || n == "a line ending in a newline");
    if (n == "print_hold")
        return false;
    // Every instruction: the cursor's cell is read and placed in a few.
    // The scroll's, whose fills go round the cursor, by the one nested
    // call that moves it back to where the fills are.
    if (n == "a cell's colours changed, its glyph kept")
        return on == "aligned screen" && o == "cursor: print_char in the middle of the bottom row";
    if (cursor_outer(outer))
        return on == "aligned screen" && (n == "a line ending in a newline" ||
                                          (o != "cursor: print_char on a full bottom row" &&
                                           (n == "81 characters" || n == "print_show" ||
                                            n == "print_set_color and a character")));
    if (held_outer(outer))
        return on == "aligned screen" &&
               (n == "a line ending in a newline" || n == "print_term of a coloured line" ||
                n == "print_show" || n == "a full bottom row");
    if (n == "print_show")
        return on == "aligned screen" &&
               (o == "print_str wrapping and scrolling from the bottom row" ||
                o == "print_term of sequences, UTF-8 and a scroll region");
    if (on == "full grid")
        return (o == "print_str wrapping and scrolling from the bottom row" ||
                o == "print_newline on the bottom row" || o == "print_char on a full bottom row") &&
               (n == "a line ending in a newline" || n == "a full bottom row" ||
                n == "attaching a grid of another size");
    // The terminal's nested call, which draws as the console's calls do,
    // in the outer call that scrolls; the terminal's outer call interrupted
    // by text and by the attach.
    if (n == "print_term of a coloured line")
        return on == "aligned screen" &&
               o == "print_str wrapping and scrolling from the bottom row";
    if (o.rfind("print_term", 0) == 0)
        return on == "aligned screen" &&
               (n == "a line ending in a newline" || n == "attaching a grid of another size");
    return o != "print_clear" && on == "aligned screen" &&
           (n == "a line ending in a newline" || n == "print_clear" || n == "81 characters" ||
            n == "a full bottom row" || n == "attaching a grid of another size");
}
// Scale 1 with a margin of four pixels around the 80x25 grid; a full grid
// of 91x27 with none across and four pixels above and below; and the
// framebuffer the nested attach takes, with a grid of 84x27, or 80x25
// when the row is on the full grid.
const Layout LAYOUT = {"648x408x32", 648, 408, 2592, 32, 16, 8, 8, 8, 0, 8};
const Layout GRID_LAYOUT = {"728x440x32", 728, 440, 2912, 32, 16, 8, 8, 8, 0, 8};
const Layout OTHER_LAYOUT = {"672x432x32", 672, 432, 2688, 32, 16, 8, 8, 8, 0, 8};
constexpr Shape TEXT_SHAPE{80, 25, 1}, GRID_SHAPE{91, 27, 1}, OTHER_SHAPE{84, 27, 1};

// In the row's process: each framebuffer with the grid it shows, the
// grids' memory, and which framebuffer shows the cells now.
struct Shown {
    const GuardedFramebuffer *fb;
    Shape shape;
};
Shown framebuffers[2]; // the row's, and the one the nested attach takes
const GridMemory *grid_memories[2];
size_t shown_index;

// From 80x25 to a grid of 84x27, or from the full grid back to 80x25.
void attach_another_size(TestDrive &d)
{
    static GridModel<91 * 27> before;
    before = d.model;
    const PrintFramebuffer other = framebuffers[1].fb->description();
    const int result =
        framebuffers[1].shape.cols == 80
            ? print_attach_framebuffer(&other)
            : print_attach_grid(&other, 1, grid_memories[1]->at(), grid_memories[1]->bytes());
    if (result != PRINT_FRAMEBUFFER_ATTACHED)
        std::abort();
    shown_index = 1;
    lay_out(before, d.model, framebuffers[1].shape.cols, framebuffers[1].shape.rows);
}

// The first cell the nested call stored that the framebuffer does not
// show, or "": those that changed, or every cell of a call that stores
// them all, over whatever the interrupted call had stored.
template <class M> std::string nested_text_undrawn(const M &before, const M &after, bool every_cell)
{
    const Shown &s = framebuffers[shown_index];
    const uint8_t *cells = after.bytes();
    for (size_t i = 0; i < after.cells(); ++i)
        if (every_cell || std::memcmp(before.bytes() + 2 * i, cells + 2 * i, 2) != 0) {
            const std::string d =
                reference::cell_difference(s.fb->layout(), s.shape, s.fb->pixels(), cells, i);
            if (!d.empty())
                return d;
        }
    return "";
}

// Where the framebuffer that shows the cells differs from them, or "".
std::string undrawn_after_return()
{
    const Shown &s = framebuffers[shown_index];
    return reference::difference(s.fb->layout(), s.shape, s.fb->pixels(),
                                 reinterpret_cast<const uint8_t *>(buffer));
}
#endif

// The row a process is stepping through, and what it has found.
struct Stepping {
    const Nested *nested;
    Verdict *shared; // a page shared with the children
    bool in_child;
    size_t stride; // an interruption point every stride instructions
    bool drawn;    // the framebuffer is checked too
    size_t steps;
    size_t failures;
    size_t first_failure; // the step, or SIZE_MAX
    char why[200];
};
Stepping stepping;
TestDrive drive; // in a child: the nested call, and what it should leave

// In a child, at the interruption point: the nested call, checked against
// the same call on the model from the state it found, and, on the
// framebuffer, that every cell it changed is drawn: a handler that never
// returns leaves its text on the screen. A failure ends the child here,
// as a handler that never returns would.
void nested_call()
{
    char *why = stepping.shared->why;
    if (row >= print_rows || col > print_columns) {
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call found the cursor at row %zu, col %zu", row, col);
        _exit(1);
    }
    const auto &expected = drive.model;
    drive.model.cols = print_columns;
    drive.model.rows = print_rows;
    drive.model.load(reinterpret_cast<const uint8_t *>(buffer), row, col, color);
#ifdef VGATEXT_FB
    static GridModel<91 * 27> before;
    before = drive.model;
#endif
    stepping.nested->call(drive);
#ifdef VGATEXT_FB
    expect_cursor(cursor_row);
#endif
    const long cell = expected.mismatch(reinterpret_cast<const uint8_t *>(buffer));
    const long cols = static_cast<long>(expected.cols);
    if (cell >= 0)
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call's text is lost: cell (row %ld, col %ld) is not what the "
                      "call alone writes",
                      cell / cols, cell % cols);
    else if (row != expected.row || col != expected.col || color != expected.color)
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call left the cursor at %zu,%zu colour %02x, alone it gives "
                      "%zu,%zu colour %02x",
                      row, col, color, expected.row, expected.col, expected.color);
#ifdef VGATEXT_FB
    else if (stepping.drawn && !held_pixels.empty() &&
             std::string(stepping.nested->name) != "print_show" &&
             std::memcmp(held_pixels.data(), framebuffers[0].fb->pixels(), held_pixels.size()) != 0)
        std::snprintf(why, sizeof stepping.shared->why,
                      "the nested call drew while drawing was held");
    else if (const std::string undrawn =
                 stepping.drawn && held_pixels.empty()
                     ? nested_text_undrawn(before, expected, stepping.nested->every_cell)
                     : "";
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
bool run_row(const Outer &outer, const Nested &nested, const char *screen_name, std::string &line)
{
    GuardedScreen screen(screen_name == SCREENS[1]);
#ifdef VGATEXT_FB
    const bool full = screen_name == SCREENS[2];
    GuardedFramebuffer fb(full ? GRID_LAYOUT : LAYOUT), other(OTHER_LAYOUT);
    GridMemory grid_memory(PRINT_GRID_BYTES(728, 440, 1));
    GridMemory other_memory(PRINT_GRID_BYTES(672, 432, 1));
    framebuffers[0] = Shown{&fb, full ? GRID_SHAPE : TEXT_SHAPE};
    framebuffers[1] = Shown{&other, full ? TEXT_SHAPE : OTHER_SHAPE};
    grid_memories[0] = &grid_memory;
    grid_memories[1] = &other_memory;
#endif
    auto set_up = [&] {
        screen.fill_pattern(7);
        reset_console(screen);
#ifdef VGATEXT_FB
        shown_index = 0;
        const PrintFramebuffer d = fb.description();
        if (full) {
            // The grid's own cells, rows alike, drawn by attaching again.
            if (print_attach_grid(&d, 1, grid_memory.at(), grid_memory.bytes()) !=
                PRINT_FRAMEBUFFER_ATTACHED)
                std::abort();
            for (size_t i = 0; i < 91 * 27; ++i)
                buffer[i] = screen.cells()[i % 91];
        } else {
            // Rows alike, so that a scroll redraws the bottom row only.
            for (size_t i = 80; i < 2000; ++i)
                buffer[i] = buffer[i % 80];
        }
        if (full ? print_attach_grid(&d, 1, grid_memory.at(), grid_memory.bytes()) !=
                       PRINT_FRAMEBUFFER_ATTACHED
                 : print_attach_framebuffer(&d) != PRINT_FRAMEBUFFER_ATTACHED)
            std::abort();
        if (!full)
            buffer = screen.cells();
#endif
        make_texts();
        row = outer.row == BOTTOM ? print_rows - 1 : outer.row;
        col = outer.col == FULL ? print_columns : outer.col;
        print_mirror = count_mirrored;
#ifdef VGATEXT_FB
        // For the nested call that gives a cell a look: another cell with
        // one from before the call, so that the outer call draws with
        // looks in use.
        if (std::strcmp(nested.name, "a cell's colours changed, its glyph kept") == 0) {
            const PrintPen saved_pen = print_pen;
            print_pen = PrintPen{PRINT_RGB(1, 2, 3), PRINT_RGB(4, 5, 6), 0};
            print_glyphs(0, 0, "L", 1, PRINT_PEN);
            print_pen = saved_pen;
            reference::looks[0] = reference::Look{0x010203, 0x040506, 0};
        }
        if (cursor_row)
            print_drawn_cursor(1, PRINT_CURSOR_BLOCK);
        held_pixels.clear();
        if (held_outer(outer)) {
            print_hold();
            held_pixels.assign(reinterpret_cast<const char *>(fb.pixels()), fb.layout().bytes());
        }
#endif
    };
    auto outside_changed = [&] {
#ifdef VGATEXT_FB
        return !screen.intact() || !fb.intact() || !other.intact() || !grid_memory.intact() ||
               !other_memory.intact() || !fb.black_outside_grid(framebuffers[0].shape) ||
               (shown_index == 1 && !other.black_outside_grid(framebuffers[1].shape));
#else
        return !screen.intact();
#endif
    };

    void *page =
        mmap(nullptr, sizeof(Verdict), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        std::abort();
    stepping = Stepping{&nested, static_cast<Verdict *>(page), false, 1, true, 0, 0, SIZE_MAX, ""};

    struct sigaction action = {};
    action.sa_sigaction = on_trap;
    action.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &action, nullptr);
#ifdef VGATEXT_FB
    cursor_row = cursor_outer(outer);
    stepping.stride = past_80x25(outer) || hold_row(outer) || cursor_row ? 1 : STRIDE;
    stepping.drawn = !past_80x25(outer) && !hold_row(outer);
#endif
    set_up();
    traced_call(outer.call);

#ifdef VGATEXT_FB
    // A held row's outer call drew nothing, unless a nested print_show
    // ended the hold; then print_show draws what it stored.
    const bool drew_held = !held_pixels.empty() && !hold_row(outer) &&
                           !(stepping.in_child && std::string(nested.name) == "print_show") &&
                           std::memcmp(held_pixels.data(), fb.pixels(), held_pixels.size()) != 0;
    if (!held_pixels.empty() || hold_row(outer))
        print_show();
    if (hold_row(outer)) {
        print_str("drawn again\n"); // held still, it would not be
        stepping.drawn = true;
    }
#else
    const bool drew_held = false;
#endif
#ifdef VGATEXT_FB
    expect_cursor(cursor_row);
#endif
    const bool outside = outside_changed();
    if (stepping.in_child) {
        char *why = stepping.shared->why;
        const size_t room = sizeof stepping.shared->why;
        if (outside)
            std::snprintf(why, room,
                          "a byte beside the screen or the grid changed (cursor %zu,%zu)", row,
                          col);
        else if (drew_held)
            std::snprintf(why, room, "the outer call drew while drawing was held");
        else if (row >= print_rows || col > print_columns)
            std::snprintf(why, room, "the cursor is at row %zu, col %zu of %zux%zu", row, col,
                          print_columns, print_rows);
#ifdef VGATEXT_FB
        else if (const std::string undrawn = stepping.drawn ? undrawn_after_return() : "";
                 !undrawn.empty())
            std::snprintf(why, room, "once the outer call returned: %s", undrawn.c_str());
#endif
        _exit(why[0] != '\0' ? 1 : 0);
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
    } else if (drew_held) {
        std::snprintf(text, sizeof text, "the outer call alone drew while drawing was held");
        stepping.first_failure = stepping.steps;
    } else if (outside || row >= print_rows || col > print_columns) {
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
                if (!terminal_row(outer, nested, screen))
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
                    const bool ok = run_row(outer, nested, screen, line);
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
